/*
 * Shows the path that the model lookup finds and lets the user pick another file through the
 * host's file chooser. A click opens the chooser, and its answer goes to useFile, which refuses a
 * file that is unusable or needs too much memory. An accepted file is recorded in
 * KvSubjectModelFile first, then in the user settings, then announced through onChange. The label
 * is filled from the lookup, not from the picked file, so refresh must run after the choice is
 * recorded.
 */
#include "widgets/panels/KvSubjectModelRow.h"

#include "foundation/VeltraUserNotifier.h"
#include "platform/KvSubjectModelFile.h"
#include "vectorize/OnnxTensorCheck.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/buttons/KvThreeImageButton.h"

namespace
{
    constexpr int buttonWidth = 120;
}

KvSubjectModelRow::KvSubjectModelRow()
{
    setComponentID ("subjectModelRow");

    chooseButton = std::make_unique<KvThreeImageButton> ("subjectModelButton", "Subject Model...", false);
    chooseButton->setTooltip ("Choose the subject network (u2netp.onnx) that Smart Select uses to find a photo's subject.");
    chooseButton->addListener (this);
    addAndMakeVisible (*chooseButton);

    fileLabel.setComponentID ("subjectModelFile");
    fileLabel.setFont (juce::Font (12.0f, juce::Font::plain));
    fileLabel.setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    fileLabel.setJustificationType (juce::Justification::centredLeft);
    // A scale of 1 keeps a long path from being squeezed. It is cut short instead, and the tooltip
    // set in refresh carries the full text.
    fileLabel.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (fileLabel);

    refresh();
}

KvSubjectModelRow::~KvSubjectModelRow() = default;

void KvSubjectModelRow::refresh()
{
    const auto file = KvSubjectModelFile::find (KvSubjectModelFile::defaultFileName);
    const auto text = file.getFullPathName().isEmpty() ? juce::String (notInstalledText) : file.getFullPathName();
    fileLabel.setText (text, juce::dontSendNotification);
    fileLabel.setTooltip (text);
}

void KvSubjectModelRow::resized()
{
    chooseButton->setBounds (0, 0, buttonWidth, getHeight());
    // The clamp covers a row narrower than the button: at width 100 the sum is 100 - 120 - 6 =
    // -26, and the label gets 0.
    fileLabel.setBounds (buttonWidth + 6, 0, juce::jmax (0, getWidth() - buttonWidth - 6), getHeight());
}

void KvSubjectModelRow::buttonClicked (juce::Button* button)
{
    auto* host = KvWidgetHost::current();
    if (button != chooseButton.get() || host == nullptr)
        return;

    const auto current = KvSubjectModelFile::getChosenFile();
    const auto start = current.getFullPathName().isNotEmpty() ? current.getParentDirectory()
                                                              : juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // The row may be deleted while the chooser is open. The safe pointer then turns null and the
    // answer is dropped.
    juce::Component::SafePointer<KvSubjectModelRow> row (this);
    host->chooseFileToOpen ("Choose the Subject Model", start, "*.onnx", [row] (const juce::File& file)
    {
        if (row != nullptr && file.getFullPathName().isNotEmpty())
            row->useFile (file);
    });
}

void KvSubjectModelRow::useFile (const juce::File& file)
{
    if (! KvSubjectModelFile::isUsable (file))
    {
        VeltraUserNotifier::tell ("subjectModelRefused", "Subject Model Not Used",
                                  "The subject model must be a regular file of at most 200 MB.");
        return;
    }

    // A network that asks for gigabytes while it loads is told now, not at the first
    // Smart Select. A damaged file is told there as before.
    juce::MemoryBlock bytes;

    // Only the tooLarge verdict refuses the file. One that can't be read skips the examination and
    // is accepted.
    if (file.loadFileAsData (bytes)
         && OnnxTensorCheck::examine (bytes.getData(), bytes.getSize()) == OnnxTensorCheck::Verdict::tooLarge)
    {
        VeltraUserNotifier::tell ("subjectModelRefused", "Subject Model Not Used", tooLargeText);
        return;
    }

    KvSubjectModelFile::setChosenFile (file);

    // Without a host or settings the choice is not stored there, but onChange and refresh still
    // run.
    if (auto* host = KvWidgetHost::current())
        if (auto* settings = host->userSettings())
            settings->setValue (KvSubjectModelFile::settingKey, file.getFullPathName());

    if (onChange)
        onChange();

    refresh();
}

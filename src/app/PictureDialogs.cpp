/*
 * Shows the picture dialogs and hands the result to the caller's callback, with an empty file or
 * name standing for a cancel. The image chooser and the save panel answer through a lambda, while
 * the printer question is settled before its method returns. The save panel is the one dialog kept
 * in a member, because its answer is read back from it.
 */
#include "app/PictureDialogs.h"

#include "foundation/KvImageFileLoading.h"
#include "platform/KvUserFolders.h"
#include "platform/ui/ImageSavePanel.h"
#include "platform/ui/KvFileChooserWindow.h"
#include "widgets/base/KvModalWindow.h"
#include "widgets/lookandfeel/KvDialogLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

PlatformPictureDialogs::PlatformPictureDialogs() = default;
PlatformPictureDialogs::~PlatformPictureDialogs() = default;

// The lambda holds a plain pointer to the settings, so they must live until the chooser has
// answered.
void PlatformPictureDialogs::chooseImageFile (juce::PropertySet& settings, std::function<void (const juce::File&)> chosen)
{
    // The application's own chooser, in its look and with the name field focused, as the
    // project choosers are; the folder is remembered only when a picture was chosen.
    auto* remembered = &settings;
    KvFileChooserWindow::launch ("Open Picture", KvFileChooserWindow::Mode::open, imageChooserStartFolder (settings),
                                 imageFilePatterns, [remembered, chosen] (const juce::File& file)
    {
        // A cancel arrives as an empty file: the remembered folder stays as it was, yet the
        // callback still runs so that the caller hears of it.
        if (file != juce::File())
            rememberChosenImageFolder (*remembered, file);
        if (chosen != nullptr)
            chosen (file);
    });
}

void PlatformPictureDialogs::choosePictureDestination (const juce::File& startFolder, const juce::String& suggestedName,
                                                      std::function<void (const juce::File&, const KvImageWriteProperties&)> chosen)
{
    // A new call replaces the panel held from the previous one.
    panel = ImageSavePanel::savePanel();
    panel->setDirectoryURL (KvUserFolders::chooserStart (startFolder.getFullPathName()));
    panel->setNameFieldStringValue (suggestedName);

    // The lambda reads the file and format through this object's panel, so both must still exist
    // when the answer comes.
    panel->beginSheetModalForWindow (nullptr, [this, chosen] (int result)
    {
        if (result == 1)
            chosen (panel->URL(), panel->getImageProperties());
        else
            chosen ({}, {});
    });
}

void PlatformPictureDialogs::choosePrinter (const juce::StringArray& printers, const juce::String& defaultPrinter,
                                           std::function<void (const juce::String&)> chosen)
{
    // Declared before the window so that it is destroyed after the window that uses it.
    juce::SharedResourcePointer<KvDialogLookAndFeel> look;
    juce::AlertWindow window ("Print", "Choose the printer for the picture.", juce::MessageBoxIconType::NoIcon);
    window.setLookAndFeel (&look.get());
    window.addComboBox ("printer", printers);
    // A default printer missing from the list gives index -1, which is raised to 0, the first
    // printer.
    if (auto* box = window.getComboBoxComponent ("printer"))
        box->setSelectedItemIndex (juce::jmax (0, printers.indexOf (defaultPrinter)), juce::dontSendNotification);
    KvDialogLookAndFeel::addAnswers (window, "Print");
    const bool print = KvModalWindow::run (window) == 1;
    const auto printer = window.getComboBoxComponent ("printer")->getText();
    window.setLookAndFeel (nullptr);
    chosen (print ? printer : juce::String());
}

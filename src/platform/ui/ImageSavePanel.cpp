/*
 * Lets the user pick a name, folder, format and quality for saving a picture, around a file
 * browser in save mode. The chosen format is the state the rest hangs on: a suggested name or the
 * menu sets it, and the browser's filter, the final file name and the write properties follow it.
 * Both ways of opening go through prepareLaunch, which brings the controls into line with the
 * format, and then dress. Save passes through confirmReplace before finish; a result of 1 means
 * save and 0 means cancel.
 */
#include "platform/ui/ImageSavePanel.h"

#include "platform/KvUserFolders.h"
#include "platform/ui/KvFileChooserWindow.h"
#include "widgets/base/KvFocusKeeper.h"
#include "widgets/base/KvModalWindow.h"

namespace
{
    struct FormatEntry
    {
        KvImageFormat format;
        const char* title;
        const char* extension;
    };

    // The order matters: indexForExtension returns these positions as plain numbers,
    // fileTypeChanged treats the first two as the ones with a quality, and the menu's ids are the
    // positions plus one. The loops count four entries.
    const FormatEntry formats[] = {
        { KvImageFormat::jpeg, "JPEG", "jpg" },
        { KvImageFormat::jpeg2000, "JPEG2000", "jp2" },
        { KvImageFormat::png, "PNG", "png" },
        { KvImageFormat::tiff, "TIFF", "tiff" },
    };

    // Gives -1 for a format outside the table; URL() then leaves the name alone and the menu shows
    // no choice.
    int indexOf (KvImageFormat format)
    {
        for (int i = 0; i < 4; ++i)
            if (formats[i].format == format)
                return i;
        return -1;
    }

    /** The format a name's extension selects, or -1 to leave it as it is. */
    int indexForExtension (const juce::String& name)
    {
        // The slash makes a bare name an absolute path, as juce::File needs, and the substring
        // drops the dot: "Box.TIF" gives "TIF" and so 3.
        const auto extension = juce::File::createFileWithoutCheckingPath ("/" + name).getFileExtension().substring (1);
        if (extension.equalsIgnoreCase ("jpg"))   return 0;
        if (extension.equalsIgnoreCase ("jp2"))   return 1;
        if (extension.equalsIgnoreCase ("png"))   return 2;
        if (extension.equalsIgnoreCase ("tif") || extension.equalsIgnoreCase ("tiff"))  return 3;
        return -1;
    }

    void setUpLabel (juce::Label& label, const juce::String& text, float fontSize)
    {
        label.setText (text, juce::dontSendNotification);
        label.setEditable (false);
        label.setFont (juce::Font (fontSize));
    }
}

ImageSavePanel::PictureFilter::PictureFilter() : juce::FileFilter ("Pictures") {}

void ImageSavePanel::PictureFilter::setExtension (const juce::String& extension)
{
    // The browser lists folders on a background thread and asks the filter from there, while the
    // extension is set from the panel, so both sides take the lock.
    const juce::ScopedLock sl (lock);
    pattern = "*." + extension;
}

bool ImageSavePanel::PictureFilter::isFileSuitable (const juce::File& file) const
{
    const juce::ScopedLock sl (lock);
    // Case counts only where the file system makes it count: on Linux "Box.PNG" does not match
    // "*.png".
    return file.getFileName().matchesWildcard (pattern, ! juce::File::areFileNamesCaseSensitive());
}

// The browser keeps the address of the filter, so the filter must live as long as the browser
// does.
ImageSavePanel::ImageSavePanel()
    : browser (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
               KvUserFolders::documents(), &filter, nullptr)
{
    setName (title);
    setLookAndFeel (&look.get());
    addAndMakeVisible (browser);

    setUpLabel (formatLabel, "Format", 13.0f);
    setUpLabel (compressionFactorLabel, "Quality", 13.0f);
    setUpLabel (compressionLeastLabel, "Least", 10.0f);
    setUpLabel (bestLabel, "Best", 10.0f);
    for (auto* label : { &formatLabel, &compressionFactorLabel, &compressionLeastLabel, &bestLabel })
        addAndMakeVisible (*label);

    // Ids start at 1 because a combo box uses 0 for nothing selected.
    for (int i = 0; i < 4; ++i)
        fileTypes.addItem (formats[i].title, i + 1);
    fileTypes.onChange = [this] { fileTypeChanged(); };
    addAndMakeVisible (fileTypes);

    compressionFactor.setRange (0.0, 100.0, 1.0);
    compressionFactor.setValue (80.0, juce::dontSendNotification);
    compressionFactor.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    addAndMakeVisible (compressionFactor);

    // An empty name or one that resolves to an existing folder does nothing and leaves the panel
    // open. The file tested is the one URL() returns, extension included, so the question about
    // replacing concerns the file that will be written.
    saveButton.onClick = [this]
    {
        const auto chosen = URL();
        if (getNameFieldText().isNotEmpty() && ! chosen.isDirectory())
            confirmReplace (chosen, [this] { finish (1); });
    };
    cancelButton.onClick = [this] { finish (0); };
    addAndMakeVisible (saveButton);
    addAndMakeVisible (cancelButton);

    setSize (600, 460);
}

ImageSavePanel::~ImageSavePanel()
{
    // Lets go of the look before the members are destroyed, as JUCE expects of a component that
    // was given one.
    setLookAndFeel (nullptr);
}

// Takes the format from the name, "Box.png" selecting PNG, and leaves it unchanged for an unknown
// extension. The menu is not touched here; configureSavePanel brings it into line when the panel
// is opened.
void ImageSavePanel::setNameFieldStringValue (const juce::String& name)
{
    imageName = name;
    showName (name);
    const auto index = indexForExtension (name);
    if (index >= 0)
        format = formats[index].format;
}

void ImageSavePanel::setDirectoryURL (const juce::File& folder)
{
    url = folder;
    // Read before the root changes, because an empty name is recognised by comparing with the
    // current root; the name is then put back for the new folder.
    const auto name = getNameFieldText();
    browser.setRoot (folder);
    showName (name);
}

juce::File ImageSavePanel::URL() const
{
    // The file carries the format's extension: one that names another format is replaced
    // ("Box.jpg" saved as PNG is "Box.png"), and a name without one gets it.
    const auto chosen = browser.getSelectedFile (0);
    const auto current = indexOf (format);

    if (getNameFieldText().isEmpty() || current < 0)
        return chosen;

    const auto named = indexForExtension (chosen.getFileName());
    const juce::String extension (formats[current].extension);

    // Keeps the other accepted spellings: "Box.tif" has the same index as "tiff", and "jpeg" is
    // absent from indexForExtension, so it is tested by itself.
    if (named == current || (format == KvImageFormat::jpeg && chosen.hasFileExtension ("jpeg")))
        return chosen;

    // Only a known extension is replaced. Any other ending is taken as part of the name, so
    // "Box.v2" saved as PNG becomes "Box.v2.png".
    return named >= 0 ? chosen.withFileExtension (extension)
                      : chosen.getSiblingFile (chosen.getFileName() + "." + extension);
}

juce::String ImageSavePanel::getNameFieldText() const
{
    const auto chosen = browser.getSelectedFile (0);
    // With an empty field the browser's selected file is the root folder itself, which must not be
    // reported as a name.
    return chosen == browser.getRoot() ? juce::String() : chosen.getFileName();
}

KvImageWriteProperties ImageSavePanel::getImageProperties() const
{
    KvImageWriteProperties properties;
    properties.format = format;
    // The slider runs from 0 to 100 and the property from 0 to 1, so the initial 80 gives 0.8.
    properties.quality = (float) (compressionFactor.getValue() / 100.0);
    properties.tiffCompression = 5;
    return properties;
}

bool ImageSavePanel::qualityControlsShown() const
{
    // Reads the slider's own flag, set by fileTypeChanged, so the answer holds before the panel is
    // on screen.
    return compressionFactor.isVisible();
}

void ImageSavePanel::configureSavePanel()
{
    setName (title);
    // Both selections are silent so that fileTypeChanged runs once, from the call below, and also
    // when the selection is the same as before.
    fileTypes.setSelectedId (0, juce::dontSendNotification);
    const auto index = indexOf (format);
    if (index >= 0)
        fileTypes.setSelectedId (index + 1, juce::dontSendNotification);
    fileTypeChanged();
}

// Carries the menu's choice to the format, the quality controls, the filter and the typed name.
// With nothing selected the index is -1: the format is kept, the extension falls back to jpg and
// the quality controls show.
void ImageSavePanel::fileTypeChanged()
{
    const auto index = fileTypes.getSelectedId() - 1;
    if (index == 0)
        bestLabel.setText ("Best", juce::dontSendNotification);
    else if (index == 1)
        bestLabel.setText ("Lossless", juce::dontSendNotification);
    if (index >= 0 && index < 4)
        format = formats[index].format;
    allowedExtension = index >= 0 && index < 4 ? formats[index].extension : "jpg";

    const bool showQuality = index < 2;
    for (juce::Component* control : { (juce::Component*) &compressionFactorLabel, (juce::Component*) &compressionFactor,
                                        (juce::Component*) &compressionLeastLabel, (juce::Component*) &bestLabel })
        control->setVisible (showQuality);

    // The filter must have the new extension before the refresh, which lists the folder through
    // it.
    filter.setExtension (allowedExtension);
    browser.refresh();

    // A name that has an extension follows the menu, "Box.jpg" becoming "Box.png". A bare "Box"
    // stays as typed and gets its extension in URL().
    const auto name = getNameFieldText();
    if (juce::File::createFileWithoutCheckingPath ("/" + name).getFileExtension().isNotEmpty())
        showName (juce::File::createFileWithoutCheckingPath ("/" + name).getFileNameWithoutExtension()
                               + "." + allowedExtension);
}

// Cuts strips from the bottom up, buttons first and then the format and quality rows, and gives
// the browser what is left, so resizing the window changes only the browser's height. The three
// rows take 30, 30 and 14 pixels, so accessoryHeight must be at least 74.
void ImageSavePanel::resized()
{
    auto area = getLocalBounds().reduced (8);
    auto buttons = area.removeFromBottom (28);
    cancelButton.setBounds (buttons.removeFromRight (90));
    buttons.removeFromRight (8);
    saveButton.setBounds (buttons.removeFromRight (90));
    area.removeFromBottom (6);

    auto accessory = area.removeFromBottom (accessoryHeight).withSizeKeepingCentre (253, accessoryHeight);
    auto row = accessory.removeFromTop (30);
    formatLabel.setBounds (row.removeFromLeft (60));
    fileTypes.setBounds (row.removeFromLeft (160).reduced (0, 2));
    row = accessory.removeFromTop (30);
    compressionFactorLabel.setBounds (row.removeFromLeft (60));
    compressionFactor.setBounds (row.removeFromLeft (160));
    row = accessory.removeFromTop (14);
    row.removeFromLeft (68);
    compressionLeastLabel.setBounds (row.removeFromLeft (60));
    bestLabel.setBounds (row.removeFromRight (70));

    browser.setBounds (area);
}

// Runs the action at once when the file does not exist, otherwise only after a yes; a no leaves
// the panel as it was. The answer comes later, when the panel may be gone, so the callback checks
// its pointer before touching anything.
void ImageSavePanel::confirmReplace (const juce::File& file, std::function<void()> replace)
{
    if (! file.existsAsFile())
    {
        replace();
        return;
    }

    // Asked in the application's look; the panel stays open behind the question.
    juce::Component::SafePointer<ImageSavePanel> self (this);
    replaceQuestion = KvFileChooserWindow::askToReplace ("Save Image", file, [self, replace] (bool replacing)
    {
        if (self == nullptr)
            return;

        // Cleared before the action runs, since the action ends the panel's session through
        // finish.
        self->replaceQuestion = nullptr;
        if (replacing)
            replace();
    });
}

// Ends either kind of session. After runModal the result travels through the modal state and there
// is usually no handler; for a sheet the handler is taken out of the member before it is called,
// so a second ending finds nothing to call.
void ImageSavePanel::finish (int result)
{
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (result);
    if (auto handler = std::exchange (completion, nullptr))
        handler (result);
}

void ImageSavePanel::prepareLaunch (juce::DialogWindow::LaunchOptions& options, juce::Component* window)
{
    configureSavePanel();
    // The dialog does not delete the panel, so the panel must outlive it and can be opened again.
    options.content.setNonOwned (this);
    options.dialogTitle = title;
    options.componentToCentreAround = window;
    options.escapeKeyTriggersCloseButton = true;
    // Framed and coloured as the application's other dialogs, not by the window manager.
    options.useNativeTitleBar = false;
    options.dialogBackgroundColour = KvDialogLookAndFeel::ground;
    options.resizable = true;
}

void ImageSavePanel::dress (juce::DialogWindow& dialog)
{
    dialog.setLookAndFeel (&look.get());
    dialog.setTitleBarTextCentred (false);
}

// Falls back to the browser's own call when its field cannot be found.
void ImageSavePanel::showName (const juce::String& name)
{
    // Into the field only: the browser would also select a listed file of that name once
    // the folder has been read (late in a slow folder), and that selection writes the
    // file's name over whatever the user has typed by then.
    if (auto* field = getNameField())
        field->setText (name, true);
    else
        browser.setFileName (name);
}

juce::TextEditor* ImageSavePanel::getNameField()
{
    return KvFileChooserWindow::fileNameField (browser);
}

void ImageSavePanel::focusNameField()
{
    // A name can be typed over at once; Escape in it cancels, as it does in the window.
    if (auto* field = getNameField())
    {
        field->onEscapeKey = [this] { finish (0); };
        KvFocusKeeper::keep (*field, true);
    }
}

// Blocks until the dialog ends and destroys it on return. The field is focused before run, which
// comes back only with the result; anything other than 1 is reported as a cancel.
int ImageSavePanel::runModal()
{
    juce::DialogWindow::LaunchOptions options;
    prepareLaunch (options, nullptr);
    std::unique_ptr<juce::DialogWindow> dialog (options.create());
    dress (*dialog);
    focusNameField();
    return KvModalWindow::run (*dialog) == 1 ? 1 : 0;
}

void ImageSavePanel::beginSheetModalForWindow (juce::Component* window, std::function<void (int)> handler)
{
    // Stored before the dialog opens, so it is in place however soon the session ends.
    completion = std::move (handler);
    juce::DialogWindow::LaunchOptions options;
    prepareLaunch (options, window);
    if (auto* dialog = options.create())
    {
        dress (*dialog);
        // Also covers endings that do not go through finish. Whichever comes first takes the
        // handler, so it is called once, with 1 or 0. The callback uses the panel directly, so the
        // panel has to exist until the dialog has closed.
        KvModalWindow::enter (*dialog, [this] (int result)
        {
            if (auto pending = std::exchange (completion, nullptr))
                pending (result == 1 ? 1 : 0);
        }, true, window);

        focusNameField();
    }
}

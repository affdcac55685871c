#pragma once

#include "platform/KvImageDestination.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

class ImageSavePanel;

/**
    The dialogs of the picture operations: opening a picture, the save panel with its
    format and quality, and the choice of printer. The application shows the platform's;
    tests answer in their place. Answers arrive through the callbacks on the message thread.
*/
class PictureDialogs
{
public:
    virtual ~PictureDialogs() = default;

    /** Asks for a picture file (the folder remembered in the settings); none when cancelled. */
    virtual void chooseImageFile (juce::PropertySet& settings, std::function<void (const juce::File&)> chosen) = 0;

    /** The save panel, started in the folder (the documents folder when it is none) with the
        suggested name, whose extension chooses the first format: a file and how to write it,
        or no file when cancelled. */
    virtual void choosePictureDestination (const juce::File& startFolder, const juce::String& suggestedName,
                                           std::function<void (const juce::File&, const KvImageWriteProperties&)> chosen) = 0;

    /** Asks which printer, the default preselected; an empty name when cancelled. */
    virtual void choosePrinter (const juce::StringArray& printers, const juce::String& defaultPrinter,
                                std::function<void (const juce::String&)> chosen) = 0;
};

class PlatformPictureDialogs final : public PictureDialogs
{
public:
    PlatformPictureDialogs();
    ~PlatformPictureDialogs() override;

    void chooseImageFile (juce::PropertySet& settings, std::function<void (const juce::File&)> chosen) override;
    void choosePictureDestination (const juce::File& startFolder, const juce::String& suggestedName,
                                   std::function<void (const juce::File&, const KvImageWriteProperties&)> chosen) override;
    void choosePrinter (const juce::StringArray& printers, const juce::String& defaultPrinter,
                        std::function<void (const juce::String&)> chosen) override;

private:
    std::unique_ptr<ImageSavePanel> panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlatformPictureDialogs)
};

#pragma once

#include "widgets/buttons/KvImageButton.h"

/** Told the full path of an image file dropped on a KvScaleToFillImageButton. */
class KvScaleToFillImageButtonDropListener
{
public:
    virtual ~KvScaleToFillImageButtonDropListener() = default;

    /** The path names a file the user dropped: it is outside input, to be decoded with care. */
    virtual void imageFileDropped (const juce::String& fullPath) = 0;
};

/**
    An image button whose picture always covers the whole button, cropped rather than
    letterboxed, as grid thumbnails should; it can take image files dropped on it.
*/
class KvScaleToFillImageButton : public KvImageButton,
                                 public juce::FileDragAndDropTarget
{
public:
    explicit KvScaleToFillImageButton (const juce::String& name = {});

    /** Set by the owner, together with dropListener, to take dropped image files. */
    bool acceptsFileDrops = false;
    KvScaleToFillImageButtonDropListener* dropListener = nullptr;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Whether the name has one of the accepted image extensions (or one of the extra
        ones) after its last dot. */
    static bool hasAcceptedExtension (const juce::String& fileName, const juce::StringArray& extraExtensions = {});

    /** The first dropped path with an accepted extension that names a real file, or empty.
        Dropped paths are outside input: a folder named like a picture is never taken. */
    static juce::String firstDroppedFile (const juce::StringArray& files, const juce::StringArray& extraExtensions = {});

    /** Where the image goes: covering the button when scaled with proportions kept. */
    juce::Rectangle<int> placeToFill (const juce::Image& image) const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvScaleToFillImageButton)
};

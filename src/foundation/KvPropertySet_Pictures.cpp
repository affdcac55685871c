#include "foundation/KvPropertySet.h"
#include "foundation/KvImageAlphaByte.h"
#include "foundation/KvImageRgbaBytes.h"

// Pictures listed in a set travel only in its XML form, as ordinary entries: a count,
// and per picture its compressed form and its path. The binary form never carries them.

namespace
{
    struct EntryNames
    {
        const char* count;
        const char* picture;
        const char* path;
    };

    const EntryNames imageEntries { "propertyImageCount", "propertyImage", "propertyPath" };
    const EntryNames alphaEntries { "propertyAlphaImageCount", "propertyAlphaImage", "propertyAlphaPath" };

    template <typename Picture>
    void addPicture (juce::Array<Picture*>& pictures, juce::StringArray& paths, Picture* picture, const juce::String& path)
    {
        if (picture == nullptr || paths.contains (path))
            return;

        picture->retain();
        pictures.add (picture);
        paths.add (path);
    }

    template <typename Picture>
    void releaseAll (juce::Array<Picture*>& pictures, juce::StringArray& paths)
    {
        for (auto* picture : pictures)
            picture->release();

        pictures.clear();
        paths.clear();
    }

    template <typename Picture>
    void storeEntries (KvPropertySet& set, const juce::Array<Picture*>& pictures, const juce::StringArray& paths, const EntryNames& names)
    {
        if (pictures.isEmpty())
            return;

        set.setInt (names.count, pictures.size());
        for (int i = 0; i < pictures.size(); ++i)
        {
            const auto index = juce::String (i);
            pictures[i]->save (set, names.picture + index);
            set.setString (names.path + index, paths[i]);
        }
    }

    template <typename Picture>
    void takeEntries (KvPropertySet& set, juce::Array<Picture*>& pictures, juce::StringArray& paths, const EntryNames& names)
    {
        // Every picture needs an entry of its own, so a count beyond the entries present
        // (a damaged or hostile file) is cut there instead of looping for ever.
        const auto count = std::min (set.getIntValue (names.count, 0), set.getAllProperties().size());

        for (int i = 0; i < count; ++i)
        {
            const auto index = juce::String (i);
            const auto pictureName = names.picture + index;
            const auto pathName = names.path + index;

            if (auto* picture = Picture::loadFromPropertySet (set, pictureName))
            {
                addPicture (pictures, paths, picture, set.getValue (pathName));
                picture->release();
            }

            set.removeValue (pictureName);
            set.removeValue (pathName);
        }
    }
}

void KvPropertySet::addImage (KvImageRgbaBytes* image, const juce::String& path)
{
    addPicture (images, imagePaths, image, path);
}

void KvPropertySet::addAlphaImage (KvImageAlphaByte* image, const juce::String& path)
{
    addPicture (alphaImages, alphaImagePaths, image, path);
}

void KvPropertySet::copyPicturesFrom (const KvPropertySet& source)
{
    for (int i = 0; i < source.images.size(); ++i)
        addImage (source.images[i], source.imagePaths[i]);

    for (int i = 0; i < source.alphaImages.size(); ++i)
        addAlphaImage (source.alphaImages[i], source.alphaImagePaths[i]);
}

void KvPropertySet::releasePictures()
{
    releaseAll (images, imagePaths);
    releaseAll (alphaImages, alphaImagePaths);
}

void KvPropertySet::storePicturesAsEntries()
{
    storeEntries (*this, images, imagePaths, imageEntries);
    storeEntries (*this, alphaImages, alphaImagePaths, alphaEntries);
}

void KvPropertySet::takePicturesFromEntries()
{
    takeEntries (*this, images, imagePaths, imageEntries);
    takeEntries (*this, alphaImages, alphaImagePaths, alphaEntries);
}

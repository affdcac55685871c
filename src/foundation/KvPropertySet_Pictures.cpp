#include "foundation/KvPropertySet.h"
#include "foundation/KvImageAlphaByte.h"
#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvImageStoredForm.h"
#include "foundation/KvPropertyIndex.h"

#include <new>
#include <vector>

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

    std::int64_t pixelBytes (const KvImageRgbaBytes& picture)  { return 4LL * picture.getWidth() * picture.getHeight(); }
    std::int64_t pixelBytes (const KvImageAlphaByte& picture)  { return (std::int64_t) picture.getWidth() * picture.getHeight(); }

    /** Lists the pictures the entries hold and marks their picture and path entries for
        removal. Every picture needs an entry of its own, so a count beyond the entries
        present (a damaged or hostile file) is cut there. */
    template <typename Picture>
    bool takeEntries (KvPropertySet& set, const KvPropertyIndex& index, std::vector<bool>& doomed,
                      juce::Array<Picture*>& pictures, juce::StringArray& paths, const EntryNames& names,
                      std::int64_t& bytesLeft)
    {
        bool allTaken = true;

        const auto& values = set.getAllProperties().getAllValues();
        const auto count = std::min (set.getIntValue (names.count, 0), values.size());

        for (int i = 0; i < count; ++i)
        {
            const auto number = juce::String (i);
            const auto pictureName = names.picture + number;
            const auto dataName = KvImageStoredForm::entryName (pictureName);
            const auto data = index.positionOf (dataName);
            const auto path = index.positionOf (names.path + number);

            if (data >= 0)
            {
                // The picture's entry on its own, where the reader finds it at once.
                juce::PropertySet entry;
                entry.setValue (dataName, values[data]);
                Picture* picture = nullptr;

                try
                {
                    picture = Picture::loadFromPropertySet (entry, pictureName);

                    if (picture != nullptr && pixelBytes (*picture) > bytesLeft)
                    {
                        picture->release();
                        throw std::bad_alloc();
                    }
                }
                catch (const std::bad_alloc&)
                {
                    // Too large for the memory at hand: its entries stay as they are, so
                    // saving the set again keeps the picture for a machine that can open it.
                    allTaken = false;
                    continue;
                }

                if (picture != nullptr)
                {
                    bytesLeft -= pixelBytes (*picture);
                    addPicture (pictures, paths, picture, path >= 0 ? values[path] : juce::String());
                    picture->release();
                }
            }

            for (const auto position : { index.positionOf (pictureName), path })
                if (position >= 0)
                    doomed[(size_t) position] = true;
        }

        return allTaken;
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

bool KvPropertySet::takePicturesFromEntries (std::int64_t pictureBytes)
{
    if (getIntValue (imageEntries.count, 0) <= 0 && getIntValue (alphaEntries.count, 0) <= 0)
        return true;

    // The framework's lookups would make a hostile picture count quadratic in the entries.
    const KvPropertyIndex index (*this);

    // The two kinds use different entry names, so removing the taken entries once at
    // the end gives what removing them as they are read would.
    std::vector<bool> doomed ((size_t) getAllProperties().size());
    auto bytesLeft = pictureBytes;
    const bool imagesTaken = takeEntries (*this, index, doomed, images, imagePaths, imageEntries, bytesLeft);
    const bool alphaImagesTaken = takeEntries (*this, index, doomed, alphaImages, alphaImagePaths, alphaEntries, bytesLeft);
    removeEntries (doomed);
    return imagesTaken && alphaImagesTaken;
}

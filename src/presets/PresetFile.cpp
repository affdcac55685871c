/*
 * Reads presets in three forms and writes them in one. The first four bytes choose the reader: a
 * container whose header is checked against the size, a bare payload after its magic, or XML as
 * the fallback for effect presets. The outcome of a read is a Contents value whose error text says
 * whether the set may be used. Saving builds the whole file under a temporary name, checks its
 * header, renames it over the target and then removes the files the new preset replaces.
 */
#include "presets/PresetFile.h"

#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvTextDecoding.h"
#include "layers/PresetFolders.h"
#include "layers/ProjectContainer.h"

#include <cstdio>

namespace PresetFile
{
    namespace
    {
        KvPropertySet::ReadLimits readLimits()
        {
            KvPropertySet::ReadLimits limits;
            limits.inflatedBytes = maxInflatedBytes;
            return limits;
        }

        Contents failed (const juce::String& reason)
        {
            Contents contents;
            contents.error = reason;
            return contents;
        }

        /** The payload between two offsets; the reader may not look past its end. */
        Contents readBinary (juce::InputStream& input, juce::int64 start, juce::int64 length, Form form)
        {
            if (! input.setPosition (start))
                return failed ("the file could not be read");

            juce::SubregionStream payload (&input, start, length, false);
            Contents contents;
            // Set before the payload is read, so a damaged preset has a form too; wasRead() tells
            // whether the set is usable.
            contents.form = form;

            if (! contents.set.readFromStream (payload, readLimits()))
            {
                // Whatever was read before the damage is dropped, so an error comes with an empty
                // set.
                contents.set.clear();
                contents.error = "its settings are damaged or cut short";
            }

            return contents;
        }

        Contents readXml (juce::InputStream& input, juce::int64 size)
        {
            // Checked before the whole file is taken into memory; exactly maxXmlBytes is already
            // too much.
            if (size >= maxXmlBytes)
                return failed ("it is too large to be a preset");

            juce::MemoryBlock bytes;

            // Fewer bytes than size counts as a failure, so text cut short is not parsed.
            if (! input.setPosition (0) || input.readIntoMemoryBlock (bytes, (ssize_t) size) != (size_t) size)
                return failed ("the file could not be read");

            const auto root = KvPropertySet::parseXmlText (stringFromUntrustedUtf8 (bytes.getData(), bytes.getSize()));

            if (root == nullptr)
                return failed ("it is not a preset file");

            Contents contents;
            contents.form = Form::xml;

            KvPropertySet::ReadLimits limits;

            if (! contents.set.restoreFromXml (*root, limits))
            {
                contents.set.clear();
                contents.error = "its settings are damaged";
            }

            return contents;
        }

        /** Where a "VER3" file's picture lies, when its header points inside the file. */
        bool pictureRange (const ProjectContainer::Header& header, juce::int64 size)
        {
            // Added as 64-bit numbers so a large offset and length cannot wrap round to a small
            // sum. A picture may end exactly at size, and a length of zero passes; readPicture
            // turns that away itself.
            return header.magic == ProjectContainer::magic
                && header.thumbnailOffset >= ProjectContainer::headerSize
                && header.thumbnailLength >= 0
                && (juce::int64) header.thumbnailOffset + (juce::int64) header.thumbnailLength <= size;
        }
    }

    Contents read (const juce::File& file, bool layerPreset)
    {
        juce::FileInputStream input (file);

        if (! input.openedOk())
            return failed ("the file could not be opened");

        return read (input, input.getTotalLength(), layerPreset);
    }

    Contents read (juce::InputStream& input, juce::int64 size, bool layerPreset)
    {
        const auto start = input.getPosition();

        // The region reports position 0 at its own start, so the second call goes past this
        // branch.
        if (start != 0)
        {
            // Offsets in the header count from the preset's first byte.
            juce::SubregionStream whole (&input, start, size, false);
            return read (whole, size, layerPreset);
        }

        if (size < 4)
            return failed ("the file is too short to be a preset");

        const auto header = ProjectContainer::readHeader (input);

        if (header.magic == ProjectContainer::magic)
        {
            // Also guarantees a payload length of zero or more below, since the picture cannot
            // start inside the header.
            if (size < ProjectContainer::headerSize || ! pictureRange (header, size))
                return failed ("its header points outside the file");

            return readBinary (input, ProjectContainer::headerSize,
                               header.thumbnailOffset - ProjectContainer::headerSize, Form::ver3);
        }

        // A 1000-byte file has 996 bytes of settings, starting at offset 4.
        if (header.magic == ver2Magic)
            return readBinary (input, 4, size - 4, Form::ver2);

        // Older effect presets are plain XML; layer presets never were.
        if (layerPreset)
            return failed ("a layer preset must be a binary preset file");

        return readXml (input, size);
    }

    juce::MemoryBlock readPicture (const juce::File& file)
    {
        juce::FileInputStream input (file);

        if (! input.openedOk())
            return {};

        return readPicture (input, input.getTotalLength());
    }

    juce::MemoryBlock readPicture (juce::InputStream& input, juce::int64 size)
    {
        const auto header = ProjectContainer::readHeader (input);
        juce::MemoryBlock picture;

        if (! pictureRange (header, size) || header.thumbnailLength == 0
             || ! input.setPosition (header.thumbnailOffset))
            return {};

        // A partly read JPEG is dropped rather than returned.
        if (input.readIntoMemoryBlock (picture, header.thumbnailLength) != (size_t) header.thumbnailLength)
            return {};

        return picture;
    }

    //==============================================================================
    juce::File fileFor (const juce::File& folder, const juce::String& name, bool layerPreset)
    {
        // The extension is appended, not swapped, so a dot in the name survives: "Glow 1.5"
        // becomes "Glow 1.5.pre".
        return folder.getChildFile (name + (layerPreset ? PresetFolders::layerPresetExtension
                                                        : PresetFolders::effectPresetExtension));
    }

    juce::File clashFile (const juce::File& folder, const juce::String& name, bool layerPreset)
    {
        if (layerPreset)
            return fileFor (folder, name, true);

        // An effect preset also takes the place of a layer preset of the same name.
        const auto effect = fileFor (folder, name, false);
        // With "Glow.pre" and "Glow.prel" both present the first is returned; with neither, the
        // second, which then does not exist.
        return effect.exists() ? effect : fileFor (folder, name, true);
    }

    juce::String save (const SaveRequest& request)
    {
        const auto& folder = request.folder;

        if (! folder.createDirectory().wasOk())
            return "The folder " + folder.getFullPathName() + " could not be created.";

        KvRetained<KvImageRgbaBytes> picture;

        if (request.render)
            picture = ProjectContainer::makeThumbnailPicture (*request.render);
        else
            picture = ProjectContainer::makeThumbnailPicture (KvImageRgbaBytes (1, 1));    // all grey

        const auto jpeg = ProjectContainer::encodeThumbnail (*picture);

        if (jpeg.isEmpty())
            return "Its picture could not be made.";

        const auto target = fileFor (folder, request.name, request.layerPreset);
        // The same folder keeps the later rename on one file system, and the added ending keeps
        // the two kinds apart: "Glow.pre.tmp" and "Glow.prel.tmp".
        const auto temporary = target.getSiblingFile (target.getFileName() + ".tmp");

        // The header is read back only if the write succeeded; && stops there otherwise.
        const bool written = ProjectContainer::write (temporary, request.payload, jpeg,
                                                      ProjectContainer::PayloadForm::compressed)
                          && ProjectContainer::isWellFormed (ProjectContainer::readHeader (temporary), temporary.getSize());

        // rename() replaces the old preset in one step: a reader sees the old file or the new one.
        if (! written || std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        {
            // The old preset is still in place here, because a failed rename leaves the target as
            // it was.
            temporary.deleteFile();
            return "The file " + target.getFullPathName() + " could not be written.";
        }

        // Reached only after the rename, so a failed save deletes neither file. For an effect
        // preset "Glow" these are "Glow.prel" and "Glow.jpg".
        fileFor (folder, request.name, ! request.layerPreset).deleteFile();
        target.withFileExtension (".jpg").deleteFile();
        return {};
    }
}

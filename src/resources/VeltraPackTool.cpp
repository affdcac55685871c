// Build step: turns the folder resources/pack into the application's image resource pack,
// and (run by hand) draws the two embedded assets that live in resources/embedded.

#include "VeltraPaperTexture.h"
#include "VeltraWidgetArt.h"
#include "VeltraWoodTexture.h"
#include "foundation/KvFolderWalk.h"
#include "foundation/KvResourcePackWriter.h"
#include "foundation/VeltraJigModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
    constexpr int packVersion = 1;
    constexpr int textureSize = 512;
    constexpr int thumbnailSize = 96;
    const juce::String thumbnailPrefix ("Thumbnail_");

    // Returns the exit code 1, so that a caller can report and leave in one statement.
    int fail (const juce::String& message)
    {
        std::cerr << "veltra_pack_tool: " << message << std::endl;
        return 1;
    }

    // Gives the encoded file as bytes in memory, for a pack item or a PNG on disk. The quality
    // setting applies to JPEG alone.
    juce::MemoryBlock encode (const juce::Image& image, bool asJpeg)
    {
        juce::MemoryOutputStream out;
        if (asJpeg)
        {
            juce::JPEGImageFormat jpeg;
            jpeg.setQuality (0.85f);
            jpeg.writeImageToStream (image, out);
        }
        else
        {
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
        return out.getMemoryBlock();
    }

    // Sorting by file name makes the order of the items independent of the order in which the
    // folder is listed. The comparison is case-sensitive, so capitals come before small letters.
    juce::Array<juce::File> itemFilesOf (const juce::File& folder)
    {
        KvFolderWalk::Options options;
        options.hidden = false;
        auto visible = KvFolderWalk::list (folder, options);

        struct ByName { static int compareElements (const juce::File& a, const juce::File& b) { return a.getFileName().compare (b.getFileName()); } };
        ByName order;
        visible.sort (order);
        return visible;
    }

    /** Draws the texture a ".wood" or ".paper" recipe describes. */
    juce::Result renderRecipe (const juce::File& file, juce::Image& texture)
    {
        const auto text = file.loadFileAsString();

        // Whatever is not ".wood" is read as paper below, so the caller has to let only these two
        // extensions through. The texture is assigned only when parsing succeeds; after a failure
        // the image stays as it was passed in.
        if (file.hasFileExtension ("wood"))
        {
            VeltraWoodTexture wood;
            const auto parsed = VeltraWoodTexture::parse (text, wood);
            if (parsed.wasOk())
                texture = wood.render (textureSize, textureSize);
            return parsed;
        }

        VeltraPaperTexture paper;
        const auto parsed = VeltraPaperTexture::parse (text, paper);
        if (parsed.wasOk())
            texture = paper.render (textureSize, textureSize);
        return parsed;
    }

    /** groups.txt lists the groups in index order, one a line; a group's items are the
        files of the folder of the same name. A ".wood" or ".paper" recipe becomes a rendered JPEG,
        plus a thumbnail when the list names the group "Thumbnail_" + the group. */
    int buildPack (const juce::File& source, const juce::File& output)
    {
        const auto listFile = source.getChildFile ("groups.txt");
        if (! listFile.existsAsFile())
            return fail ("no groups.txt in " + source.getFullPathName());

        juce::StringArray groupNames;
        // The line is trimmed inside the condition, before the tests, so lines of spaces are
        // dropped and an indented # still starts a comment.
        for (auto line : juce::StringArray::fromLines (listFile.loadFileAsString()))
            if ((line = line.trim()).isNotEmpty() && ! line.startsWithChar ('#'))
                groupNames.add (line);

        KvResourcePackWriter writer;
        writer.setVersion (packVersion);
        // All groups are added before any item. This keeps them in the order of the list, and a
        // thumbnail group is already there when its source group fills it, even if the list names
        // it later.
        for (const auto& group : groupNames)
            writer.addGroup (group);

        for (const auto& group : groupNames)
        {
            for (const auto& file : itemFilesOf (source.getChildFile (group)))
            {
                if (file.hasFileExtension ("wood;paper"))
                {
                    juce::Image texture;
                    const auto rendered = renderRecipe (file, texture);
                    if (rendered.failed())
                        return fail (file.getFullPathName() + ": " + rendered.getErrorMessage());

                    // A recipe "oak.wood" in a group "Wood" becomes "oak.jpg" there and, if
                    // "Thumbnail_Wood" is listed, "oak.png" in that group at 96 x 96 pixels. Two
                    // recipes with the same stem in one folder would therefore ask for the same
                    // item names.
                    const auto stem = file.getFileNameWithoutExtension();
                    writer.addItem (group, stem + ".jpg", encode (texture, true));

                    if (groupNames.contains (thumbnailPrefix + group))
                        writer.addItem (thumbnailPrefix + group, stem + ".png",
                                        encode (texture.rescaled (thumbnailSize, thumbnailSize, juce::Graphics::highResamplingQuality), false));
                    continue;
                }

                // Other files go in byte for byte under their full name, extension included.
                juce::MemoryBlock bytes;
                if (! file.loadFileAsData (bytes))
                    return fail ("cannot read " + file.getFullPathName());
                writer.addItem (group, file.getFileName(), bytes);
            }
        }

        // The output file is first touched here, after every group has been read, so a bad recipe
        // or an unreadable file ends the run with an existing pack unchanged.
        const auto written = writer.writeTo (output);
        return written.wasOk() ? 0 : fail (written.getErrorMessage());
    }

    //==============================================================================
    int drawIcon (const juce::File& output)
    {
        constexpr int size = 1024;
        // Cleared to transparent, so the corners outside the rounded background stay see-through.
        juce::Image icon (juce::Image::ARGB, size, size, true);
        {
            juce::Graphics g (icon);
            const auto bounds = juce::Rectangle<float> (0, 0, size, size).reduced (48);
            g.setColour (juce::Colour (0xff2b2f36));
            g.fillRoundedRectangle (bounds, 180.0f);

            // Three stacked sheets, the product in one picture.
            const juce::Colour sheets[] = { juce::Colour (0xff8a6a45), juce::Colour (0xffc49a63), juce::Colour (0xffead2a8) };
            for (int i = 0; i < 3; ++i)
            {
                // Each sheet is 80 pixels smaller than the one before and sits 60 further right
                // and 60 higher. The background is 928 pixels wide, so the sheets measure 628, 548
                // and 468, and the last one drawn lies in front.
                auto sheet = bounds.reduced (150.0f + (float) i * 40.0f).translated ((float) (i - 1) * 60.0f, (float) (1 - i) * 60.0f);
                g.setColour (sheets[i]);
                g.fillRoundedRectangle (sheet, 40.0f);
            }

            juce::Path cut;
            // The star is centred on the front sheet, which is shifted by the same 60 and -60, and
            // takes the background's colour so that it looks like a hole cut through the stack.
            cut.addStar (bounds.getCentre().translated (60.0f, -60.0f), 5, 70.0f, 160.0f);
            g.setColour (juce::Colour (0xff2b2f36));
            g.fillPath (cut);
        }

        // A FileOutputStream opens an existing file at its end, so without the deletion a new icon
        // would be appended to the old one.
        output.deleteFile();
        juce::FileOutputStream out (output);
        return ! out.failedToOpen() && juce::PNGImageFormat().writeImageToStream (icon, out) ? 0 : fail ("cannot write " + output.getFullPathName());
    }

    /** The corner jig to 3D print, as the program embeds it. */
    int drawJig (const juce::File& output)
    {
        const auto stl = VeltraJigModel::stlBytes();
        return output.replaceWithData (stl.getData(), stl.getSize()) ? 0 : fail ("cannot write " + output.getFullPathName());
    }
}

namespace
{
    /** Writes the widget pictures as PNG files into the folder. */
    int drawWidgets (const juce::File& folder)
    {
        // A folder that already exists counts as success, so the command can be repeated into the
        // same place.
        if (! folder.createDirectory())
            return fail ("cannot create " + folder.getFullPathName());

        for (const auto& picture : VeltraWidgetArt::drawAll())
        {
            const auto data = encode (picture.image, false);
            const auto file = folder.getChildFile (picture.fileName);
            // The first failure ends the run; pictures written before it stay in the folder.
            if (! file.replaceWithData (data.getData(), data.getSize()))
                return fail ("cannot write " + file.getFullPathName());
        }
        return 0;
    }
}

int main (int argc, char** argv)
{
    // Fonts and images keep framework singletons that only a shutdown releases.
    const juce::ScopedJuceInitialiser_GUI framework;
    // Skips the program's own name, so args[0] is the command.
    const juce::StringArray args (argv + 1, argc - 1);
    // Relative paths are resolved against the working directory, while getChildFile takes an
    // absolute path as it stands.
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    // Each command needs its exact number of arguments; a missing or surplus one falls through to
    // the usage message and exit code 1.
    if (args.size() == 3 && args[0] == "pack")
        return buildPack (cwd.getChildFile (args[1]), cwd.getChildFile (args[2]));
    if (args.size() == 2 && args[0] == "icon")
        return drawIcon (cwd.getChildFile (args[1]));
    if (args.size() == 2 && args[0] == "jig")
        return drawJig (cwd.getChildFile (args[1]));
    if (args.size() == 2 && args[0] == "widgets")
        return drawWidgets (cwd.getChildFile (args[1]));

    return fail ("usage: veltra_pack_tool pack <source folder> <pack file> | icon <png file> | jig <stl file> | widgets <folder>");
}

/*
 * Prepares an export's pictures and writes them to its folder in a fixed order: preview, assembled
 * view, then the extra ones. Scenes are prepared beforehand, and writeExportPictures returns a
 * function that traces them later, when it is handed the preview. Each file is encoded on another
 * thread while the next picture renders, with one write under way at a time. The shared failedFile
 * follows the work, so it names the right picture after a refusal or an exception and is empty
 * after success.
 */
#include "export/VeltraExportPictures.h"

#include "export/VeltraBoxAssembly.h"
#include "export/VeltraDigitalBox.h"
#include "foundation/KvCancelScope.h"
#include "render/VeltraAssemblyRender_Photographer.h"

#include <future>

namespace
{
    constexpr int streamBufferBytes = 16384;
}

bool VeltraExportPictures::replacePicture (const juce::File& file, const juce::Image& image, juce::ImageFileFormat& format)
{
    // The old file must go first, because a JUCE FileOutputStream adds to the end of an existing
    // file. With an invalid image the removal is the whole job and counts as success.
    file.deleteFile();

    if (! image.isValid())
        return true;

    juce::FileOutputStream out (file, streamBufferBytes);
    // Buffered bytes may fail only when flushed, so the status is read after the flush.
    return out.openedOk() && format.writeImageToStream (image, out) && (out.flush(), out.getStatus().wasOk());
}

void VeltraPictureRun::picture (const juce::String& fileName, int index, int count) const
{
    // Checks for a stop before reporting, so a cancelled run does not announce another picture.
    checkpoint();

    if (onPicture != nullptr)
        onPicture (fileName, index, count);
}

void VeltraPictureRun::checkpoint() const
{
    // Stopping is an exception, not a false result, so callers can tell it from a failed write.
    if (shouldStop != nullptr && shouldStop())
        throw KvCancelled();
}

juce::Image VeltraPictureRun::trace (const std::shared_ptr<VeltraAssemblyRender::Prepared>& scene) const
{
    return shouldStop != nullptr ? VeltraAssemblyRender::traceStoppable (scene, shouldStop) : VeltraAssemblyRender::trace (scene);
}

juce::StringArray exportPictureNames (const juce::String& exportName, const VeltraExportPictureList& pictures)
{
    // The writer takes entries 0 and 1 as preview and assembled view, so these two must stay first
    // and in this order.
    juce::StringArray names { exportName + " Preview.png", exportName + " Assembled.png" };

    for (const auto& picture : pictures)
        names.add (picture.first);

    return names;
}

VeltraPictureWriter writeExportPictures (const juce::File& folder, const juce::String& exportName,
                                         std::shared_ptr<VeltraAssemblyRender::Prepared> assembled,
                                         VeltraExportPictureList pictures, std::shared_ptr<juce::String> failedFile,
                                         VeltraPictureRun run)
{
    // Captures by value, so the scenes and the failedFile string stay alive until the function
    // runs. No rendering happens before that.
    return [folder, exportName, assembled, pictures, failedFile, run] (const juce::Image& preview)
    {
        const auto names = exportPictureNames (exportName, pictures);
        const auto count = names.size();
        int index = 0;

        // Names the picture under way, so a throw or a refusal below says which it was.
        const auto next = [&] (const juce::String& name)
        {
            if (failedFile != nullptr)
                *failedFile = name;

            run.picture (name, ++index, count);
        };

        juce::PNGImageFormat png;
        juce::JPEGImageFormat jpeg;
        jpeg.setQuality (VeltraExportPictures::jpegQuality);

        // A picture is encoded and written while the next one renders; its result is taken
        // before the next write starts, so the files still go out one at a time and in order.
        // Declared after the formats it uses: leaving by an exception waits for it first.
        std::future<bool> writing;
        juce::String writingName;

        const auto written = [&]
        {
            // Before the first write there is nothing to wait for, which counts as success.
            if (! writing.valid())
                return true;

            // A write that fails or throws names its own picture, not the one rendering.
            const auto rendering = failedFile != nullptr ? *failedFile : juce::String();

            if (failedFile != nullptr)
                *failedFile = writingName;

            // get() passes on an exception from the writing thread. Both that and a false result
            // leave failedFile naming the written picture; only success restores the name of the
            // one rendering.
            if (! writing.get())
                return false;

            if (failedFile != nullptr)
                *failedFile = rendering;

            return true;
        };

        const auto write = [&] (const juce::String& name, juce::Image image, juce::ImageFileFormat& format)
        {
            // Waiting for the previous write first also keeps two threads from using the same
            // format object at once.
            if (! written())
                return false;

            writingName = name;
            // The image is captured by value because this call returns before the write is done.
            // The format is only referenced, so it has to outlive the future.
            writing = std::async (std::launch::async, [file = folder.getChildFile (name), image, &format]
            {
                return VeltraExportPictures::replacePicture (file, image, format);
            });

            return true;
        };

        next (names[0]);

        if (! write (names[0], preview, png))
            return false;

        next (names[1]);

        // The trace is an argument, so it finishes before write is entered. That is the time in
        // which the preview is being saved.
        if (! write (names[1], run.trace (assembled), png))
            return false;

        for (const auto& [name, scene] : pictures)
        {
            next (name);

            if (! write (name, run.trace (scene), jpeg))
                return false;
        }

        // The last picture is still being written when the loop ends, and its failure would
        // otherwise go unnoticed.
        if (! written())
            return false;

        if (failedFile != nullptr)
            failedFile->clear();

        return true;
    };
}

namespace VeltraExportPictures
{
std::shared_ptr<VeltraAssemblyRender::Prepared> prepareAssembled (const VeltraExportView& view,
                                                                  const VeltraSvgExportOptions& options, int size)
{
    // Uses the export options as they are, so this shows the project as it will be made, unlike
    // the digital box below.
    return VeltraAssemblyRender::prepareParts (boxAssemblyParts (view, options, {}, 0.0), size, assembledSamples);
}

std::shared_ptr<VeltraAssemblyRender::Prepared> prepareDigitalBox (const VeltraExportView& view,
                                                                   const VeltraSvgExportOptions& options, int size)
{
    // Without settings the picture falls back to default options.
    const auto* settings = view.settings();
    const auto picture = settings != nullptr ? loadBoxPictureOptions (*settings) : VeltraBoxPictureOptions();
    VeltraBoxScene scene;
    const auto parts = digitalBoxParts (view, options, picture, scene);
    // Null tells the caller there is nothing to picture.
    return parts.empty() ? nullptr : VeltraAssemblyRender::prepareBox (parts, scene, size, digitalBoxSamples, false);
}

juce::String digitalBoxFileName (const juce::String& exportName)
{
    return exportName + " Digital Box.jpg";
}

juce::String piecesFileName (const juce::String& exportName, const juce::String& title)
{
    return exportName + " Pieces - " + title + ".jpg";
}
}

#pragma once

#include "export/VeltraExportView.h"
#include "render/VeltraAssemblyRender.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct VeltraSvgExportOptions;

/** The pictures after Preview and Assembled: a file name in the folder and its scene. */
using VeltraExportPictureList = std::vector<std::pair<juce::String, std::shared_ptr<VeltraAssemblyRender::Prepared>>>;

/** Writes the pictures, given the rendered preview; true when every picture that rendered was written. */
using VeltraPictureWriter = std::function<bool (const juce::Image& preview)>;

/**
    How a picture writer tells where it is and learns that it is to stop; both may be empty.
    onPicture hears, before each picture is rendered, its file name, its number from 1 and
    how many pictures there are. shouldStop is asked before each picture and by the
    renders themselves (from several threads: it must only read something atomic); once it
    answers true the writer throws KvCancelled.
*/
struct VeltraPictureRun
{
    std::function<void (const juce::String& fileName, int index, int count)> onPicture;
    std::function<bool()> shouldStop;

    void picture (const juce::String& fileName, int index, int count) const;

    /** Throws KvCancelled when asked to stop. */
    void checkpoint() const;

    /** The scene rendered, stopping when asked to. */
    juce::Image trace (const std::shared_ptr<VeltraAssemblyRender::Prepared>& scene) const;
};

/**
    Renders the document's full-resolution preview and hands it to the writer, returning
    what the writer returns; false without calling it when there is no preview. The main
    component's runs the render and the writer behind its busy windows.
*/
using VeltraPreviewRunner = std::function<bool (const VeltraPictureWriter& writer)>;

/**
    The picture writer of an export folder: N + " Preview.png" from the preview, N +
    " Assembled.png" from the assembled scene, then each picture of the list as JPEG. Each
    is written on its own thread while the next renders, and let go once written, so at most
    two full-size pictures are held at a time; a scene that renders nothing writes nothing,
    and an earlier file of that name is removed either way. The first file that cannot be written stops it with false, its name
    relative to the folder left in failedFile; the picture under way is named there too when
    a render throws (out of memory) or is cancelled, and the exception goes on to the caller.
*/
VeltraPictureWriter writeExportPictures (const juce::File& folder, const juce::String& exportName,
                                         std::shared_ptr<VeltraAssemblyRender::Prepared> assembled,
                                         VeltraExportPictureList pictures,
                                         std::shared_ptr<juce::String> failedFile = {},
                                         VeltraPictureRun run = {});

/** The names writeExportPictures writes, in its order: Preview, Assembled, then the list's. */
juce::StringArray exportPictureNames (const juce::String& exportName, const VeltraExportPictureList& pictures);

namespace VeltraExportPictures
{
    constexpr int pictureSize = 2400;
    constexpr int assembledSamples = 4;
    constexpr float jpegQuality = 0.92f;
    constexpr int piecesSamples = 6;
    constexpr int digitalBoxSamples = 8;

    /** Removes an earlier picture of that name, then writes the new one when there is one;
        false when the file cannot be opened or the format fails. */
    bool replacePicture (const juce::File& file, const juce::Image& image, juce::ImageFileFormat& format);

    /** N + " Pieces - " + the material's name + ".jpg": the flat-lay picture of one material. */
    juce::String piecesFileName (const juce::String& exportName, const juce::String& title);

    /** N + " Digital Box.jpg": the photo of the finished box, written last. */
    juce::String digitalBoxFileName (const juce::String& exportName);

    /**
        The digital box on its table, as the box picture options under "VeltraBox" set it up,
        at size pixels on its longer side; null when there is nothing to put together.
    */
    std::shared_ptr<VeltraAssemblyRender::Prepared> prepareDigitalBox (const VeltraExportView& view,
                                                                       const VeltraSvgExportOptions& options,
                                                                       int size = pictureSize);

    /** The sheets and box parts put together as exported, seen from above; null when there is nothing. */
    std::shared_ptr<VeltraAssemblyRender::Prepared> prepareAssembled (const VeltraExportView& view,
                                                                      const VeltraSvgExportOptions& options,
                                                                      int size = pictureSize);

}

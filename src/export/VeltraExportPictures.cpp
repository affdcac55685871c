#include "export/VeltraExportPictures.h"

#include "export/VeltraBoxAssembly.h"
#include "export/VeltraDigitalBox.h"
#include "render/VeltraAssemblyRender_Photographer.h"

namespace
{
    constexpr int streamBufferBytes = 16384;
}

bool VeltraExportPictures::replacePicture (const juce::File& file, const juce::Image& image, juce::ImageFileFormat& format)
{
    file.deleteFile();

    if (! image.isValid())
        return true;

    juce::FileOutputStream out (file, streamBufferBytes);
    return out.openedOk() && format.writeImageToStream (image, out) && (out.flush(), out.getStatus().wasOk());
}

VeltraPictureWriter writeExportPictures (const juce::File& folder, const juce::String& exportName,
                                         std::shared_ptr<VeltraAssemblyRender::Prepared> assembled,
                                         VeltraExportPictureList pictures, std::shared_ptr<juce::String> failedFile)
{
    return [folder, exportName, assembled, pictures, failedFile] (const juce::Image& preview)
    {
        const auto failed = [&failedFile] (const juce::String& name)
        {
            if (failedFile != nullptr)
                *failedFile = name;

            return false;
        };

        juce::PNGImageFormat png;
        const auto previewName = exportName + " Preview.png";

        if (! VeltraExportPictures::replacePicture (folder.getChildFile (previewName), preview, png))
            return failed (previewName);

        const auto assembledName = exportName + " Assembled.png";

        if (! VeltraExportPictures::replacePicture (folder.getChildFile (assembledName), VeltraAssemblyRender::trace (assembled), png))
            return failed (assembledName);

        juce::JPEGImageFormat jpeg;
        jpeg.setQuality (VeltraExportPictures::jpegQuality);

        for (const auto& [name, scene] : pictures)
            if (! VeltraExportPictures::replacePicture (folder.getChildFile (name), VeltraAssemblyRender::trace (scene), jpeg))
                return failed (name);

        return true;
    };
}

namespace VeltraExportPictures
{
std::shared_ptr<VeltraAssemblyRender::Prepared> prepareAssembled (const VeltraExportView& view,
                                                                  const VeltraSvgExportOptions& options, int size)
{
    return VeltraAssemblyRender::prepareParts (boxAssemblyParts (view, options, {}, 0.0), size, assembledSamples);
}

std::shared_ptr<VeltraAssemblyRender::Prepared> prepareDigitalBox (const VeltraExportView& view,
                                                                   const VeltraSvgExportOptions& options, int size)
{
    const auto* settings = view.settings();
    const auto picture = settings != nullptr ? loadBoxPictureOptions (*settings) : VeltraBoxPictureOptions();
    VeltraBoxScene scene;
    const auto parts = digitalBoxParts (view, options, picture, scene);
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

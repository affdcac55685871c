/*
 * Reads a project file into a result through a chain of checks, each of which can end the read.
 * The order matters: the version and the claimed picture size are tested before the picture is
 * decoded, and the document size and layer dictionary after it. The caller may use the canvas only
 * when the outcome is ready.
 */
#include "app/VeltraProjectReader.h"

#include "app/ProjectMessages.h"
#include "app/VeltraStudioAppComponent.h"
#include "foundation/KvImageStoredForm.h"
#include "layers/LayerManager.h"
#include "layers/ProjectContainer.h"
#include "layers/VeltraCanvasRule.h"

#include <exception>

KvRetained<KvImageRgbaBytes> VeltraProjectReader::decodeStoredCanvas (const KvPropertySet& payload)
{
    return KvRetained<KvImageRgbaBytes>::adopt (KvImageRgbaBytes::loadFromPropertySet (payload, "ORIG_IMAGE"));
}

VeltraProjectReader::Outcome VeltraProjectReader::read (const juce::File& file, Result& result, const CanvasDecoder& decodeCanvas)
{
    // The shared way out for a refusal: it drops a picture already decoded, so a refused result
    // holds no canvas, and sets the message to show.
    const auto refuse = [&result] (const char* problem)
    {
        result.canvas = {};
        result.problem = problem;
        return Outcome::refused;
    };

    try
    {
        if (ProjectContainer::readPayload (file, result.payload) == ProjectContainer::ReadResult::notAContainer)
            return Outcome::notAContainer;

        // A payload without a version number counts as version 1.
        const auto version = result.payload.getIntValue ("VeltraProjectVersion", 1);

        if (version < 1 || version > VeltraStudioAppComponent::projectVersion)
            return refuse (ProjectMessages::newerVersion);

        // A canvas no new project could have is damaged, and is refused before the
        // picture it claims is allocated.
        const auto stored = KvImageStoredForm::readSize (result.payload, "ORIG_IMAGE");

        // Only a stored size with two positive sides is judged here. A missing or zero size goes
        // on to the decoder, whose picture is checked next.
        if (stored.has_value() && stored->width > 0 && stored->height > 0
             && ! VeltraCanvasRule::pixelsAreUsable (stored->width, stored->height))
            return refuse (ProjectMessages::damaged);

        result.canvas = decodeCanvas (result.payload);

        if (! result.canvas || result.canvas->getWidth() <= 0 || result.canvas->getHeight() <= 0)
            return refuse (ProjectMessages::invalidCanvas);

        const auto size = VeltraStudioAppComponent::readProjectSettings (result.payload, result.canvas->getWidth(),
                                                                         result.canvas->getHeight());

        // The page size in millimetres must pass the canvas rule too, separately from the
        // picture's pixels.
        if (! VeltraCanvasRule::pixelSize (size.widthMM, size.heightMM).has_value())
            return refuse (ProjectMessages::invalidCanvas);

        // Opening would drop the layer silently, and a save would then lose it for good.
        if (LayerManager::hasDamagedDictionary (result.payload))
            return refuse (ProjectMessages::damaged);

        return Outcome::ready;
    }
    catch (const std::exception&)
    {
        // std::bad_alloc is a std::exception, so running out of memory while reading or decoding
        // becomes a refusal instead of leaving this function.
        return refuse (ProjectMessages::tooLarge);
    }
}

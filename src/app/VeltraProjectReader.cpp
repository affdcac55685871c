#include "app/VeltraProjectReader.h"

#include "app/ProjectMessages.h"
#include "app/VeltraStudioAppComponent.h"
#include "layers/ProjectContainer.h"
#include "layers/VeltraCanvasRule.h"

#include <exception>

VeltraProjectReader::Outcome VeltraProjectReader::read (const juce::File& file, Result& result)
{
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

        const auto version = result.payload.getIntValue ("VeltraProjectVersion", 1);

        if (version < 1 || version > VeltraStudioAppComponent::projectVersion)
            return refuse (ProjectMessages::newerVersion);

        result.canvas = KvRetained<KvImageRgbaBytes>::adopt (KvImageRgbaBytes::loadFromPropertySet (result.payload, "ORIG_IMAGE"));

        if (! result.canvas || result.canvas->getWidth() <= 0 || result.canvas->getHeight() <= 0)
            return refuse (ProjectMessages::invalidCanvas);

        const auto size = VeltraStudioAppComponent::readProjectSettings (result.payload, result.canvas->getWidth(),
                                                                         result.canvas->getHeight());

        if (! VeltraCanvasRule::pixelSize (size.widthMM, size.heightMM).has_value())
            return refuse (ProjectMessages::invalidCanvas);

        return Outcome::ready;
    }
    catch (const std::exception&)
    {
        return refuse (ProjectMessages::tooLarge);
    }
}

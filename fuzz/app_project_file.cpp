// Entry of the project reader for a fuzzing engine: the bytes are opened as a ".vxp" file
// by a main component that holds a blank project, as a user would open a file they were sent.

#include "VeltraFuzz.h"

#include "app/ProjectDialogs.h"
#include "app/VeltraStudioApp.h"
#include "app/VeltraStudioAppComponent.h"

#include <cstddef>
#include <cstdint>

namespace
{
    struct SilentDialogs : public ProjectDialogs
    {
        void showWarning (const juce::String&, const juce::String&) override {}
        void askToSaveChanges (std::function<void (SaveAnswer)> answer) override   { answer (SaveAnswer::no); }
        void chooseFileToOpen (const juce::String&, const juce::File&, const juce::String&,
                               std::function<void (const juce::File&)> chosen) override { chosen ({}); }
        void chooseFileToSave (const juce::String&, const juce::File&, const juce::String&,
                               std::function<void (const juce::File&)> chosen) override { chosen ({}); }
    };
}

int veltraFuzzAppProjectFile (const std::uint8_t* data, std::size_t size)
{
    static const bool registered = [] { VeltraStudioApp::registerLayerClasses(); return true; }();
    juce::ignoreUnused (registered);

    juce::TemporaryFile file (".vxp");

    if (! file.getFile().replaceWithData (data, size) && size > 0)
        return 0;

    file.getFile().create();

    VeltraStudioAppComponent component (std::make_unique<SilentDialogs>(), {});
    VeltraStudioAppComponent::NewProjectRequest request;
    request.width = request.height = 64;
    VeltraDocument document;
    document.widthMM = document.heightMM = 10.0;
    component.createBlankProject (request, document);
    component.setFreshProject (false);

    component.openProject (file.getFile());
    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzAppProjectFile)

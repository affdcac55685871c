#include "app/VeltraStudioApp.h"
#include "app/VeltraInspectorLink.h"
#include "app/QuorMainWindow.h"
#include "app/VeltraStudioAppComponent.h"
#include "design/layer/VeltraEffect.h"
#include "foundation/KvResourcePack.h"
#include "geometry/VeltraDesignSheet.h"
#include "layers/LayerRegistry.h"
#include "widgets/dialogs/KvAlertNotifier.h"

VeltraStudioApp::VeltraStudioApp() = default;
VeltraStudioApp::~VeltraStudioApp() = default;

const juce::String VeltraStudioApp::getApplicationName()    { return "Quor Veltra Studio"; }

GenericAppComponent* VeltraStudioApp::createMainComponent()
{
    if (auto* existing = getMainComponent())
        return existing;

    auto* component = new VeltraStudioAppComponent (nullptr, GenericAppComponent::userSettingsFile (getApplicationName()));
    setMainComponent (component);
    return component;
}

juce::ApplicationCommandTarget* VeltraStudioApp::getNextCommandTarget()
{
    return getMainComponent();
}

void VeltraStudioApp::initialise (const juce::String& commandLine)
{
    alertNotifier = std::make_unique<KvAlertNotifier>();
    VeltraUserNotifier::setCurrent (alertNotifier.get());

    const auto resourceProblem = loadResources();

    GenericApplication::initialise (commandLine);

    // Without its pack the application still edits and saves; it only lacks textures
    // and shapes, so the user is told and carries on.
    if (resourceProblem.isNotEmpty())
        VeltraUserNotifier::tell ("resourcePackMissing", getApplicationName(), resourceProblem);
}

void VeltraStudioApp::shutdown()
{
    GenericApplication::shutdown();

    if (VeltraUserNotifier::current() == alertNotifier.get())
        VeltraUserNotifier::setCurrent (nullptr);

    alertNotifier.reset();
}

juce::Array<juce::File> VeltraStudioApp::projectFilesIn (const juce::String& commandLine)
{
    juce::Array<juce::File> files;

    for (const auto& token : commandLineArguments (commandLine))
    {
        if (token.isEmpty() || token.startsWith ("-") || ! token.endsWithIgnoreCase (".vxp"))
            continue;

        files.add (juce::File::isAbsolutePath (token) ? juce::File (token)
                                                      : juce::File::getCurrentWorkingDirectory().getChildFile (token));
    }

    return files;
}

juce::StringArray VeltraStudioApp::commandLineArguments (const juce::String& commandLine)
{
    juce::StringArray arguments;

    for (const auto& token : juce::StringArray::fromTokens (commandLine, " ", "\"\'"))
        arguments.add (token.unquoted());

    arguments.removeEmptyStrings();
    return arguments;
}

void VeltraStudioApp::openCommandLine (const juce::String& commandLine)
{
    auto* window = getMainWindow();

    if (window == nullptr)
        return;

    // Photos' editing extension starts the application with the photo in its container
    // and, for a photo edited before, the side file of its layers.
    const auto arguments = commandLineArguments (commandLine);

    for (const auto& argument : arguments)
        if (GenericAppComponent::isPhotosRequestPath (argument))
        {
            window->getMainComponent().openLaunchFiles (arguments);
            return;
        }

    // One document is open at a time: the last project named is the one the user sees.
    const auto files = projectFilesIn (commandLine);

    if (! files.isEmpty())
        window->openFile (files.getLast().getFullPathName());
    else
        GenericApplication::openCommandLine (commandLine);
}

void VeltraStudioApp::registerLayerClasses()
{
    // Silhouettes need the sheet geometry before any design sheet is built.
    VeltraSheetGeometry::installDesignServices();

    if (createLayerByClassName ("VeltraEffect") == nullptr)
        VeltraEffect::registerPrototypes();

    installVeltraInspector();
}

juce::String VeltraStudioApp::loadResources()
{
    loadResourcePackIndex();

    if (resourcePackGroupNames().isEmpty())
        return "The resource file \"" + resourcePackFile().getFullPathName()
             + "\" is missing or damaged, so wood textures and shapes are not available. "
               "Reinstall Quor Veltra Studio to restore it.";

    return {};
}

#include "app/VeltraStudioApp.h"
#include "app/QuorMainWindow.h"
#include "app/VeltraStudioAppComponent.h"
#include "design/layer/VeltraEffect.h"
#include "foundation/KvResourcePack.h"
#include "geometry/VeltraDesignSheet.h"

VeltraStudioApp::VeltraStudioApp() = default;
VeltraStudioApp::~VeltraStudioApp() = default;

const juce::String VeltraStudioApp::getApplicationName()    { return "Quor Veltra Studio"; }
const juce::String VeltraStudioApp::getApplicationVersion() { return "1.0.0"; }
bool VeltraStudioApp::moreThanOneInstanceAllowed()          { return true; }

void VeltraStudioApp::initialise (const juce::String& commandLine)
{
    const auto resourceProblem = loadResources();

    registerLayerClasses();

    mainWindow = std::make_unique<QuorMainWindow> (getApplicationName());
    mainWindow->setVisible (true);

    // Without its pack the application still edits and saves; it only lacks textures
    // and shapes, so the user is told and carries on.
    if (resourceProblem.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                getApplicationName(), resourceProblem);

    openProjectsIn (commandLine);
}

juce::Array<juce::File> VeltraStudioApp::projectFilesIn (const juce::String& commandLine)
{
    juce::Array<juce::File> files;

    for (auto token : juce::StringArray::fromTokens (commandLine, " ", "\"\'"))
    {
        token = token.unquoted();

        if (token.isEmpty() || token.startsWith ("-") || ! token.endsWithIgnoreCase (".vxp"))
            continue;

        files.add (juce::File::isAbsolutePath (token) ? juce::File (token)
                                                      : juce::File::getCurrentWorkingDirectory().getChildFile (token));
    }

    return files;
}

void VeltraStudioApp::openProjectsIn (const juce::String& commandLine)
{
    if (mainWindow == nullptr)
        return;

    // One document is open at a time: the last project named is the one the user sees.
    const auto files = projectFilesIn (commandLine);

    if (! files.isEmpty())
        mainWindow->getMainComponent().openProject (files.getLast());
}

void VeltraStudioApp::registerLayerClasses()
{
    // Silhouettes need the sheet geometry before any design sheet is built.
    VeltraSheetGeometry::installDesignServices();
    VeltraEffect::registerPrototypes();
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

void VeltraStudioApp::shutdown()
{
    mainWindow.reset();
}

void VeltraStudioApp::systemRequestedQuit()
{
    quit();
}

void VeltraStudioApp::anotherInstanceStarted (const juce::String& commandLine)
{
    openProjectsIn (commandLine);
}

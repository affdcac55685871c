#include "app/VeltraStudioApp.h"
#include "app/QuorMainWindow.h"

VeltraStudioApp::VeltraStudioApp() = default;
VeltraStudioApp::~VeltraStudioApp() = default;

const juce::String VeltraStudioApp::getApplicationName()    { return "Quor Veltra Studio"; }
const juce::String VeltraStudioApp::getApplicationVersion() { return "1.0.0"; }
bool VeltraStudioApp::moreThanOneInstanceAllowed()          { return true; }

void VeltraStudioApp::initialise (const juce::String&)
{
    mainWindow = std::make_unique<QuorMainWindow> (getApplicationName());
    mainWindow->setVisible (true);
}

void VeltraStudioApp::shutdown()
{
    mainWindow.reset();
}

void VeltraStudioApp::systemRequestedQuit()
{
    quit();
}

void VeltraStudioApp::anotherInstanceStarted (const juce::String&)
{
}

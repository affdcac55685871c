/*
 * Runs the application's life cycle: it builds the main window, opens files from the command line
 * or a second instance, and shuts down in order. initialise finishes by posting a message, whose
 * callback starts the component and attaches OpenGL. One application pointer and one OpenGL
 * context are shared through file-level variables; the context must be detached before it is
 * destroyed.
 */
#include "app/GenericApplication.h"

#include "app/GenericAppComponent.h"
#include "app/QuorMainWindow.h"

#include <juce_opengl/juce_opengl.h>

namespace
{
    GenericApplication* theApplication = nullptr;
    std::unique_ptr<juce::OpenGLContext> openGLContext;
}

GenericApplication::GenericApplication()
{
    theApplication = this;
}

GenericApplication::~GenericApplication()
{
    // The window deletes the component tree and detaches the context before it goes.
    mainWindow.reset();
    releaseOpenGLContext();

    if (theApplication == this)
        theApplication = nullptr;
}

GenericApplication* GenericApplication::getGenericInstance() noexcept
{
    return theApplication;
}

GenericAppComponent* GenericApplication::getMainComponent() const noexcept
{
    return dynamic_cast<GenericAppComponent*> (mainComponent.getComponent());
}

void GenericApplication::setMainComponent (GenericAppComponent* component) noexcept
{
    mainComponent = component;
}

// Hands back the existing component if there is one, so repeated calls do not build a second.
GenericAppComponent* GenericApplication::createMainComponent()
{
    if (auto* existing = getMainComponent())
        return existing;

    auto* component = new GenericAppComponent (nullptr, GenericAppComponent::userSettingsFile ("GenericApp"));
    setMainComponent (component);
    return component;
}

void GenericApplication::initialise (const juce::String& line)
{
    commandLine = line;
    juce::Desktop::getInstance().setOrientationsEnabled (juce::Desktop::upright);

    // Destroys the old window first; assigning alone would build the new one while the old still
    // existed.
    mainWindow.reset();
    mainWindow = std::make_unique<QuorMainWindow>();

    if (auto* component = getMainComponent())
        mainWindow->setName (component->getApplicationTitle());

    openCommandLine (line);
    (new InitializeCompleteMessage())->post();
}

void GenericApplication::openCommandLine (const juce::String& line)
{
    if (mainWindow != nullptr && line.trim().isNotEmpty())
        mainWindow->openFile (line.trim());
}

void GenericApplication::initialisationComplete()
{
    auto* component = getMainComponent();

    if (component == nullptr || mainWindow == nullptr)
        return;

    component->appHasStarted();

    // Runs after appHasStarted and skips a context that is already attached, so a repeated message
    // does not attach it twice.
    if (openGLWanted (component))
        if (auto* context = sharedOpenGLContext (true); context != nullptr && ! context->isAttached())
            context->attachTo (*mainWindow);
}

void InitializeCompleteMessage::messageCallback()
{
    if (auto* app = GenericApplication::getGenericInstance())
        app->initialisationComplete();
}

// The environment variable wins over the setting, and any non-empty value turns OpenGL off, even
// "0". Without a component the answer is yes.
bool GenericApplication::openGLWanted (const GenericAppComponent* component)
{
    if (juce::SystemStats::getEnvironmentVariable ("VELTRA_NO_OPENGL", {}).isNotEmpty())
        return false;

    if (component != nullptr)
        return const_cast<GenericAppComponent*> (component)->getSettings().getBoolValue ("useOpenGL", true);

    return true;
}

juce::OpenGLContext* GenericApplication::sharedOpenGLContext (bool create)
{
    if (openGLContext == nullptr && create)
        openGLContext = std::make_unique<juce::OpenGLContext>();

    return openGLContext.get();
}

void GenericApplication::releaseOpenGLContext()
{
    if (openGLContext != nullptr)
        openGLContext->detach();

    openGLContext.reset();
}

// Stops only the preview rendering; the window and the OpenGL context last until the destructor.
void GenericApplication::shutdown()
{
    if (auto* component = getMainComponent())
        component->stopPresetPreviewRendering();
}

void GenericApplication::systemRequestedQuit()
{
    auto* component = getMainComponent();

    if (component == nullptr)
    {
        quit();
        return;
    }

    if (mainWindow != nullptr)
    {
        // A move or resize of the last seconds is not left to a timer that quitting stops.
        mainWindow->saveStateNow();
        // Stored before saveSettings so that the save includes it. This happens ahead of the
        // question about unsaved work, so the window state is kept even if the user then stays.
        component->getSettings().setBool ("windowSavedStateFullScreen", mainWindow->isMaximised());
        component->saveSettings();
    }

    // The component asks about unsaved work; the answer may come after this returns.
    component->confirmQuit ([]
    {
        // Looks up the application and component afresh, since either may be gone when the answer
        // arrives.
        if (auto* app = getGenericInstance())
        {
            if (auto* main = app->getMainComponent())
                main->quitApplication();
            else
                app->quit();
        }
    });
}

void GenericApplication::anotherInstanceStarted (const juce::String& line)
{
    if (mainWindow != nullptr)
        mainWindow->openFile (line);
}

void GenericApplication::openFiles (const juce::StringArray& paths)
{
    if (mainWindow != nullptr)
        mainWindow->openFiles (juce::StringArray (paths));
}

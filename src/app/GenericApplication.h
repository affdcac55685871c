#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class GenericAppComponent;
class QuorMainWindow;

namespace juce { class OpenGLContext; }

/**
    The application object, independent of the product: it owns the main window, starts
    the main component once the event loop runs and routes quit requests and files handed
    over by the system.
*/
class GenericApplication : public juce::JUCEApplication
{
public:
    GenericApplication();
    ~GenericApplication() override;

    /** The one application object of the process, or null. */
    static GenericApplication* getGenericInstance() noexcept;

    const juce::String getApplicationName() override     { return "GenericApp"; }
    const juce::String getApplicationVersion() override  { return "1.0.0"; }

    /** True: the framework's messages between instances do not reach another process on
        this platform, so a second instance that quit would drop the file it was given. Each
        instance opens its own command line instead. */
    bool moreThanOneInstanceAllowed() override           { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;

    /** Files handed over together, in the order given. */
    virtual void openFiles (const juce::StringArray& paths);

    /** The main component: made on the first call, the same one afterwards. */
    virtual GenericAppComponent* createMainComponent();

    /** The main component the window holds, or null. */
    GenericAppComponent* getMainComponent() const noexcept;
    void setMainComponent (GenericAppComponent* component) noexcept;

    QuorMainWindow* getMainWindow() const noexcept        { return mainWindow.get(); }
    const juce::String& getCommandLine() const noexcept   { return commandLine; }

    /** Called once the event loop delivers the first message: the component's start, then
        the OpenGL context. */
    virtual void initialisationComplete();

    /** Whether the window may composite through OpenGL: not with the setting "useOpenGL"
        false nor with the environment variable VELTRA_NO_OPENGL set. */
    static bool openGLWanted (const GenericAppComponent* component);

    /** The one OpenGL context, made on first use; null after release. */
    static juce::OpenGLContext* sharedOpenGLContext (bool create);
    static void releaseOpenGLContext();

protected:
    /** Opens the window's files named on a command line. */
    virtual void openCommandLine (const juce::String& line);

private:
    juce::String commandLine;
    std::unique_ptr<QuorMainWindow> mainWindow;
    juce::Component::SafePointer<juce::Component> mainComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericApplication)
};

/** Posted at the end of initialisation; delivered once the event loop runs. */
class InitializeCompleteMessage final : public juce::CallbackMessage
{
public:
    void messageCallback() override;
};

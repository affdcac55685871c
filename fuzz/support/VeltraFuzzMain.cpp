// Set-up shared by every fuzz executable: what the test main does for the tests.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
    juce::JUCEApplicationBase* createNoApplication() { return nullptr; }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Readers that write cache files must never touch the real user's settings.
    char pattern[] = "/tmp/veltra-fuzz-home-XXXXXX";
    if (const char* made = ::mkdtemp (pattern))
    {
        const std::string home (made);
        ::setenv ("HOME", home.c_str(), 1);
        ::setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    }

    // Never shut down: the framework's singletons (fonts, the message thread) are made
    // once for the run, and a shutdown among the static destructors would meet them
    // already gone.
    juce::JUCEApplicationBase::createInstance = &createNoApplication;
    juce::initialiseJuce_GUI();
    return 0;
}

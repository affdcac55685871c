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

    // Kept for the whole run: the framework's singletons (fonts, the message thread)
    // are created once, not per input.
    juce::JUCEApplicationBase::createInstance = &createNoApplication;
    static juce::ScopedJuceInitialiser_GUI initialiser;
    return 0;
}

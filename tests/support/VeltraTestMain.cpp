#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace
{
    // JUCE only installs its tolerant X11 error handlers when it believes it is a
    // standalone application; a factory (even an empty one) makes it believe so.
    juce::JUCEApplicationBase* createNoApplication() { return nullptr; }

    class JuceEnvironment final : public ::testing::Environment
    {
    public:
        void SetUp() override    { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
        void TearDown() override { initialiser.reset(); }

    private:
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
    };

    // Tests must never touch the real user's settings: HOME and the config
    // folder move to a scratch folder that is removed afterwards.
    std::string makeScratchHome()
    {
        char pattern[] = "/tmp/veltra-test-home-XXXXXX";
        const char* made = ::mkdtemp (pattern);
        if (made == nullptr)
            return {};

        std::string home (made);
        ::setenv ("HOME", home.c_str(), 1);
        ::setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        return home;
    }
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    const auto home = makeScratchHome();
    if (home.empty())
    {
        std::fprintf (stderr, "Could not create a scratch home folder.\n");
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &createNoApplication;
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());

    const int result = RUN_ALL_TESTS();

    juce::File (home).deleteRecursively();
    return result;
}

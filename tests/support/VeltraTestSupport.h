#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace VeltraTest
{
    /** The per-run scratch folder that HOME and XDG_CONFIG_HOME point at while the tests run. */
    juce::File scratchHome();

    /** A fresh, empty folder below the scratch home, for one test's files. */
    juce::File freshFolder (const juce::String& name);

    /** True when the process holds any capability (the superuser as it usually runs),
        so that permissions and exclusive use do not stop it. Cases that need an ordinary
        user skip then; their suites end in "AsOrdinaryUser", and scripts/test runs them
        again with the capabilities dropped. */
    bool hasSuperuserPowers();

    /** Collects every line logged, from any thread, while it is installed. */
    class LogCapture : public juce::Logger
    {
    public:
        LogCapture()            { juce::Logger::setCurrentLogger (this); }
        ~LogCapture() override  { juce::Logger::setCurrentLogger (nullptr); }

        void logMessage (const juce::String& message) override
        {
            const juce::ScopedLock hold (lock);
            lines.add (message);
        }

        juce::StringArray taken() const
        {
            const juce::ScopedLock hold (lock);
            return lines;
        }

    private:
        juce::CriticalSection lock;
        juce::StringArray lines;
    };

    /** A file whose name is raw bytes that are not UTF-8, made in a folder for one test and
        removed again when this goes, before any framework walk of the folder could meet it
        (the framework's directory walk writes past a buffer on such a name). */
    class ScopedBadlyNamedFile
    {
    public:
        ScopedBadlyNamedFile (const juce::File& folder, const std::string& rawName, const juce::String& content = "x");
        ~ScopedBadlyNamedFile();

        bool exists() const;

        const std::string path;

        JUCE_DECLARE_NON_COPYABLE (ScopedBadlyNamedFile)
    };

    /** Off the message thread: sleeps in steps of stepMs until the condition holds or limitMs
        have passed; answers the condition. The bound is generous, as only a failure waits it out. */
    template <typename Condition>
    bool sleepUntil (Condition condition, int limitMs = 20000, int stepMs = 5)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
        while (! condition() && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (stepMs);
        return condition();
    }
}

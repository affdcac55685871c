/*
 * Checks where the support folder lies, when it is created and with which permissions. The tests
 * point HOME and XDG_CONFIG_HOME into scratch folders through a scoped helper that puts the old
 * values back, since the environment is shared by the whole process. location() is expected only
 * to work out the path, while get() also creates the folder if it is absent.
 */
#include <gtest/gtest.h>

#include "foundation/KvSupportFolder.h"
#include "support/VeltraTestSupport.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace
{
    /** Sets or unsets an environment variable for one scope. */
    class ScopedEnvironment
    {
    public:
        // Copies the old value before changing it, because the pointer from getenv may not survive
        // setenv. Only the pointer to the name is kept, so the name must outlive the object; the
        // tests pass literals.
        ScopedEnvironment (const char* nameToUse, std::optional<std::string> value)
            : name (nameToUse)
        {
            if (const auto* old = std::getenv (name))
                previous = old;

            apply (value);
        }

        // An empty optional means the variable did not exist before, so it is unset again and not
        // left as an empty string.
        ~ScopedEnvironment() { apply (previous); }

    private:
        void apply (const std::optional<std::string>& value)
        {
            if (value.has_value())
                ::setenv (name, value->c_str(), 1);
            else
                ::unsetenv (name);
        }

        const char* name;
        std::optional<std::string> previous;
    };

    // Returns the permission bits without the file type. A failed stat gives 0, which matches none
    // of the modes expected below.
    unsigned modeOf (const juce::File& folder)
    {
        struct stat info {};
        if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0)
            return 0;
        return (unsigned) (info.st_mode & 07777);
    }
}

TEST (KvSupportFolder, FollowsTheConfigurationFolder)
{
    const auto scratch = VeltraTest::freshFolder ("support-folder");
    const auto home = scratch.getChildFile ("home").getFullPathName().toStdString();
    const auto config = scratch.getChildFile ("config").getFullPathName().toStdString();

    struct Case { const char* what; std::optional<std::string> xdg; juce::File expected; };
    // Only an absolute XDG_CONFIG_HOME counts. Unset, empty and relative values all fall back to
    // .config under HOME.
    const Case cases[] {
        { "configuration folder set", config,       juce::File (config).getChildFile ("Quor Veltra Studio") },
        { "configuration folder unset", std::nullopt, juce::File (home).getChildFile (".config/Quor Veltra Studio") },
        { "configuration folder empty", std::string(), juce::File (home).getChildFile (".config/Quor Veltra Studio") },
        { "configuration folder relative", std::string ("relative/config"),
                                      juce::File (home).getChildFile (".config/Quor Veltra Studio") },
    };

    const ScopedEnvironment homeVariable ("HOME", home);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const ScopedEnvironment xdgVariable ("XDG_CONFIG_HOME", c.xdg);

        EXPECT_EQ (KvSupportFolder::location(), c.expected);
        // Runs after location() and before get(), so it shows that asking for the path creates
        // nothing.
        EXPECT_FALSE (c.expected.exists());

        const auto folder = KvSupportFolder::get();
        EXPECT_EQ (folder, c.expected);
        EXPECT_TRUE (folder.isDirectory());
        // A new folder is open to its owner alone.
        EXPECT_EQ (modeOf (folder), 0700u);

        // The last three cases share one path, and each needs it to be absent at the start.
        ASSERT_TRUE (folder.deleteRecursively());
    }
}

TEST (KvSupportFolder, AnExistingFolderIsKeptWithItsContents)
{
    const auto scratch = VeltraTest::freshFolder ("support-folder-existing");
    const ScopedEnvironment xdgVariable ("XDG_CONFIG_HOME", scratch.getFullPathName().toStdString());

    const auto folder = KvSupportFolder::get();
    ASSERT_TRUE (folder.getChildFile ("settings.xml").replaceWithText ("kept"));
    // Picks a mode other than the 0700 of a new folder, so a second get() that reset the
    // permissions would be noticed.
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0750), 0);

    EXPECT_EQ (KvSupportFolder::get(), folder);
    EXPECT_EQ (folder.getChildFile ("settings.xml").loadFileAsString(), "kept");
    EXPECT_EQ (modeOf (folder), 0750u);
}

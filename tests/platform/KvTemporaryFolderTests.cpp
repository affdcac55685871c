/*
 * Checks which folder holds temporary files and how it is made. The location rule takes its
 * settings from an Environment value, so a table can cover it without touching real variables. The
 * second test points XDG_CACHE_HOME at a fresh folder and looks at what get and makeFile leave on
 * disk. ScopedVariable makes those changes and undoes them at the end of its scope.
 */
#include "platform/KvTemporaryFolder.h"

#include "support/VeltraTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace
{
    /** Sets or clears an environment variable while it lives. */
    struct ScopedVariable
    {
        // The old value is copied into a string before the change, since the pointer from getenv
        // may not stay valid after setenv.
        ScopedVariable (const char* nameToUse, const char* value) : name (nameToUse)
        {
            if (const auto* old = std::getenv (name))
                previous = old, hadValue = true;
            if (value != nullptr)
                ::setenv (name, value, 1);
            else
                ::unsetenv (name);
        }

        ~ScopedVariable()
        {
            // A variable that was set to an empty text is put back as empty, and one that was not
            // set is removed again.
            if (hadValue)
                ::setenv (name, previous.c_str(), 1);
            else
                ::unsetenv (name);
        }

        // Only the pointer is kept, so the text passed in has to outlive this object.
        const char* name;
        std::string previous;
        bool hadValue = false;
    };
}

TEST (KvTemporaryFolder, TheCacheFolderRuleAndTheSiblingsSessionFolders)
{
    const auto& siblings = KvTemporaryFolder::siblingBundleIdentifiers();
    // The table below uses entries 0, 1 and 3, so a shorter list must stop the test here.
    ASSERT_EQ (siblings.size(), 4);
    EXPECT_FALSE (siblings.contains (KvTemporaryFolder::bundleIdentifier));

    struct Case
    {
        const char* cacheHome;
        const char* home;
        juce::String identifier;
        bool sessionVariable;
        const char* expected;
    };
    const juce::String own (KvTemporaryFolder::bundleIdentifier);
    // A cache home that is unset, empty or relative falls back to .cache in the home folder. The
    // session folder needs both a sibling's identifier and the session variable, and the
    // identifier has to match exactly: upper case or a trailing space makes it a stranger.
    const Case cases[] = {
        { nullptr, "/home/ann", own, false, "/home/ann/.cache/Quor Veltra Studio" },
        { "", "/home/ann", own, false, "/home/ann/.cache/Quor Veltra Studio" },
        { "cache", "/home/ann", own, false, "/home/ann/.cache/Quor Veltra Studio" },
        { "/var/cache/ann", "/home/ann", own, false, "/var/cache/ann/Quor Veltra Studio" },
        // This product is no sibling: the session variable changes nothing.
        { "/var/cache/ann", "/home/ann", own, true, "/var/cache/ann/Quor Veltra Studio" },
        { "/var/cache/ann", "/home/ann", siblings[0], false, "/var/cache/ann/Quor Veltra Studio" },
        { "/var/cache/ann", "/home/ann", siblings[0], true, "/var/cache/ann/Quor Veltra Studio/Plugin Sessions/4242" },
        { nullptr, "/home/ann", siblings[3], true, "/home/ann/.cache/Quor Veltra Studio/Plugin Sessions/4242" },
        { nullptr, "/home/ann", siblings[3].toUpperCase(), true, "/home/ann/.cache/Quor Veltra Studio" },
        { nullptr, "/home/ann", siblings[1] + " ", true, "/home/ann/.cache/Quor Veltra Studio" },
    };

    for (const auto& c : cases)
    {
        KvTemporaryFolder::Environment environment;
        environment.cacheHome = c.cacheHome;
        environment.home = c.home;
        environment.bundleIdentifier = c.identifier;
        environment.sessionVariableSet = c.sessionVariable;
        // The process id becomes the last part of a session folder's path, so a fixed one makes
        // the expected text predictable.
        environment.processId = 4242;
        EXPECT_EQ (KvTemporaryFolder::locationFor (environment).getFullPathName(), juce::String (c.expected))
            << (c.cacheHome != nullptr ? c.cacheHome : "(unset)") << " " << c.identifier << " " << c.sessionVariable;
    }
}

TEST (KvTemporaryFolder, ThisProcessesFolderIsMadeForItsOwnerOnly)
{
    const auto base = VeltraTest::freshFolder ("temporary-folder");
    // Neither a nor a/b exists yet, so get has to make the parents as well, and the loop below
    // checks the rights of all three levels.
    const auto cacheHome = base.getChildFile ("a/b");
    const ScopedVariable cache ("XDG_CACHE_HOME", cacheHome.getFullPathName().toRawUTF8());
    const ScopedVariable session (KvTemporaryFolder::sessionVariable, "1");

    const auto folder = KvTemporaryFolder::get();
    ASSERT_EQ (folder, cacheHome.getChildFile ("Quor Veltra Studio"));
    ASSERT_TRUE (folder.isDirectory());

    for (auto made : { folder, cacheHome, cacheHome.getParentDirectory() })
    {
        struct stat status {};
        ASSERT_EQ (::stat (made.getFullPathName().toRawUTF8(), &status), 0);
        // The mask drops the file type bits and leaves the permissions: 0700 lets the owner do
        // everything and others nothing.
        EXPECT_EQ (status.st_mode & 0777, 0700u) << made.getFullPathName();
    }

    // Scratch files live there and go with their owner.
    juce::File scratchFile;
    {
        // The returned object owns the file, so only its path is copied out to check after the
        // block that it is gone.
        const auto scratch = KvTemporaryFolder::makeFile (".tiff");
        scratchFile = scratch->getFile();
        EXPECT_EQ (scratchFile.getParentDirectory(), folder);
        EXPECT_TRUE (scratchFile.hasFileExtension ("tiff"));
        ASSERT_TRUE (scratchFile.replaceWithText ("x"));
    }
    EXPECT_FALSE (scratchFile.exists());

    // Where the folder cannot be made, nothing is pretended.
    const auto blocker = base.getChildFile ("file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    const ScopedVariable blocked ("XDG_CACHE_HOME", blocker.getFullPathName().toRawUTF8());
    EXPECT_EQ (KvTemporaryFolder::get(), juce::File());
    // makeFile still returns an object even though get has no folder to offer.
    EXPECT_NE (KvTemporaryFolder::makeFile (".pdf"), nullptr);
}

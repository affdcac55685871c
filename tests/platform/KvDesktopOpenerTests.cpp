/*
 * Checks which targets the desktop opener accepts and how an accepted one reaches the external
 * program. The tests that start a process put a fake opener script on PATH; it copies its
 * arguments into a record file, which the test waits for and compares. Others install a recording
 * opener, which takes the call in place of the real one, or a recording logger. PATH, the current
 * opener and the current logger belong to the whole process, so a change to them has to be undone
 * before the next test.
 */
#include <gtest/gtest.h>

#include "platform/KvDesktopOpener.h"
#include "platform/RecordingDesktopOpener.h"
#include "support/VeltraTestSupport.h"

#include <cstdlib>
#include <unistd.h>

namespace
{
    /** Puts a folder first on the search path while it lives. */
    struct ScopedSearchPath
    {
        // Replaces the whole of PATH with the given text, so a caller that still needs system
        // tools appends their folders itself. The old value is read in the initialiser, before
        // setenv overwrites it.
        explicit ScopedSearchPath (const juce::String& path)
            : previous (juce::SystemStats::getEnvironmentVariable ("PATH", {}))
        {
            ::setenv ("PATH", path.toRawUTF8(), 1);
        }

        ~ScopedSearchPath()  { ::setenv ("PATH", previous.toRawUTF8(), 1); }

        juce::String previous;
    };

    /** An opener program that writes each argument it was given on a line of its own. */
    juce::File writeFakeOpener (const juce::File& folder, const juce::File& record)
    {
        const auto program = folder.getChildFile (KvDesktopOpener::openerProgram);
        // The script writes to a ".part" file and then renames it, so the record gets its final
        // name only once its content is complete. A test that sees the file can therefore read it
        // at once. The quoted "$@" keeps an argument with spaces on a single line.
        program.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                                 + record.getFullPathName() + ".part'\nmv '" + record.getFullPathName() + ".part' '"
                                 + record.getFullPathName() + "'\n", false, false, "\n");
        program.setExecutePermission (true);
        return program;
    }

    /** Children of this process that have ended and were never waited for. */
    int zombieChildren()
    {
        int count = 0;
        const auto self = juce::String ((int) ::getpid());

        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
        {
            // "pid (name) state ppid ...": the name may hold spaces, so read after its ')'.
            const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
            const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});
            if (fields.size() >= 2 && fields[0] == "Z" && fields[1] == self)
                ++count;
        }
        return count;
    }

    bool waitForFile (const juce::File& file, int timeoutMs)
    {
        return VeltraTest::sleepUntil ([&file] { return file.existsAsFile(); }, timeoutMs, 10);
    }
}

TEST (KvDesktopOpener, OnlyHttpsAddressesAndExistingAbsolutePathsAreAccepted)
{
    const auto folder = VeltraTest::freshFolder ("opener-targets");
    const auto spaced = folder.getChildFile ("with space; and \"quotes\"");
    // The folder has to exist, because an absolute path is accepted only when something is there;
    // the "missing" case below is refused for that reason alone.
    ASSERT_TRUE (spaced.createDirectory().wasOk());

    struct Case { juce::String target; bool accepted; };
    // Schemes match in either case, but something must follow them. Raw spaces, tabs and newlines
    // are refused in addresses, while an escaped %0A passes. A leading hyphen is refused, also in
    // a mail address, since a program could read it as an option. The last two cases mark the
    // length limit: the prefix has 25 characters, so 4071 more make 4096, which passes, and 4072
    // make 4097, which does not.
    const Case cases[] = {
        { "https://www.quorvane.com/products", true },
        { "HTTPS://www.quorvane.com/", true },
        { "https://", false },
        { "https:///etc/passwd", false },
        { "http://www.quorvane.com/", false },
        { "https://www.quorvane.com/a b", false },
        { "https://www.quorvane.com/\n--help", false },
        { "https://www.quorvane.com/\t", false },
        { "file:///etc", false },
        { "javascript:alert(1)", false },
        { "mailto:support@quorvane.com?subject=Help&body=Computer%3A%20Model%0A", true },
        { "MAILTO:support@quorvane.com", true },
        { "mailto:", false },
        { "mailto:-x@y", false },
        { "mailto:a@b?body=two words", false },
        { "mailto:a@b?body=line%0A\n--help", false },
        { "--help", false },
        { "-", false },
        { "relative/folder", false },
        { "", false },
        { folder.getFullPathName(), true },
        { spaced.getFullPathName(), true },
        { folder.getChildFile ("missing").getFullPathName(), false },
        { "https://www.quorvane.com/" + juce::String::repeatedString ("a", 4096 - 25), true },
        { "https://www.quorvane.com/" + juce::String::repeatedString ("a", 4096 - 24), false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (KvDesktopOpener::isAcceptableTarget (c.target), c.accepted) << c.target;

        // The command applies the same rule as the check: a refused target gives an empty list, so
        // there is nothing to start even if a caller never asked isAcceptableTarget. An accepted
        // one is passed on unchanged as the second item.
        const auto command = KvDesktopOpener::commandFor (c.target);
        if (c.accepted)
            EXPECT_EQ (command, juce::StringArray (juce::String (KvDesktopOpener::openerProgram), c.target));
        else
            EXPECT_TRUE (command.isEmpty()) << c.target;
    }
}

TEST (KvDesktopOpener, ThePathReachesTheOpenerAsOneArgumentWithoutAShell)
{
    const auto bin = VeltraTest::freshFolder ("opener-bin");
    // Spaces, a semicolon, a redirection, a command substitution and quotes all mean something to
    // a shell. The record has one line per argument, so a name that was split on the way would
    // show up as several lines.
    const auto target = VeltraTest::freshFolder ("opener-target").getChildFile ("a b; echo x > y $(z) 'q'");
    ASSERT_TRUE (target.createDirectory().wasOk());
    const auto record = bin.getChildFile ("record.txt");
    writeFakeOpener (bin, record);

    // The fake's folder comes first so that it wins over an installed opener of the same name. The
    // system folders must follow, because the script calls mv.
    ScopedSearchPath path (bin.getFullPathName() + ":/usr/bin:/bin");
    KvXdgDesktopOpener opener;
    // Asserted before the first open, so the test ends here instead of starting a real desktop
    // program if the lookup misses the fake.
    ASSERT_EQ (KvXdgDesktopOpener::findProgram (KvDesktopOpener::openerProgram), bin.getChildFile (KvDesktopOpener::openerProgram));

    ASSERT_TRUE (opener.open (target.getFullPathName()));
    ASSERT_TRUE (waitForFile (record, 10000));
    EXPECT_EQ (record.loadFileAsString(), target.getFullPathName() + "\n");
    EXPECT_FALSE (target.getParentDirectory().getChildFile ("y").exists()) << "nothing ran through a shell";

    // Without this the next wait would succeed at once on the record of the previous open.
    record.deleteFile();
    ASSERT_TRUE (opener.open ("https://www.quorvane.com/products?a=1&b=2"));
    ASSERT_TRUE (waitForFile (record, 10000));
    EXPECT_EQ (record.loadFileAsString(), "https://www.quorvane.com/products?a=1&b=2\n");

    // Refused targets never start anything.
    record.deleteFile();
    EXPECT_FALSE (opener.open ("--help"));
    EXPECT_FALSE (opener.open ("http://example.com/"));
    // An opener runs as a separate process, so one started by mistake would need a moment to write
    // its record. Checking at once could miss it.
    juce::Thread::sleep (200);
    EXPECT_FALSE (record.existsAsFile());
}

TEST (KvDesktopOpener, AMissingOpenerProgramIsReportedAsFailure)
{
    const auto empty = VeltraTest::freshFolder ("opener-empty");
    ScopedSearchPath path (empty.getFullPathName());
    KvXdgDesktopOpener opener;

    EXPECT_EQ (KvXdgDesktopOpener::findProgram (KvDesktopOpener::openerProgram), juce::File());
    // The target is acceptable in itself, an existing absolute path, so the failure comes from the
    // lookup: the only folder on PATH holds no program.
    EXPECT_FALSE (opener.open (empty.getFullPathName()));
}

TEST (KvDesktopOpener, AnInstalledOpenerTakesThePlaceOfTheDesktops)
{
    auto& desktop = KvDesktopOpener::current();
    {
        // Constructing the recorder makes it the current opener, and leaving this block puts the
        // earlier one back. The checks compare addresses, so the very same object has to return.
        RecordingDesktopOpener recording;
        EXPECT_EQ (&KvDesktopOpener::current(), &recording);
        EXPECT_TRUE (KvDesktopOpener::current().open ("https://www.quorvane.com/"));
        EXPECT_EQ (recording.opened, juce::StringArray ({ "https://www.quorvane.com/" }));
    }
    EXPECT_EQ (&KvDesktopOpener::current(), &desktop);
}

TEST (KvDesktopOpener, AnOpenerThatHasEndedIsReapedWithoutAnotherOpen)
{
    const auto bin = VeltraTest::freshFolder ("opener-reap");
    const auto record = bin.getChildFile ("record.txt");
    writeFakeOpener (bin, record);

    ScopedSearchPath path (bin.getFullPathName() + ":/usr/bin:/bin");
    KvXdgDesktopOpener opener;
    ASSERT_EQ (zombieChildren(), 0);

    ASSERT_TRUE (opener.open ("https://www.quorvane.com/products"));
    ASSERT_TRUE (waitForFile (record, 10000));

    // Only the message loop runs: nothing else is opened.
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (zombieChildren() > 0 && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_EQ (zombieChildren(), 0) << "the ended opener stays a zombie";
}

TEST (KvDesktopOpener, OpeningADocumentLogsItsNameAsGivenThenAsksTheOpener)
{
    struct RecordingLogger : public juce::Logger
    {
        void logMessage (const juce::String& message) override  { lines.add (message); }
        juce::StringArray lines;
    };

    RecordingLogger logger;
    auto* previous = juce::Logger::getCurrentLogger();
    juce::Logger::setCurrentLogger (&logger);
    RecordingDesktopOpener opener;

    struct Case { juce::String name; bool opened; };
    // The percent signs in the first name would be altered if it were used as a format string or
    // unescaped on its way to the log.
    const Case cases[] = {
        { "https://www.quorvane.com/news?x=%20%s%n", true },
        { juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName(), true },
        { "-x", false },
    };

    for (const auto& c : cases)
    {
        logger.lines.clear();
        opener.opened.clear();
        EXPECT_EQ (KvDesktopOpener::openDocument (c.name), c.opened) << c.name;
        ASSERT_EQ (logger.lines.size(), 1) << c.name;
        EXPECT_EQ (logger.lines[0], "Opening document: " + c.name);
        // The refused "-x" is recorded too: openDocument hands the name on without filtering it,
        // and the false result comes from the opener.
        EXPECT_EQ (opener.opened, juce::StringArray (c.name));
    }

    // JUCE keeps only a pointer to the logger, which lives on this stack, so the earlier one must
    // be back before the function returns.
    juce::Logger::setCurrentLogger (previous);
}

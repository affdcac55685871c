/*
 * Helps tests judge exported SVG text by parsing it, searching its elements, or running xmllint
 * and rsvg-convert on it. Both tools need a file and go through writeScratch and run, so they must
 * be installed and on the path.
 */
#include "SvgTestSupport.h"

#include "support/VeltraTestSupport.h"

#include <gtest/gtest.h>

namespace SvgTest
{
namespace
{
    juce::File writeScratch (const juce::String& text)
    {
        static int counter = 0;
        // A new number for each call keeps one document and its rendered PNG from replacing those
        // of an earlier call.
        const auto folder = VeltraTest::freshFolder ("svg-" + juce::String (++counter));
        const auto file = folder.getChildFile ("document.svg");
        file.replaceWithText (text, false, false, "\r\n");
        return file;
    }

    juce::String run (const juce::StringArray& command, int& exitCode)
    {
        juce::ChildProcess process;

        if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        {
            exitCode = -1;
            return "could not start " + command[0];
        }

        // Reads until the output ends before waiting, because a process that fills the pipe would
        // otherwise block and not finish.
        const auto output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        exitCode = (int) process.getExitCode();
        return output;
    }
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    auto xml = juce::parseXML (text);
    EXPECT_NE (xml, nullptr) << text.substring (0, 400);
    return xml;
}

juce::String xmllintComplaints (const juce::String& text)
{
    const auto file = writeScratch (text);
    int exitCode = 0;
    const auto output = run ({ "xmllint", "--noout", file.getFullPathName() }, exitCode);
    // An empty string means well formed. A failure without output still returns its exit code, so
    // it can't be mistaken for success.
    return exitCode == 0 ? juce::String() : (output.isEmpty() ? "exit " + juce::String (exitCode) : output);
}

juce::Image render (const juce::String& text, double pixelsPerMM)
{
    const auto file = writeScratch (text);
    const auto png = file.getSiblingFile ("document.png");
    // An inch has 25.4 mm, so 4 pixels per mm become 101.6 dpi.
    const auto dpi = juce::String (pixelsPerMM * 25.4);
    int exitCode = 0;
    const auto output = run ({ "rsvg-convert", "--dpi-x", dpi, "--dpi-y", dpi, "-f", "png", "-o", png.getFullPathName(),
                               file.getFullPathName() }, exitCode);
    EXPECT_EQ (exitCode, 0) << output;
    return exitCode == 0 ? juce::ImageFileFormat::loadFrom (png) : juce::Image();
}

juce::StringArray attributeNames (const juce::XmlElement& element)
{
    juce::StringArray names;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.add (element.getAttributeName (i));

    return names;
}

// Collects matches at any depth in document order, each parent before its descendants. The root
// itself is not tested.
std::vector<juce::XmlElement*> allWithTag (juce::XmlElement& root, const juce::String& tag)
{
    std::vector<juce::XmlElement*> found;

    for (auto* child : root.getChildIterator())
    {
        if (child->hasTagName (tag))
            found.push_back (child);

        for (auto* deeper : allWithTag (*child, tag))
            found.push_back (deeper);
    }

    return found;
}
}

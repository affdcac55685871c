#include "platform/KvDesktopOpener.h"

namespace
{
    KvDesktopOpener* installedOpener = nullptr;
    KvXdgDesktopOpener* desktopOpener = nullptr;

    bool hasControlOrSpace (const juce::String& text)
    {
        for (auto c : text)
            if (c <= 0x20 || c == 0x7f)
                return true;

        return false;
    }
}

KvDesktopOpener& KvDesktopOpener::current()
{
    if (installedOpener != nullptr)
        return *installedOpener;

    if (desktopOpener == nullptr)
        desktopOpener = new KvXdgDesktopOpener();

    return *desktopOpener;
}

void KvDesktopOpener::setCurrent (KvDesktopOpener* opener) noexcept
{
    installedOpener = opener;
}

bool KvDesktopOpener::openDocument (const juce::String& name)
{
    // Plain text: the name goes to the log as it is, never as a format string.
    juce::Logger::writeToLog ("Opening document: " + name);
    return current().open (name);
}

bool KvDesktopOpener::isAcceptableTarget (const juce::String& target)
{
    if (target.isEmpty() || target.length() > 4096)
        return false;

    if (target.startsWithIgnoreCase ("https://"))
    {
        const auto rest = target.substring (8);
        return rest.isNotEmpty() && ! rest.startsWithChar ('/') && ! hasControlOrSpace (target);
    }

    // A mail to compose: the address and its fields arrive escaped, without spaces.
    if (target.startsWithIgnoreCase ("mailto:"))
        return target.length() > 7 && target[7] != '-' && ! hasControlOrSpace (target);

    // Only absolute paths: nothing that starts with a dash can reach the program.
    if (! target.startsWithChar ('/') || target.containsChar ('\n') || target.containsChar ('\r'))
        return false;

    const juce::File file (target);
    return file.exists();
}

juce::StringArray KvDesktopOpener::commandFor (const juce::String& target)
{
    if (! isAcceptableTarget (target))
        return {};

    return { openerProgram, target };
}

//==============================================================================
KvXdgDesktopOpener::KvXdgDesktopOpener() = default;
KvXdgDesktopOpener::~KvXdgDesktopOpener()
{
    if (desktopOpener == this)
        desktopOpener = nullptr;
}

juce::File KvXdgDesktopOpener::findProgram (const juce::String& name)
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/local/bin:/usr/bin:/bin");

    for (const auto& folder : juce::StringArray::fromTokens (path, ":", {}))
    {
        if (! juce::File::isAbsolutePath (folder))
            continue;

        const auto candidate = juce::File (folder).getChildFile (name);

        if (candidate.existsAsFile() && candidate.hasReadAccess())
            return candidate;
    }

    return {};
}

void KvXdgDesktopOpener::reapFinishedChildren()
{
    for (int i = children.size(); --i >= 0;)
        if (! children.getUnchecked (i)->isRunning())
            children.remove (i);

    if (children.isEmpty())
        stopTimer();
}

void KvXdgDesktopOpener::timerCallback()
{
    reapFinishedChildren();
}

bool KvXdgDesktopOpener::open (const juce::String& target)
{
    reapFinishedChildren();

    auto arguments = commandFor (target);

    if (arguments.isEmpty())
        return false;

    // A missing opener is said at once rather than by a child that fails unseen.
    const auto program = findProgram (openerProgram);

    if (program == juce::File())
        return false;

    arguments.set (0, program.getFullPathName());

    auto child = std::make_unique<juce::ChildProcess>();

    // Its output is not wanted: nothing reads it, so it must not fill a pipe.
    if (! child->start (arguments, 0))
        return false;

    children.add (child.release());
    startTimer (reapIntervalMs);
    return true;
}

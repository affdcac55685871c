/*
 * Routes messages through one process-wide atomic pointer to the installed notifier, with standard
 * error as the fallback, and implements a recorder whose list is guarded by a lock.
 */
#include "foundation/VeltraUserNotifier.h"

#include <atomic>
#include <iostream>

namespace
{
    std::atomic<VeltraUserNotifier*> installedNotifier { nullptr };
}

VeltraUserNotifier* VeltraUserNotifier::current() noexcept
{
    return installedNotifier.load();
}

void VeltraUserNotifier::setCurrent (VeltraUserNotifier* notifier) noexcept
{
    installedNotifier.store (notifier);
}

void VeltraUserNotifier::tell (const juce::String& name, const juce::String& title, const juce::String& message)
{
    // The pointer is loaded once, so a concurrent removal cannot make it null between check and
    // call; the notifier must outlive the call.
    if (auto* notifier = current())
        notifier->notify (name, title, message);
    else
        std::cerr << title << ": " << message << std::endl;
}

void VeltraRecordingNotifier::notify (const juce::String& name, const juce::String& title, const juce::String& message)
{
    const juce::ScopedLock sl (lock);
    received.push_back ({ name, title, message });
}

std::vector<VeltraRecordingNotifier::Message> VeltraRecordingNotifier::messages() const
{
    const juce::ScopedLock sl (lock);
    return received;
}

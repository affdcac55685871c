#include "app/GenericAppComponent.h"

#include "layers/view/GenericAppDocument.h"

#include <algorithm>

namespace
{
    constexpr int photosHost = 8;
    constexpr int sideFileDelayMs = 100;
    constexpr int reloadExchangeImageMs = 325;
}

//==============================================================================
bool GenericAppComponent::isHostKind (int kind) const noexcept
{
    const auto current = host.kind;

    if (kind == 1)
        return (current >= 1 && current <= 4) || (current >= 8 && current <= 11);

    if (kind == 7)
        return current >= 5 && current <= 7;

    return current == kind;
}

bool GenericAppComponent::isPhotosRequestPath (const juce::String& path)
{
    return path.containsIgnoreCase ("Container") && path.containsIgnoreCase ("PhotosPlugin");
}

void GenericAppComponent::beginPhotosSession()
{
    addApplyToPhotoButton();
}

void GenericAppComponent::reloadExchangeImage()
{
    if (auto* view = getDocumentView())
        view->fitToView (false);
}

void GenericAppComponent::renderComplete()
{
    // Once per session: the layers kept from the last edit of this photo come back after the
    // photo itself has been shown.
    if (! isHostKind (photosHost) || sideFileTakenUp || host.photosDataPath == juce::File())
        return;

    sideFileTakenUp = true;
    startTimer (hostSideFileTimer, sideFileDelayMs);
}

void GenericAppComponent::startHostSessionSteps()
{
    hasStarted = true;

    // A session that arrives later keeps the view as the user has it.
    if (isHostKind (1))
        startTimer (reloadExchangeImageTimer, reloadExchangeImageMs);
}

//==============================================================================
void GenericAppComponent::addStopBeforeQuit (juce::Component* owner, std::function<void()> stop)
{
    removeStopBeforeQuit (owner);
    stopsBeforeQuit.emplace_back (owner, std::move (stop));
}

void GenericAppComponent::removeStopBeforeQuit (juce::Component* owner)
{
    stopsBeforeQuit.erase (std::remove_if (stopsBeforeQuit.begin(), stopsBeforeQuit.end(),
                                           [owner] (const auto& entry) { return entry.first == owner || entry.first == nullptr; }),
                           stopsBeforeQuit.end());
}

void GenericAppComponent::quitApplication()
{
    // Taken out first: a stop may close its owner, which then leaves the list.
    auto stops = std::move (stopsBeforeQuit);
    stopsBeforeQuit.clear();

    for (auto& [owner, stop] : stops)
        if (owner != nullptr && stop != nullptr)
            stop();

    saveSettings();

    if (quitProcess != nullptr)
        quitProcess();
    else if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->quit();
}

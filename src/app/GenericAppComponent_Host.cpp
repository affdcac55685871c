#include "app/GenericAppComponent.h"

#include "layers/view/GenericAppDocument.h"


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
    // A session that arrives later keeps the view as the user has it.
    if (isHostKind (1))
        startTimer (reloadExchangeImageTimer, reloadExchangeImageMs);
}

//==============================================================================
void GenericAppComponent::quitApplication()
{
    // A device must not go on cutting once nobody can stop it from here.
    stopWorkBeforeQuit();
    saveSettings();

    if (quitProcess != nullptr)
        quitProcess();
    else if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->quit();
}

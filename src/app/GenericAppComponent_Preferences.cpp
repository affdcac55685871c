/*
 * Shows the preference panel and applies stored preferences to the component. Values live in
 * settings, and the methods here copy them to a member or to the document view.
 */
#include "app/GenericAppComponent.h"

#include "layers/view/GenericAppDocument.h"
#include "widgets/dialogs/KvDropDownPlacement.h"
#include "widgets/panels/KvPreferenceComponent.h"

namespace
{
    // The panel hangs from the top edge, its upper rim out of sight.
    constexpr int shownTop = -26;
    constexpr int slideInMs = 300;
}

void GenericAppComponent::showPreferences()
{
    if (preferencesPanel != nullptr)
        return;

    auto* panel = new KvPreferenceComponent();
    panel->setName ("preferenceDialog");
    panel->setComponentID ("preferenceDialog");
    preferencesPanel = panel;

    KvDropDownPlacement::attachAboveTop (*panel, KvPreferenceComponent::panelWidth, KvPreferenceComponent::panelHeight);
    panel->setCachedComponentImage (nullptr);

    // The slide alone moves it; the window's resizes re-centre it (resized).
    panel->setPositioner (nullptr);
    // The slide changes only y, to -26, and keeps the x and size given by attachAboveTop, so the
    // panel has to be attached before its bounds are read.
    const auto bounds = panel->getBounds();
    animator.animateComponent (panel, bounds.withY (shownTop), slideInMs, false, 10, 1.0f, 0.5, 0.5);

    enterModalComponent (panel, true);
}

// Keeps the member and the stored value in step; chooseImageToOpen reads the stored one.
void GenericAppComponent::setUseImageLocation (bool useLocationOfImage)
{
    useImageLocation = useLocationOfImage;
    settings.setBool ("useImageLocation", useLocationOfImage);
}

void GenericAppComponent::documentBackgroundChanged (juce::Colour colour)
{
    if (documentView != nullptr)
        documentView->setBackgroundColour (colour);
}

void GenericAppComponent::applyStoredDocumentBackground()
{
    // Clamps before narrowing to a byte: a stored 300 gives 255, where a bare cast would wrap to
    // 44. With nothing stored the colour is fully transparent white.
    auto channel = [this] (const char* key, int defaultValue)
    {
        return (juce::uint8) juce::jlimit (0, 255, settings.getIntValue (key, defaultValue));
    };

    documentBackgroundChanged (juce::Colour (channel ("backgroundColor.red", 255), channel ("backgroundColor.green", 255),
                                             channel ("backgroundColor.blue", 255), channel ("backgroundColor.alpha", 0)));
}

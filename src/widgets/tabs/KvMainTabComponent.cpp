/*
 * Keeps a page's title, its tab button and its registered controls in step. The button is held
 * twice: ownedTabButton owns it until a tab row takes it, while tabButton watches it for as long
 * as it exists. The title is copied to the button whenever either of them changes.
 */
#include "widgets/tabs/KvMainTabComponent.h"

#include "widgets/layout/KvLayoutController.h"
#include "widgets/tabs/KvTabArt.h"
#include "widgets/tabs/KvTabSegmentButton.h"

namespace
{
    const char* const tabButtonName = "KvHomeTabButton";
}

KvMainTabComponent::KvMainTabComponent (int fullWidthToUse, int showScrollBarToUse)
    : KvLayoutComponent (fullWidthToUse, showScrollBarToUse)
{
    // Overwrites the value just given to the base, so the caller's argument does not decide the
    // gutter.
    fullWidth = 0;
    replaceTabButton (std::make_unique<KvTabSegmentButton> (tabButtonName, KvTabArt::homeNormal(), KvTabArt::homeSelected(),
                                                            KvTabArt::homeSelected(), 1.0f));
}

KvMainTabComponent::~KvMainTabComponent() = default;

void KvMainTabComponent::replaceTabButton (std::unique_ptr<KvTabSegmentButton> button)
{
    // Taken before the move below empties button.
    tabButton = button.get();
    tabButton->title = title;
    ownedTabButton = std::move (button);  // an earlier button still owned by the page goes
}

KvTabSegmentButton* KvMainTabComponent::takeTabButton() noexcept
{
    // Only ownership ends here: tabButton still finds the button, and a second call returns null.
    return ownedTabButton.release();
}

void KvMainTabComponent::setTabImages (const juce::Image& normal, const juce::Image& pressed, const juce::Image& selected)
{
    // Cleared first because replaceTabButton copies title to the new button; setName fills both
    // again.
    title = {};
    replaceTabButton (std::make_unique<KvTabSegmentButton> (tabButtonName, normal, pressed, selected, 0.9f));
}

void KvMainTabComponent::setName (const juce::String& newName)
{
    KvLayoutComponent::setName (newName);
    title = newName;
    // Null once the tab row has deleted an adopted button.
    if (tabButton != nullptr)
        tabButton->title = newName;
}

void KvMainTabComponent::rebuild (int spacing, int topMargin)
{
    updateList.clear();
    KvLayoutComponent::rebuild (spacing, topMargin);
}

void KvMainTabComponent::appendItem (juce::Component* row)
{
    registerForUpdates (row);
    controller->appendItem (row);
}

void KvMainTabComponent::addTriple (juce::Component* first, juce::Component* second, juce::Component* third, bool keepBounds)
{
    registerForUpdates (first);
    registerForUpdates (second);
    registerForUpdates (third);
    controller->addTriple (first, second, third, keepBounds);
}

juce::Slider* KvMainTabComponent::findSlider (const juce::String& text)
{
    return controller->findSlider (text);
}

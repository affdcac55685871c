/*
 * Connects the main component to the category preset bar. createPresetBar builds the bar and hands
 * it a link object, through which the bar's calls reach the owner. The other methods look the bar
 * up again through getPresetManager; without one, some pass the call to the base class and others
 * do nothing or return null.
 */
#include "app/VeltraStudioAppComponent.h"

#include "layers/Layer.h"
#include "presets/bar/PresetManagerCategory.h"
#include "widgets/base/KvRelativeBounds.h"

namespace
{
    constexpr int presetBarHeight = 155;
    constexpr int presetsChangedDelayMs = 1000;
    constexpr int previewsDelayMs = 500;
}

/** The main component as the preset bar's callback. */
class VeltraStudioAppComponent::PresetBarLink : public PresetManagerCallback
{
public:
    explicit PresetBarLink (VeltraStudioAppComponent& ownerToUse) : owner (ownerToUse) {}

    bool isPreviewUpdatePending() const override                { return owner.isPreviewUpdatePending(); }
    void presetChosen (const juce::String& presetPath) override { owner.presetChosen (juce::File (presetPath)); }

    // Stops a running preview pass and starts the shared timer at 1000 ms. Starting it again
    // resets the countdown, so several changes in quick succession lead to one pass after the
    // last.
    void presetsChanged() override
    {
        owner.stopPresetPreviewRendering();
        owner.startTimer (presetPreviewTimer, presetsChangedDelayMs);
    }

    void effectChosen (int index) override                      { owner.applyEffectAt (index, true); }
    juce::StringArray getCategoryNames() override               { return owner.getCategoryNames(); }

    void selectCategoryNamed (const juce::String& name, int effectIndex, bool notify) override
    {
        owner.selectCategoryByName (name, effectIndex, notify);
    }

    void selectCategory (int categoryIndex, int effectIndex, bool notify) override
    {
        owner.selectCategoryByIndex (categoryIndex, effectIndex, notify);
    }

    // Uses the same timer as presetsChanged, so the later call sets the delay: 200 ms after a
    // preset change, this makes the wait 500 ms from now instead of the 800 ms left.
    void refreshPresetPreviews (int, int, bool) override
    {
        owner.stopPresetPreviewRendering();
        owner.startTimer (presetPreviewTimer, previewsDelayMs);
    }

    void showSavePresetDialog() override                        { owner.showSavePresetDialog(); }

    juce::StringArray getEffectNames() override
    {
        juce::StringArray names;
        const auto& categories = owner.getCategories();

        // An out-of-range current category gives an empty list. A null effect adds an empty name,
        // so that positions in the list still match effect indices.
        if (juce::isPositiveAndBelow (owner.getCurrentCategory(), (int) categories.size()))
            for (auto* effect : categories[(size_t) owner.getCurrentCategory()].effects)
                names.add (effect != nullptr ? effect->getLayerName() : juce::String());

        return names;
    }

    // StringArray returns an empty string for an index outside the list, so no range check is
    // needed here.
    juce::String effectPresetFolderName (int index) override    { return getEffectNames()[index]; }

private:
    VeltraStudioAppComponent& owner;
};

//==============================================================================
PresetManager* VeltraStudioAppComponent::getPresetManager() const
{
    // Null when no bar exists and also when the bar is of another type.
    return dynamic_cast<PresetManager*> (presetManager.get());
}

juce::Component* VeltraStudioAppComponent::createPresetBar()
{
    if (! usesCategoryPresetBar())
        return GenericAppComponentLayers::createPresetBar();

    // The bar receives only a raw pointer to the link, so this member must keep the link alive
    // while the bar can call it.
    if (presetBarLink == nullptr)
        presetBarLink = std::make_shared<PresetBarLink> (*this);

    auto* bar = new PresetManagerCategory();
    adoptLayoutPart (bar);
    addAndMakeVisible (bar);
    bar->callback = presetBarLink.get();
    bar->setBounds (0, getHeight(), getWidth(), presetBarHeight);
    presetManager = bar;

    if (usesPresetBarDock())
        bar->createPresetBarDock();

    // Below the bottom edge until start-up slides it out.
    auto* placed = bar->animatedComponent();
    placed->setComponentID ("presetControlComponent");
    // The top edge is the parent's height: in a parent 800 high the bar spans 800 to 955, just out
    // of sight. slidePresetBarIn tests for this position.
    kvSetRelativeBounds (*placed, "0, parent.height, left + parent.width, top + " + juce::String (presetBarHeight));

    bar->refreshPresets();

    if (getCategoryNames().size() > 1)
    {
        bar->setTitleText (getCategoryNames()[getCurrentCategory()]);
        bar->selectCategorySegment (getCurrentCategory());
    }

    return placed;
}

void VeltraStudioAppComponent::setPresetBarEnabled (bool enabled)
{
    if (auto* bar = getPresetManager())
        bar->setEnabled (enabled);
    else
        GenericAppComponentLayers::setPresetBarEnabled (enabled);
}

void VeltraStudioAppComponent::collapsePresetBarFor (juce::Component* component)
{
    if (auto* bar = getPresetManager())
        bar->collapseOnOutsideClick (component);
}

void VeltraStudioAppComponent::slidePresetBarIn()
{
    auto* bar = getPresetManager();

    if (bar == nullptr)
    {
        GenericAppComponentLayers::slidePresetBarIn();
        return;
    }

    // Slides only while the bar is still below the bottom edge, so a repeated call leaves a raised
    // bar alone.
    if (bar->animatedComponent()->getY() >= getHeight())
        bar->slidePanelOut();
}

void VeltraStudioAppComponent::refreshPresetBar()
{
    if (auto* bar = getPresetManager())
        bar->refreshPresets();
}

juce::File VeltraStudioAppComponent::presetSaveFolder() const
{
    if (auto* bar = getPresetManager())
        return juce::File (bar->currentSaveFolder());

    return GenericAppComponentLayers::presetSaveFolder();
}

PresetImageList* VeltraStudioAppComponent::presetPreviewList() const
{
    auto* bar = getPresetManager();
    return bar != nullptr ? bar->getPresetImageList() : nullptr;
}

void VeltraStudioAppComponent::presetPreviewRendered (const juce::String& presetPath, KvImageRgbaBytes* picture)
{
    // The bar shows it on its list; a list that is not the bar's takes it directly.
    if (auto* bar = getPresetManager(); bar != nullptr && bar->getPresetImageList() == presetPreviewList())
        bar->setPresetThumbnail (presetPath, picture);
    else
        GenericAppComponentLayers::presetPreviewRendered (presetPath, picture);
}

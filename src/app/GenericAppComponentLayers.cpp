/*
 * Turns effect prototypes into layers of the stack and keeps the effect panel, the tool strip and
 * the save call-out in step with them. Prototypes are registered by category; choosing one copies
 * it, puts the copy in the stack, selects it and fills the panel with its pages. The pages belong
 * to the layers while the tab controller merely shows them, so they are taken out of it before a
 * layer deletes them. shownControlsSerial records whose controls are up and lets selection changes
 * skip needless rebuilds. Work that could delete an object still handling an event is posted to
 * the message loop.
 */
#include "app/GenericAppComponentLayers.h"

#include "app/VeltraSaveRowIcons.h"

#include "presets/RenderPresetImagePreviewsThread.h"

#include "inspector/LayerController.h"

#include "foundation/KvCompositing.h"
#include "foundation/KvNamedResources.h"
#include "layers/Layer.h"
#include "platform/ui/KvAdvertisementClass.h"
#include "platform/ui/KvProShareSendToAppController.h"
#include "layers/LayerManager.h"
#include "layers/StaticImageLayer.h"
#include "layers/SubLayer.h"
#include "tools/KvPanTool.h"
#include "tools/KvToolTabController.h"
#include "widgets/base/KvLabel.h"
#include "widgets/popups/KvCallOutBox.h"
#include "widgets/popups/KvPopoverComboBox.h"
#include "widgets/share/KvProShareController.h"
#include "widgets/tabs/KvMainTabComponent.h"
#include "widgets/tabs/KvMainTabController.h"

/** Hears the save call-out's dismissal for its owner. */
class GenericAppComponentLayers::CallOutListener final : public KvControlChangedCallback
{
public:
    explicit CallOutListener (GenericAppComponentLayers& ownerToUse) : owner (ownerToUse) {}

    void controlChanged (juce::Component*) override
    {
        // The box is inside its own dismissal: let it go once that has unwound.
        juce::Component::SafePointer<GenericAppComponentLayers> self (&owner);
        // The owner may be deleted before the posted message runs; the SafePointer is then null
        // and the call does nothing.
        juce::MessageManager::callAsync ([self]
        {
            if (self != nullptr)
                self->forgetSaveCallOut();
        });
    }

private:
    GenericAppComponentLayers& owner;
};

GenericAppComponentLayers::GenericAppComponentLayers (std::unique_ptr<ProjectDialogs> dialogs, const juce::File& settingsFile)
    : GenericAppComponent (std::move (dialogs), settingsFile),
      callOutListener (std::make_unique<CallOutListener> (*this))
{
}

GenericAppComponentLayers::~GenericAppComponentLayers()
{
    // Background rendering and timers end first, so that none of them can call into the component
    // while its parts are being taken down.
    stopPresetPreviewRendering();
    stopTimer (appStartedTimer);
    stopTimer (saveProjectTimer);

    for (auto id : { applyPresetTimer, hostPresetTimer, refreshPresetsTimer, presetPreviewTimer, defaultSettingsTimer })
        stopTimer (id);
    // Passing true deletes the box before this call returns, instead of leaving it to a message
    // that would run after the owner has gone.
    forgetSaveCallOut (true);
    addLayerMenu.reset();

    // The pages belong to the layers, which go with the frame.
    if (effectControls.tabs != nullptr)
        effectControls.tabs->removeAllPages();

    hideActivity();
}

void GenericAppComponentLayers::appHasStarted()
{
    startTimer (appStartedTimer, startDelayMs);
    createShareController();
    createSendToController();
}

void GenericAppComponentLayers::buildMainLayout()
{
    // The frame's layout comes first, because the getters below are read once and their pointers
    // kept. Code that later replaces one of these parts has to call setEffectControls again.
    GenericAppComponent::buildMainLayout();
    createNewsPanel();
    setEffectControls ({ getMainTabController(), getToolStrip(), getAdjustLabel() });
}

void GenericAppComponentLayers::controlChanged (juce::Component* control)
{
    // In a host session this returns false even for the save button, and the click goes on to the
    // frame.
    if (handleSavePhotoButton (control))
        return;

    GenericAppComponent::controlChanged (control);
}

void GenericAppComponentLayers::completeMainLayout()
{
    showProjectWizard();
    setTopBarTooltips();
}

void GenericAppComponentLayers::timerCallback (int timerId)
{
    // Stopping comes before the work, as a timer would otherwise repeat. It matters most for the
    // project save, which has a 1 ms interval and does not return until the save has ended.
    stopTimer (timerId);

    if (handlePresetTimer (timerId))
        return;

    if (timerId == saveProjectTimer)
    {
        runProjectSaveActivity (projectSavePath);
        return;
    }

    GenericAppComponent::timerCallback (timerId);
}

void GenericAppComponentLayers::startProjectSaveActivity (const juce::String& path)
{
    // The timer carries no data, so the path waits in this member. A second request before the
    // timer fires replaces the path, and one save runs, for the later one.
    projectSavePath = path;
    startTimer (saveProjectTimer, 1);
}

//==============================================================================
void GenericAppComponentLayers::setTooltipOf (const juce::String& componentId, const juce::String& tooltip)
{
    // A part that is missing from the layout, or that cannot hold a tooltip, fails the cast and is
    // passed over.
    if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (findLayoutPart (componentId)))
        client->setTooltip (tooltip);
}

void GenericAppComponentLayers::setTopBarTooltips()
{
    setTooltipOf ("zoomInButton", "Zoom in to examine small details : keyboard (+)");
    setTooltipOf ("panTool", "Move your image within the app (spacebar)");
    setTooltipOf ("zoomOutButton", "Zoom Out to view a larger proportion of your image : keyboard (-)");
    setTooltipOf ("redoButton", "Redo the last edit that was undone");
    setTooltipOf ("infoButton", "Opens up the Product Tips dialog");
    setTooltipOf ("productsButton", "Takes you to our website");
    setTooltipOf ("leftArrowButton", "Click to hide/show layers and settings");

    // The pan tool is not always on screen.
    if (auto* pan = getPanTool())
        pan->setTooltip ("Move your image within the app (spacebar)");
}

//==============================================================================
void GenericAppComponentLayers::addEffectCategory (const juce::String& name, const juce::Image& icon)
{
    // The new category becomes the current one, so the effects added next go into it. Registration
    // therefore has to run category by category.
    categories.push_back ({ {}, name, icon });
    currentCategory = (int) categories.size() - 1;
}

void GenericAppComponentLayers::addEffectToCategory (Layer* prototype)
{
    if (categories.empty())
    {
        int size = 0;
        juce::Image icon;

        // If the resource is absent or cannot be decoded, icon stays a null image and the category
        // is still made, so the prototype is not lost.
        if (auto* bytes = getNamedResource ("icon_png", size))
            if (auto full = juce::ImageFileFormat::loadFrom (bytes, (size_t) size); full.isValid())
                icon = full.rescaled (128, 128, juce::Graphics::mediumResamplingQuality);

        addEffectCategory (getApplicationTitle(), icon);
    }

    categories[(size_t) currentCategory].effects.push_back (prototype);
}

juce::StringArray GenericAppComponentLayers::getCategoryNames() const
{
    juce::StringArray names;
    for (auto& category : categories)
        names.add (category.name);
    return names;
}

juce::Array<juce::Image> GenericAppComponentLayers::getCategoryIcons() const
{
    juce::Array<juce::Image> icons;
    for (auto& category : categories)
        icons.add (category.icon);
    return icons;
}

// An unknown name selects category 0, and of two categories with the same name the first wins.
void GenericAppComponentLayers::selectCategoryByName (const juce::String& name, int column, bool notify)
{
    int index = 0;

    for (int i = 0; i < (int) categories.size(); ++i)
    {
        if (categories[(size_t) i].name == name)
        {
            index = i;
            break;
        }
    }

    selectCategoryByIndex (index, column, notify);
}

void GenericAppComponentLayers::selectCategoryByIndex (int index, int column, bool notify)
{
    if (categories.empty())
        return;

    // Out-of-range values go to the nearest end: with three categories, 9 becomes 2 and -1 becomes
    // 0.
    index = juce::jlimit (0, (int) categories.size() - 1, index);

    // Choosing the current category again does nothing at all, so column is ignored too. To apply
    // another effect within it, call applyEffectAt.
    if (index == currentCategory)
        return;

    currentCategory = index;
    getSettings().setInt ("LastCategory", currentCategory);
    saveSettings();
    // A column outside the new category, such as -1, changes and stores the category without
    // applying an effect.
    applyEffectAt (column, notify);
}

void GenericAppComponentLayers::applyEffectAt (int column, bool notify)
{
    if (categories.empty())
        return;

    const auto& effects = categories[(size_t) currentCategory].effects;

    if (column >= 0 && column < (int) effects.size())
        applyEffect (effects[(size_t) column], notify ? 1 : 0);
}

//==============================================================================
juce::String GenericAppComponentLayers::adjustText (const Layer& layer) const
{
    return usesLayersPanel() ? "ADJUST : " + layer.getName() : layer.getName();
}

void GenericAppComponentLayers::closeControlsOf (Layer* layer)
{
    if (layer == nullptr)
        return;

    // The controller only holds the pages; they must leave it before the layer deletes them.
    if (effectControls.tabs != nullptr && effectControls.tabs->ownerLayer == layer)
    {
        effectControls.tabs->removeAllPages();
        effectControls.tabs->ownerLayer = nullptr;
    }

    // Reset independently of the tabs above, since the serial is also recorded when there is no
    // tab controller.
    if (shownControlsSerial == layer->getSerial())
        shownControlsSerial = 0;

    layer->deleteMainUI();
}

void GenericAppComponentLayers::fillEffectPanel (Layer& layer)
{
    // Set even when there is no tab controller; showsControlsOf then has nothing but this serial
    // to go by.
    shownControlsSerial = layer.getSerial();

    if (effectControls.adjustLabel != nullptr)
        effectControls.adjustLabel->setText (adjustText (layer), juce::dontSendNotification);

    auto* tabs = effectControls.tabs;

    if (tabs == nullptr)
        return;

    // The old pages leave before the new ones arrive. getMainUI is called for its effect, not its
    // result, and comes ahead of getTabs, whose pages are added next.
    tabs->removeAllPages();
    layer.getMainUI();

    for (auto* tab : layer.getTabs())
        tabs->addPage (dynamic_cast<KvMainTabComponent*> (tab));

    tabs->layoutTabs();
    // A negative initial tab is raised to 0, the first page.
    tabs->selectPage (juce::jmax (0, layer.getInitialTab()), false);
    tabs->ownerLayer = &layer;
}

std::unique_ptr<Layer> GenericAppComponentLayers::makeEffectLayer (Layer& prototype)
{
    auto& manager = getLayerManager();

    // A copy always: the prototype belongs to the registry and must never join a stack.
    auto made = prototype.createInstance();
    made->copyFrom (&prototype);

    // A std::function, because the lambda has to call itself by name to reach sub-layers at any
    // depth. Capturing attach by reference works since it is used only while this method runs.
    std::function<void (Layer&)> attach = [this, &manager, &attach] (Layer& each)
    {
        each.setLayerManager (&manager);
        each.setLayerCallback (this);
        for (auto* sub : each.getSubLayers())
            attach (*sub);
    };
    attach (*made);
    made->releaseRenderResults (workingImage(), false);
    return made;
}

void GenericAppComponentLayers::applyEffect (Layer* prototype, int notify)
{
    auto& manager = getLayerManager();

    // Effects need a picture to work on: an empty stack, or one whose first entry is not a
    // StaticImageLayer, is left untouched. The count is tested first because front() on an empty
    // list is undefined.
    if (prototype == nullptr || manager.getNumLayers() == 0
        || dynamic_cast<StaticImageLayer*> (manager.getLayers().front()) == nullptr)
        return;

    // With a layers panel the new layer joins the stack and takes over the selection, so the
    // selected layer's controls close. Without one it replaces the first effect layer, whose pages
    // must be out of the tab controller before that.
    closeControlsOf (usesLayersPanel() ? manager.getSelectedLayer() : manager.getFirstEffectLayer());

    for (auto& category : categories)
        for (auto* effect : category.effects)
            effect->clearRenderCaches();

    // No tool is current while the stack changes; the default tool is set once the new layer is in
    // place and selected.
    setCurrentTool (nullptr);

    // After release() nothing here deletes the layer, so it must reach the manager through one of
    // the two calls below.
    auto* layer = makeEffectLayer (*prototype).release();

    if (usesLayersPanel())
        manager.addLayer (layer);
    else
        manager.replaceFirstEffectLayer (layer, true);

    manager.selectLayer (layer, true);
    layer->setNeedsRender (true);
    manager.invalidateFrom (layer, notify != 0);

    // A selected layer is worked on with the default tool, as after any selection.
    setCurrentTool (getDefaultTool());

    // In a replay the stack is built without its controls; the old ones were already closed above,
    // so the panel stays unfilled until something shows a layer.
    if (replayInProgress)
        return;

    fillEffectPanel (*layer);

    if (usesToolStrip() && effectControls.strip != nullptr)
        effectControls.strip->rebuildStrip (true, true);

    // Told last, when the pages and the tool strip are both in place.
    layer->mainUIShown();
}

void GenericAppComponentLayers::showLayerControls (Layer* layer)
{
    auto layers = getLayerManager().getLayers();

    if (effectControls.tabs != nullptr)
    {
        effectControls.tabs->removeAllPages();
        effectControls.tabs->ownerLayer = nullptr;
    }

    // Starts at 1 because entry 0 is the base picture, not an effect. The pages have already left
    // the tab controller, so deleting them leaves no stale pointers there.
    for (size_t i = 1; i < layers.size(); ++i)
        layers[i]->deleteMainUI();

    shownControlsSerial = 0;

    if (layer != nullptr)
        fillEffectPanel (*layer);
    else if (usesLayersPanel() && effectControls.adjustLabel != nullptr)
        effectControls.adjustLabel->setText ("ADJUST", juce::dontSendNotification);

    // Runs for a null layer too, so the strip does not keep showing the tools of the previous one.
    if (usesToolStrip() && effectControls.strip != nullptr)
        effectControls.strip->rebuildStrip (true, true);

    if (layer != nullptr)
        layer->mainUIShown();
}

bool GenericAppComponentLayers::showsControlsOf (const Layer* layer) const
{
    if (layer == nullptr)
        return shownControlsSerial == 0;

    // The serial, not the address: the shown layer may be gone and a new one in its place.
    if (shownControlsSerial != layer->getSerial())
        return false;

    auto* tabs = effectControls.tabs;

    // Without a tab controller there are no pages to compare, and the matching serial decides.
    if (tabs == nullptr)
        return true;

    // The layer may have deleted its pages since, as it does before it changes kind.
    const auto pages = layer->getTabs();

    // A layer without pages counts as not shown even when its serial matches, which makes the
    // caller build them again.
    if (tabs->ownerLayer != layer || pages.empty() || tabs->getNumPages() != (int) pages.size())
        return false;

    for (int i = 0; i < tabs->getNumPages(); ++i)
        if (tabs->getPage (i) == nullptr)
            return false;

    return true;
}

void GenericAppComponentLayers::showSelectedLayerControls()
{
    auto& manager = getLayerManager();
    const auto layers = manager.getLayers();
    Layer* single = nullptr;
    int selectedCount = 0;

    // Sub-layers count like layers: a selected layer with one selected sub-layer makes two, and
    // the panel then shows no layer's controls.
    for (size_t i = 1; i < layers.size(); ++i)
    {
        if (layers[i]->isSelected())
        {
            single = layers[i];
            ++selectedCount;
        }

        for (auto* sub : layers[i]->getSubLayers())
            if (sub->isSelected())
            {
                single = sub;
                ++selectedCount;
            }
    }

    if (selectedCount != 1)
        single = nullptr;

    // Synced on each call, ahead of the check below, since the stack may have changed while the
    // shown controls still fit.
    if (auto* panel = getLayersPanel())
        panel->syncWithStack();

    if (! showsControlsOf (single))
        showLayerControls (single);
}

void GenericAppComponentLayers::showSelectedLayerControlsSoon()
{
    if (selectionFollowPending)
        return;

    selectionFollowPending = true;
    juce::Component::SafePointer<GenericAppComponentLayers> self (this);

    juce::MessageManager::callAsync ([self]
    {
        if (self == nullptr)
            return;

        // Cleared before the work, so that a selection change made during it can post another pass
        // instead of being swallowed.
        self->selectionFollowPending = false;
        self->showSelectedLayerControls();
    });
}

void GenericAppComponentLayers::fillAddLayerMenu (KvPopoverComboBox& menu)
{
    if (categories.empty())
        return;

    // Rows follow the order of the effects, and popoverItemChosen uses the row number as an index
    // into the same list. An override that inserts or reorders rows breaks that match.
    for (auto* effect : categories.front().effects)
        menu.addItem (effect->getName(), 14, juce::Colour (250, 250, 250));
}

void GenericAppComponentLayers::showAddLayerMenu (juce::Component* anchor)
{
    if (anchor == nullptr)
        return;

    // Assigning a new menu deletes the one from an earlier opening, if it is still there.
    addLayerMenu = std::make_unique<KvPopoverComboBox> ("addLayerButtonComboBox", 200, 300, 0);
    addLayerMenu->callback = this;
    fillAddLayerMenu (*addLayerMenu);
    addLayerMenu->showPopover (anchor);
}

void GenericAppComponentLayers::popoverItemChosen (KvPopoverComboBox* comboBox, int index)
{
    if (comboBox == nullptr || comboBox != addLayerMenu.get())
        return;

    // The choice is posted after the pop-up closed, so the menu may go now.
    addLayerMenu.reset();

    // The reset above has deleted the menu, so comboBox dangles from here on and just the index
    // may be used.
    if (! categories.empty() && index >= 0 && index < (int) categories.front().effects.size())
        applyEffect (categories.front().effects[(size_t) index], 1);
}

void GenericAppComponentLayers::popoverDismissed (KvPopoverComboBox* comboBox)
{
    if (comboBox == addLayerMenu.get())
        addLayerMenu.reset();
}

void GenericAppComponentLayers::applyHostMask (KvImageRgbaBytes& result, const KvImageRgbaBytes& source,
                                               const KvImageAlphaByte& mask)
{
    if (! isHostSession())
        return;

    compositeMasked (result, source, mask);
    // Works on what the first call left in result, so the two cannot be swapped.
    multiplyAlpha (result, source);
}

void GenericAppComponentLayers::selectAll()
{
    if (auto* panel = getLayersPanel())
    {
        panel->selectAllLayers();
        return;
    }

    // Without a panel the layers are selected one by one, from 1 so that the base picture is left
    // out. The first call passes true and the rest false.
    auto layers = getLayerManager().getLayers();

    for (size_t i = 1; i < layers.size(); ++i)
        getLayerManager().selectLayer (layers[i], i == 1);
}

//==============================================================================
void GenericAppComponentLayers::createShareController()
{
    // A repeated call keeps the existing list. Until the first call, showSaveCallOut has nothing
    // to show and returns.
    if (shareController != nullptr)
        return;

    shareController = std::make_unique<KvProShareController> (this);
    shareController->setBounds (0, 0, shareWidth, 1640);
}

bool GenericAppComponentLayers::handleSavePhotoButton (juce::Component* button)
{
    if (button == nullptr || button->getComponentID() != "savePhotoButton" || isHostSession())
        return false;

    showSaveCallOut (button);
    return true;
}

void GenericAppComponentLayers::showSaveCallOut (juce::Component* button)
{
    // One box at a time. The test also covers the short time between a dismissal and the posted
    // forgetSaveCallOut, when the old box still exists.
    if (shareController == nullptr || button == nullptr || saveCallOut != nullptr)
        return;

    // Filled at every opening: rows follow what is available now.
    shareController->close();
    // Back to full height, because the previous opening shrank the list to its content. After
    // filling it shrinks again, to at most 450: content of 620 gives 450, content of 300 gives
    // 300.
    shareController->setSize (shareWidth, 1640);
    shareController->prepareForButton (button);

    const auto saveIcon = VeltraSaveRowIcons::draw (VeltraSaveRowIcons::Kind::save);

    shareController->addSectionTitle ("Save");
    shareController->addItem ("Save", saveIcon, saveImageItem);

    if (hasProjectFiles())
        shareController->addItem ("Save Project", saveIcon, saveProjectItem);

    shareController->addItem ("Save Preset", VeltraSaveRowIcons::draw (VeltraSaveRowIcons::Kind::preset), savePresetItem);

    addSaveMenuItems();
    addShareSections();

    shareController->setSize (shareWidth, juce::jmin (shareMaxHeight, shareController->getContentHeight()));

    auto* window = getTopLevelComponent();
    // A button's bounds are relative to its parent, while the box is placed in the window, hence
    // the conversion.
    const auto area = window->getLocalArea (button->getParentComponent(), button->getBounds());

    // The box gets a reference to the list, which this class goes on owning; forgetSaveCallOut
    // takes it out again before the box is deleted.
    saveCallOut = std::make_unique<KvCallOutBox> (*shareController, area, window, 0);
    saveCallOut->dismissCallback = callOutListener.get();
    enterModalComponent (saveCallOut.get(), false);
}

void GenericAppComponentLayers::forgetSaveCallOut (bool deleteNow)
{
    if (saveCallOut == nullptr)
        return;

    // Moving the pointer out empties saveCallOut at once, so a nested call returns at the test
    // above. The callback is cleared before the box is hidden, so closing it here does not post
    // another forget.
    auto box = std::move (saveCallOut);
    box->dismissCallback = nullptr;
    exitModalComponent (box.get());

    // The list is reused at the next opening and must not stay attached to a box that is about to
    // go.
    if (shareController != nullptr && shareController->getParentComponent() == box.get())
        box->removeChildComponent (shareController.get());

    box->setVisible (false);

    // A row of the list may still be handling the click that closed the box.
    if (! deleteNow)
        juce::MessageManager::callAsync ([owned = std::shared_ptr<KvCallOutBox> (box.release())] {});
}

void GenericAppComponentLayers::closeShareCallOut()
{
    if (shareController != nullptr)
        shareController->close();

    // With no call-out of this class open, the list may still sit in some other parent, and it is
    // then just detached from it.
    if (saveCallOut != nullptr)
        forgetSaveCallOut();
    else if (shareController != nullptr && shareController->getParentComponent() != nullptr)
        shareController->getParentComponent()->removeChildComponent (shareController.get());
}

void GenericAppComponentLayers::menuItemChosen (int itemId)
{
    // Closed before the action, so that whatever the action opens does not appear beneath the
    // call-out. The box itself is deleted by a later message, which lets the clicked row finish.
    closeShareCallOut();

    // The share items get the first look; an id they decline goes to the switch, and one unknown
    // there does nothing. Note that 0 is a real id, the one that saves the image.
    if (runShareItem (itemId))
        return;

    switch (itemId)
    {
        case saveImageItem:    saveImage(); break;
        case saveProjectItem:  saveProjectAs (false); break;
        case savePresetItem:   savePreset(); break;
        case followUsItem:     openURL (socialPageAddress); break;
        default:               break;
    }
}

/*
 * Keeps a scrolling panel of layer rows in step with a layer stack and turns button clicks,
 * pop-over choices and row selections into changes of that stack. In main window mode it works on
 * layerManager; otherwise it hands selection, copying and deletion to model. rows runs from the
 * bottom layer to the top one, while the screen shows the last row first. In main window mode
 * shownStack and shownStates record what the rows stand for; syncWithStack() compares them with
 * the live stack, and code here that changes the stack itself calls rememberStack() so that its
 * rows survive. updateComponent() must run first, as it builds the scroller and container that
 * hold the rows.
 */
#include "inspector/LayerController.h"

#include "inspector/LayerControllerModel.h"
#include "inspector/LayerItem.h"
#include "inspector/LayerPanelImages.h"
#include "inspector/SubLayerItem.h"
#include "layers/Layer.h"
#include "layers/LayerCallback.h"
#include "layers/LayerChangedDelegate.h"
#include "layers/LayerControllerDelegate.h"
#include "layers/LayerHost.h"
#include "layers/LayerManager.h"
#include "layers/SubLayer.h"
#include "widgets/base/KvLabel.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/popups/KvPopoverComboBox.h"
#include "widgets/scroller/KvScroller.h"

#include <algorithm>

namespace
{
    const juce::Colour panelGrey (65, 65, 65);
    const juce::Colour entryColour (250, 250, 250);
    constexpr int entryFontHeight = 14;
    // Height the duplicate pop-over gains for each extra action of the delegate.
    constexpr int popoverGrowth = 35;

    const char* const duplicateEntry = "Duplicate Layer";
    const char* const resetEntry = "Reset Layers";
    const char* const presetEntry = "Save Layer Preset";
}

LayerController::LayerController()
{
    KvColorComponent::setColor (wordFromColour (panelGrey));
    setOpaque (true);
    setWantsKeyboardFocus (true);

    if (auto* host = LayerHost::current())
        layerLimit = host->maximumLayerCount();
}

LayerController::~LayerController()
{
    // Timers and animations stop first because both work on the rows, and the pop-overs go while
    // the controller they call back is still whole.
    stopTimer (armTimer);
    stopTimer (fadeTimer);
    stopTimer (stackWatchTimer);
    stopTimer (commitTimer);
    animator.cancelAllAnimations (false);
    addPopover.reset();
    duplicatePopover.reset();

    if (scroller != nullptr)
        scroller->removeMouseListener (this);
}

void LayerController::setLayerManager (LayerManager* manager)
{
    // Only the pointer is stored; the rows follow with the next updateComponent() or sync.
    layerManager = manager;
}

void LayerController::setColor (std::uint32_t colorWord)
{
    KvColorComponent::setColor (colorWord);
    repaint();
}

bool LayerController::hasDocument() const
{
    auto* host = KvWidgetHost::current();
    // Without a host there is nothing to ask, so a document is taken to be there and the controls
    // keep working.
    return host == nullptr || host->hasDocumentImage();
}

void LayerController::cacheUndo()
{
    // One change gives one undo call: the panel's own callback is preferred, else the first layer
    // in the stack that has one is used and the search ends.
    if (layerCallback != nullptr)
    {
        layerCallback->cacheUndo();
        return;
    }

    if (layerManager != nullptr)
        for (auto* layer : layerManager->getLayers())
            if (auto* callback = layer->getLayerCallback())
            {
                callback->cacheUndo();
                return;
            }
}

void LayerController::notifyListeners (Layer* layer)
{
    // Walking a copy lets a listener add or remove listeners while it is being told. The
    // contains() test skips one that an earlier listener has just removed and that may no longer
    // exist.
    const auto copy = listeners;

    for (auto* listener : copy)
        if (listeners.contains (listener))
            listener->layerChanged (layer);
}

void LayerController::addListener (LayerChangedDelegate* listener)
{
    // Removing first keeps a listener in the list once, so adding it twice does not make it hear
    // each change twice.
    listeners.removeAllInstancesOf (listener);

    if (listener != nullptr)
        listeners.add (listener);
}

void LayerController::removeListener (LayerChangedDelegate* listener)
{
    listeners.removeAllInstancesOf (listener);
}

int LayerController::indexOfRow (const LayerItem* row) const
{
    const auto found = std::find (rows.begin(), rows.end(), row);
    return found == rows.end() ? -1 : (int) (found - rows.begin());
}

bool LayerController::reachedLimit() const
{
    // A negative limit means no limit. Rows are counted, not layers of the stack, so with a limit
    // of 5 the fifth row is the last one allowed.
    return layerLimit >= 0 && (int) rows.size() >= layerLimit;
}

//==============================================================================
void LayerController::updateComponent()
{
    if (scroller == nullptr)
        buildPanel();

    rebuildRows();
}

void LayerController::buildPanel()
{
    auto* titleBar = new KvColorComponent();
    // The bounds of the backdrop and the scroller below refer to titleBar by this name, so the two
    // must change together.
    titleBar->setComponentID ("titleBar");
    titleBar->setColor (wordFromColour (panelGrey));
    addAndMakeVisible (titleBar);
    kvSetRelativeBounds (*titleBar, "0,0,parent.width,30");

    auto* title = new KvLabel ("layersTitle", "LAYERS");
    title->setFont (juce::Font (15.0f));
    title->setJustificationType (juce::Justification::centredLeft);
    title->setColour (juce::Label::textColourId, juce::Colours::white);
    title->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (title);
    kvSetRelativeBounds (*title, "4, 1, 95, top + 30");

    // slot is the member that receives the button, which lets controlChanged() tell the buttons
    // apart by pointer. picture picks the image set, whose second index runs through normal, over
    // and down.
    struct ButtonSpec { const char* id; const char* bounds; const char* tooltip; juce::Button** slot; int picture; };
    const ButtonSpec specs[] = {
        { "addLayerButton",       "parent.width - 115, -6, left + 35, top + 44", "Add a layer using one of the included layer styles", &addLayerButton, 0 },
        { "removeLayerButton",    "parent.width - 80, -6, left + 35, top + 44",  "Delete the selected layer", &removeLayerButton, 1 },
        { "duplicateLayerButton", "parent.width - 45, -6, left + 35, top + 44",  "Duplicate the chosen layer or reset layers to default", &duplicateLayerButton, 2 },
    };

    for (const auto& spec : specs)
    {
        auto* button = new juce::ImageButton (spec.id);
        button->setComponentID (spec.id);
        button->setImages (false, true, true,
                           LayerPanelImages::panelButton (spec.picture, 0), 1.0f, juce::Colours::transparentBlack,
                           LayerPanelImages::panelButton (spec.picture, 1), 1.0f, juce::Colours::transparentBlack,
                           LayerPanelImages::panelButton (spec.picture, 2), 1.0f, juce::Colours::transparentBlack);
        button->setTooltip (spec.tooltip);
        button->addListener (this);
        addAndMakeVisible (button);
        kvSetRelativeBounds (*button, spec.bounds);
        *spec.slot = button;
    }

    auto* backdrop = new KvColorComponent();
    backdrop->setName ("layerColorComponent");
    backdrop->setColor (wordFromColour (juce::Colour (77, 77, 77)));
    addAndMakeVisible (backdrop);
    kvSetRelativeBounds (*backdrop, "1, titleBar.bottom, parent.width-1, parent.height-1");

    container = new KvComponent ("layerContainer");
    container->setComponentID ("layerContainer");
    // This height lasts only until rebuildRows() fits the container to its rows or to the view.
    container->setSize (juce::jmax (1, getWidth()), 1000);

    scroller = new KvScroller ("ImageListScroller");
    scroller->setComponentID ("scrollerComponent");
    scroller->horizontal = false;
    // Rows decide when a drag scrolls; the scroller hears only what they hand on.
    scroller->dragScrollEnabled = false;
    scroller->setScrollBarsShown (true, false);
    scroller->setScrollBarThickness (10);
    scroller->setViewedComponent (container, true);
    addAndMakeVisible (scroller);
    kvSetRelativeBounds (*scroller, "1, titleBar.bottom, parent.width-1, parent.height-1");
    scroller->addMouseListener (this, true);

    // The watch timer finds stack changes made outside the panel, and only main window mode
    // compares stacks.
    if (mainWindowMode())
        startTimer (stackWatchTimer, stackWatchMs);
}

void LayerController::resized()
{
    // When syncWithStack() returns true the rows have just been rebuilt and laid out for the
    // present size, so nothing is left to do.
    if (scroller == nullptr || container == nullptr || syncWithStack())
        return;

    // Each row takes its height plus a gap of one pixel: three rows of 24 need 75.
    int sum = 0;
    for (auto* row : rows)
        sum += row->getTotalHeight() + 1;

    const auto width = scroller->getMaximumVisibleWidth();

    if (sum >= scroller->getHeight())
    {
        // The relative positioner has to go before a fixed size is set, or it would pull the
        // container back to its parent's height and cut off the rows that need scrolling.
        container->setPositioner (nullptr);
        container->setSize (width, sum);
    }
    else
    {
        kvSetRelativeBounds (*container, "0, 0, left + parent.width, top + parent.height");
    }

    // Rows that still have a positioner take their width from the container by themselves. Those
    // that layoutRows() has moved have none and are widened here.
    for (auto* row : rows)
        if (row->getPositioner() == nullptr)
            row->setSize (container->getWidth(), row->getHeight());
}

//==============================================================================
LayerItem* LayerController::makeRow (Layer& layer)
{
    LayerItem* row = layer.createLayerItem();

    // Without a host the layers make no rows of their own; a plain row serves.
    if (row == nullptr)
        row = new LayerItem (&layer);

    row->setController (this);
    return row;
}

void LayerController::deleteRowComponent (LayerItem* row)
{
    if (row == nullptr)
        return;

    // The animation and the positioner are dropped before the delete, so neither can reach the row
    // once it is gone.
    animator.cancelAnimation (row, false);
    row->setPositioner (nullptr);
    delete row;
}

void LayerController::deleteDragShadow()
{
    if (dragShadow != nullptr)
    {
        // The member is cleared before the delete, so whatever runs during the teardown finds no
        // shadow.
        auto* shadow = dragShadow;
        dragShadow = nullptr;
        kvDeleteAllChildren (*shadow);
        delete shadow;
    }
}

void LayerController::rebuildRows()
{
    // Animations, timers and drag state all refer to rows that are about to be deleted, so they
    // are cleared before the rows go. Every LayerItem pointer held from before this call is
    // invalid afterwards.
    animator.cancelAllAnimations (false);
    stopTimer (armTimer);
    stopTimer (fadeTimer);
    stopTimer (commitTimer);

    deleteDragShadow();
    pressedRow = nullptr;
    draggedSubRow = nullptr;
    draggedSubRowParent = nullptr;
    rowDrag = dragArmed = false;

    if (container != nullptr)
        kvDeleteAllChildren (*container);

    // The components were deleted with the container's children, so until this line rows holds
    // dangling pointers and must not be read.
    rows.clear();

    std::vector<Layer*> layers;

    if (mainWindowMode())
    {
        if (layerManager != nullptr && scroller != nullptr)
        {
            // The first layer of the stack gets no row in main window mode, so rows[i] stands for
            // layer i + 1. currentStack() and commitDrop() count with the same offset.
            layers = layerManager->getLayers();
            if (! layers.empty())
                layers.erase (layers.begin());
        }
    }
    else if (scroller != nullptr)
    {
        layers = model->getLayers();
    }

    if (scroller != nullptr)
    {
        int y = 0;

        // The walk starts at the top layer so that y grows down the screen. With layers A, B, C of
        // height 24, C lands at 0, B at 25 and A at 50; the reversal below then puts rows back in
        // the order A, B, C.
        for (int i = (int) layers.size() - 1; i >= 0; --i)
        {
            auto* row = makeRow (*layers[(size_t) i]);
            row->setName ("Layer" + juce::String (i));
            const auto h = row->getTotalHeight();
            container->addAndMakeVisible (row);
            kvSetRelativeBounds (*row, "0, " + juce::String (y) + ", left + parent.width, top + " + juce::String (h));
            row->buildRow();
            row->refresh();
            rows.push_back (row);
            y += h + 1;
        }

        std::reverse (rows.begin(), rows.end());

        if (y < scroller->getHeight())
        {
            kvSetRelativeBounds (*container, "0, 0, left + parent.width, top + parent.height");
        }
        else
        {
            container->setPositioner (nullptr);
            container->setSize (scroller->getMaximumVisibleWidth(), y);
        }

        if (removeLayerButton != nullptr)
        {
            // The button is disabled only when something is selected and all of it is background;
            // with no row selected it stays enabled. Outside main window mode refreshRows() sets
            // it again below by a stricter rule.
            bool anySelected = false, allBackground = true;

            for (auto* row : rows)
                if (row->getLayer()->isSelected())
                {
                    anySelected = true;
                    allBackground = allBackground && row->getLayer()->isBackground();
                }

            removeLayerButton->setEnabled (! (anySelected && allBackground));
        }

        if (layers.empty())
            scroller->setViewPosition (0, 0);
        else
            scrollToSelectedRow();
    }

    if (! mainWindowMode())
        refreshRows();

    updateAddLayerButton();
    // Sets what later syncs compare with; without it the next one would find a difference and
    // rebuild again.
    rememberStack();
}

//==============================================================================
std::vector<std::uint64_t> LayerController::currentStack (std::vector<int>* states) const
{
    // Serials of the live layers, each layer's followed by its sub-layers' and a 0.
    std::vector<std::uint64_t> stack;

    if (layerManager == nullptr)
        return stack;

    const auto layers = layerManager->getLayers();

    // Starts at 1 because the bottom layer has no row, so a change to it alone does not count as a
    // change of the rows.
    for (size_t i = 1; i < layers.size(); ++i)
    {
        stack.push_back (layers[i]->getSerial());
        // The flags are packed into one number: a selected, visible layer with its sub-layers
        // closed gives 1 + 2 = 3, and opening them makes it 7.
        if (states != nullptr)
            states->push_back ((layers[i]->isSelected() ? 1 : 0) | (layers[i]->isVisible() ? 2 : 0)
                               | (layers[i]->areSubLayersShown() ? 4 : 0));

        for (auto* sub : layers[i]->getSubLayers())
        {
            stack.push_back (sub->getSerial());
            if (states != nullptr)
                states->push_back ((sub->isSelected() ? 1 : 0) | (sub->isVisible() ? 2 : 0));
        }

        // The 0 closes the layer's group. Layer 5 with sub-layer 6, then layer 7, gives 5 6 0 7 0,
        // while three separate layers give 5 0 6 0 7 0; without it both would read 5 6 7.
        stack.push_back (0);
    }

    return stack;
}

void LayerController::rememberStack()
{
    // currentStack() appends to the list it is given, so the old states must be cleared first.
    shownStates.clear();
    shownStack = currentStack (&shownStates);
}

bool LayerController::rowsAreStale() const
{
    // Only serials from the live stack are compared, so this can be asked even when rows point at
    // deleted layers. Changes of selection or visibility do not make rows stale.
    return mainWindowMode() && scroller != nullptr && currentStack (nullptr) != shownStack;
}

void LayerController::syncSoon()
{
    // The rebuild is left to the timer because a row may be asking from inside its own mouse
    // handler, and rebuilding at once would delete it there.
    if (mainWindowMode())
        startTimer (stackWatchTimer, 1);
}

// Brings the rows up to date with the live stack. True means they were rebuilt and any row pointer
// the caller holds is dead; false means the components are the same, though they may have been
// refreshed.
bool LayerController::syncWithStack()
{
    if (! mainWindowMode() || scroller == nullptr)
        return false;

    std::vector<int> states;
    const auto stack = currentStack (&states);

    // The rows are not asked: they may point at layers that are gone.
    if (stack != shownStack)
    {
        rebuildRows();
        return true;
    }

    // A change of selection, visibility or opened sub-layers alone keeps the components and only
    // refreshes them.
    if (states != shownStates)
    {
        refreshRows();
        shownStates = std::move (states);
    }

    return false;
}

//==============================================================================
void LayerController::refreshRows()
{
    for (auto* row : rows)
        row->refresh();

    if (! mainWindowMode())
    {
        auto* selected = getSelectedRow();
        const bool editable = selected != nullptr && ! selected->getLayer()->isBackground();

        if (removeLayerButton != nullptr)
            removeLayerButton->setEnabled (editable);

        if (duplicateLayerButton != nullptr)
        {
            // The duplicate button also opens the delegate's extra actions, so it stays enabled
            // when one of them can run, even with nothing selected that could be copied.
            bool enable = editable;

            if (! enable && delegate != nullptr)
            {
                const auto extras = delegate->layerActionNames();
                for (int i = 0; i < extras.size() && ! enable; ++i)
                    enable = delegate->canPerformLayerAction (i);
            }

            duplicateLayerButton->setEnabled (enable);
        }

        updateAddLayerButton();
    }

    if (mainWindowMode())
    {
        // Only the states are taken anew. shownStack is left as it was, so a layer added or
        // removed elsewhere is still noticed by the next sync.
        shownStates.clear();
        currentStack (&shownStates);
    }
}

void LayerController::updateAddLayerButton()
{
    // Without a limit the button is left in whatever state it has.
    if (layerLimit >= 0 && addLayerButton != nullptr && removeLayerButton != nullptr && duplicateLayerButton != nullptr)
        addLayerButton->setEnabled ((int) rows.size() < layerLimit);
}

std::vector<int> LayerController::stackedRowPositions() const
{
    std::vector<int> positions (rows.size());
    // Positions are indexed like rows but add up from the top of the screen. For heights 24, 24
    // and 50, bottom row first, the result is 76, 51 and 0.
    int y = 0;

    for (int i = (int) rows.size() - 1; i >= 0; --i)
    {
        positions[(size_t) i] = y;
        y += rows[(size_t) i]->getTotalHeight() + 1;
    }

    return positions;
}

void LayerController::layoutRows()
{
    const auto positions = stackedRowPositions();

    for (int i = (int) rows.size() - 1; i >= 0; --i)
    {
        auto* row = rows[(size_t) i];
        row->layoutSubRows();
        // A positioner would put the row back at its old bounds while the animator moves it.
        row->setPositioner (nullptr);
        const auto width = container != nullptr ? container->getWidth() : row->getWidth();
        animator.animateComponent (row, { 0, positions[(size_t) i], width, row->getTotalHeight() },
                                   LayerItem::moveMs, false, 0, row->getAlpha(), 0.5, 0.0);
    }

    // The fade follows after the move has begun; it is what makes a row visible that was added
    // with an alpha of 0.
    startTimer (fadeTimer, fadeDelayMs);
}

void LayerController::scrollToSelectedRow()
{
    auto* row = getSelectedRow();

    if (scroller == nullptr || container == nullptr || row == nullptr)
        return;

    // Only the height from getRowHeight() has to come into view, not the total height that the
    // stacking uses.
    const auto area = container->getLocalArea (row, row->getLocalBounds().withHeight (row->getRowHeight()));
    const auto viewTop = scroller->getViewPositionY();
    const auto viewHeight = scroller->getViewHeight();

    // Scrolls no further than needed. With the view at 0 and 100 high, a row from 120 to 144 moves
    // it to 44, while a row above the view is put at its top edge.
    if (area.getY() < viewTop)
        scroller->setViewPosition (scroller->getViewPositionX(), area.getY());
    else if (area.getBottom() <= viewTop + viewHeight)
        return;
    else
        scroller->setViewPosition (scroller->getViewPositionX(), juce::jmax (0, area.getBottom() - viewHeight));
}

//==============================================================================
LayerItem* LayerController::getSelectedRow() const
{
    for (auto* row : rows)
    {
        // Sub-rows are asked before the row that holds them, so a selected sub-layer wins over its
        // selected parent. With several rows selected, the lowest one is returned.
        for (auto* sub : row->subRows)
            if (sub->getLayer() != nullptr && sub->getLayer()->isSelected())
                return sub;

        if (row->getLayer() != nullptr && row->getLayer()->isSelected())
            return row;
    }

    return nullptr;
}

LayerItem* LayerController::findRow (Layer* layer) const
{
    if (layer == nullptr)
        return nullptr;

    for (auto* row : rows)
    {
        if (row->getLayer() == layer)
            return row;

        for (auto* sub : row->subRows)
            if (sub->getLayer() == layer)
                return sub;
    }

    return nullptr;
}

void LayerController::clearSelection()
{
    selectLayer (nullptr, false);
}

void LayerController::selectLayer (Layer* layer, bool extend)
{
    // The sync comes first so that findRow() searches rows whose layers still exist. A layer
    // without a row then changes nothing.
    syncWithStack();

    if (layer == nullptr)
    {
        // Adding nothing keeps the selection, as a modifier click on empty canvas does.
        if (! extend)
            selectRow (nullptr, false, false);
        return;
    }

    if (auto* row = findRow (layer))
        selectRow (row, extend, false);
}

// With extend the row is switched in or out of the selection, otherwise it becomes the only one.
// fromClick means the user pressed the row itself, so it is already in view and no scrolling is
// done.
void LayerController::selectRow (LayerItem* row, bool extend, bool fromClick)
{
    if (! mainWindowMode())
    {
        // Shift is read only for real clicks, so a selection made by code does not depend on which
        // keys happen to be held.
        if (fromClick && ! extend)
            extend = juce::ModifierKeys::currentModifiers.isShiftDown();

        model->select (row != nullptr ? row->getLayer() : nullptr, extend);
        refreshRows();

        if (! fromClick)
            scrollToSelectedRow();

        return;
    }

    if (layerManager == nullptr)
        return;

    // Emptying the selection tells the delegate but not the listeners, and does not scroll.
    if (row == nullptr)
    {
        layerManager->selectLayer (nullptr, true);
        if (delegate != nullptr)
            delegate->layerSelected (nullptr);
        refreshRows();
        return;
    }

    auto* layer = row->getLayer();
    auto* sub = dynamic_cast<SubLayerItem*> (row);

    // Returns false when the layer was already the only one selected, and the callers then leave
    // without telling the listeners or scrolling.
    auto selectSingle = [&]
    {
        if (sub != nullptr && sub->getParentRow() != nullptr)
        {
            auto* parentRow = sub->getParentRow();

            // A closed parent would hide the sub-row, so it is opened and the rows are moved
            // before the selection is made.
            if (! parentRow->getLayer()->areSubLayersShown())
            {
                parentRow->getLayer()->setSubLayersShown (true);
                parentRow->updateDisclosure();
                layoutRows();
                resized();
            }
        }

        // Counts over the whole stack, including the bottom layer that has no row, and over all
        // sub-layers, since any of them may hold the selection.
        int selectedCount = 0;
        Layer* onlySelected = nullptr;

        for (auto* each : layerManager->getLayers())
        {
            if (each->isSelected()) { ++selectedCount; onlySelected = each; }

            for (auto* eachSub : each->getSubLayers())
                if (eachSub->isSelected()) { ++selectedCount; onlySelected = eachSub; }
        }

        // Already the only one: the owner is told again, as its panel may show another.
        if (selectedCount == 1 && onlySelected == layer)
        {
            if (delegate != nullptr)
                delegate->layerSelected (layer);
            return false;
        }

        layerManager->selectLayer (layer, true);
        if (delegate != nullptr)
            delegate->layerSelected (layer);
        refreshRows();

        if (removeLayerButton != nullptr)
            removeLayerButton->setEnabled (! row->isBackgroundRow);

        return true;
    };

    if (! extend)
    {
        if (! selectSingle())
            return;
    }
    else
    {
        auto* current = layerManager->getSelectedLayer();

        // Sub-layers do not take part in extending. If the row or the currently selected layer is
        // one, the call acts as a plain selection.
        if (sub != nullptr || (current != nullptr && current->getParent() != nullptr))
        {
            if (! selectSingle())
                return;
        }
        else
        {
            if (layer->isSelected())
                layerManager->deselectLayers (layer, false);
            else
                layerManager->selectLayer (layer, false);

            const auto selected = layerManager->getSelectedLayers();

            if (delegate != nullptr)
            {
                // With A and B selected, extending onto B leaves A alone, and the delegate is
                // given A although B was the row chosen. With none or several left it is given
                // null.
                if (selected.size() == 1)
                    delegate->layerSelected (layer->isSelected() ? layer : selected.front());
                else
                    delegate->layerSelected (nullptr);
            }

            refreshRows();
        }
    }

    notifyListeners (layer);

    if (! fromClick)
        scrollToSelectedRow();
}

void LayerController::selectAllLayers()
{
    if (! mainWindowMode() || layerManager == nullptr)
        return;

    syncWithStack();
    // The selection is emptied first and each row's layer is then added to it; sub-layers are not
    // added themselves.
    layerManager->selectLayer (nullptr, true);

    for (auto* row : rows)
    {
        layerManager->selectLayer (row->getLayer(), false);
        if (delegate != nullptr)
            delegate->layerSelected (nullptr);
        row->refresh();
    }

    refreshRows();
    // The listeners hear of the whole change once, with the layer of the bottom row, or null when
    // there are no rows.
    notifyListeners (rows.empty() ? nullptr : rows.front()->getLayer());
}

//==============================================================================
LayerItem* LayerController::addLayer (Layer* layer, int position)
{
    if (layer == nullptr || layerManager == nullptr || container == nullptr || ! mainWindowMode())
        return nullptr;

    // Changes made elsewhere are taken in before the new layer goes in. Otherwise rememberStack()
    // below would record them as shown although no row stands for them.
    syncWithStack();

    auto* row = makeRow (*layer);
    row->setName ("Layer" + juce::String ((int) rows.size() - 1));
    const auto h = row->getTotalHeight();
    container->addAndMakeVisible (row);
    kvSetRelativeBounds (*row, "0, 1, left + parent.width, top + " + juce::String (h));
    row->buildRow();
    row->setAlpha (0.0f);

    // Only -1 has a meaning of its own: the layer goes in at the selection. Any other position
    // puts the row at the end of rows, which is the top of the panel.
    if (position == -1)
    {
        layerManager->insertLayer (layer);

        int anchor = -1;
        // The lowest row that is selected, or that holds a selected sub-layer, is the anchor. With
        // A, B, C and B selected, the new row makes it A, B, new, C and starts its slide from B's
        // place.
        for (int i = 0; i < (int) rows.size() && anchor < 0; ++i)
            if (rows[(size_t) i]->getLayer()->isSelected() || rows[(size_t) i]->hasSelectedSubLayer())
                anchor = i;

        if (anchor >= 0)
        {
            kvSetRelativeBounds (*row, "0, " + juce::String (rows[(size_t) anchor]->getY()) + ", left + parent.width, top + " + juce::String (h));
            rows.insert (rows.begin() + anchor + 1, row);
        }
        else
        {
            rows.push_back (row);
        }
    }
    else
    {
        layerManager->addLayer (layer);
        rows.push_back (row);
    }

    // The panel made this change itself: its rows stay.
    rememberStack();

    // Going from the top row down leaves rows[0] in front, so a row lower on the screen covers the
    // one above it while they move.
    for (int i = (int) rows.size() - 1; i >= 0; --i)
        rows[(size_t) i]->toFront (false);

    layoutRows();
    selectRow (row, false, false);
    resized();
    notifyListeners (layer);

    if (reachedLimit() && addLayerButton != nullptr)
        addLayerButton->setEnabled (false);

    cacheUndo();
    rememberStack();
    return row;
}

Layer* LayerController::copyOf (Layer& source) const
{
    auto made = source.createInstance();

    if (made == nullptr)
        return nullptr;

    // copyFrom() runs before the setters so that the name, callback and selection given here are
    // the ones that last. The caller owns the returned layer; null means the source could make no
    // instance.
    made->copyFrom (&source);
    made->setLayerName (source.getDisplayName() + " copy");
    made->setLayerCallback (source.getLayerCallback());
    made->setSelected (false);
    return made.release();
}

LayerItem* LayerController::getSubLayerTargetRow() const
{
    auto* sub = dynamic_cast<SubLayerItem*> (getSelectedRow());

    if (sub == nullptr || sub->getParentRow() == nullptr)
        return nullptr;

    auto* parent = sub->getParentRow();
    // The parent is offered only if its layer accepts this sub-layer, so null covers both no
    // selected sub-row and a parent that would refuse a copy.
    return parent->getLayer()->canHoldSubLayer (sub->getLayer()) ? parent : nullptr;
}

void LayerController::duplicateSelection()
{
    if (! mainWindowMode())
    {
        model->duplicateSelection();
        return;
    }

    if (layerManager == nullptr)
        return;

    if (auto* sub = dynamic_cast<SubLayerItem*> (getSelectedRow()))
    {
        auto* parent = getSubLayerTargetRow();
        if (parent == nullptr)
            return;

        // The copy belongs to this pointer until the parent has made a row for it, so each early
        // return below deletes it. release() follows only after that.
        std::unique_ptr<Layer> copy (copyOf (*sub->getLayer()));
        auto* copySub = dynamic_cast<SubLayer*> (copy.get());
        if (copySub == nullptr)
            return;

        const auto at = (int) (std::find (parent->subRows.begin(), parent->subRows.end(), sub) - parent->subRows.begin());
        auto* newRow = parent->addSubLayerRow (copySub, at);

        if (newRow == nullptr)
            return;

        copy.release();
        // Must come before resized(), whose sync would otherwise meet an unknown serial and
        // rebuild, leaving newRow deleted.
        rememberStack();
        selectRow (newRow, false, false);
        copySub->changed (nullptr);
        resized();
        cacheUndo();
        rememberStack();
        return;
    }

    const auto selected = layerManager->getSelectedLayers();

    if (selected.size() >= 2)
    {
        // The sources are gathered before anything is added, as addLayer() inserts into rows and
        // would upset a loop over it.
        std::vector<LayerItem*> sources;
        for (auto* row : rows)
            if (row->getLayer()->isSelected() && ! row->getLayer()->isBackground())
                sources.push_back (row);

        if (sources.empty())
            return;

        // Clearing the selection sends the first copy to the top; addLayer() then selects it, so
        // the next copy lands right above it. With A and B chosen from A, B, C, the rows become A,
        // B, C, A copy, B copy.
        for (auto* row : sources)
            layerManager->deselectLayers (row->getLayer(), false);

        auto* first = sources.front()->getLayer();

        for (auto* row : sources)
            if (auto* copy = copyOf (*row->getLayer()))
                addLayer (copy, -1);

        layerManager->invalidateAbove (first, true);
        layoutRows();
        resized();
    }
    else
    {
        auto* selectedRow = getSelectedRow();

        if (selectedRow == nullptr || selectedRow->isBackgroundRow || reachedLimit())
            return;

        int i = -1;
        for (int k = 0; k < (int) rows.size() && i < 0; ++k)
            if (rows[(size_t) k]->getLayer()->isSelected())
                i = k;

        if (i < 0)
            return;

        auto* copy = copyOf (*rows[(size_t) i]->getLayer());
        if (copy == nullptr)
            return;

        layerManager->insertLayerAt (copy, i + 1);

        auto* row = makeRow (*copy);
        row->setName ("Layer" + juce::String ((int) rows.size() - 1));
        const auto h = row->getTotalHeight();
        container->addAndMakeVisible (row);
        kvSetRelativeBounds (*row, "0, " + juce::String (rows[(size_t) i]->getY()) + ", left + parent.width, top + " + juce::String (h));
        row->buildRow();
        row->setAlpha (0.0f);
        // The row goes directly above its source and starts at the source's place, invisible, from
        // where layoutRows() slides and fades it in.
        rows.insert (rows.begin() + i + 1, row);
        rememberStack();

        for (int k = (int) rows.size() - 1; k >= 0; --k)
            rows[(size_t) k]->toFront (false);

        layoutRows();
        selectRow (row, false, false);
        resized();
        copy->changed (nullptr);
    }

    if (reachedLimit() && addLayerButton != nullptr)
        addLayerButton->setEnabled (false);

    cacheUndo();
    rememberStack();

    if (layerCallback != nullptr)
        layerCallback->repaintDocumentView();
}

//==============================================================================
void LayerController::removeRowAt (int index)
{
    // The index is meant for rows as they are after the sync, with 0 at the bottom. One outside
    // the range does nothing.
    syncWithStack();

    if (index >= 0 && index < (int) rows.size())
        removeRow (rows[(size_t) index]);
}

void LayerController::removeLayer (Layer* layer)
{
    syncWithStack();

    if (auto* row = findRow (layer))
        removeRow (row);
}

void LayerController::removeRow (LayerItem* row)
{
    if (row == nullptr)
        return;

    if (! mainWindowMode())
    {
        // The model deletes whatever is selected, so the row's layer is made the only selection
        // first.
        model->selectOnly (row->getLayer());
        model->deleteSelection();
        return;
    }

    if (layerManager == nullptr)
        return;

    if (auto* sub = dynamic_cast<SubLayerItem*> (row))
    {
        auto* parentRow = sub->getParentRow();
        if (parentRow == nullptr)
            return;

        auto& list = parentRow->subRows;
        const auto found = std::find (list.begin(), list.end(), sub);
        if (found == list.end())
            return;

        const auto index = (int) (found - list.begin());
        auto* parentLayer = parentRow->getLayer();
        auto* subLayer = sub->getSubLayer();

        // The panel that shows the sub-layer's controls lets go of them before they go.
        if (delegate != nullptr)
            delegate->layerSelected (nullptr);

        subLayer->deleteMainUI();
        subLayer->setSelected (false);
        parentLayer->removeSubLayer (subLayer);
        // The sub-layer has left its parent by now. Its row leaves the list and is deleted next,
        // and the sub-layer itself goes last because the row points at it.
        list.erase (found);
        parentRow->animator.cancelAnimation (sub, false);
        deleteRowComponent (sub);
        delete subLayer;
        rememberStack();

        // After the erase, index names the sub-row that moved up into the gap. Removing the first
        // of three selects the new first, and removing the last selects the one before it; with
        // none left the parent is selected.
        if (! list.empty())
            selectRow (list[(size_t) juce::jmin (index, (int) list.size() - 1)], false, false);
        else
            selectRow (parentRow, false, false);

        layerManager->invalidateFrom (parentLayer, true);
    }
    else
    {
        const auto index = indexOfRow (row);
        if (index < 0)
            return;

        auto* layer = row->getLayer();

        if (delegate != nullptr)
            delegate->layerSelected (nullptr);

        layer->deleteMainUI();
        layerManager->deleteLayer (layer);
        rows.erase (rows.begin() + index);
        deleteRowComponent (row);
        rememberStack();

        if (rows.empty())
            selectRow (nullptr, false, false);
        else
            selectRow (rows[(size_t) juce::jlimit (0, (int) rows.size() - 1, index - 1)], false, false);

        layerManager->requestRender (nullptr);
    }

    // All rows are made anew here, so no LayerItem pointer from before removeRow() may be used
    // after it.
    updateComponent();
    notifyListeners (nullptr);
}

void LayerController::removeSelectedRows()
{
    for (auto* row : rows)
        for (auto* sub : row->subRows)
            if (sub->getLayer()->isSelected())
            {
                removeRow (sub);
                resized();
                cacheUndo();
                // Leaving at once is required, since removeRow() has replaced the very rows both
                // loops are walking. A selected sub-layer is therefore removed alone, even if
                // whole layers are selected too.
                return;
            }

    // Collected first because each removal changes rows. Background layers are passed over and
    // stay.
    std::vector<LayerItem*> chosen;
    for (auto* row : rows)
        if (row->getLayer()->isSelected() && ! row->getLayer()->isBackground())
            chosen.push_back (row);

    if (chosen.size() == 1)
    {
        removeRow (chosen.front());
    }
    else if (chosen.size() >= 2)
    {
        if (delegate != nullptr)
            delegate->layerSelected (nullptr);

        for (auto* row : chosen)
        {
            auto* layer = row->getLayer();
            layer->deleteMainUI();
            layerManager->deleteLayer (layer);
            // The index is looked up afresh for every row, as each erase shifts those above it.
            rows.erase (rows.begin() + indexOfRow (row));
            deleteRowComponent (row);
        }

        rememberStack();

        selectRow (rows.empty() ? nullptr : rows.back(), false, false);
        layerManager->requestRender (nullptr);
        updateComponent();
        notifyListeners (nullptr);
    }
    else
    {
        // Nothing was removed, so no undo step is stored.
        return;
    }

    resized();

    if (layerLimit >= 0 && (int) rows.size() < layerLimit && addLayerButton != nullptr)
        addLayerButton->setEnabled (true);

    cacheUndo();
}

//==============================================================================
void LayerController::controlChanged (juce::Component* component)
{
    if (component == nullptr)
        return;

    // If the sync replaced the rows, the click is dropped: it was made on a panel that no longer
    // matched the stack, and could act on something the user did not see.
    if (mainWindowMode() && (! hasDocument() || syncWithStack()))
        return;

    if (! mainWindowMode())
    {
        if (component == removeLayerButton)
        {
            model->deleteSelection();
            return;
        }

        if (component == duplicateLayerButton)
        {
            showDuplicatePopover();
            return;
        }

        // Outside main window mode only the add button goes on to the shared code below.
        if (component != addLayerButton)
            return;
    }

    if (component == addLayerButton)
        showAddLayerPopover();
    else if (component == removeLayerButton)
        removeSelectedRows();
    else if (component == duplicateLayerButton)
        showDuplicatePopover();
}

void LayerController::showAddLayerPopover()
{
    if (addLayerButton == nullptr)
        return;

    // The pop-over is kept in a member so that popoverItemChosen() can recognise it by pointer.
    // The delegate fills it and later receives the chosen index.
    addPopover = std::make_unique<KvPopoverComboBox> ("addLayerButtonComboBox", 125, 500, 1);
    addPopover->callback = this;

    if (delegate != nullptr)
        delegate->fillAddLayerPopover (addPopover.get());

    addPopover->showPopover (addLayerButton);
}

void LayerController::showDuplicatePopover()
{
    if (duplicateLayerButton == nullptr)
        return;

    const auto extras = delegate != nullptr ? delegate->layerActionNames() : juce::StringArray();
    auto* selected = getSelectedRow();
    const bool editable = selected != nullptr && ! selected->getLayer()->isBackground();

    auto addEntry = [this] (const juce::String& text, bool enabled)
    {
        if (enabled)
            duplicatePopover->addItem (text, entryFontHeight, entryColour);
        else
            duplicatePopover->addDisabledItem (text, entryFontHeight, entryColour);
    };

    if (mainWindowMode())
    {
        // The height grows with the extras: two of them give 150 + 70 = 220.
        duplicatePopover = std::make_unique<KvPopoverComboBox> ("duplicateLayerPopoverBox", 150, 150 + popoverGrowth * extras.size(), 0);

        const bool isSub = dynamic_cast<SubLayerItem*> (selected) != nullptr;
        const bool target = editable && (! isSub || getSubLayerTargetRow() != nullptr);

        // A sub-layer's copy adds no row to rows, so the limit applies only to copies of whole
        // layers. popoverItemChosen() relies on these three entries being numbers 0, 1 and 2 in
        // this order.
        addEntry (duplicateEntry, target && (isSub || ! reachedLimit()));
        addEntry (resetEntry, true);
        addEntry (presetEntry, target);
    }
    else
    {
        duplicatePopover = std::make_unique<KvPopoverComboBox> ("duplicateLayerPopoverBox", 150, 70 + popoverGrowth * extras.size(), 0);
        addEntry (duplicateEntry, editable);
    }

    // Without a delegate extras is empty, so the loop body does not run and the null pointer is
    // not used.
    for (int i = 0; i < extras.size(); ++i)
        addEntry (extras[i], delegate->canPerformLayerAction (i));

    duplicatePopover->callback = this;
    duplicatePopover->showPopover (duplicateLayerButton);
}

void LayerController::askToResetLayers()
{
    auto* host = KvWidgetHost::current();
    if (host == nullptr)
        return;

    host->askOkCancel ("Reset Layers?", "This will clear your layers and set them to the defaults", this,
                       [] (bool ok)
                       {
                           // The host is asked again: the panel may be gone by the time of the answer.
                           if (auto* current = KvWidgetHost::current(); ok && current != nullptr)
                               current->resetLayersToDefaults();
                       });
}

void LayerController::popoverItemChosen (KvPopoverComboBox* popover, int index)
{
    if (popover == nullptr)
        return;

    if (popover == addPopover.get())
    {
        if (delegate != nullptr)
            delegate->addLayerChosen (popover, index);

        // Dropped only after the delegate has finished with it, since the call above passes it
        // along.
        addPopover.reset();
        return;
    }

    if (popover != duplicatePopover.get())
        return;

    // The pop-over may go now: its answer arrives after it closed.
    auto keep = std::move (duplicatePopover);

    // The stack may have changed while it was open: the choice then applies to fresh rows.
    syncWithStack();

    // An index outside the entries means no choice; the pop-over is still released when keep goes
    // out of scope.
    if (index < 0 || index >= keep->getNumItems())
        return;

    const auto text = keep->getItemText (index);
    const auto extras = delegate != nullptr ? delegate->layerActionNames() : juce::StringArray();

    if (! mainWindowMode())
    {
        if (index == 0)
            model->duplicateSelection();
        else if (extras.contains (text))
            delegate->performLayerAction (extras.indexOf (text));

        return;
    }

    // Extras are recognised by their text and tried before the fixed entries, so their place in
    // the list does not matter here. A match also proves there is a delegate, as the names come
    // from it.
    if (extras.contains (text))
    {
        delegate->performLayerAction (extras.indexOf (text));
        return;
    }

    if (index == 0)
        duplicateSelection();
    else if (index == 1)
        askToResetLayers();
    else if (index == 2 && delegate != nullptr)
        delegate->saveLayerPreset();
}

void LayerController::popoverDismissed (KvPopoverComboBox* popover)
{
    // After a choice the duplicate pop-over has already left its member, so a dismissal arriving
    // later matches nothing and does no harm.
    if (popover == addPopover.get())
        addPopover.reset();
    else if (popover == duplicatePopover.get())
        duplicatePopover.reset();
}

//==============================================================================
void LayerController::timerCallback (int timerId)
{
    // Timers repeat until stopped, so this makes each one fire once. The stack watch starts itself
    // again below, which also restores its normal interval after syncSoon() has shortened it to 1
    // ms.
    stopTimer (timerId);

    switch (timerId)
    {
        case armTimer:
            dragArmed = true;
            break;

        case fadeTimer:
            for (auto* row : rows)
                animator.fadeIn (row, LayerItem::moveMs);
            break;

        case commitTimer:
            commitDrop();
            break;

        case stackWatchTimer:
            // No sync happens while a row is pressed or dragged, because a rebuild would delete
            // the row under the mouse. The next tick tries again.
            if (pressedRow == nullptr && draggedSubRow == nullptr && ! rowDrag)
                syncWithStack();
            startTimer (stackWatchTimer, stackWatchMs);
            break;

        default:
            break;
    }
}

void LayerController::commitDrop()
{
    if (! mainWindowMode() || layerManager == nullptr)
        return;

    const auto layers = layerManager->getLayers();

    // lowestChangedRow counts rows, which leave out the bottom layer, so the matching layer is one
    // further up: row 2 redraws from layers[3]. Row 0 invalidates the whole stack, and a number
    // past the end redraws nothing but still stores the undo step.
    if (lowestChangedRow == 0)
    {
        layerManager->invalidateAll();
        layerManager->requestRender (nullptr);
    }
    else if (lowestChangedRow + 1 < (int) layers.size())
    {
        layerManager->invalidateFrom (layers[(size_t) lowestChangedRow + 1], true);
    }

    cacheUndo();
}

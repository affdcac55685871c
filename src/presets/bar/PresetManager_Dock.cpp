/*
 * Lets the preset bar grow upwards into a grid of presets and shrink back, and slides the bar in
 * and out of its parent. The dock is an invisible sibling that keeps the collapsed bounds;
 * layoutPanelOverDock derives the real bounds from it and from progress, 0 for the dock's size and
 * 1 for expandedHeight. setExpanded starts the expansion timer or goes straight to
 * expansionFinished, which leaves grid mode and restores the stacking order after a collapse.
 * createPresetBarDock has to run first: without a dock there is no expansion, and the slides move
 * the bar itself.
 */
#include "presets/bar/PresetManager.h"

#include "widgets/base/KvRelativeBounds.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/buttons/KvExpandTabButton.h"

namespace
{
    constexpr const char* showMoreTip = "Show more presets";
    constexpr const char* showFewerTip = "Show fewer presets";

    /** The nearest sibling behind the component that is not the one to skip. */
    juce::Component* siblingBelow (juce::Component& component, juce::Component* skip)
    {
        auto* parent = component.getParentComponent();

        if (parent == nullptr)
            return nullptr;

        // The decrement comes before the test, so the search begins directly behind the component;
        // a component at index 0 has nothing behind it and gives null.
        for (int i = parent->getIndexOfChildComponent (&component); --i >= 0;)
            if (auto* sibling = parent->getChildComponent (i); sibling != skip)
                return sibling;

        return nullptr;
    }
}

KvExpandTabButton* PresetManager::getExpandTab() const noexcept
{
    return dynamic_cast<KvExpandTabButton*> (expandTab.get());
}

// Once a dock exists the slides move the dock, and the panel follows through
// componentMovedOrResized. The cast is needed because a const method hands out a component that
// the animator will move.
juce::Component* PresetManager::animatedComponent() const
{
    if (auto* d = dock.get())
        return d;

    return const_cast<PresetManager*> (this);
}

void PresetManager::createPresetBarDock()
{
    auto* parent = getParentComponent();

    // The dock and the tab become siblings of the bar, so a parent must exist first; a second call
    // changes nothing.
    if (dock != nullptr || parent == nullptr)
        return;

    auto* d = new juce::Component ("presetBarDock");
    d->setBounds (getBounds());
    d->setInterceptsMouseClicks (false, false);
    // addChildComponent leaves the dock invisible. It is there for its bounds and for the listener
    // calls they cause.
    parent->addChildComponent (d);
    dock = d;
    d->addComponentListener (this);

    setComponentID ("presetManagerPanel");

    auto* tab = new KvExpandTabButton ("presetExpandTab");
    tab->addListener (this);
    parent->addAndMakeVisible (tab);
    expandTab = tab;
    updateTab (true);      // before the list exists, setExpanded leaves the tab alone

    setExpanded (false, false);
    // setExpanded returns early when the bar is already collapsed or its list does not exist yet,
    // so the panel and the tab are placed here in any case.
    layoutPanelOverDock();
}

void PresetManager::bringExpandTabToFront()
{
    // A raised tab is already in front, and its old neighbour is remembered for the way back.
    if (auto* tab = expandTab.get(); tab != nullptr && ! raised)
        tab->toFront (false);
}

//==============================================================================
int PresetManager::segmentRows() const
{
    auto* controller = presetSegmentController;

    // Without visible segments the bar still keeps the height of one row.
    if (controller == nullptr || controller->getNumSegments() == 0 || scrollerParent == nullptr || ! scrollerParent->isVisible())
        return 1;

    const int count = controller->getNumSegments();
    const int w = juce::jmax (controller->widestSegment(), 150);
    const int p = scrollerParent->getWidth();
    // For 7 segments, the widest 120 wide, in a parent 500 wide: w is 150, 500 / 150 gives 3
    // columns, and (7 + 2) / 3 rounds up to 3 rows. A parent narrower than one segment gets one
    // column.
    const int columns = p < w ? 1 : juce::jmin (count, juce::jmax (p, 60) / w);
    return (count + columns - 1) / columns;
}

int PresetManager::expandedHeight()
{
    auto* d = dock.get();

    if (d == nullptr || presetImageList == nullptr)
        return getHeight();

    const int rows = segmentRows();
    auto* inside = mainInsideComponent();
    const int top = (inside != nullptr ? inside->getY() : 0) + rowHeight * rows;
    const int h = juce::jmax (1, PresetImageList::gridRowHeight (savedListHeight));

    // The height available above the dock's bottom edge, less the space for the tab. A document
    // view in the same parent takes its top offset away too.
    int room = d->getBottom() - tabHeight;

    if (auto* host = KvWidgetHost::current())
        if (auto* view = host->documentView(); view != nullptr && view->getParentComponent() == getParentComponent())
            room -= view->getY();

    // As many grid rows as fit, at least one and at most maxGridRows. With top 60, h 100 and room
    // 500, (500 - 69) / 100 gives 4 rows if the maximum allows them, and a height of 469. The next
    // line keeps the result from falling below the dock's height, even when room is smaller.
    const int n = juce::jlimit (1, maxGridRows, (room - top - 9) / h);
    return juce::jmin (juce::jmax (top + n * h + 9, d->getHeight()), juce::jmax (d->getHeight(), room));
}

void PresetManager::layoutPanelOverDock()
{
    auto* d = dock.get();

    if (d == nullptr)
        return;

    const auto b = d->getBounds();
    // The bottom edge stays put while the top moves. A dock at y 700, 100 high, with an expanded
    // height of 500 and progress 0.5 gives f = 200: y 500, height 300, bottom still 800.
    const int f = juce::roundToInt ((expandedHeight() - b.getHeight()) * progress);
    setBounds (b.getX(), b.getY() - f, b.getWidth(), b.getHeight() + f);

    if (auto* tab = expandTab.get())
    {
        tab->setBounds (getX() + getWidth() / 2 - tabWidth / 2, getY() - tabHeight, tabWidth, tabHeight);
        auto* parent = getParentComponent();
        // Once the dock has slid to or past the parent's lower edge, the tab is hidden too, as it
        // would otherwise stick out above that edge.
        tab->setVisible (parent != nullptr && b.getY() < parent->getHeight());
    }
}

void PresetManager::updateTab (bool pointUp)
{
    if (auto* tab = getExpandTab())
    {
        tab->pointsUp = pointUp;
        tab->setTooltip (pointUp ? showMoreTip : showFewerTip);
        tab->repaint();
    }
}

void PresetManager::setExpanded (bool expand, bool animate)
{
    if (dock == nullptr || presetImageList == nullptr)
        return;

    // Comes before the early return below, so the arrow and tooltip match the request even when
    // the state does not change.
    updateTab (! expand);

    // Repeating a request leaves a running animation alone, but a request without animation for
    // the same state still cuts that animation short and finishes it.
    if (expanded == expand && ! (! animate && isTimerRunning (expansionTimer)))
        return;

    expanded = expand;

    if (expand)
    {
        // Grid mode comes before the growth, because setGridMode saves the list height from which
        // expandedHeight works out its rows.
        if (! gridMode)
            setGridMode (true);

        raisePanelAndTab();
        duration = expandMs;
    }
    else
    {
        duration = collapseMs;
    }

    // Takes the progress reached so far instead of 0 or 1, so a reversal halfway starts from where
    // the panel stands.
    startProgress = progress;
    startTime = now();

    if (animate)
    {
        startTimer (expansionTimer, 16);
    }
    else
    {
        stopTimer (expansionTimer);
        expansionFinished();
    }
}

void PresetManager::expansionFinished()
{
    // Sets the exact end value, whatever the last timer step reached.
    progress = expanded ? 1.0f : 0.0f;
    layoutPanelOverDock();

    if (expanded)
        return;

    // The grid is given up only now, after the shrinking, so that its rows stay in place while the
    // panel gets smaller.
    if (gridMode)
        setGridMode (false);

    if (raised)
    {
        raised = false;
        restoreBothZOrders();
    }

    if (pendingPreset.isNotEmpty())
        startTimer (pendingPresetTimer, 30);
}

void PresetManager::restoreBothZOrders()
{
    // The panel goes first. If both had the same neighbour, the tab is then put directly behind
    // the same sibling as the panel, and so ends up in front of the panel.
    restoreZOrder (this, belowPanel.get(), expandTab.get());

    if (auto* tab = expandTab.get())
        restoreZOrder (tab, belowTab.get(), this);
}

void PresetManager::setGridMode (bool on)
{
    if (presetImageList == nullptr)
        return;

    // Saved only on entering grid mode; a repeated call while it is on would store the grid's
    // bounds as those of the strip.
    if (on && ! gridMode)
    {
        savedListTop = presetImageList->getY();
        savedListHeight = presetImageList->getHeight();
    }

    const bool switchingOff = gridMode && ! on;
    // Set before the layout calls, since layoutImageList chooses its bounds by this flag.
    gridMode = on;
    presetImageList->gridMode = on;
    presetImageList->gridCellSize = savedListHeight;
    presetImageList->setOpaque (! on);

    layoutEffectSegments();

    if (switchingOff && presetSegmentController != nullptr && presetScroller != nullptr && segmentHolder != nullptr)
        if (auto* selected = presetSegmentController->getSelectedButton())
        {
            const int view = presetScroller->getViewWidth();
            const int limit = juce::jmax (0, segmentHolder->getWidth() - view);
            // Centres the selected segment in the strip again. A segment at 900, 100 wide, in a
            // view of 400 asks for 750; with a holder 1000 wide the limit is 600, so the view
            // stops there.
            const int x = selected->getX() + selected->getWidth() / 2 - view / 2;
            presetScroller->setViewPosition (juce::jlimit (0, limit, x), 0);
            updateArrowButtons();
        }

    layoutImageList();
    // Rebuilt after the bounds and the cell size have been set, and the selection shown on the new
    // cells.
    presetImageList->rebuild();
    presetImageList->showSelection();
    repaint();
}

void PresetManager::layoutEffectSegmentsAsGrid()
{
    auto* controller = presetSegmentController;

    if (controller == nullptr || presetScroller == nullptr || scrollerParent == nullptr || segmentHolder == nullptr)
        return;

    const int rows = segmentRows();
    setHeightKeepingMargins (*scrollerParent, rowHeight * rows);

    const int w = juce::jmax (1, scrollerParent->getWidth());
    const int count = controller->getNumSegments();
    // Rounded up, so the last row may be shorter: 7 segments in 3 rows make 3, 3 and 1.
    const int perRow = juce::jmax (1, (count + rows - 1) / rows);

    for (int i = 0; i < count; ++i)
    {
        auto* segment = controller->getSegment (i);
        const int row = i / perRow, c = i % perRow;
        // Both edges come from the same division, so rounding leaves no gaps: a width of 500 over
        // 3 columns gives edges 0, 166, 333 and 500.
        const int x0 = w * c / perRow, x1 = w * (c + 1) / perRow;
        segment->setBounds (x0, rowHeight * row, x1 - x0, rowHeight);

        for (auto* child : segment->getChildren())
            if (child->getComponentID() == "KvTiledButtonsLabel")
            {
                child->setSize (x1 - x0, 23);
                child->setCentrePosition ((x1 - x0) / 2, 14);
            }
    }

    const juce::Rectangle<int> area (0, 0, w, rowHeight * rows);
    // A positioner left in place could evaluate its old expression again and undo these bounds.
    presetScroller->setPositioner (nullptr);
    presetScroller->setBounds (area);
    segmentHolder->setBounds (area);

    if (auto* strip = controller->getStrip())
    {
        strip->setPositioner (nullptr);
        strip->setBounds (area);
    }

    presetScroller->setViewPosition (0, 0);

    if (auto* inside = mainInsideComponent())
        if (auto* tabBar = inside->findChildWithID ("presetTabBarBackground"); tabBar != nullptr && tabBar->getHeight() != area.getHeight())
            kvSetRelativeBounds (*tabBar, "0, 0, left + parent.width, top + " + juce::String (area.getHeight()));

    updateArrowButtons();
}

void PresetManager::layoutImageList()
{
    if (presetImageList == nullptr)
        return;

    if (gridMode)
    {
        const int top = rowHeight * segmentRows();
        auto* inside = mainInsideComponent();
        const int insideTop = inside != nullptr ? inside->getY() : 0;
        // Uses the final expanded height, not the current one, so the list keeps its size while
        // the panel grows over it.
        const int height = juce::jmax (expandedHeight() - insideTop - top, savedListHeight);
        kvSetRelativeBounds (*presetImageList, "0, " + juce::String (top) + ", left + parent.width, top + " + juce::String (height));
    }
    else
    {
        kvSetRelativeBounds (*presetImageList, "0, " + juce::String (savedListTop) + ", left + parent.width, top + "
                                               + juce::String (savedListHeight));
    }
}

void PresetManager::relayoutGrid()
{
    if (! gridMode)
        return;

    layoutImageList();
    layoutPanelOverDock();
}

void PresetManager::raisePanelAndTab()
{
    // Raising twice would remember the neighbours of the raised place and lose the original ones.
    if (raised || getParentComponent() == nullptr)
        return;

    // The tab is skipped here, and the panel for the tab below, because both are about to move and
    // neither can mark the other's old place.
    belowPanel = siblingBelow (*this, expandTab.get());

    if (auto* tab = expandTab.get(); tab != nullptr && tab->getParentComponent() != nullptr)
        belowTab = siblingBelow (*tab, this);

    toFront (false);

    if (auto* tab = expandTab.get())
        tab->toFront (false);

    raised = true;
}

void PresetManager::restoreZOrder (juce::Component* component, juce::Component* remembered, juce::Component* partner)
{
    if (component == nullptr)
        return;

    auto* parent = component->getParentComponent();

    if (parent == nullptr)
        return;

    // Nothing to go by: either no sibling lay behind the component, or the remembered one has left
    // this parent.
    if (remembered == nullptr || remembered->getParentComponent() != parent)
    {
        component->toBack();
        return;
    }

    // Directly behind the first sibling above the remembered one that is neither of the pair.
    for (int i = parent->getIndexOfChildComponent (remembered) + 1; i < parent->getNumChildComponents(); ++i)
    {
        auto* sibling = parent->getChildComponent (i);

        if (sibling != component && sibling != partner)
        {
            component->toBehind (sibling);
            return;
        }
    }

    // No other sibling lies above the remembered one, so the place directly above it is the front.
    component->toFront (false);
}

void PresetManager::collapseOnOutsideClick (juce::Component* component)
{
    // Raised without expanded is a collapse still under way; an outside click cuts that short too.
    // Clicks in the panel or in a call-out box leave it open.
    if (dock == nullptr || (! expanded && ! raised) || component == nullptr || component == this
        || isParentOf (component) || dynamic_cast<juce::CallOutBox*> (component) != nullptr)
        return;

    updateTab (true);
    expanded = false;
    stopTimer (expansionTimer);
    progress = 0.0f;
    layoutPanelOverDock();

    if (raised)
    {
        raised = false;
        restoreBothZOrders();
    }

    // The panel already has the dock's size, but gridMode has not been switched off here; the
    // timer leaves the follow-up until this click has been handled.
    startTimer (gridFollowUpTimer, 1);

    if (pendingPreset.isNotEmpty())
        startTimer (pendingPresetTimer, 30);
}

void PresetManager::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // The row chooses between centred and filling once its parent has its new width.
    if (&component == scrollerParent)
    {
        if (wasResized && ! gridMode)
            resized();

        return;
    }

    if (&component != dock.get())
        return;

    // This is how the panel and the tab travel with the dock, also during the slides.
    layoutPanelOverDock();

    // A further resize restarts the wait, so the follow-up comes once the size has been steady for
    // 100 ms.
    if (wasResized && gridMode)
        startTimer (gridFollowUpTimer, 100);
}

void PresetManager::componentBeingDeleted (juce::Component& component)
{
    component.removeComponentListener (this);
}

void PresetManager::inputAttemptWhenModal()
{
    slidePanelIn();
}

//==============================================================================
void PresetManager::slidePanelOut()
{
    auto* c = animatedComponent();

    if (animator.isAnimating (c))
        return;

    // The animator sets plain bounds, which a relative positioner could overrule.
    c->setPositioner (nullptr);
    const auto b = c->getBounds();
    // Moves one pixel more than the height: a bar 100 high at y 800 goes to 699, and finishSlide
    // then settles it at 700.
    animator.animateComponent (c, b.translated (0, -b.getHeight() - 1), slideMs, false, 1, 1.0f, 0.5, 0.5);
    startTimer (slideOutTimer, slideMs);

    if (auto* up = upArrowButton.getComponent())
        up->setAlpha (0.0f);
}

void PresetManager::slidePanelIn()
{
    // Collapses at once, so that the bar leaves at the dock's height and not as a half-open grid.
    setExpanded (false, false);

    auto* c = animatedComponent();

    if (animator.isAnimating (c))
        return;

    c->setPositioner (nullptr);
    const auto b = c->getBounds();
    animator.animateComponent (c, b.translated (0, b.getHeight() + 1), slideMs, false, 0, 1.0f, 0.5, 0.5);
    startTimer (slideInTimer, slideMs);
}

void PresetManager::finishSlide (bool out)
{
    // Timers repeat until stopped, and this step must run once per slide.
    stopTimer (out ? slideOutTimer : slideInTimer);

    auto* c = animatedComponent();

    // The animator's last step may not have run yet (and a step may round the height by a
    // pixel): the destination's height, and the expression places it for good.
    const juce::String h (animator.getComponentDestination (c).getHeight());
    animator.cancelAnimation (c, false);
    // Relative to parent.height, so a later resize of the parent keeps an open bar at its lower
    // edge and a closed one just below it.
    kvSetRelativeBounds (*c, out ? "0, parent.height - " + h + ", left + parent.width, top + " + h
                                 : "0, parent.height, left + parent.width, top + " + h);

    if (auto* s = settings())
    {
        s->setValue (openedSettingsKey, out);
        saveSettings();
    }
}

/*
 * Runs the preset bar: a scrolling row of effect segments, a list of preset pictures and a panel
 * that expands over a dock. Clicks arrive in buttonClicked, segmentClicked and presetClicked and
 * reach the application through callback. A choice that must wait for movement is held in
 * pendingEffectIndex or pendingPreset until timerCallback passes it on. rebuildEffectSegments
 * turns the callback's effect names into a new row, while selectEffect points the picture list at
 * the folder of one effect. Positions are mostly expressions relative to the parent, so they have
 * to be dropped before a component leaves its parent.
 */
#include "presets/bar/PresetManager.h"

#include "layers/PresetFolders.h"
#include "presets/bar/PresetBarArt.h"
#include "widgets/base/KvColorComponent.h"
#include "widgets/base/KvComponent.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/buttons/KvExpandTabButton.h"

// The clock is held as a function, in milliseconds; the expansion animation measures its progress
// with it.
PresetManager::PresetManager()
    : now ([] { return juce::Time::getMillisecondCounterHiRes(); })
{
}

PresetManager::~PresetManager()
{
    // The timers stop first, so no tick works on a half-dismantled bar.
    for (auto id : { (int) expansionTimer, (int) gridFollowUpTimer, (int) pendingPresetTimer, (int) effectTimer,
                     (int) slideInTimer, (int) slideOutTimer })
        stopTimer (id);

    // false leaves the components where they are and does not jump them to their final places.
    animator.cancelAllAnimations (false);

    if (auto* d = dock.get())
    {
        // The bar stops listening before the delete, so it is not called back about the dock's
        // end.
        d->removeComponentListener (this);
        d->setPositioner (nullptr);
        delete d;
    }

    if (auto* tab = expandTab.get())
        delete tab;

    if (auto* up = upArrowButton.getComponent())
    {
        up->setPositioner (nullptr);
        delete up;
    }

    // Cuts the list's way back to this object for the rest of the teardown.
    if (presetImageList != nullptr)
        presetImageList->callback = nullptr;

    if (scrollerParent != nullptr)
        scrollerParent->removeComponentListener (this);

    // No expression is evaluated again while the children go, whatever their depth.
    std::function<void (juce::Component&)> dropExpressions = [&dropExpressions] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            child->setPositioner (nullptr);
            dropExpressions (*child);
        }
    };

    dropExpressions (*this);
    kvDeleteAllChildren (*this);
}

//==============================================================================
juce::PropertySet* PresetManager::settings()
{
    // Null when there is no host, so callers have to check the result.
    auto* host = KvWidgetHost::current();
    return host != nullptr ? host->userSettings() : nullptr;
}

void PresetManager::saveSettings()
{
    if (auto* host = KvWidgetHost::current())
        host->saveUserSettings();
}

bool PresetManager::documentIsOpen()
{
    auto* host = KvWidgetHost::current();
    return host != nullptr && host->hasDocumentImage();
}

juce::Component* PresetManager::mainInsideComponent() const
{
    return findChildWithID ("mainInsideComponent");
}

//==============================================================================
void PresetManager::selectCategorySegment (int index)
{
    // Only a row of effect categories would show it, and this bar never has one.
    juce::ignoreUnused (index);
}

void PresetManager::selectEffectByName (const juce::String& name)
{
    if (presetImageList == nullptr || presetSegmentController == nullptr)
        refreshPresets();

    const auto names = getEffectNames();

    // The search ignores case and does not stop at a match, so of several equal names the last
    // stays selected; without a match the selection is unchanged.
    for (int i = 0; i < names.size(); ++i)
        if (names[i].equalsIgnoreCase (name))
            selectEffect (i);
}

juce::String PresetManager::effectPresetsFolder()
{
    // The closing slash lets callers append a folder name directly, as currentSaveFolder does.
    return PresetFolders::effectPresetsFolder().getFullPathName() + "/";
}

juce::String PresetManager::currentSaveFolder()
{
    // Without a callback, or in a layer stack product, presets go to the root of the effect
    // presets; otherwise they go to the subfolder the callback names for effect 0.
    if (callback == nullptr || callback->isLayerStackProduct())
        return effectPresetsFolder();

    return effectPresetsFolder() + callback->effectPresetFolderName (0) + "/";
}

juce::String PresetManager::layerPresetsFolder()
{
    return PresetFolders::layerPresetsFolder().getFullPathName() + "/";
}

juce::StringArray PresetManager::getEffectNames()
{
    return callback != nullptr ? callback->getEffectNames() : juce::StringArray();
}

void PresetManager::selectEffect (int index)
{
    if (presetImageList == nullptr || presetSegmentController == nullptr)
        refreshPresets();

    if (presetSegmentController != nullptr)
        presetSegmentController->setSelectedIndex (index);

    if (presetImageList != nullptr)
    {
        // The folder is set before rebuild, so the list is filled for the new effect. Without a
        // callback it becomes empty.
        presetImageList->folder = callback != nullptr ? callback->effectPresetFolderName (index) : juce::String();
        presetImageList->rebuild();
    }
}

void PresetManager::refreshPresets()
{
    if (presetImageList != nullptr)
        presetImageList->rebuild();
}

void PresetManager::applyPreset (const juce::String& presetPath)
{
    // With no document open the choice is dropped without a message.
    if (callback != nullptr && documentIsOpen())
        callback->presetChosen (presetPath);
}

//==============================================================================
void PresetManager::deleteSegmentController()
{
    if (presetSegmentController == nullptr)
        return;

    // Its expressions go first: out of its holder they would name a parent it no longer has.
    std::unique_ptr<PresetSegmentController> old (std::exchange (presetSegmentController, nullptr));
    old->setPositioner (nullptr);

    if (auto* strip = old->getStrip())
        strip->setPositioner (nullptr);

    // The holder lets go of the controller before the unique_ptr deletes it at the end of the
    // scope. The member has been null since the exchange, so nothing called on the way finds the
    // old controller.
    if (auto* holder = old->getParentComponent())
        holder->removeChildComponent (old.get());
}

// Replaces the current controller with one button per name. segmentHolder must exist, which
// rebuildEffectSegments checks before it calls.
PresetSegmentController& PresetManager::newSegmentController (const juce::StringArray& names)
{
    deleteSegmentController();

    auto* controller = new PresetSegmentController (true);
    controller->setName ("presetSegmentController");
    segmentHolder->addAndMakeVisible (controller);
    kvSetRelativeBounds (*controller, "0, 0, left + parent.width, top + parent.height");
    controller->callback = this;
    // A new controller takes over the bar's current state, so a rebuild does not enable a disabled
    // row.
    controller->setEnabled (enabled);
    controller->setAlwaysOnTop (true);
    presetSegmentController = controller;

    for (int i = 0; i < names.size(); ++i)
    {
        // The last name gets the closing segment picture; a single name is the last one too.
        const bool last = i == names.size() - 1;
        const auto face = PresetBarArt::segment (last, false);
        controller->addButton (face, face, PresetBarArt::segment (last, true), names[i]);
    }

    return *controller;
}

void PresetManager::placeSegmentScroller()
{
    if (presetScroller == nullptr || scrollerParent == nullptr || segmentHolder == nullptr)
        return;

    const juce::String w (segmentHolder->getWidth()), h (segmentHolder->getHeight());

    // A row narrower than its parent is centred: a holder 400 wide in a parent of 1000 starts at
    // (1000 - 400) / 2 = 300. A wider one gets the parent's full width and scrolls inside it.
    if (segmentHolder->getWidth() < scrollerParent->getWidth())
        kvSetRelativeBounds (*presetScroller, "(parent.width - " + w + ") / 2, 0, left + " + w + ", top + " + h);
    else
        kvSetRelativeBounds (*presetScroller, "0, 0, left + parent.width, top + " + h);
}

void PresetManager::rebuildEffectSegments()
{
    if (segmentHolder == nullptr)
        return;

    const auto names = getEffectNames();
    auto& controller = newSegmentController (names);
    controller.layoutButtons();

    // The holder gets its size first, because placeSegmentScroller reads its width and height.
    segmentHolder->setBounds (0, 0, controller.defaultSegmentWidth * names.size(), rowHeight);
    placeSegmentScroller();
    refreshPresets();

    if (gridMode)
    {
        layoutEffectSegments();

        // Asked again because layoutEffectSegments may have left grid mode.
        if (gridMode)
        {
            layoutImageList();
            layoutPanelOverDock();
        }
    }
}

void PresetManager::layoutEffectSegments()
{
    if (gridMode)
    {
        layoutEffectSegmentsAsGrid();
        return;
    }

    layoutEffectSegmentsInRow();
    // Places the scroller for the new row width and updates the arrows; the grid branch returns
    // before this.
    resized();
}

// Changes only the height and keeps the left, top and right margins. In a parent 1000 wide, a
// component from x 20 to 980 has a right margin of 20 and gets "parent.width - 20", so it still
// follows the parent's width. An unchanged height leaves the present expressions alone.
void PresetManager::setHeightKeepingMargins (juce::Component& component, int height)
{
    auto* parent = component.getParentComponent();

    if (parent == nullptr || component.getHeight() == height)
        return;

    const int right = parent->getWidth() - component.getRight();
    kvSetRelativeBounds (component, juce::String (component.getX()) + ", " + juce::String (component.getY())
                                    + ", parent.width - " + juce::String (right) + ", top + " + juce::String (height));
}

void PresetManager::layoutEffectSegmentsInRow()
{
    auto* controller = presetSegmentController;

    if (controller == nullptr || presetScroller == nullptr || scrollerParent == nullptr || segmentHolder == nullptr)
        return;

    setHeightKeepingMargins (*scrollerParent, rowHeight);

    for (int i = 0; i < controller->getNumSegments(); ++i)
    {
        auto* segment = controller->getSegment (i);
        // At least 1 pixel, so a segment never gets an empty width.
        const int width = juce::jmax (controller->segmentWidth (i), 1);
        segment->setBounds (controller->segmentOffset (i), 0, width, rowHeight);

        for (auto* child : segment->getChildren())
            if (child->getComponentID() == "KvTiledButtonsLabel")
            {
                // The label is at least 190 wide even on a narrower segment, and centring lets it
                // stick out evenly: on a segment of 100 it runs from -45 to 145.
                child->setSize (juce::jmax (width, 190), 23);
                child->setCentrePosition (width / 2, rowHeight / 2);
            }
    }

    const juce::String total (controller->totalWidth());
    segmentHolder->setBounds (0, 0, controller->totalWidth(), rowHeight);

    if (auto* strip = controller->getStrip())
    {
        if (controller->centred)
            kvSetRelativeBounds (*strip, "(parent.width - " + total + ") / 2, 0, left + " + total + ", top + parent.height");
        else
            kvSetRelativeBounds (*strip, "0, 0, left + " + total + ", top + parent.height");
    }

    // A first placement over the full width; resized, which layoutEffectSegments calls next,
    // centres a short row again through placeSegmentScroller.
    kvSetRelativeBounds (*presetScroller, "0, 0, left + parent.width, top + " + juce::String (rowHeight));

    if (auto* inside = mainInsideComponent())
        if (auto* tabBar = inside->findChildWithID ("presetTabBarBackground"))
            kvSetRelativeBounds (*tabBar, "0, 0, left + parent.width, top + " + juce::String (rowHeight));
}

void PresetManager::resized()
{
    // In grid mode the scroller's place is left as it is; placeSegmentScroller would turn it back
    // into a row.
    if (! gridMode)
        placeSegmentScroller();

    updateArrowButtons();
}

void PresetManager::updateArrowButtons()
{
    if (segmentHolder == nullptr || presetScroller == nullptr)
        return;

    // s is the farthest scroll position. With a holder of 1070 and a view of 800 it is 270: the
    // left arrow shows above 0, the right one below 270, and both are hidden when the row fits.
    const int s = segmentHolder->getWidth() - presetScroller->getViewWidth();
    const bool canScroll = (scrollerParent == nullptr || scrollerParent->isVisible()) && s > 0;
    const int x = presetScroller->getViewPositionX();

    if (leftArrowButton != nullptr)
        leftArrowButton->setVisible (canScroll && x > 0);

    if (rightArrowButton != nullptr)
        rightArrowButton->setVisible (canScroll && x < s);
}

void PresetManager::scrollerMoved (KvScroller* scroller, juce::Rectangle<int>)
{
    if (scroller == presetScroller)
        updateArrowButtons();
}

//==============================================================================
void PresetManager::setEnabled (bool shouldBeEnabled)
{
    if (presetSegmentController != nullptr)
        presetSegmentController->setEnabled (shouldBeEnabled);

    for (auto* button : { addPresetButton, removePresetButton, randomizeEffectButton })
        if (button != nullptr)
            button->setEnabled (shouldBeEnabled);

    // Kept for later: newSegmentController passes it to the next controller, and segmentClicked
    // ignores clicks while it is false.
    enabled = shouldBeEnabled;
}

void PresetManager::setTitleText (const juce::String& text)
{
    // The bar's background is a plain colour here, which carries no title.
    juce::ignoreUnused (text);
}

void PresetManager::clearPresetList()
{
    if (presetImageList != nullptr)
        presetImageList->resetSelection();
}

bool PresetManager::hasAppSelection()
{
    return callback != nullptr && callback->getCategoryNames().size() > 1;
}

void PresetManager::setPresetThumbnail (const juce::String& presetPath, const KvImageRgbaBytes* picture)
{
    if (presetImageList != nullptr)
        presetImageList->setRenderedPicture (presetPath, picture);
}

//==============================================================================
bool PresetManager::scrollSegmentToCentre (juce::Button& segment)
{
    if (presetScroller == nullptr)
        return false;

    // Puts the segment's middle in the middle of the view: x 428 and width 214 have their middle
    // at 535, which in a view of 800 gives 135. The first segments can give a negative target,
    // which is not limited here.
    const int x = (int) (segment.getX() + segment.getWidth() * 0.5 - presetScroller->getViewWidth() / 2.0);
    return presetScroller->animateScrollTo ({ x, 0 }, false, true);
}

void PresetManager::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    if (expandTab != nullptr && button == expandTab.get())
    {
        // While a preset waits for the panel to close, the tab does nothing, so the closing cannot
        // be turned round before the preset is applied.
        if (pendingPreset.isEmpty())
            setExpanded (! expanded, true);

        return;
    }

    // The other buttons are told apart by component name, so these texts must match the names
    // given where the buttons are created.
    const auto name = button->getName();

    if (name == "presetArrowDownButton")
    {
        slidePanelIn();
    }
    else if (name == "upArrowButton")
    {
        slidePanelOut();
    }
    else if (name == "addPresetButton")
    {
        if (callback != nullptr)
            callback->showSavePresetDialog();
    }
    else if (name == "removePresetButton")
    {
        if (presetImageList != nullptr)
        {
            presetImageList->favouritesHiddenWhileEditing = true;
            presetImageList->toggleEditMode();
        }
    }
    else if (name == "randomizeEffectButton")
    {
        if (callback != nullptr)
            callback->commitPresetChange();
    }
    else if (name == "leftArrowButton" || name == "rightArrowButton")
    {
        if (presetScroller == nullptr || presetScroller->getViewedComponent() == nullptr)
            return;

        const int view = presetScroller->getViewWidth();
        // A step is four fifths of the view, at least 60, so part of the old view stays visible.
        // With a view of 800 and content of 1200 the step is 640 and the limit 400, so a right
        // click at 100 goes to 400 and not to 740.
        const int step = juce::jmax (view * 4 / 5, 60);
        const int limit = juce::jmax (0, presetScroller->getViewedComponent()->getWidth() - view);
        const int x = presetScroller->getViewPositionX() + (name == "leftArrowButton" ? -step : step);
        presetScroller->animateScrollTo ({ juce::jlimit (0, limit, x), 0 }, false, true);
    }
}

void PresetManager::segmentClicked (int index, PresetSegmentController* source, juce::Button* button)
{
    // A click from a controller that has since been replaced is ignored, as its index may belong
    // to an older list of names.
    if (! enabled || source == nullptr || source != presetSegmentController)
        return;

    const bool scrolling = button != nullptr && scrollSegmentToCentre (*button);
    // A newer click cancels the choice still waiting, so a quick series of clicks changes the
    // effect once.
    stopTimer (effectTimer);

    if (scrolling)
    {
        // The effect changes once the row has come to rest.
        pendingEffectIndex = index;
        startTimer (effectTimer, effectScrollDelayMs);
    }
    else if (callback != nullptr)
    {
        callback->effectChosen (index);
    }
}

void PresetManager::presetClicked (const juce::String& presetPath)
{
    // An open or moving panel is closed first and the preset is held in pendingPreset until that
    // is done.
    if (dock != nullptr && (expanded || isTimerRunning (expansionTimer)))
    {
        pendingPreset = presetPath;
        setExpanded (false, true);

        // If setExpanded started no animation, there is no end of one to wait for, so a short
        // timer applies the preset.
        if (! isTimerRunning (expansionTimer) && ! isTimerRunning (pendingPresetTimer))
            startTimer (pendingPresetTimer, 30);

        return;
    }

    // A preset applied at once replaces an older one that was still waiting.
    pendingPreset.clear();
    stopTimer (pendingPresetTimer);
    applyPreset (presetPath);
}

void PresetManager::presetDeleted (const juce::String&)
{
    if (callback != nullptr)
        callback->presetsChanged();
}

//==============================================================================
void PresetManager::timerCallback (int timerId)
{
    switch (timerId)
    {
        case effectTimer:
            // Timers repeat until stopped. Stopping before the callback makes this a single shot
            // and leaves alone a timer the callback may start.
            stopTimer (effectTimer);

            if (callback != nullptr)
                callback->effectChosen (pendingEffectIndex);
            break;

        case expansionTimer:
        {
            // Progress comes from elapsed time and not from counted ticks, so late ticks do not
            // lengthen the animation; the clamp makes it end at exactly 1.
            const double t = juce::jlimit (0.0, 1.0, (now() - startTime) / duration);
            const float target = expanded ? 1.0f : 0.0f;
            // Fast at first, slow at the end: half the time gives 1 - 0.125 = 0.875 of the way.
            const double eased = 1.0 - std::pow (1.0 - t, 3.0);
            // Starts from startProgress, so a movement can turn round midway: closing from 0.4,
            // half the time leaves 0.4 - 0.4 * 0.875 = 0.05.
            progress = startProgress + (target - startProgress) * (float) eased;
            layoutPanelOverDock();

            if (t >= 1.0)
            {
                // Stopped before expansionFinished, so code that asks whether the expansion is
                // running gets no for an answer.
                stopTimer (expansionTimer);
                expansionFinished();
            }
            break;
        }

        case gridFollowUpTimer:
            stopTimer (gridFollowUpTimer);

            // Changing the grid during the animation or while presets are edited would disturb
            // both, so it tries again every 100 ms.
            if (isTimerRunning (expansionTimer) || (presetImageList != nullptr && presetImageList->isEditing()))
            {
                startTimer (gridFollowUpTimer, 100);
            }
            else if (expanded && gridMode)
            {
                setGridMode (true);
                layoutPanelOverDock();
            }
            else if (! expanded && gridMode)
            {
                // The grid is given up only here, after the panel has closed, so it stays in view
                // while the panel shrinks.
                setGridMode (false);
            }
            break;

        case pendingPresetTimer:
            stopTimer (pendingPresetTimer);

            // Still moving, so it looks again in 30 ms.
            if (isTimerRunning (expansionTimer))
            {
                startTimer (pendingPresetTimer, 30);
            }
            else if (const auto path = std::exchange (pendingPreset, {}); path.isNotEmpty())
            {
                // The exchange has already emptied pendingPreset, so the expand tab works again
                // and the preset is applied once.
                applyPreset (path);
            }
            break;

        case slideOutTimer:     finishSlide (true); break;
        case slideInTimer:      finishSlide (false); break;
        // An unknown timer is stopped, or it would go on firing.
        default:                stopTimer (timerId); break;
    }
}

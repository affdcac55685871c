/*
 * Places the shelf, animates its height and lays out tabs and thumbnails for two forms: a single
 * scrolling row, and a grid with several rows of tabs. The value progress sets only the outer
 * bounds, while expandedLayout selects the form inside. The grid is switched on before the shelf
 * grows and off only after it has shrunk, so the animation uncovers or covers a finished layout.
 * expandedHeight() supplies the final height to the bounds, the lists and the tiles, so its
 * arithmetic has to agree with resized() and layoutShapeList().
 */
#include "editor/VeltraShapeShelf.h"

#include "editor/VeltraShapeShelfArt.h"

namespace
{
    // The values depend on each other: stripTop + tabHeight is the 44 written out in resized() and
    // paint(), and adding one cellPitch gives minExpandedHeight, 14 + 30 + 112 = 156.
    constexpr int tabHeight = 30;
    constexpr int stripTop = 14;
    constexpr int cellPitch = 112;
    constexpr int minListWidth = 180;
    constexpr int minExpandedHeight = 156;
    constexpr int maxThumbnailRows = 4;
}

//==============================================================================
void VeltraDesignEditor::ShapeShelf::place (int x, int width, int collapsedHeightToUse, int collapsedTop, int topLimitToUse)
{
    collapsedX = x;
    collapsedWidth = width;
    collapsedHeight = collapsedHeightToUse;
    collapsedY = collapsedTop;
    topLimit = topLimitToUse;
    placeAtProgress();
}

void VeltraDesignEditor::ShapeShelf::placeAtProgress()
{
    // Until place() has given a real size there is nothing to position.
    if (collapsedWidth <= 0 || collapsedHeight <= 0)
        return;

    // The bottom edge stays where the editor put it; the shelf grows upward.
    const auto h = collapsedHeight + juce::roundToInt ((float) (expandedHeight() - collapsedHeight) * progress);
    // With a collapsed height of 160, an expanded height of 360 and progress 0.5, h is 260 and the
    // top moves up by 100, which leaves the bottom edge where it was.
    setBounds (collapsedX, collapsedY + collapsedHeight - h, collapsedWidth, h);
}

void VeltraDesignEditor::ShapeShelf::setExpanded (bool expanded, bool animate)
{
    // A repeated request is ignored, except that one without animation cuts a running animation
    // short and jumps to its end.
    if (expanded == targetExpanded && (animate || ! animationTimer.isTimerRunning()))
        return;

    targetExpanded = expanded;
    expandButton->pointsUp = ! expanded;
    expandButton->setTooltip (expanded ? showFewerText : showMoreText);
    expandButton->repaint();

    if (expanded)
    {
        // Set before resized(), which reads it. The call is explicit because the bounds have not
        // changed yet, so nothing else would trigger the new layout.
        expandedLayout = true;
        resized();
        refreshCurrentTab();
        toFront (false);
    }

    duration = expanded ? expandMs : collapseMs;
    // Starting from the current progress lets a change of direction halfway continue without a
    // jump, though it still takes the full duration.
    startProgress = progress;
    startTime = VeltraDesignEditor::nowMs();

    if (animate)
    {
        animationTimer.startTimer (animationTickMs);
        return;
    }

    animationTimer.stopTimer();
    progress = expanded ? 1.0f : 0.0f;
    placeAtProgress();

    // The single-row layout returns only once the shelf has its collapsed height.
    if (! expanded)
    {
        expandedLayout = false;
        resized();
        refreshCurrentTab();
    }
}

void VeltraDesignEditor::ShapeShelf::animationStep()
{
    // The clamp covers ticks that arrive late, after the duration has passed.
    const auto t = juce::jlimit (0.0, 1.0, (VeltraDesignEditor::nowMs() - startTime) / duration);
    // Fast at first, then slowing: at half the time, t = 0.5, the shelf has covered 1 - 0.125 =
    // 0.875 of the way.
    const auto eased = 1.0 - std::pow (1.0 - t, 3.0);
    const float target = targetExpanded ? 1.0f : 0.0f;
    progress = startProgress + (target - startProgress) * (float) eased;
    placeAtProgress();

    if (t < 1.0)
        return;

    animationTimer.stopTimer();
    // Sets the exact end value, free of any rounding from the interpolation.
    progress = target;
    placeAtProgress();

    if (! targetExpanded && expandedLayout)
    {
        expandedLayout = false;
        resized();
        refreshCurrentTab();
    }
}

//==============================================================================
int VeltraDesignEditor::ShapeShelf::usableWidth() const
{
    // A button at alpha 0 counts as hidden even if it is visible. The 38 pixels hold the button,
    // which starts 35 from the right edge, and a gap of 3.
    const bool deleteShown = deleteModeButton != nullptr && deleteModeButton->isVisible() && deleteModeButton->getAlpha() > 0.0f;
    return getWidth() - (deleteShown ? 38 : 0);
}

int VeltraDesignEditor::ShapeShelf::tabsPerRow (int width) const
{
    const auto n = juce::jmax (1, (int) tabs.size());
    // Tabs in the grid are at least 150 wide where space permits: a width of 700 leaves 659 beside
    // the menu button, so 4 fit. The result is never below 1, which keeps the divisions by it
    // valid.
    return width - tabMenuRight < 150 ? 1 : juce::jmin (n, (width - tabMenuRight) / 150);
}

int VeltraDesignEditor::ShapeShelf::tabRows() const
{
    if (! expandedLayout)
        return 1;

    const auto n = juce::jmax (1, (int) tabs.size());
    const auto perRow = tabsPerRow (usableWidth());
    // Rounds up: 6 tabs at 4 per row need (6 + 3) / 4 = 2 rows.
    return (n + perRow - 1) / perRow;
}

int VeltraDesignEditor::ShapeShelf::expandedHeight() const
{
    // At least 180, so that k below is at least (180 - 16) / 112 = 1 and never a zero divisor.
    const auto c = juce::jmax (collapsedWidth > 0 ? collapsedWidth : getWidth(), minListWidth);

    int rows = tabRows();

    // tabRows() answers 1 while the single-row layout is on, so the rows the grid would have are
    // worked out here.
    if (! expandedLayout)
    {
        const auto n = juce::jmax (1, (int) tabs.size());
        const bool deleteShown = deleteModeButton != nullptr && deleteModeButton->isVisible() && deleteModeButton->getAlpha() > 0.0f;
        const auto perRow = tabsPerRow (c - (deleteShown ? 38 : 0));
        rows = (n + perRow - 1) / perRow;
    }

    const auto k = (c - 16) / cellPitch;
    const auto cell = (c - 16) / k;
    // A tile is taken as cell - 12 wide, and the width left over is split into k + 1 gaps. For c =
    // 700: k = 6, cell = 114, tiles of 102, gaps of 88 / 7 = 12, and so a pitch of 114.
    const auto pitch = cell + (c - k * (cell - 12)) / (k + 1) - 12;
    const auto available = juce::jmax (minExpandedHeight, collapsedY + collapsedHeight - topLimit);
    // Whole rows only. With 500 available, 2 tab rows and a pitch of 114, (500 - 60 - 24) / 114
    // gives 3 rows and a height of 60 + 342 + 24 = 426.
    const auto thumbnailRows = juce::jmax (1, (available - tabHeight * rows - 24) / pitch);
    const auto height = tabHeight * rows + pitch * juce::jmin (thumbnailRows, maxThumbnailRows) + 24;
    // The result lies between minExpandedHeight and available. Where the room up to topLimit is
    // smaller than that minimum, the minimum wins.
    return height < minExpandedHeight ? minExpandedHeight : juce::jmin (available, height);
}

void VeltraDesignEditor::ShapeShelf::resized()
{
    const auto w = getWidth();
    expandButton->setBounds (w / 2 - 30, 0, 60, stripTop);
    deleteModeButton->setBounds (w - 35, 15, 30, 28);
    tabMenuButton->setBounds (0, stripTop, tabMenuRight, tabHeight);
    layoutTabs();

    const auto top = expandedLayout ? tabHeight * tabRows() + stripTop : 44;
    // During the animation the shelf is shorter than its grid; the lists get their final height at
    // once and the shelf's edge cuts them off.
    const auto bottom = expandedLayout ? juce::jmax (getHeight(), expandedHeight()) : getHeight();

    for (GenericImageList* list : { (GenericImageList*) stampList.get(), (GenericImageList*) userList.get() })
    {
        list->setBounds (0, top, w, juce::jmax (40, bottom - top));

        if (auto* viewport = list->getScroller())
            viewport->setBounds (list->getLocalBounds());
    }

    // The number of columns depends on the width. A new width only marks the tiles as outdated
    // here, as resized() does not rebuild them.
    if (expandedLayout && w != lastLaidOutWidth)
        relayoutNeeded = true;

    const auto list = userList->getBounds();
    // Starts 132 pixels in, more than one cellPitch, to leave the import tile at item 0 uncovered.
    statusLabel->setBounds (list.getX() + 132, list.getY() + 4, juce::jmax (0, list.getWidth() - 144), 104);
}

void VeltraDesignEditor::ShapeShelf::layoutTabs()
{
    if (segments == nullptr)
        return;

    const auto count = segments->getNumSegments();
    const auto width = usableWidth();
    juce::Rectangle<int> content;

    if (expandedLayout)
    {
        const auto strip = juce::jmax (60, width - tabMenuRight);
        const auto rows = tabRows();
        // Spreads the tabs evenly over the rows: 5 tabs in 2 rows become 3 and 2, not 4 and 1.
        const auto perRow = juce::jmax (1, (count + rows - 1) / rows);

        for (int i = 0; i < count; ++i)
        {
            const auto row = i / perRow, column = i % perRow;
            // Multiplying before dividing makes each tab end where the next begins: 659 pixels for
            // 3 tabs give edges at 0, 219, 439 and 659.
            const auto x = strip * column / perRow;
            segments->getSegment (i)->setBounds (x, tabHeight * row, strip * (column + 1) / perRow - x, tabHeight);
        }

        content = { 0, 0, strip, tabHeight * rows };
        tabScroller->setBounds (tabMenuRight, stripTop, strip, tabHeight * rows);
        tabScroller->setViewPosition (0, 0);
    }
    else
    {
        const auto s = juce::jmax (1, segments->defaultSegmentWidth);

        for (int i = 0; i < count; ++i)
            segments->getSegment (i)->setBounds (i * s, 0, s, tabHeight);

        content = { 0, 0, s * count, tabHeight };
        // If the tabs do not fit, 26 pixels are kept on each side for the arrows. At width 700 the
        // scroller spans 67 to 674, and the right arrow starts at 675.
        const bool overflows = width - tabMenuRight < content.getWidth();
        tabScroller->setBounds (overflows ? tabMenuRight + 26 : tabMenuRight, stripTop,
                                overflows ? juce::jmax (60, width - tabMenuRight - 52) : width - tabMenuRight, tabHeight);
        leftArrow->setBounds (tabMenuRight + 1, 17, 24, 24);
        rightArrow->setBounds (juce::jmax (width - 25, tabMenuRight + 24), 17, 24, 24);
    }

    for (int i = 0; i < count; ++i)
    {
        auto* segment = segments->getSegment (i);

        for (auto* child : segment->getChildren())
            if (child->getComponentID() == "KvTiledButtonsLabel")
            {
                child->setSize (juce::jmin (segment->getWidth(), 180) + 10, 23);
                child->setCentrePosition (segment->getWidth() / 2, 15);
            }
    }

    if (auto* strip = segments->getStrip())
    {
        // Drops any positioner, which could otherwise move the strip away from the bounds set
        // next.
        strip->setPositioner (nullptr);
        strip->setBounds (content);
    }

    segments->setBounds (content);
    tabHost->setBounds (content);
    // Called directly because the arrows must also follow a change of width or layout that leaves
    // the scroll position alone.
    scrollerMoved (tabScroller.get(), tabScroller->getViewArea());
}

void VeltraDesignEditor::ShapeShelf::scrollerMoved (KvScroller* scroller, juce::Rectangle<int>)
{
    if (scroller != tabScroller.get() || tabHost == nullptr)
        return;

    const auto visible = tabScroller->getViewWidth();
    const auto x = tabScroller->getViewPositionX();
    const bool overflows = tabHost->getWidth() > visible;
    // An arrow shows only if there is something to scroll to on its side. With 800 pixels of tabs
    // and 607 visible, x = 0 shows the right arrow only and x = 193 the left only.
    leftArrow->setVisible (overflows && x > 0);
    rightArrow->setVisible (overflows && x < tabHost->getWidth() - visible);
}

void VeltraDesignEditor::ShapeShelf::layoutShapeList (GenericImageList& list, juce::OwnedArray<juce::Label>& labels,
                                                     const std::function<juce::String (int)>& itemName)
{
    labels.clear();

    if (list.getItemCount() == 0)
        return;

    const auto w = juce::jmax (minListWidth, getWidth());

    if (expandedLayout)
    {
        list.rows = 0;
        // Uses expandedHeight() rather than getHeight(), since this also runs before the shelf has
        // grown. The column count below is the k of expandedHeight(); change both together.
        list.setSize (w, juce::jmax (cellPitch, expandedHeight() - stripTop - tabHeight * tabRows()));
        lastLaidOutWidth = w;
        list.setColumns ((w - 16) / cellPitch);
    }
    else
    {
        list.rows = 1;
        list.setSize (w, cellPitch);
        list.setColumns (1);
    }

    if (auto* viewport = list.getScroller())
    {
        viewport->setBounds (list.getLocalBounds());
        viewport->setScrollBarThickness (10);
        viewport->setScrollBarsShown (expandedLayout, ! expandedLayout);
    }

    // Runs after setColumns(), as the captions are sized from the buttons. It ends at the first
    // index without a button.
    for (int i = 0; auto* button = list.getItemButton (i); ++i)
    {
        button->setBufferedToImage (false);
        const auto name = itemName (i);
        button->setTooltip (name);

        auto* label = labels.add (std::make_unique<juce::Label> ("shelfShapeName", name));
        label->setFont (juce::Font (10.0f, juce::Font::plain));
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->setColour (juce::Label::backgroundColourId, juce::Colour (0x99000000));
        // Lets clicks on the caption reach the button beneath it.
        label->setInterceptsMouseClicks (false, false);
        label->setMinimumHorizontalScale (0.7f);
        button->addAndMakeVisible (label);
        label->setBounds (0, juce::jmax (0, button->getHeight() - 17), button->getWidth(), 17);
    }
}

void VeltraDesignEditor::ShapeShelf::refreshCurrentTab()
{
    if (! juce::isPositiveAndBelow (currentTab, (int) tabs.size()))
        return;

    GenericImageList& list = tabs[(size_t) currentTab].kind == ShelfTab::userShapes ? (GenericImageList&) *userList
                                                                                       : (GenericImageList&) *stampList;
    const auto* highlight = list.getHighlight();
    // Read before showTab(), so that the selection can be put back afterwards. A hidden highlight
    // counts as no selection.
    const auto selected = highlight != nullptr && highlight->isVisible() ? list.getSelectedIndex() : -1;

    showTab (currentTab, false);

    // Also stops for -1, and for an index beyond the items the list has now.
    if (! juce::isPositiveAndBelow (selected, list.getItemCount()))
        return;

    selectInList (list, selected, true);

    auto* viewport = list.getScroller();
    auto* button = list.getItemButton (selected);

    if (viewport == nullptr || button == nullptr || viewport->getViewedComponent() == nullptr)
        return;

    const auto* content = viewport->getViewedComponent();

    if (expandedLayout)
        viewport->setViewPosition (0, juce::jlimit (0, juce::jmax (0, content->getHeight() - viewport->getViewHeight()),
                                                    button->getBounds().getCentreY() - viewport->getViewHeight() / 2));
    else
        viewport->setViewPosition (juce::jlimit (0, juce::jmax (0, content->getWidth() - viewport->getViewWidth()),
                                                 button->getBounds().getCentreX() - viewport->getViewWidth() / 2), 0);
}

//==============================================================================
void VeltraDesignEditor::ShapeShelf::paint (juce::Graphics& g)
{
    const auto rows = expandedLayout ? tabRows() : 1;
    // Must match the list top in resized(), or the dark background and the thumbnails would not
    // line up.
    const auto listTop = expandedLayout ? tabHeight * rows + stripTop : 44;
    g.setColour (juce::Colour (0xff222222));
    g.fillRect (0, listTop, getWidth(), juce::jmax (0, getHeight() - listTop));
    g.setColour (juce::Colour (0xffe8e8e8));
    // Nothing is filled above stripTop, in keeping with hitTest(), which gives that band to the
    // canvas except at the expand tab.
    g.fillRect (0, stripTop, getWidth(), tabHeight * rows);
    g.drawImage (VeltraShapeShelfArt::shadowStrip(), juce::Rectangle<float> (0.0f, (float) stripTop, (float) getWidth(), 6.0f),
                 juce::RectanglePlacement::stretchToFit);
}

bool VeltraDesignEditor::ShapeShelf::hitTest (int x, int y)
{
    // Over the strip above the tabs only the expand tab takes the mouse; the canvas keeps the rest.
    if (y > stripTop - 1)
        return true;

    return expandButton->getBounds().contains (x, y);
}

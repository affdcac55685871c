/*
 * Checks a scrolling column of rows, from the scroller through the inside component down to the
 * controller that places the rows. Rows added to the column are listed for refreshing as well as
 * for layout, and become children of the controller only when a layout pass runs. That pass also
 * decides who deletes a row: the test until then, its parent afterwards. The expected heights come
 * from a top margin of 10, a spacing of 10 and 5 pixels below the rows.
 */
#include "WidgetTestSupport.h"

#include "widgets/layout/KvLayoutComponent.h"

#include <gtest/gtest.h>

namespace
{
    /** A row that counts how often the model asks it to reload. */
    struct CountingRow : KvComponent
    {
        explicit CountingRow (int height = 30) { setSize (50, height); }
        void updateComponent() override { ++updates; }
        int updates = 0;
    };

    struct Column
    {
        explicit Column (int fullWidth, int showScrollBar = 1) : column (fullWidth, showScrollBar)
        {
            // The widths and positions expected in the tests are worked out from this 300 by 200
            // size.
            column.setSize (300, 200);
        }

        // Returns a plain pointer. A row that is never laid out, or that a later pass has
        // detached, has to be deleted by the test.
        CountingRow* addRow (int height = 30)
        {
            auto* row = new CountingRow (height);
            column.addItem (row, false);
            return row;
        }

        KvLayoutComponent column;
    };
}

TEST (KvLayoutComponent, StartsWithAnEmptyColumnFifteenHigh)
{
    Column c (0);
    ASSERT_NE (c.column.getScroller(), nullptr);
    ASSERT_NE (c.column.getInside(), nullptr);
    ASSERT_NE (c.column.getController(), nullptr);
    EXPECT_EQ (c.column.getScroller()->getName(), "KvLayoutComponentScroller");
    EXPECT_EQ (c.column.getInside()->getName(), "KvLayoutComponentScrollerInsideComponent");
    EXPECT_EQ (c.column.getScroller()->getViewedComponent(), c.column.getInside());
    EXPECT_EQ (c.column.getController()->getParentComponent(), c.column.getInside());
    EXPECT_EQ (c.column.getScroller()->getBounds(), c.column.getLocalBounds()) << "the scroller fills the column";
    EXPECT_FALSE (c.column.getScroller()->horizontal);

    c.column.updateContentSize();
    // With no rows, the margin of 10 and the 5 below remain.
    EXPECT_EQ (c.column.getInside()->getHeight(), 15);
}

TEST (KvLayoutComponent, KeepsAGutterForTheScrollBarUnlessFullWidth)
{
    struct Case { int fullWidth; juce::Rectangle<int> inside, controller; };
    // With the gutter, the inside is 300 - 8 = 292 wide, and the controller starts at 5 and is 292
    // - 13 = 279 wide. The height is 10 + 30 + 5 = 45 in each case.
    const Case cases[] = {
        { 0, { 0, 0, 292, 45 }, { 5, 0, 279, 45 } },
        { 1, { 0, 0, 300, 45 }, { 0, 0, 300, 45 } },
        { 2, { 0, 0, 292, 45 }, { 5, 0, 279, 45 } },  // only 1 means full width
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fullWidth);
        Column column (c.fullWidth);
        column.addRow();
        column.column.layoutNow();
        EXPECT_EQ (column.column.getInside()->getBounds(), c.inside);
        EXPECT_EQ (column.column.getController()->getBounds(), c.controller);
    }
}

// Growing first makes room for the rows before they move, while shrinking waits for them, so that
// no row is cut off on its way.
TEST (KvLayoutComponent, ShrinksAfterTheRowsMovedAndGrowsAtOnce)
{
    Column c (0);
    auto* a = c.addRow();
    auto* b = c.addRow();
    auto* last = c.addRow();
    c.column.layoutNow();
    auto* inside = c.column.getInside();
    ASSERT_EQ (inside->getHeight(), 10 + 30 * 3 + 20 + 5);

    // Taller: at once.
    auto* extra = c.addRow();
    c.column.relayoutAnimated (300, true);
    // One more row adds its 30 and a spacing of 10 to the 125 from before.
    EXPECT_EQ (inside->getHeight(), 165);
    EXPECT_FALSE (c.column.getAnimator().isAnimating (inside));

    // Shorter: the height stays while the rows move, then eases down over 700 ms.
    c.column.removeItem (extra);
    c.column.removeItem (last);
    c.column.relayoutAnimated (300, true);
    const auto started = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (c.column.getAnimator().isAnimating (inside));
    // The destination already holds the final height, 85 for the two rows left, although the
    // component has yet to shrink.
    EXPECT_EQ (c.column.getAnimator().getComponentDestination (inside).getHeight(), 10 + 30 + 10 + 30 + 5);
    EXPECT_EQ (c.column.getAnimator().getComponentDestination (c.column.getController()).getHeight(), 85);

    // The animator runs on a timer, so the message loop has to turn for it to make progress.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! c.column.getAnimator().isAnimating (inside); }));
    const auto took = juce::Time::getMillisecondCounter() - started;
    // The clock was read after the animation had begun, so the limit leaves 100 ms of slack below
    // the full 700.
    EXPECT_GE (took, 600u) << "300 ms plus 400";
    EXPECT_EQ (inside->getHeight(), 85);
    EXPECT_EQ (a->getY(), 10);
    EXPECT_EQ (b->getY(), 50);

    // 0 ms: at once, whichever way.
    c.column.removeItem (b);
    c.column.relayoutAnimated (0, false);
    EXPECT_EQ (inside->getHeight(), 45);
    EXPECT_FALSE (c.column.getAnimator().isAnimating (inside));

    c.column.layoutNow();  // rows removed stop being children: the test deletes them
    delete b;
    delete last;
    delete extra;
}

// Counts the refreshes of rows that enter by different routes: added twice, as a pair, at the top,
// and as a direct child of the column.
TEST (KvLayoutComponent, RefreshesEveryRegisteredRowAsOftenAsItWasAdded)
{
    Column c (0);
    auto* twice = c.addRow();
    c.column.addItem (twice, false);
    auto* left = new CountingRow();
    auto* right = new CountingRow();
    c.column.addPair (left, right, false);
    auto* top = new CountingRow();
    c.column.insertItemAtTop (top, false);
    auto* plain = new juce::Component();  // takes no part: not listed
    plain->setSize (10, 10);
    c.column.addItem (plain, false);
    auto* child = new CountingRow();
    c.column.addAndMakeVisible (child);

    // Two entries for the row added twice, and one each for left, right, top and child. The plain
    // component has none.
    EXPECT_EQ (c.column.getUpdateList().size(), 6);
    c.column.updateComponent();
    EXPECT_EQ (twice->updates, 2);
    EXPECT_EQ (left->updates, 1);
    EXPECT_EQ (right->updates, 1);
    EXPECT_EQ (top->updates, 1);
    EXPECT_EQ (child->updates, 1);

    c.column.removeItem (twice);
    c.column.updateComponent();
    EXPECT_EQ (twice->updates, 2) << "every entry of a removed row goes";
    EXPECT_EQ (top->updates, 2);
    delete twice;  // never laid out: still the test's

    // Rows handed back by removeAllItems may be deleted by the caller at once.
    auto* pair = left->getParentComponent();
    c.column.removeAllItems();
    delete plain;
    delete top;
    delete pair;
    c.column.updateComponent();
    // The direct child was never an item, so removeAllItems leaves it listed, and it has been
    // refreshed by all three updates.
    EXPECT_EQ (child->updates, 3);
    EXPECT_EQ (c.column.getUpdateList().size(), 1);
    c.column.layoutNow();
}

TEST (KvLayoutComponent, NestedColumnsAreLaidOutFirstAndMeasuredByTheirRows)
{
    Column outer (0);
    auto* nested = new KvLayoutComponent (1, 0);
    // The height of 10 is a decoy: the outer column has to use what the nested rows measure
    // instead.
    nested->setSize (200, 10);
    nested->addItem (new CountingRow (40), false);
    nested->addItem (new CountingRow (40), false);
    outer.column.addItem (nested, false);
    outer.addRow (30);

    outer.column.layoutNow();
    // The nested column counts as its rows' total: 10 + 40 + 10 + 40.
    EXPECT_EQ (outer.column.getController()->getTotalHeight(), 10 + 100 + 10 + 30);
    // The second nested row lies below the margin, one row and one spacing: 10 + 40 + 10.
    EXPECT_EQ (nested->getController()->getItems()[1]->getY(), 60);
}

// The second constructor argument turns off the bar and wheel scrolling together.
TEST (KvLayoutComponent, WithoutScrollBarsTheWheelStaysOff)
{
    Column hidden (0, 0);
    EXPECT_FALSE (hidden.column.getScroller()->isVerticalScrollBarShown());
    EXPECT_FALSE (hidden.column.getScroller()->wheelScrollEnabled);

    Column shown (0, 1);
    EXPECT_TRUE (shown.column.getScroller()->isVerticalScrollBarShown());
    EXPECT_EQ (shown.column.getScroller()->getScrollBarThickness(), 10);
}

TEST (KvLayoutComponent, RebuildStartsAnEmptyColumnWithNewSpacing)
{
    Column c (0);
    c.addRow();
    c.column.layoutNow();
    // The arguments are the spacing and then the top margin. The emptied inside is therefore 2 + 5
    // = 7 high.
    c.column.rebuild (4, 2);
    EXPECT_TRUE (c.column.getUpdateList().isEmpty());
    EXPECT_EQ (c.column.getController()->getSpacing(), 4);
    EXPECT_EQ (c.column.getController()->topMargin, 2);
    EXPECT_EQ (c.column.getInside()->getHeight(), 7);
}

TEST (KvLayoutComponent, FollowsAWidthGivenAfterItsRowsWereLaidOut)
{
    KvLayoutComponent column (0, 1);
    auto* row = new KvComponent();
    row->setSize (10, 30);
    column.addItem (row, false);
    column.layoutNow();  // still 0 wide, as a page is while its rows are added

    column.setSize (256, 300);
    // The new width has to travel down without another layout pass: 256 - 8 = 248 for the inside,
    // then 248 - 13 = 235 for the controller and its row.
    EXPECT_EQ (column.getInside()->getWidth(), 248);
    EXPECT_EQ (column.getController()->getWidth(), 235);
    EXPECT_EQ (row->getWidth(), 235);
    EXPECT_EQ (column.getInside()->getHeight(), 45);
}

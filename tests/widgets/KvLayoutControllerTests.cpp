/*
 * Checks the controller that stacks rows from top to bottom: positions and totals, insertion
 * order, searching, removal and animated passes. Adding or removing a row only changes a list; the
 * next layout pass places the listed rows, makes them children and detaches the ones that were
 * removed. Ownership follows that step, so rows belong to the test before a pass and to the
 * controller after it, and the fixture's destructor tells the two apart by whether a row has a
 * parent.
 */
#include "WidgetTestSupport.h"

#include "widgets/base/KvRelativeBounds.h"
#include "widgets/layout/KvLayoutController.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

namespace
{
    /** A controller 200 wide with rows it owns until they are laid out. */
    struct Column
    {
        Column (int spacing, int margin) : controller (spacing)
        {
            controller.topMargin = margin;
            controller.setSize (200, 600);
        }

        // A row with a parent is released and not deleted, because the controller deletes its
        // children itself and the row would otherwise be freed twice.
        ~Column()
        {
            // Rows never laid out are not children yet: delete them here.
            for (auto& row : rows)
                if (row != nullptr && row->getParentComponent() == nullptr)
                    delete row.release();
                else
                    row.release();
        }

        // The width of 50 is a value that layout should replace with the controller's width.
        juce::Component* add (int height)
        {
            rows.push_back (std::make_unique<juce::Component>());
            rows.back()->setSize (50, height);
            controller.addItem (rows.back().get(), false);
            return rows.back().get();
        }

        // Follows the controller's list, which may be in another order than the one in which the
        // test created the rows.
        std::vector<int> tops() const
        {
            std::vector<int> result;
            for (auto* row : controller.getItems())
                result.push_back (row->getY());
            return result;
        }

        // The destructor body above runs before either member is destroyed, so the pointers in
        // rows are already empty when the controller deletes its children.
        KvLayoutController controller;
        std::vector<std::unique_ptr<juce::Component>> rows;
    };
}

TEST (KvLayoutController, StacksRowsWithMarginSpacingAndExtraSpace)
{
    struct Case
    {
        const char* what;
        int margin;
        std::vector<int> heights;
        int extraRow, above, below;
        std::vector<int> expectedTops;
        int expectedTotal;
    };

    // In the first case the tops are 10, then 10 + 30 + 10 = 50, then 50 + 45 + 10 = 105, and the
    // total is 105 + 20 = 125. In the second, the 8 above gives 30 + 10 + 8 = 48, and the 6 below
    // gives 48 + 30 + 6 + 10 = 94. Spacing goes between rows and not after the last one, and a
    // column without rows still counts its margin.
    const Case cases[] = {
        { "margin and spacing", 10, { 30, 45, 20 }, -1, 0, 0, { 10, 50, 105 }, 125 },
        { "extra space around the middle row", 0, { 30, 30, 30 }, 1, 8, 6, { 0, 48, 94 }, 124 },
        { "extra space below the last row is not added", 0, { 30, 30 }, 1, 0, 50, { 0, 40 }, 70 },
        { "one row", 10, { 30 }, -1, 0, 0, { 10 }, 40 },
        { "no rows", 10, {}, -1, 0, 0, {}, 10 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Column column (10, c.margin);
        for (int h : c.heights)
            column.add (h);
        // An index of -1 means that the case uses no extra space.
        if (c.extraRow >= 0)
        {
            column.controller.setExtraSpaceAbove (column.rows[(size_t) c.extraRow].get(), c.above);
            column.controller.setExtraSpaceBelow (column.rows[(size_t) c.extraRow].get(), c.below);
        }

        // The pass returns the same total that it stores for getTotalHeight.
        EXPECT_EQ (column.controller.layoutItems(), c.expectedTotal);
        EXPECT_EQ (column.controller.getTotalHeight(), c.expectedTotal);
        EXPECT_EQ (column.tops(), c.expectedTops);

        for (auto& row : column.rows)
        {
            EXPECT_EQ (row->getParentComponent(), &column.controller);
            EXPECT_EQ (row->getX(), 0);
            EXPECT_EQ (row->getWidth(), 200) << "rows take the controller's width";
        }

        // The expressions keep the places when the width changes, without a new pass.
        column.controller.setSize (320, 600);
        EXPECT_EQ (column.tops(), c.expectedTops);
        for (auto& row : column.rows)
            EXPECT_EQ (row->getWidth(), 320);
    }
}

// A row without a height gets 45, so the next one starts at 45 + 10 = 55. A row given to addRow is
// sized at once, before any pass, while one given to addItem waits for it.
TEST (KvLayoutController, AnEmptyRowGets45AndAddRowSizesItToTheWidth)
{
    Column column (10, 0);
    auto* empty = column.add (0);
    auto* after = column.add (20);
    EXPECT_EQ (column.controller.layoutItems(), 45 + 10 + 20);
    EXPECT_EQ (empty->getHeight(), 45);
    EXPECT_EQ (after->getY(), 55);

    KvLayoutController controller (10);
    controller.setSize (180, 100);
    auto* row = new juce::Component();
    controller.addRow (row, false);
    EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (0, 0, 180, 45));
    controller.layoutItems();  // the controller owns it from here
}

// Transparency is about alpha here, not visibility. Such a row is still given a place, but the
// position does not advance past it, so the row after it gets the same top.
TEST (KvLayoutController, ATransparentRowTakesNoRoomButIsMeasured)
{
    Column column (10, 0);
    column.add (30);
    auto* hidden = column.add (30);
    auto* last = column.add (30);
    hidden->setAlpha (0.0f);

    // Measuring counts the transparent row, 30 * 3 + 10 * 2 = 110, where layout gives 30 + 10 + 30
    // = 70.
    EXPECT_EQ (column.controller.measureItems(), 110);
    EXPECT_EQ (column.controller.layoutItems(), 70);
    EXPECT_EQ (hidden->getY(), 40);
    EXPECT_EQ (last->getY(), 40) << "the next row covers its place";

    // As the last row it gives its room back too.
    Column tail (10, 5);
    tail.add (30);
    tail.add (30)->setAlpha (0.0f);
    // The row's 30 are given back but the spacing before it stays: 5 + 30 + 10 = 45.
    EXPECT_EQ (tail.controller.layoutItems(), 45);
}

// A keepBounds row with an expression of four terms keeps its left, width and height, and the pass
// rewrites only the second term, its top.
TEST (KvLayoutController, AKeepBoundsRowOnlyGetsANewTop)
{
    Column column (10, 0);
    column.add (30);
    auto* kept = new juce::Component();
    column.rows.emplace_back (kept);
    kvSetRelativeBounds (*kept, "20, 0, left + 100, top + 35");
    // Extra space is remembered for the row itself, so it can be set before the row is listed.
    column.controller.setExtraSpaceAbove (kept, 4);
    column.controller.addItem (kept, true);

    // A keepBounds row without an expression is placed like any other.
    auto* plain = new juce::Component();
    column.rows.emplace_back (plain);
    plain->setSize (60, 25);
    column.controller.addItem (plain, true);

    // The kept row's top is 30 + 10 + 4 = 44. It ends at 79, so the plain row starts at 89 and the
    // total is 114.
    EXPECT_EQ (column.controller.layoutItems(), 30 + 10 + 4 + 35 + 10 + 25);
    // The right and bottom terms are relative to left and top, so moving the top to 44 keeps the
    // height of 35 without touching the last term.
    EXPECT_EQ (kept->getBounds(), juce::Rectangle<int> (20, 44, 100, 35));
    // Each term keeps the spaces it had.
    EXPECT_EQ (kvGetRelativeBounds (*kept), "20, 44,  left + 100,  top + 35");
    EXPECT_EQ (plain->getBounds(), juce::Rectangle<int> (0, 89, 200, 25));

    // An expression that does not have four terms is left alone.
    Column odd (10, 0);
    auto* strange = new juce::Component();
    odd.rows.emplace_back (strange);
    juce::RelativeRectangle ("1, 2, 3, 4").applyToComponent (*strange);
    // Overwrites just the stored text, after a complete rectangle was applied, so the row has
    // valid bounds but an expression with two terms.
    strange->getProperties().set ("kvRelativeBounds", "1, 2");
    odd.controller.addItem (strange, true);
    odd.controller.layoutItems();
    EXPECT_EQ (kvGetRelativeBounds (*strange), "1, 2");
}

// Positions count from 0 in a list of three. A reference that is not listed makes either call
// append the row at index 3 instead of dropping it.
TEST (KvLayoutController, InsertsWhereAsked)
{
    struct Case
    {
        const char* what;
        int referenceIndex;  // -1: a row not in the list
        bool before;
        int expectedIndex;
    };

    // Asking for a place before position 1 gives the front, the same as for position 0; from
    // position 2 on the row lands directly before its reference.
    const Case cases[] = {
        { "before position 0 goes to the front", 0, true, 0 },
        { "before position 1 goes to the front", 1, true, 0 },
        { "before position 2 goes directly before it", 2, true, 2 },
        { "before a stranger is appended", -1, true, 3 },
        { "after position 1", 1, false, 2 },
        { "after the last", 2, false, 3 },
        { "after a stranger is appended", -1, false, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Column column (10, 0);
        for (int i = 0; i < 3; ++i)
            column.add (20);

        // Lives on the stack and is never added, so it can serve as the unknown reference.
        juce::Component stranger;
        auto* reference = c.referenceIndex >= 0 ? column.rows[(size_t) c.referenceIndex].get() : &stranger;
        auto* row = new juce::Component();
        // No pass runs in this test, so the new row stays with the fixture, which deletes it.
        column.rows.emplace_back (row);
        if (c.before)
            column.controller.insertItemBefore (row, reference, false);
        else
            column.controller.insertItemAfter (row, reference, false);

        EXPECT_EQ (column.controller.getItems().indexOf (row), c.expectedIndex);
        EXPECT_EQ (column.controller.getItems().size(), 4);
    }

    Column top (10, 0);
    top.add (20);
    auto* first = new juce::Component();
    top.rows.emplace_back (first);
    top.controller.insertItemAtTop (first, false);
    EXPECT_EQ (top.controller.getItems().getFirst(), first);
}

// The combined row takes its height when it is built, from the tallest control in it: 40 for the
// pair and 60 for the triple.
TEST (KvLayoutController, CombinedRowsAreAsHighAsTheirTallestControl)
{
    KvLayoutController controller (10);
    controller.setSize (300, 400);

    auto control = [] (int height) { auto* c = new juce::Component(); c->setSize (40, height); return c; };

    auto* left = control (30);
    auto* right = control (40);
    controller.addPair (left, right, false);
    auto* a = control (20);
    auto* b = control (25);
    auto* c = control (60);
    controller.addTriple (a, b, c, false);

    ASSERT_EQ (controller.getItems().size(), 2);
    auto* pair = controller.getItems()[0];
    auto* triple = controller.getItems()[1];
    EXPECT_EQ (pair->getHeight(), 40);
    EXPECT_EQ (triple->getHeight(), 60);
    EXPECT_NE (dynamic_cast<KvLayoutControllerCombinedComponent*> (pair), nullptr);

    controller.layoutItems();
    EXPECT_EQ (pair->getWidth(), 300);
    // Two halves with a 10-pixel gap; three thirds, 34 high, 10 from the top.
    EXPECT_EQ (left->getBounds(), juce::Rectangle<int> (0, 0, 145, 30));
    // Each half is (300 - 10) / 2 = 145 wide, so the second starts at 145 + 10 = 155. Controls in
    // a pair keep their own heights.
    EXPECT_EQ (right->getBounds(), juce::Rectangle<int> (155, 0, 145, 40));
    // In a triple the controls' own heights of 20, 25 and 60 give way to a common 34. The widths
    // 105, 95 and 100 add up to the full 300.
    EXPECT_EQ (a->getBounds(), juce::Rectangle<int> (0, 10, 105, 34));
    EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (105, 10, 95, 34));
    EXPECT_EQ (c->getBounds(), juce::Rectangle<int> (200, 10, 100, 34));
    EXPECT_EQ (left->getParentComponent(), pair);
}

// The search takes part of a name, respects case and returns the first match in list order.
// "Opacity" therefore passes over opacityRow and finds the slider.
TEST (KvLayoutController, FindsRowsByPartOfTheirName)
{
    Column column (10, 0);
    column.add (20)->setName ("opacityRow");
    auto* slider = new juce::Slider ("shadowOpacitySlider");
    column.rows.emplace_back (slider);
    column.controller.addItem (slider, false);

    EXPECT_EQ (column.controller.findItem ("Opacity"), slider);
    EXPECT_EQ (column.controller.findItem ("opacity"), column.rows[0].get());
    EXPECT_EQ (column.controller.findItem (""), column.rows[0].get()) << "empty text matches the first row";
    EXPECT_EQ (column.controller.findItem ("blur"), nullptr);
    EXPECT_EQ (column.controller.findSlider ("pacity"), slider) << "the first match that is a slider";
    // No name contains "row" in lower case, so nothing is found.
    EXPECT_EQ (column.controller.findSlider ("row"), nullptr);
}

// Removal takes effect in two steps: the list changes at once, and the parent is cleared by the
// next pass.
TEST (KvLayoutController, RemovedRowsLeaveAtTheNextPassAndRemoveAllClearsExtraSpace)
{
    Column column (10, 0);
    auto* a = column.add (20);
    auto* b = column.add (20);
    column.controller.addItem (a, false);  // listed twice
    column.controller.setExtraSpaceAbove (b, 7);
    column.controller.layoutItems();

    column.controller.removeItem (a);
    // The list held a, b and a again; one call removes both entries of a.
    EXPECT_EQ (column.controller.getItems().size(), 1);
    EXPECT_EQ (a->getParentComponent(), &column.controller) << "still a child until the next pass";
    column.controller.layoutItems();
    EXPECT_EQ (a->getParentComponent(), nullptr);
    // Now the first row, b has just its extra space of 7 above it.
    EXPECT_EQ (b->getY(), 7);

    column.controller.removeAllItems();
    column.controller.addItem (b, false);
    column.controller.layoutItems();
    // With the extra space forgotten, the same row starts at 0 when it is added again.
    EXPECT_EQ (b->getY(), 0);
}

// Settings kept for a row must not outlive it. If they were still found under the old address, the
// second row would show up at x 40 or y 30.
TEST (KvLayoutController, ANewRowAtAFreedRowsAddressStartsClean)
{
    // Build two rows in the same storage, one after the other, so the second has
    // exactly the first one's address.
    alignas (juce::Component) unsigned char storage[sizeof (juce::Component)];
    KvLayoutController controller (10);
    controller.setSize (100, 100);

    auto* first = new (storage) juce::Component();
    first->setSize (10, 20);
    controller.setExtraSpaceAbove (first, 30);
    controller.setExtraSpaceBelow (first, 30);
    controller.addItem (first, true);
    kvSetRelativeBounds (*first, "40, 0, left + 10, top + 20");
    controller.layoutItems();
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (40, 30, 10, 20));
    controller.removeItem (first);
    // This pass detaches the row before its destructor is called by hand. The controller must not
    // delete it, because the storage is not from the heap.
    controller.layoutItems();
    first->~Component();

    auto* second = new (storage) juce::Component();
    ASSERT_EQ ((void*) second, (void*) storage);
    second->setSize (10, 20);
    kvSetRelativeBounds (*second, "40, 0, left + 10, top + 20");
    // Added without keepBounds although it has an expression, so it has to be placed at x 0 in the
    // full width of 100.
    controller.addItem (second, false);
    controller.layoutItems();
    EXPECT_EQ (second->getBounds(), juce::Rectangle<int> (0, 0, 100, 20)) << "no inherited extra space or keepBounds";
    // Detached again before the controller goes, for the same reason as the first row.
    controller.removeItem (second);
    controller.layoutItems();
    second->~Component();
}

// The animated pass skips rows that are not visible, so c moves up to 40, and back to 80 once the
// hidden row is shown again.
TEST (KvLayoutController, AnimatedRelayoutMovesVisibleRowsAndSkipsHiddenOnes)
{
    Column column (10, 0);
    auto* a = column.add (30);
    auto* hidden = column.add (30);
    auto* c = column.add (30);
    column.controller.layoutItems();
    hidden->setVisible (false);

    column.controller.animateLayout (0, true);  // 5 ms or less: placed at once, on the timer's tick
    // Even with no duration the work is done in a timer callback, so the positions may be read
    // only after the timer has stopped.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! column.controller.isTimerRunning (KvLayoutController::animateTimer); }))
        << "the relayout never came";
    EXPECT_EQ (a->getY(), 0);
    EXPECT_EQ (c->getY(), 40);
    // Two visible rows count 30 + 10 each, giving 80, where a plain layout pass would give 70.
    EXPECT_EQ (column.controller.getTotalHeight(), 80) << "spacing counts after the last row here";

    hidden->setVisible (true);
    column.controller.animateLayout (300, true);
    EXPECT_EQ (column.controller.getAnimationMs(), 300);
    auto& animator = column.controller.getAnimator();
    // Both conditions are needed: until the timer has fired nothing is animating yet, so asking
    // the animator alone would end the wait too early.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&]
    {
        return ! column.controller.isTimerRunning (KvLayoutController::animateTimer)
            && ! animator.isAnimating (hidden) && ! animator.isAnimating (c);
    })) << "the rows never came to rest";
    EXPECT_EQ (hidden->getY(), 40);
    EXPECT_EQ (c->getY(), 80);
    EXPECT_EQ (c->getWidth(), 200);
}

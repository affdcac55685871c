/*
 * Keeps an ordered list of rows and turns it into a vertical stack, either at once through
 * layoutItems or with motion through animateLayout, whose timer leads to relayoutAnimated. The
 * add, insert and remove calls change the list but place nothing, so a batch of them has to be
 * followed by a layout pass. Extra space and the keepBounds flag live in a separate settings list
 * found by row pointer, which both passes consult. Both run measureItems before placing rows, so
 * that nested columns settle first. Only layoutItems attaches rows as children.
 */
#include "widgets/layout/KvLayoutController.h"

#include "widgets/animation/KvEasing.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/layout/KvLayoutComponent.h"

#include <algorithm>

KvLayoutController::KvLayoutController (int spacingToUse)
    : spacing (spacingToUse)
{
}

KvLayoutController::~KvLayoutController()
{
    // Timers and animations stop before the rows are deleted, so that no callback or running
    // motion reaches a freed row.
    stopTimer (animateTimer);
    stopTimer (animationEndTimer);
    animator.cancelAllAnimations (true);
    kvDeleteAllChildren (*this);
}

//==============================================================================
KvLayoutController::RowSettings* KvLayoutController::findSettings (const juce::Component* row)
{
    // Rows deleted since leave empty entries: drop them, so their addresses mean nothing.
    settings.erase (std::remove_if (settings.begin(), settings.end(),
                                    [] (const RowSettings& s) { return s.row == nullptr; }),
                    settings.end());

    for (auto& s : settings)
        if (s.row.getComponent() == row)
            return &s;

    return nullptr;
}

// Creates the entry on first use, so callers check for null beforehand. The reference points into
// a vector: use it at once, since the next added or erased entry can move the storage.
KvLayoutController::RowSettings& KvLayoutController::settingsFor (juce::Component* row)
{
    if (auto* s = findSettings (row))
        return *s;

    settings.push_back ({ row });
    return settings.back();
}

KvLayoutController::RowSettings KvLayoutController::settingsOf (const juce::Component* row)
{
    if (auto* s = findSettings (row))
        return *s;

    return {};
}

//==============================================================================
void KvLayoutController::appendItem (juce::Component* row)
{
    if (row != nullptr)
        items.add (row);
}

void KvLayoutController::addItem (juce::Component* row, bool keepBounds)
{
    if (row == nullptr)
        return;

    items.add (row);
    if (keepBounds)
        settingsFor (row).keepBounds = true;
}

// The settings entry stays, so a row that comes back later has its old extra space and flag again.
// The list holds plain pointers, so a row deleted elsewhere has to be removed here before the next
// pass.
void KvLayoutController::removeItem (juce::Component* row)
{
    items.removeAllInstancesOf (row);
}

void KvLayoutController::addRow (juce::Component* row, bool keepBounds)
{
    if (row == nullptr)
        return;

    if (row->getHeight() == 0)
        row->setSize (getWidth(), defaultRowHeight);
    row->setSize (getWidth(), row->getHeight());
    addItem (row, keepBounds);
}

// The controls become children before the callers give them expressions, so that parent.width has
// a parent to refer to. The row takes the tallest control's height at this moment, 45 for controls
// of 30 and 45, so set their heights first.
KvLayoutControllerCombinedComponent* KvLayoutController::combine (std::initializer_list<juce::Component*> controls)
{
    int height = 0;
    for (auto* c : controls)
        height = juce::jmax (height, c->getHeight());

    auto* combined = new KvLayoutControllerCombinedComponent();
    combined->setSize (253, height);
    for (auto* c : controls)
        combined->addAndMakeVisible (c);

    return combined;
}

void KvLayoutController::addPair (juce::Component* left, juce::Component* right, bool keepBounds)
{
    if (left == nullptr || right == nullptr)
        return;

    auto* combined = combine ({ left, right });
    // The third term is the right edge and the fourth the bottom. In a row 300 wide the left
    // control spans 0 to 145 and the right one 155 to 300, leaving 10 pixels between them.
    kvSetRelativeBounds (*left, juce::String::formatted ("0, 0, left + (parent.width/2) - 5, top + %d", left->getHeight()));
    kvSetRelativeBounds (*right, juce::String::formatted ("(parent.width/2) + 5, 0, left + parent.width - left, top + %d", right->getHeight()));
    addItem (combined, keepBounds);
}

void KvLayoutController::addTriple (juce::Component* first, juce::Component* second, juce::Component* third, bool keepBounds)
{
    if (first == nullptr || second == nullptr || third == nullptr)
        return;

    auto* combined = combine ({ first, second, third });
    // At a width of 300 the three controls span 0 to 105, 105 to 200 and 200 to 300.
    kvSetRelativeBounds (*first, "0, 10, left + parent.width - (parent.width / 3 * 2) + 5, top + 34");
    kvSetRelativeBounds (*second, "5 + (parent.width / 3), 10, left + parent.width - 5 - (parent.width / 3 * 2), top +\t34");
    kvSetRelativeBounds (*third, "(parent.width / 3 * 2), 10, left + parent.width - (parent.width / 3 * 2), top + 34");
    addItem (combined, keepBounds);
}

void KvLayoutController::insertItemAfter (juce::Component* row, juce::Component* after, bool keepBounds)
{
    if (row == nullptr)
        return;

    const int index = items.indexOf (after);
    if (index < 0)
        items.add (row);
    else
        items.insert (index + 1, row);

    if (keepBounds)
        settingsFor (row).keepBounds = true;
}

void KvLayoutController::insertItemBefore (juce::Component* row, juce::Component* before, bool keepBounds)
{
    if (row == nullptr)
        return;

    const int index = items.indexOf (before);
    if (index < 0)
        items.add (row);
    else
        items.insert (index >= 2 ? index : 0, row);

    if (keepBounds)
        settingsFor (row).keepBounds = true;
}

void KvLayoutController::insertItemAtTop (juce::Component* row, bool keepBounds)
{
    if (row == nullptr)
        return;

    items.insert (0, row);
    if (keepBounds)
        settingsFor (row).keepBounds = true;
}

void KvLayoutController::removeAllItems()
{
    // Rows stay children until the next layoutItems. The settings entries stay too, with
    // keepBounds as it was; only the extra space is reset.
    items.clear();
    for (auto& s : settings)
        s.above = s.below = 0;
}

void KvLayoutController::setExtraSpaceAbove (juce::Component* row, int pixels)
{
    if (row != nullptr)
        settingsFor (row).above = pixels;
}

void KvLayoutController::setExtraSpaceBelow (juce::Component* row, int pixels)
{
    if (row != nullptr)
        settingsFor (row).below = pixels;
}

juce::Slider* KvLayoutController::findSlider (const juce::String& text)
{
    // A name match that is no slider does not end the search. Sliders inside a pair or triple are
    // not looked at.
    for (auto* row : items)
        if (row->getName().contains (text))
            if (auto* slider = dynamic_cast<juce::Slider*> (row))
                return slider;

    return nullptr;
}

juce::Component* KvLayoutController::findItem (const juce::String& text)
{
    for (auto* row : items)
        if (row->getName().contains (text))
            return row;

    return nullptr;
}

//==============================================================================
int KvLayoutController::measureItems()
{
    // With spacing 5 and no top margin, a row of 45 and a row of 30 with 10 extra above give 45 +
    // 5 + 10 + 30 = 90. The last row's space below and spacing are left out.
    int y = topMargin;

    for (int i = 0; i < items.size(); ++i)
    {
        auto* row = items.getUnchecked (i);
        const auto s = settingsOf (row);

        int h = row->getHeight();
        if (auto* column = dynamic_cast<KvLayoutComponent*> (row); column != nullptr && column->getController() != nullptr
                                                                  && ! column->getController()->getItems().isEmpty())
        {
            column->layoutNow();
            h = column->getController()->getTotalHeight();
        }
        else if (auto* nested = dynamic_cast<KvLayoutController*> (row))
        {
            h = nested->measureItems();
        }

        y += s.above + h;
        if (i < items.size() - 1)
            y += s.below + spacing;
    }

    totalHeight = y;
    return totalHeight;
}

int KvLayoutController::layoutItems()
{
    // Rows keep their expressions as text: drop the positioners first, so that none is
    // evaluated while its row has no parent.
    for (auto* child : getChildren())
        child->setPositioner (nullptr);
    removeAllChildren();
    // Run for its effect on nested columns; the total it stores is replaced at the end.
    measureItems();
    int y = topMargin;

    for (int i = 0; i < items.size(); ++i)
    {
        auto* row = items.getUnchecked (i);
        // Also makes the row visible, so a row hidden with setVisible comes back here; zero alpha
        // is what keeps one from taking room.
        addAndMakeVisible (row);

        const int y0 = y;
        const auto s = settingsOf (row);
        const int y1 = y0 + s.above;
        row->setTopLeftPosition (0, y1);

        const auto expression = kvGetRelativeBounds (*row);
        if (! s.keepBounds || expression.isEmpty())
        {
            row->setPositioner (nullptr);
            if (row->getHeight() == 0)
                row->setSize (row->getWidth(), defaultRowHeight);
            kvSetRelativeBounds (*row, juce::String::formatted ("0, %d, left + parent.width, top + %d", y1, row->getHeight()));
        }
        else
        {
            // Only the top term is replaced: "10, 0, left + 100, top + 30" at y1 = 50 gets 50 as
            // its second term. With more or fewer than four terms the row just stays at the
            // position set above.
            const auto terms = juce::StringArray::fromTokens (expression, ",", {});
            if (terms.size() == 4)
                kvSetRelativeBounds (*row, terms[0] + ", " + juce::String (y1) + ", " + terms[2] + ", " + terms[3]);
        }

        y = y1 + row->getHeight();
        if (i < items.size() - 1)
            y += s.below + spacing;

        // A fully transparent row is placed but takes no room: if y was 50 before it, the next row
        // starts from 50 as well.
        if (row->getAlpha() == 0.0f)
            y = y0;
    }

    totalHeight = y;
    return totalHeight;
}

void KvLayoutController::animateLayout (int milliseconds, bool animate)
{
    stopTimer (animateTimer);
    stopTimer (animationEndTimer);
    animationMs = milliseconds;

    // The wait before the move depends on the duration: 200 waits 200 ms, 600 waits 350.
    if (animate)
        startTimer (animateTimer, milliseconds < 300 ? milliseconds : milliseconds - 250);
}

void KvLayoutController::timerCallback (int timerId)
{
    // JUCE timers repeat, so stopping first makes each one fire once.
    stopTimer (timerId);

    if (timerId == animateTimer)
        relayoutAnimated();
}

void KvLayoutController::relayoutAnimated()
{
    measureItems();
    int y = topMargin;

    const auto takesNoRoom = [] (juce::Component* row)
    {
        if (! row->isVisible() || row->getAlpha() == 0.0f)
            return true;

        // A shared row counts as gone once none of its controls can be seen, although the row
        // itself is still visible.
        if (dynamic_cast<KvLayoutControllerCombinedComponent*> (row) != nullptr)
        {
            for (auto* child : row->getChildren())
                if (child->isVisible() && child->getAlpha() > 0.0f)
                    return false;
            return true;
        }

        return false;
    };

    for (auto* row : items)
    {
        if (takesNoRoom (row))
            continue;

        const auto s = settingsOf (row);
        const int y1 = y + s.above;

        juce::Rectangle<int> target;
        if (! s.keepBounds || kvGetRelativeBounds (*row).isEmpty())
        {
            row->setPositioner (nullptr);
            if (row->getHeight() == 0)
                row->setSize (row->getWidth(), defaultRowHeight);
            target = { 0, y1, getWidth(), row->getHeight() };
        }
        else
        {
            target = { row->getX(), y1, row->getWidth(), row->getHeight() };
        }

        if (animationMs > 5)
            animator.animateComponent (row, target, animationMs, false, KvEaseKind::backIn, row->getAlpha(), 0.5, 0.5);
        else
            row->setBounds (target);

        y = y1 + s.below + row->getHeight() + spacing;
    }

    totalHeight = y;
    const int interval = animationMs < 300 ? animationMs : animationMs - 250;
    startTimer (animationEndTimer, juce::jmax (1, interval));
}

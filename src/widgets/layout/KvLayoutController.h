#pragma once

#include "widgets/animation/EaseComponentAnimator.h"
#include "widgets/base/KvComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Two or three small controls sharing one row of a layout column; owns them. */
class KvLayoutControllerCombinedComponent : public KvComponent
{
public:
    KvLayoutControllerCombinedComponent() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvLayoutControllerCombinedComponent)
};

/**
    Stacks rows vertically: each row gets the controller's full width and keeps its own
    height, with a fixed spacing between rows and optional extra space around single
    rows. Rows are placed by relative-bounds expressions, so a later width change
    re-applies them without a new pass. Adding or removing rows moves nothing until the
    next layoutItems.

    Rows become children during a layout pass and are deleted with the controller; a row
    removed from the list stops being a child at the next pass and is the caller's again.
    The per-row settings are forgotten when their row is deleted, so a new row that
    happens to get a freed row's address starts clean.
*/
class KvLayoutController : public juce::Component,
                           public juce::MultiTimer
{
public:
    explicit KvLayoutController (int spacing);
    ~KvLayoutController() override;

    virtual void appendItem (juce::Component* row);
    virtual void addItem (juce::Component* row, bool keepBounds);
    virtual void removeItem (juce::Component* row);
    virtual void addRow (juce::Component* row, bool keepBounds);
    virtual void addPair (juce::Component* left, juce::Component* right, bool keepBounds);
    virtual void addTriple (juce::Component* first, juce::Component* second, juce::Component* third, bool keepBounds);
    virtual void insertItemAfter (juce::Component* row, juce::Component* after, bool keepBounds);
    virtual void insertItemBefore (juce::Component* row, juce::Component* before, bool keepBounds);
    virtual void insertItemAtTop (juce::Component* row, bool keepBounds);
    virtual void removeAllItems();
    virtual void setExtraSpaceAbove (juce::Component* row, int pixels);
    virtual void setExtraSpaceBelow (juce::Component* row, int pixels);
    /** The first row whose name contains the text and which is a slider; null when none. */
    virtual juce::Slider* findSlider (const juce::String& text);
    /** The first row whose name contains the text; null when none. */
    virtual juce::Component* findItem (const juce::String& text);
    /** Places every row; answers the column's height. */
    virtual int layoutItems();
    /** The column's height, with nested columns laid out, without moving a row of this one. */
    virtual int measureItems();
    void timerCallback (int timerId) override;

    /** Moves the rows to their places with an eased motion after a short delay. */
    void animateLayout (int milliseconds, bool animate);

    const juce::Array<juce::Component*>& getItems() const noexcept   { return items; }
    int getTotalHeight() const noexcept                               { return totalHeight; }
    int getSpacing() const noexcept                                   { return spacing; }
    int getAnimationMs() const noexcept                               { return animationMs; }
    EaseComponentAnimator& getAnimator() noexcept                     { return animator; }

    int topMargin = 0;

    static constexpr int defaultRowHeight = 45;
    static constexpr int animateTimer = 110;
    static constexpr int animationEndTimer = 120;

private:
    struct RowSettings
    {
        juce::Component::SafePointer<juce::Component> row;
        int above = 0;
        int below = 0;
        bool keepBounds = false;
    };

    juce::Array<juce::Component*> items;
    int spacing;
    int totalHeight = 0;
    std::vector<RowSettings> settings;
    EaseComponentAnimator animator;
    int animationMs = 300;

    RowSettings* findSettings (const juce::Component* row);
    RowSettings& settingsFor (juce::Component* row);
    RowSettings settingsOf (const juce::Component* row);
    void relayoutAnimated();
    KvLayoutControllerCombinedComponent* combine (std::initializer_list<juce::Component*> controls);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvLayoutController)
};

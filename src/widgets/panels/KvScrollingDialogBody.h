#pragma once

#include "widgets/scroller/KvScroller.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KvRoundedComponent;

/**
    The part of a dialog above its button band. The dialog puts its controls into the
    content, placed in the dialog's own coordinates. When the dialog's parent has less
    room than the dialog wants, fit cuts the dialog to the parent and the content scrolls
    inside the panel above the band, so the buttons in the band stay in reach on the
    smallest window.
*/
class KvScrollingDialogBody : public juce::Viewport
{
public:
    KvScrollingDialogBody();
    ~KvScrollingDialogBody() override;

    /** Where the dialog's controls go; its coordinates are the dialog's own. */
    juce::Component& getContent() noexcept   { return content; }

    /**
        Sizes the dialog to wanted, cut to its parent's size where that is smaller, and the
        body to the dialog's panel between its top and the button band; the content keeps
        the wanted size. Nothing is cut without a parent. True when the dialog's size changed.
    */
    bool fit (KvRoundedComponent& dialog, juce::Point<int> wanted);

    /** The room a dialog may take in its parent; the wanted size without a parent. */
    static juce::Point<int> roomFor (const juce::Component& dialog, juce::Point<int> wanted);

    /** Whether the body shows less than its content. */
    bool isScrolling() const;

    static constexpr int scrollBarThickness = 10;

private:
    /** The viewed component: clips the content, which stands up and left of it by the
        body's position in the dialog, so that both share the dialog's coordinates. */
    juce::Component viewed;
    juce::Component content;
    KvScrollerLookAndFeel scrollBarLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvScrollingDialogBody)
};

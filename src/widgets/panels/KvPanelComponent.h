#pragma once

#include "widgets/base/KvComponent.h"

/**
    A dark framed panel built from image strips: a 27-point title bar with a centred
    title, a framed body and a 27-point bottom bar. It draws nothing itself; buildPanel
    makes a tree of children placed by relative rectangles, so the whole panel follows
    its size. Owners set the bounds and title, call buildPanel once, then add their own
    content between the bars.
*/
class KvPanelComponent : public KvComponent
{
public:
    KvPanelComponent();

    /** Stores the title and shows it at once when the panel is built. */
    void setTitle (const juce::String& text);
    const juce::String& getTitle() const noexcept   { return title; }

    /** Builds the child tree; call it once. */
    virtual void buildPanel();

    /** Adds the title bar to the container and creates the title label on the panel. */
    virtual void buildTitleBar (juce::Component* container);

    juce::Label* getTitleLabel() const noexcept     { return titleLabel; }

    static constexpr int barHeight = 27;

private:
    juce::String title;
    juce::Label* titleLabel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvPanelComponent)
};

/** The framed panel as the base of dialogs (naming, sign-up) and behind alerts. */
class KvDialogPanelComponent : public KvPanelComponent
{
public:
    KvDialogPanelComponent() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvDialogPanelComponent)
};

#pragma once

#include "widgets/base/KvComponent.h"

class KvMainTabController;
class KvTabSegmentButton;

/**
    The row of icon tabs above the effect panel's pages, with a dark plate behind the
    selected tab. Owns its buttons. A click on another tab shows its title in a bubble
    and asks the main tab controller for that page.
*/
class KvTabSegmentController : public KvComponent,
                               public juce::Button::Listener
{
public:
    KvTabSegmentController();
    ~KvTabSegmentController() override;

    virtual void addTabButton (KvTabSegmentButton* button);
    virtual void selectTab (int index, bool notify, bool fromUser);
    void buttonClicked (juce::Button* button) override;
    virtual void removeAllTabs();
    virtual void layoutTabs();
    void paint (juce::Graphics&) override;

    bool centred = true;
    int gap = 14;
    bool showTabRow = true;
    juce::Colour highlightColour { 52, 52, 52 };
    juce::Colour backgroundColour { juce::Colours::transparentWhite };
    /** Set by the owner; may be null. */
    KvMainTabController* mainTabController = nullptr;

    KvComponent* getRow() const noexcept                        { return row; }
    KvTabSegmentButton* getSelectedButton() const noexcept      { return selectedButton; }
    const juce::Array<KvTabSegmentButton*>& getButtons() const noexcept { return buttons; }

    /** The rectangle of the plate behind the selected tab; empty when none is drawn. */
    juce::Rectangle<int> highlightArea() const;

private:
    KvComponent* row = nullptr;
    KvTabSegmentButton* selectedButton = nullptr;
    juce::Array<KvTabSegmentButton*> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvTabSegmentController)
};

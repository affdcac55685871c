#pragma once

#include "widgets/base/KvComponent.h"
#include "widgets/base/KvControlChangedCallback.h"
#include "widgets/popups/KvPopoverComboBoxCallback.h"

#include <memory>
#include <vector>

class KvCallOutBox;
class KvImageButton;
class KvNoDisableButton;

/**
    A one-shot pop-up menu: the owner adds items, calls showPopover with the button it
    belongs to, and hears the chosen index through callback. The rows scroll in a column
    inside a call-out box that points at the button; the combo box itself is never
    shown. Create a new one for every pop-up.

    The answer is posted: it arrives after the call-out has closed, so the owner may
    delete the combo box when it hears it.
*/
class KvPopoverComboBox : public KvComponent,
                          public juce::Button::Listener,
                          public KvControlChangedCallback
{
public:
    KvPopoverComboBox (const juce::String& name, int listWidth, int maxListHeight, int callOutPlacement);
    ~KvPopoverComboBox() override;

    void buttonClicked (juce::Button* button) override;

    virtual void setItemHeight (int height);
    virtual void notifyChanged();
    virtual void addItem (const juce::String& text, int fontHeight, juce::Colour textColour);
    virtual void addDisabledItem (const juce::String& text, int fontHeight, juce::Colour textColour);
    virtual void addImageItem (const juce::String& text, const juce::Image& image);

    /** Opens the pop-up pointing at the anchor; once per combo box. */
    virtual void showPopover (juce::Component* anchor);

    /** Enables or disables every item with this text. */
    virtual void setItemEnabled (const juce::String& text, bool enabled);

    /** The text of the item; empty for an index out of range. */
    virtual juce::String getItemText (int index) const;

    /** The call-out box's dismissal. */
    void controlChanged (juce::Component* control) override;

    /** Set by the owner before showPopover (not owned). */
    KvPopoverComboBoxCallback* callback = nullptr;

    int getItemHeight() const noexcept                  { return itemHeight; }
    int getNumItems() const noexcept                    { return (int) items.size(); }
    KvImageButton* getItemButton (int index) const;
    KvCallOutBox* getCallOutBox() const noexcept        { return callOutBox.get(); }
    juce::Viewport* getScroller() const noexcept        { return scroller.get(); }
    KvComponent* getListComponent() const noexcept      { return listComponent; }

    static constexpr int defaultItemHeight = 32;
    static constexpr int rowGap = 3;

private:
    struct Item
    {
        juce::String text;
        KvImageButton* button = nullptr;
    };

    KvImageButton* appendItem (const juce::String& text, const juce::Font& font, juce::Colour colour);
    void closeCallOut();

    const int listWidth;
    const int maxListHeight;
    const int callOutPlacement;
    std::vector<std::unique_ptr<Item>> items;
    std::unique_ptr<KvCallOutBox> callOutBox;
    std::unique_ptr<juce::Viewport> scroller;
    KvComponent* listComponent = nullptr;
    int itemHeight = defaultItemHeight;

    // The rows are owned here and only shown inside the list, which the scroller owns.
    juce::OwnedArray<KvImageButton> rowButtons;
    std::unique_ptr<juce::SharedResourcePointer<KvNoDisableButton>> noDimLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvPopoverComboBox)
};

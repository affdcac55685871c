/*
 * Builds a column of row buttons, shows it in a scroller inside a call-out box and turns a click
 * or a dismissal into a posted answer. Each row's name is its index, which buttonClicked reads
 * back. Both ways out pass through closeCallOut, which silences the box, ends its modal state and
 * detaches the scroller before deleting it. Items and the callback must be in place before
 * showPopover, which lays out the rows it finds at that moment.
 */
#include "widgets/popups/KvPopoverComboBox.h"

#include "foundation/KvNamedResources.h"
#include "widgets/base/KvImageComponent.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/base/KvWidgetImages.h"
#include "widgets/buttons/KvImageButton.h"
#include "widgets/lookandfeel/KvNoDisableButton.h"
#include "widgets/popups/KvCallOutBox.h"

KvPopoverComboBox::KvPopoverComboBox (const juce::String& name, int width, int maxHeight, int placement)
    : KvComponent (name), listWidth (width), maxListHeight (maxHeight), callOutPlacement (placement)
{
}

KvPopoverComboBox::~KvPopoverComboBox()
{
    // Must go first, while the scroller it detaches still exists. It tells the owner nothing, so
    // destroying an open menu is silent.
    closeCallOut();
    scroller.reset();   // takes the list and the separators with it; the rows are only detached
    // noDimLook is declared after the rows and would be destroyed before them. Clearing them here
    // lets them go while the look their labels may use still exists.
    rowButtons.clear();
}

void KvPopoverComboBox::setItemHeight (int height)
{
    // Zero or a negative height becomes 1. The value is read in showPopover, so a later call
    // doesn't move rows already laid out.
    itemHeight = juce::jmax (1, height);
}

// Makes the row that all three add methods start from. The returned button belongs to rowButtons,
// and the item only points at it.
KvImageButton* KvPopoverComboBox::appendItem (const juce::String& text, const juce::Font& font, juce::Colour colour)
{
    const int index = (int) items.size();
    auto* button = rowButtons.add (new KvImageButton (juce::String (index)));

    const auto highlight = KvWidgetImages::get (KvResourceNames::popoverRowHighlight);
    // One image serves all the states and differs only in opacity, so the highlight is invisible
    // at rest.
    button->setImages (false, true, false,
                       highlight, 0.0f, {},
                       highlight, 1.0f, {},
                       highlight, 1.0f, {});
    button->addListener (this);
    button->setEnabled (true);

    auto item = std::make_unique<Item>();
    item->text = text;
    item->button = button;
    items.push_back (std::move (item));

    auto* label = new juce::Label ("popovercomboBoxLabel" + juce::String (index), text);
    label->setFont (font);
    label->setColour (juce::Label::textColourId, colour);
    // Leaves the label as the only child, at index 0, where addDisabledItem looks for it.
    button->deleteAllChildren();
    button->addAndMakeVisible (label);
    label->setJustificationType (juce::Justification::centred);
    // Lets clicks on the text reach the button underneath.
    label->setInterceptsMouseClicks (false, false);
    kvSetRelativeBounds (*label, "0, 0, left + parent.width, top + parent.height");
    return button;
}

void KvPopoverComboBox::addItem (const juce::String& text, int fontHeight, juce::Colour textColour)
{
    appendItem (text, juce::Font ((float) fontHeight), textColour);
}

void KvPopoverComboBox::addDisabledItem (const juce::String& text, int fontHeight, juce::Colour textColour)
{
    auto* button = appendItem (text, juce::Font ((float) fontHeight), textColour);
    button->setEnabled (false);

    // Created with the first disabled item and kept as a member, because a component only refers
    // to its look and doesn't own it.
    if (noDimLook == nullptr)
        noDimLook = std::make_unique<juce::SharedResourcePointer<KvNoDisableButton>>();
    if (auto* label = button->getChildComponent (0))
        label->setLookAndFeel (&noDimLook->get());
}

void KvPopoverComboBox::addImageItem (const juce::String& text, const juce::Image& image)
{
    auto* button = appendItem (text, juce::Font (14.0f), juce::Colour (250, 250, 250));
    // Replaces the highlight with the picture, which is therefore visible at rest too, at 0.9.
    button->setImages (false, true, false,
                       image, 0.9f, {},
                       image, 1.0f, {},
                       image, 1.0f, {});
}

void KvPopoverComboBox::setItemEnabled (const juce::String& text, bool enabled)
{
    for (auto& item : items)
        if (item->text == text)
            item->button->setEnabled (enabled);
}

juce::String KvPopoverComboBox::getItemText (int index) const
{
    return juce::isPositiveAndBelow (index, (int) items.size()) ? items[(size_t) index]->text : juce::String();
}

KvImageButton* KvPopoverComboBox::getItemButton (int index) const
{
    return juce::isPositiveAndBelow (index, (int) items.size()) ? items[(size_t) index]->button : nullptr;
}

void KvPopoverComboBox::showPopover (juce::Component* anchor)
{
    jassert (callback != nullptr);
    if (anchor == nullptr || callOutBox != nullptr)
        return;

    const int count = (int) items.size();
    const int rowPitch = itemHeight + rowGap;
    // With the default height of 32 and a gap of 3, five rows need 175. A maximum of 120 makes the
    // scroller 120 high while the list inside keeps its 175.
    const int height = juce::jmin (rowPitch * count, maxListHeight);

    if (scroller == nullptr)
    {
        scroller = std::make_unique<juce::Viewport> ("KvPopoverComponentScroller");
        scroller->setInterceptsMouseClicks (true, true);
        scroller->setScrollBarsShown (true, false);
        scroller->setScrollBarThickness (10);
        scroller->setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);

        listComponent = new KvComponent ("KvLayoutComponentScrollerInsideComponent");
        scroller->setViewedComponent (listComponent, true);
    }
    // The size has to be set before the call-out box is created, since its constructor measures
    // the scroller.
    scroller->setBounds (0, 0, listWidth, height);
    listComponent->setSize (listWidth, rowPitch * count);

    const auto separator = KvWidgetImages::get (KvResourceNames::popoverRowSeparator);
    int y = 0;
    for (auto& item : items)
    {
        listComponent->addForeignChild (item->button);
        item->button->setBounds (0, y, listComponent->getWidth(), itemHeight);

        auto* line = new KvImageComponent();
        line->setImage (separator, juce::RectanglePlacement::stretchToFit);
        line->setInterceptsMouseClicks (false, false);
        listComponent->addAndMakeVisible (line);
        // Puts the line in the middle of the gap: a row of 32 covers 0 to 31, the line is at 33
        // and the next row starts at 35.
        line->setBounds (3, y + itemHeight + 1, listWidth - 6, 1);
        y += rowPitch;
    }

    auto* host = KvWidgetHost::current();
    auto* main = host != nullptr ? host->mainComponent() : nullptr;
    auto* window = main != nullptr ? main->getTopLevelComponent() : anchor->getTopLevelComponent();
    // The anchor's bounds are relative to its parent, so the conversion to the window starts from
    // the parent.
    const auto area = window->getLocalArea (anchor->getParentComponent(), anchor->getBounds());

    callOutBox = std::make_unique<KvCallOutBox> (*scroller, area, window, callOutPlacement);
    callOutBox->dismissCallback = this;

    if (host != nullptr)
        host->enterModalComponent (callOutBox.get(), false);
    else
        callOutBox->enterModalState (false);
}

void KvPopoverComboBox::closeCallOut()
{
    if (callOutBox == nullptr)
        return;

    // Cleared before the modal state ends, so closing after a choice can't also be reported as a
    // dismissal.
    callOutBox->dismissCallback = nullptr;
    // After the box's own dismissal it is no longer modal and this step is skipped.
    if (callOutBox->isCurrentlyModal (false))
    {
        if (auto* host = KvWidgetHost::current())
            host->exitModalComponent (callOutBox.get());
        else
            callOutBox->exitModalState (0);
    }
    // The scroller belongs to this class and outlives the box, so it is taken out before the box
    // is deleted.
    callOutBox->removeChildComponent (scroller.get());
    callOutBox.reset();
}

void KvPopoverComboBox::buttonClicked (juce::Button* button)
{
    // With no open call-out the click is ignored, so a second click after the first has closed it
    // sends no second answer.
    if (button == nullptr || callOutBox == nullptr)
        return;

    const int index = button->getName().getIntValue();
    closeCallOut();

    // Posted, so the owner hears the choice after the click has unwound and may delete us.
    juce::Component::SafePointer<KvPopoverComboBox> self (this);
    juce::MessageManager::callAsync ([self, index]
    {
        // The safe pointer is null if the owner deleted the combo box before the message arrived.
        if (auto* combo = self.getComponent())
            if (combo->callback != nullptr)
                combo->callback->popoverItemChosen (combo, index);
    });
}

void KvPopoverComboBox::notifyChanged()
{
    if (callback != nullptr)
        callback->popoverDismissed (this);
}

void KvPopoverComboBox::controlChanged (juce::Component*)
{
    // The box is inside its own dismissal: close it and tell the owner afterwards.
    juce::Component::SafePointer<KvPopoverComboBox> self (this);
    juce::MessageManager::callAsync ([self]
    {
        if (auto* combo = self.getComponent())
        {
            // Closing comes before the notice, because the owner may delete the combo box inside
            // it.
            combo->closeCallOut();
            combo->notifyChanged();
        }
    });
}

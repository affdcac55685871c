#include "widgets/combo/KvComboBox.h"

namespace
{
    const juce::Colour grey (65, 65, 65);
}

KvComboBox::KvComboBox (const juce::String& name, int extent, int style)
    : juce::ComboBox (name), lookStyle (style), popupExtent (extent),
      lookAndFeel (std::make_unique<KvComboBoxLookAndFeel> (style))
{
    lookAndFeel->setColour (juce::PopupMenu::backgroundColourId, grey);
    lookAndFeel->setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (119, 119, 119));
    lookAndFeel->setColour (juce::PopupMenu::textColourId, juce::Colour (255, 255, 255));
    lookAndFeel->setColour (juce::ComboBox::arrowColourId, juce::Colour (180, 180, 180));
    setLookAndFeel (lookAndFeel.get());

    setColour (juce::ComboBox::backgroundColourId, grey);
    setColour (juce::ComboBox::textColourId, juce::Colour (255, 255, 255));
    setColour (juce::BubbleComponent::backgroundColourId, grey);
}

KvComboBox::~KvComboBox()
{
    setLookAndFeel (nullptr);
}

juce::Label* KvComboBox::getTextLabel() const
{
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

void KvComboBox::setSelectedId (int id, juce::NotificationType notification)
{
    juce::String text;
    for (int i = 0; i < getNumItems(); ++i)
        if (getItemId (i) == id)
        {
            text = getItemText (i);
            break;
        }

    // The stored id, even one no item has (the framework's getSelectedId answers 0 then).
    const int previousId = (int) getSelectedIdAsValue().getValue();
    if (id == previousId && getText() == text)
        return;

    // One size for every entry of a plain box; a layout keeps the same font.
    if (auto* label = getTextLabel())
        label->setFont (lookAndFeel->selectedTextFont (text));

    // The framework sets the text and the id and tells the listeners when asked to.
    juce::ComboBox::setSelectedId (id, previousId != 0 ? notification : juce::dontSendNotification);
}

void KvComboBox::showPopup()
{
    auto menu = *getRootMenu();
    if (menu.getNumItems() > 0)
    {
        const int selected = getSelectedId();
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().itemID != 0)
                it.getItem().isTicked = it.getItem().itemID == selected;
    }
    else
    {
        menu.addItem (1, getTextWhenNoChoicesAvailable(), false, false);
    }

    menu.setLookAndFeel (lookAndFeel.get());

    // The framework's menu window keeps within the screen and scrolls a longer list;
    // it takes no height limit of its own, so popupExtent is kept for a pop-up that can.
    const auto options = juce::PopupMenu::Options().withTargetComponent (this)
                                                   .withItemThatMustBeVisible (getSelectedId())
                                                   .withInitiallySelectedItem (getSelectedId())
                                                   .withMinimumWidth (getWidth())
                                                   .withMaximumNumColumns (1)
                                                   .withStandardItemHeight (juce::jmax (1, getHeight() - 2));

    juce::Component::SafePointer<KvComboBox> self (this);
    menu.showMenuAsync (options, [self] (int result)
    {
        if (auto* box = self.getComponent())
        {
            box->hidePopup();
            if (result != 0)
                box->setSelectedId (result, juce::sendNotificationAsync);
        }
    });
}

/*
 * A combo box that replaces the inherited pop-up with its own asynchronous menu. Mouse, keyboard
 * and showPopup() all lead to showSupportPopup(), and the menu's answer comes back through
 * popupFinished(), which updates the box and calls onSupportChosen. The popupShowing flag spans
 * that time and keeps a second menu from opening.
 */
#include "editor/VeltraSupportCombo.h"

#include "geometry/VeltraSupportModes.h"

VeltraSupportCombo::VeltraSupportCombo (const juce::String& componentId)
    : KvComboBox (componentId, popupWidthCode, 0)
{
    setComponentID (componentId);
    fillItems();
}

VeltraSupportCombo::~VeltraSupportCombo()
{
    // The open menu draws with this box's look, which goes with the box; the menu is
    // modal, so it is the only one open.
    if (popupShowing)
        juce::PopupMenu::dismissAllActiveMenus();
}

void VeltraSupportCombo::fillItems()
{
    // The mode doubles as the item id. Mode 0 marks the separator, which fits JUCE, where id 0
    // stands for no selection. Items are appended without clearing the box first.
    for (const auto& choice : VeltraSheetGeometry::editorSupportChoices())
    {
        if (choice.mode == 0)
            addSeparator();
        else
            addItem (choice.label, choice.mode);
    }

    setTooltip (tooltipText);
}

juce::PopupMenu VeltraSupportCombo::buildSupportMenu()
{
    juce::PopupMenu menu;
    const auto selected = getSelectedId();

    // Uses the same list and ids as fillItems(), so a menu result can go straight to
    // setSelectedId().
    for (const auto& choice : VeltraSheetGeometry::editorSupportChoices())
    {
        if (choice.mode == 0)
            menu.addSeparator();
        else
            menu.addItem (choice.mode, choice.label, true, choice.mode == selected);
    }

    menu.setLookAndFeel (&getComboLookAndFeel());
    return menu;
}

void VeltraSupportCombo::showSupportPopup()
{
    if (popupShowing)
        return;

    auto menu = buildSupportMenu();
    popupShowing = true;

    // Rows follow the height of the box between 12 and 24 pixels: a box 40 high gets rows of 24,
    // one 8 high gets 12.
    const auto options = juce::PopupMenu::Options().withTargetComponent (this)
                                                   .withItemThatMustBeVisible (getSelectedId())
                                                   .withMinimumWidth (getWidth())
                                                   .withMaximumNumColumns (1)
                                                   .withStandardItemHeight (juce::jlimit (12, 24, getHeight()));

    // The box may be gone when the menu closes (the editor rebuilt its inspector).
    juce::Component::SafePointer<VeltraSupportCombo> self (this);
    menu.showMenuAsync (options, [self] (int result)
    {
        if (auto* box = self.getComponent())
            box->popupFinished (result);
    });
}

void VeltraSupportCombo::popupFinished (int resultId)
{
    // Cleared before the test for 0, the result of a menu closed without a choice; otherwise the
    // menu could not be opened again.
    popupShowing = false;

    if (resultId == 0)
        return;

    // The box itself stays silent and the callback reports instead, so picking the entry already
    // selected is heard too, and each choice is heard once.
    setSelectedId (resultId, juce::dontSendNotification);

    if (onSupportChosen)
        onSupportChosen (resultId);
}

void VeltraSupportCombo::showPopup()
{
    showSupportPopup();
}

void VeltraSupportCombo::mouseDown (const juce::MouseEvent& event)
{
    // A pop-up-menu click (right button, or Control held) is not a choice.
    if (! isEnabled() || event.mods.isPopupMenu() || event.mods.isRightButtonDown() || event.mods.isCtrlDown())
        return;

    showSupportPopup();
}

// Drag and release are left empty to keep the inherited handling out: the press has already opened
// the menu.
void VeltraSupportCombo::mouseDrag (const juce::MouseEvent&)
{
}

void VeltraSupportCombo::mouseUp (const juce::MouseEvent&)
{
}

bool VeltraSupportCombo::keyPressed (const juce::KeyPress& key)
{
    // Matches the bare keys; Shift+Return, for example, goes on to the base class.
    if (key == juce::KeyPress::returnKey || key == juce::KeyPress::spaceKey)
    {
        showSupportPopup();
        return true;
    }

    return KvComboBox::keyPressed (key);
}

/*
 * Lays out the tab buttons in a row component, tracks the selected one and paints a plate behind
 * it. Buttons are added first, then layoutTabs builds the row and selects tab 0; removeAllTabs has
 * to run before a new row can be built. A click shows the title bubble and goes through selectTab
 * to the main tab controller, which calls selectTab back without notification.
 */
#include "widgets/tabs/KvTabSegmentController.h"

#include "widgets/base/KvRelativeBounds.h"
#include "widgets/tabs/KvMainTabController.h"
#include "widgets/tabs/KvTabSegmentButton.h"
#include "widgets/tabs/KvTabTextAnimationComponent.h"

KvTabSegmentController::KvTabSegmentController() = default;

KvTabSegmentController::~KvTabSegmentController()
{
    removeAllTabs();
}

void KvTabSegmentController::addTabButton (KvTabSegmentButton* button)
{
    if (button == nullptr)
        return;

    button->addListener (this);
    // The name carries the button's index for buttonClicked. The size is read before the button is
    // added, so the first one is "0".
    button->setName (juce::String (buttons.size()));
    buttons.add (button);
}

void KvTabSegmentController::layoutTabs()
{
    if (buttons.isEmpty() || row != nullptr)
        return;

    const int w = buttons.getFirst()->selectedImage.getWidth();
    // Pictures are twice the screen size: two that are 48 wide give 2 * (14 + 24) = 76.
    const int rowWidth = buttons.size() * (gap + w / 2);

    row = new KvComponent();
    addAndMakeVisible (row);
    if (centred)
        kvSetRelativeBounds (*row, juce::String::formatted ("(parent.width / 2) - (%d), 0, left + %d, top + parent.height", rowWidth / 2, rowWidth));
    else
        kvSetRelativeBounds (*row, juce::String::formatted ("0, 0, left + %d, top + parent.height", rowWidth));

    // Half a gap at either end: two buttons 24 wide sit at 7 and 45, and 45 + 24 + 7 = 76 fills
    // the row.
    int x = gap / 2;
    for (auto* button : buttons)
    {
        // The row owns the buttons from here on, as the list does.
        row->addAndMakeVisible (button);
        // Centring needs the row's height, so its bounds are set before this loop.
        button->setTopLeftPosition (x, (int) ((row->getHeight() - button->getHeight()) * 0.5));
        x += button->getWidth() + gap;
    }

    // A single tab leaves nothing to choose, so its row is hidden, yet its page is still selected
    // below.
    row->setVisible (buttons.size() >= 2 && showTabRow);
    selectTab (0, true, false);
}

void KvTabSegmentController::selectTab (int index, bool notify, bool fromUser)
{
    if (index < 0 || index >= buttons.size())
        return;

    if (selectedButton != nullptr)
    {
        selectedButton->showUnselected();
        selectedButton->setInterceptsMouseClicks (true, true);
    }

    selectedButton = buttons.getUnchecked (index);
    selectedButton->showSelected();
    // The selected tab lets clicks pass through; it gets them back when another tab is selected.
    selectedButton->setInterceptsMouseClicks (false, false);

    if (notify && mainTabController != nullptr)
        mainTabController->selectPage (index, fromUser);

    repaint();
}

void KvTabSegmentController::buttonClicked (juce::Button* button)
{
    if (mainTabController == nullptr || button == selectedButton)
        return;

    auto* tab = dynamic_cast<KvTabSegmentButton*> (button);
    const int index = button->getName().getIntValue();
    if (tab == nullptr || index < 0 || index >= buttons.size())
        return;

    auto* message = new KvTabTextAnimationComponent();  // deletes itself
    message->setText (tab->title);
    message->placeAbove (tab, -5);
    message->show (300);

    selectTab (index, true, true);
}

void KvTabSegmentController::removeAllTabs()
{
    // The buttons go before the row: each leaves its parent as it is destroyed, so the row holds
    // no dead children.
    for (auto* button : buttons)
    {
        button->removeListener (this);
        delete button;
    }

    buttons.clear();
    selectedButton = nullptr;

    if (row != nullptr)
    {
        row->setPositioner (nullptr);
        removeChildComponent (row);
        delete row;
        row = nullptr;
    }
}

juce::Rectangle<int> KvTabSegmentController::highlightArea() const
{
    if (selectedButton == nullptr || row == nullptr)
        return {};
    if (showTabRow && buttons.size() < 2)
        return {};

    // Button positions are relative to the row, hence the row's x. A button 24 wide at 45 in a row
    // at 100 gives a plate from 138, 38 wide.
    return { selectedButton->getX() + row->getX() - gap / 2, 0, selectedButton->getWidth() + gap, row->getHeight() };
}

void KvTabSegmentController::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    const auto plate = highlightArea();
    if (! plate.isEmpty())
    {
        g.setColour (highlightColour);
        g.fillRect (plate);
    }
}

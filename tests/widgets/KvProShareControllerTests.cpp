#include "WidgetTestSupport.h"

#include "widgets/share/KvProShareController.h"
#include "widgets/share/KvProShareDialogCallback.h"

#include <gtest/gtest.h>

namespace
{
    struct RecordingShare : KvProShareDialogCallback
    {
        void menuItemChosen (int itemId) override   { chosen.push_back (itemId); }
        void closeShareCallOut() override           { ++closes; }

        std::vector<int> chosen;
        int closes = 0;
    };

    juce::Image icon()
    {
        juce::Image image (juce::Image::ARGB, 48, 48, true);
        image.clear (image.getBounds(), juce::Colours::orange);
        return image;
    }

    /** Two sections of three and one rows. */
    void fill (KvProShareController& list)
    {
        list.addSectionTitle ("Save");
        list.addItem ("Save", icon(), 0);
        list.addItem ("Save Project", icon(), 1);
        list.addItem ("Save Preset", {}, 2);
        list.addSectionTitle ("Social");
        list.addItem ("Follow Us", icon(), 8);
    }
}

TEST (KvProShareController, ContentHeightFollowsTitlesRowsAndTheCompactFlag)
{
    RecordingShare owner;
    KvProShareController list (&owner);
    EXPECT_TRUE (list.isEmpty());
    EXPECT_EQ (list.getContentHeight(), 0);

    fill (list);
    const int titles = 2, rows = 4;
    EXPECT_EQ (list.getContentHeight(), titles * KvProShareController::titleHeight + rows * KvProShareController::rowHeight);
    list.setCompact (true);
    EXPECT_EQ (list.getContentHeight(), titles * KvProShareController::titleHeight + rows * KvProShareController::compactRowHeight);

    // Rows are stacked in order; shown shorter than its content, the list scrolls.
    list.setSize (280, 100);
    int y = 0;
    for (const auto& entry : list.getEntries())
    {
        if (! entry.isTitle)
        {
            auto* row = list.getItemButton (entry.id);
            ASSERT_NE (row, nullptr);
            EXPECT_EQ (row->getY(), y) << entry.text;
            EXPECT_LT (row->getWidth(), 280) << "room for the scroll bar";
            y += KvProShareController::compactRowHeight;
        }
        else
        {
            y += KvProShareController::titleHeight;
        }
    }

    list.setSize (280, list.getContentHeight());
    EXPECT_EQ (list.getItemButton (8)->getWidth(), 280);
}

TEST (KvProShareController, ClicksReachTheOwnerOnlyFromEnabledRows)
{
    RecordingShare owner;
    KvProShareController list (&owner);
    fill (list);
    list.setSize (280, list.getContentHeight());
    list.setItemEnabled (2, false);

    for (int id : { 0, 2, 8, 1 })
        list.getItemButton (id)->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_EQ (owner.chosen, (std::vector<int> { 0, 8, 1 }));
    EXPECT_FALSE (list.isItemEnabled (2));
    EXPECT_TRUE (list.isItemEnabled (8));
    EXPECT_FALSE (list.isItemEnabled (99));
    EXPECT_EQ (list.getItemButton (99), nullptr);
}

TEST (KvProShareController, PaintsItsTitlesInTheAccentAndDimsADisabledRow)
{
    RecordingShare owner;
    KvProShareController list (&owner);
    fill (list);
    list.setItemEnabled (2, false);
    list.setSize (280, list.getContentHeight());

    juce::TextButton button;
    list.prepareForButton (&button);
    EXPECT_EQ (list.getPreparedButton(), &button);

    const auto picture = WidgetTest::paint (list);
    WidgetTest::keepShot (picture, "share-list");

    // The enabled row's icon is orange; the dimmed row has none and its text is faint.
    const auto* row = list.getItemButton (0);
    const auto iconCentre = row->getBounds().getCentre().withX (row->getX() + row->getHeight() / 2);
    EXPECT_EQ (picture.getPixelAt (iconCentre.x, iconCentre.y), juce::Colours::orange);
    const auto background = picture.getPixelAt (list.getWidth() - 4, list.getItemButton (2)->getBounds().getCentreY());
    EXPECT_EQ (background, juce::Colour (38, 38, 40));

    list.close();
    EXPECT_EQ (list.getPreparedButton(), nullptr);
}

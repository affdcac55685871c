/*
 * Drives a read-only list of sheets: setSheets copies row data into layer snapshots, and
 * refreshComponentForRow makes or re-points a row component that shows one of them. Snapshots are
 * kept when the list gets shorter, so the number of rows and the number of snapshots can differ.
 * Clicks pass through a row's children to the row, which asks canSelectRow before selecting, and
 * the list reports selections and the return key through callbacks. The tests mostly call the list
 * directly and use a parent component only for clicks.
 */
#include "export/VeltraSheetLayerList.h"

#include "inspector/LayerCenterItem.h"
#include "widgets/buttons/KvImageButton.h"
#include "widgets/base/KvLabel.h"

#include "support/MouseEventSupport.h"

#include <gtest/gtest.h>

namespace
{
    juce::Image badge()
    {
        juce::Image image (juce::Image::ARGB, 48, 48, true);
        image.clear (image.getBounds(), juce::Colours::red);
        return image;
    }

    // Names count from 1 and tooltips from 0, so row 0 is "Sheet 1" with "tip 0". Without badges
    // each row gets a null image, which hides its role picture.
    std::vector<VeltraSheetLayerList::Row> rows (int count, bool badges = false)
    {
        std::vector<VeltraSheetLayerList::Row> result;
        for (int i = 0; i < count; ++i)
            result.push_back ({ "Sheet " + juce::String (i + 1), juce::FillType (juce::Colours::orange),
                                badges ? badge() : juce::Image(), "tip " + juce::String (i) });
        return result;
    }

    struct SheetListTest : public ::testing::Test
    {
        VeltraSheetLayerList list { "svgExportLayers", "svgExportLayerRow", "svgExportLayerMaterial", true };
        std::vector<int> selections;
        int returns = 0;

        void SetUp() override
        {
            // Room for four rows of 42 pixels and 2 more, so the rows that the click test needs
            // are on screen and have components.
            list.setSize (256, 42 * 4 + 2);
            list.onSelectionChanged = [this] (int row) { selections.push_back (row); };
            list.onReturnKey = [this] { ++returns; };
        }

        // Passing no existing component makes the list create one, and the caller owns it.
        // Wrapping it here frees it when the test ends, even after a failed assertion.
        std::unique_ptr<VeltraSheetLayerList::Item> item (int row)
        {
            return std::unique_ptr<VeltraSheetLayerList::Item> (
                dynamic_cast<VeltraSheetLayerList::Item*> (list.refreshComponentForRow (row, false, nullptr)));
        }
    };
}

TEST_F (SheetListTest, RowGeometryFollowsTheWidthAndTheRoleColumn)
{
    VeltraSheetLayerList plain { "laserLayers", "laserLayerRow", "laserLayerMaterial", false };
    list.setSheets (rows (1, true));
    plain.setSheets (rows (1, true));
    EXPECT_EQ (list.listBox.getRowHeight(), 42);

    struct Case { bool roles; int width; juce::Rectangle<int> swatch; int nameX, nameWidth; juce::Rectangle<int> role; };
    // The swatch column is width x 67 / 512, rounded, and the name starts 12 pixels after it: 256
    // gives 33.5, so 34, and 34 + 12 = 46. The role starts 44 pixels from the right, at 212, and a
    // gap of 6 leaves 212 - 6 - 46 = 160 for the name. Without roles the name runs to 244, so it
    // gets 198.
    const Case cases[] = {
        { true, 256, { 6, 9, 22, 22 }, 46, 160, { 212, 8, 32, 24 } },
        { false, 256, { 6, 9, 22, 22 }, 46, 198, { 244, 8, 0, 24 } },
        // Too narrow for the sums: the name keeps 40 pixels and the swatch 16.
        { true, 60, { -4, 12, 16, 16 }, 20, 40, { 16, 8, 32, 24 } },
        { true, 400, { 13, 7, 26, 26 }, 64, 286, { 356, 8, 32, 24 } },
        // Half a pixel of swatch column rounds up: 768 x 67 / 512 = 100.5.
        { true, 768, { 37, 7, 26, 26 }, 113, 605, { 724, 8, 32, 24 } },
    };

    for (const auto& c : cases)
    {
        auto row = std::unique_ptr<VeltraSheetLayerList::Item> (dynamic_cast<VeltraSheetLayerList::Item*> (
            (c.roles ? list : plain).refreshComponentForRow (0, false, nullptr)));
        ASSERT_NE (row, nullptr);
        // One pixel less than the row height of 42. Centring rounds down: a 22 pixel swatch sits
        // at (41 - 22) / 2 = 9 and the 24 pixel role at 8.
        row->setSize (c.width, 41);

        SCOPED_TRACE (juce::String (c.width) + (c.roles ? " roles" : " plain"));
        // The swatch is centred in its column and kept between 16 and 26 pixels. At width 60 the
        // column is only 8 wide, so a swatch of 16 starts at (8 - 16) / 2 = -4.
        EXPECT_EQ (row->swatch.getBounds(), c.swatch);
        ASSERT_NE (row->centreItem, nullptr);
        EXPECT_EQ (row->centreItem->getX(), c.nameX);
        EXPECT_EQ (row->centreItem->getWidth(), c.nameWidth);
        // The label is inset by 8 pixels on both sides and is 22 high, one pixel beyond the 20
        // pixel background above and below.
        EXPECT_EQ (row->centreItem->getLabel()->getBounds(), juce::Rectangle<int> (8, -1, c.nameWidth - 16, 22));
        EXPECT_EQ (row->nameBackground.getBounds(), juce::Rectangle<int> (0, 0, c.nameWidth, 20));
        EXPECT_EQ (row->role.getBounds(), c.role);
        EXPECT_EQ (row->role.isVisible(), c.roles);
        EXPECT_EQ (row->getName(), c.roles ? "svgExportLayerRow" : "laserLayerRow");
        EXPECT_EQ (row->swatch.getName(), c.roles ? "svgExportLayerMaterial" : "laserLayerMaterial");
    }
}

TEST_F (SheetListTest, RowsShowTheirNameFillBadgeAndTooltipAndEditNothing)
{
    auto data = rows (3, true);
    data[1].roleImage = {};
    data[2].name = {};
    list.setSheets (data);

    auto first = item (0), second = item (1), third = item (2);
    EXPECT_EQ (first->centreItem->getLabel()->getText(), "Sheet 1");
    EXPECT_EQ (first->getTooltip(), "tip 0");
    EXPECT_TRUE (first->role.isVisible());
    EXPECT_TRUE (first->role.image.isValid());
    EXPECT_EQ (first->swatch.fill.colour, juce::Colours::orange);

    // A null badge shows none, even in a list that shows roles.
    EXPECT_FALSE (second->role.isVisible());

    // An empty name shows the layer's own name.
    EXPECT_EQ (third->centreItem->getLabel()->getText(), "Layer");

    for (auto* row : { first.get(), second.get(), third.get() })
    {
        auto* label = row->centreItem->getLabel();
        EXPECT_FALSE (label->isEditableOnSingleClick());
        EXPECT_FALSE (label->isEditableOnDoubleClick());
        EXPECT_FALSE (row->getWantsKeyboardFocus());
        ASSERT_NE (row->visibilityToggle, nullptr);
        EXPECT_FALSE (row->visibilityToggle->isVisible());

        // JUCE gives a click to the topmost component that accepts it. If a child accepted clicks,
        // the row's own mouseDown would not be called for them and the row could not be selected
        // there.
        for (auto* child : row->getChildren())
        {
            bool self = true, children = true;
            child->getInterceptsMouseClicks (self, children);
            EXPECT_FALSE (self || children) << child->getName();
        }
    }

    // Out of range: the offered component goes, and none comes back.
    EXPECT_EQ (list.refreshComponentForRow (3, false, new juce::Component()), nullptr);
    EXPECT_EQ (list.refreshComponentForRow (-1, false, nullptr), nullptr);

    // A row component offered back is reused and re-pointed.
    auto* reused = first.release();
    EXPECT_EQ (list.refreshComponentForRow (1, true, reused), reused);
    EXPECT_EQ (reused->centreItem->getLabel()->getText(), "Sheet 2");
    EXPECT_TRUE (reused->getLayer()->isSelected());
    // Row 0 had a badge and row 1 has none, so reuse has to hide what the component showed before.
    EXPECT_FALSE (reused->role.isVisible());
    delete reused;
}

TEST_F (SheetListTest, SnapshotsNeverShrinkAndAreReused)
{
    list.setSheets (rows (3));
    ASSERT_EQ (list.getSnapshotCount(), 3);
    // Comparing this address later shows that the object itself survives, and not merely an equal
    // one in its place. Row components refer to such layers, so replacing them would pull data
    // from under a row still in use.
    auto* kept = list.getSnapshot (2);
    EXPECT_TRUE (kept->rendersWhenHidden());

    list.setSheets ({});
    EXPECT_EQ (list.getNumRows(), 0);
    // The list is empty now, so the row count has to come from the data and not from the snapshots
    // kept for later.
    EXPECT_EQ (list.getSnapshotCount(), 3);

    auto again = rows (2);
    again[0].name = "Back again";
    list.setSheets (again);
    EXPECT_EQ (list.getSnapshotCount(), 3);
    EXPECT_EQ (list.getSnapshot (2), kept);
    EXPECT_EQ (list.getSnapshot (0)->getLayerName(), "Back again");

    // Growing past the old maximum adds two snapshots at the end and leaves the first three where
    // they were.
    list.setSheets (rows (5));
    EXPECT_EQ (list.getSnapshotCount(), 5);
    EXPECT_EQ (list.getSnapshot (2), kept);
}

TEST_F (SheetListTest, ClicksSelectOnlyWhenAllowedAndReturnIsReported)
{
    list.setSheets (rows (3));
    auto* window = new juce::Component();
    std::unique_ptr<juce::Component> host (window);
    host->setSize (300, 300);
    host->addAndMakeVisible (list);

    // A ListBox has components only for rows in view, so the list needs its size and its parent
    // before this lookup.
    auto* second = dynamic_cast<VeltraSheetLayerList::Item*> (list.listBox.getComponentForRowNumber (1));
    ASSERT_NE (second, nullptr);

    bool allowed = false;
    int asked = 0;
    // The same callback serves both clicks. It refuses while allowed is false, and then selection,
    // callback and keyboard focus all stay as they were.
    list.canSelectRow = [&] { ++asked; return allowed; };

    second->mouseDown (VeltraTest::mouseAt (*second, { 20.0f, 20.0f }));
    EXPECT_EQ (asked, 1);
    EXPECT_EQ (list.listBox.getSelectedRow(), -1);
    EXPECT_TRUE (selections.empty());
    EXPECT_FALSE (list.listBox.hasKeyboardFocus (true));

    allowed = true;
    second->mouseDown (VeltraTest::mouseAt (*second, { 20.0f, 20.0f }));
    EXPECT_EQ (list.listBox.getSelectedRow(), 1);
    EXPECT_EQ (selections, std::vector<int> { 1 });

    // Selecting in code is reported too.
    list.listBox.selectRow (2, true, true);
    EXPECT_EQ (selections.back(), 2);

    // Return reaches the owner whatever is selected, and nothing without a callback.
    EXPECT_TRUE (list.listBox.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (returns, 1);
    // Calling an empty std::function throws, so the list has to test the callback before using it.
    list.onReturnKey = nullptr;
    list.listBox.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (returns, 1);

    // The host is destroyed when the test body ends, while the list belongs to the fixture and
    // lives longer, so it is detached first.
    host->removeChildComponent (&list);
}

TEST_F (SheetListTest, PartsPaintTheirPictures)
{
    list.setSheets (rows (1, true));
    auto row = item (0);
    row->setSize (256, 41);

    // A component snapshot paints the row and its children into an image, so no window is needed.
    const auto picture = row->createComponentSnapshot (row->getLocalBounds());
    // The swatch is filled with the row's material.
    const auto centre = row->swatch.getBounds().getCentre();
    EXPECT_EQ (picture.getPixelAt (centre.x, centre.y).getRed(), juce::Colours::orange.getRed());
    // The badge draws its picture.
    const auto badgeCentre = row->role.getBounds().getCentre();
    EXPECT_EQ (picture.getPixelAt (badgeCentre.x, badgeCentre.y), juce::Colours::red);
    // The state picture loses its top 12 rows.
    const auto full = row->LayerItem::stateImage (false);
    EXPECT_EQ (row->stateImage (false).getHeight(), full.getHeight() - 12);
}

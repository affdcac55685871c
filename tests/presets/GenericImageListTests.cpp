/*
 * Tests the image list in its forms: laid out in place, as a pop-out that slides in beside an
 * effect panel, with hover previews, and inside a labelled inspector row. Items come either from
 * embedded pictures or from a resource pack that ScopedPack serves. A choice travels from an item
 * button through the list to a callback, which Recorder stores with its time. Opening, closing and
 * reporting run on timers and messages, so the tests run the message loop until a state is reached
 * before they check it.
 */
#include "PresetListTestSupport.h"

#include "foundation/KvResourcePack.h"
#include "foundation/KvResourcePackWriter.h"
#include "presets/lists/GenericImageList.h"
#include "presets/lists/ImageListHover.h"
#include "presets/lists/KvLabelImageList.h"
#include "widgets/scroller/KvScroller.h"
#include "widgets/buttons/KvCheckbox.h"

#include <gtest/gtest.h>

#include <map>

using PresetListTest::Host;
using PresetListTest::pngOf;
using WidgetTest::runLoopUntil;

namespace
{
    // Keeps the time beside the index, so a test can tell a delayed report from an immediate one.
    struct Recorder : GenericImageListCallback
    {
        void imageSelected (GenericImageList*, int index) override
        {
            chosen.push_back (index);
            times.push_back (juce::Time::getMillisecondCounter());
        }

        std::vector<int> chosen;
        std::vector<juce::uint32> times;
    };

    // Spreads the hues evenly by i / count, so the pictures differ from one another. A count of 0
    // gives an empty list.
    std::vector<juce::MemoryBlock> pictures (int count)
    {
        std::vector<juce::MemoryBlock> blocks;
        for (int i = 0; i < count; ++i)
            blocks.push_back (pngOf (juce::Colour::fromHSV ((float) i / (float) count, 0.7f, 0.9f, 1.0f)));
        return blocks;
    }

    /** Serves a pack with one group while it lives. */
    struct ScopedPack
    {
        ScopedPack (const juce::String& group, const juce::StringArray& names)
        {
            KvResourcePackWriter writer;
            for (const auto& name : names)
                writer.addItem (group, name, pngOf (juce::Colours::sienna));
            juce::MemoryOutputStream out;
            EXPECT_TRUE (writer.writeTo (out));
            auto bytes = std::make_shared<juce::MemoryBlock> (out.getMemoryBlock());
            // The stream reads the block in place without copying it. The shared pointer held by
            // the source keeps those bytes alive for as long as the source is installed.
            setResourcePackStreamSource ([bytes] { return std::make_unique<juce::MemoryInputStream> (*bytes, false); });
            // The index is read again after the source changes, here and in the destructor, so
            // that it matches the pack being served.
            loadResourcePackIndex();
        }

        ~ScopedPack()
        {
            setResourcePackStreamSource (nullptr);
            loadResourcePackIndex();
        }
    };

    /** A floating pop-out list beside an effect panel in the host's main component. */
    struct SlidingFixture
    {
        SlidingFixture()
        {
            effectPanel.setComponentID ("effectControlComponent");
            host.main.addAndMakeVisible (effectPanel);
            // Reaches from 768 to 1024. The Escape test measures the opened panel from that right
            // edge.
            effectPanel.setBounds (768, 33, 256, 600);

            list = std::make_unique<GenericImageList> (false, false, juce::String(), false);
            list->popOut = true;
            list->title = "Wood Choice";
            // The list holds a plain pointer, so the recorder has to outlive it.
            list->callback = &recorder;
            list->setEmbeddedPictures (pictures (7));
            host.main.addAndMakeVisible (*list);
            list->setBounds (700, 100, 50, 50);
            list->setColumns (3);
        }

        ~SlidingFixture()
        {
            // The list goes first, while the recorder and the main component it uses still exist.
            list.reset();
        }

        // Differs from isOpen(), which turns false as soon as a close begins. The panel stays a
        // child of the main component until it has slid out.
        bool panelShown() const
        {
            auto* panel = list->getSlidePanel();
            return panel != nullptr && panel->getParentComponent() == &host.main;
        }

        Host host;
        juce::Component effectPanel;
        Recorder recorder;
        std::unique_ptr<GenericImageList> list;
    };
}

TEST (GenericImageList, SevenItemsInThreeColumnsGiveCellsOf88WithGapsOf13)
{
    Host host;
    GenericImageList list (false, false, {}, false);
    list.setEmbeddedPictures (pictures (7));
    list.setSize (316, 400);
    list.setColumns (3);

    ASSERT_NE (list.getScroller(), nullptr);
    EXPECT_EQ (list.getScroller()->getWidth(), 316);
    EXPECT_EQ (list.getCellSize(), 88);
    // The numbers fill the width exactly: three cells of 88 and four gaps of 13 make 264 + 52 =
    // 316.
    EXPECT_EQ (list.getGap(), 13);

    // Keyed by the top edge, so the rows come out from top to bottom, with the left edges in item
    // order.
    std::map<int, std::vector<int>> rows;
    for (int i = 0; i < 7; ++i)
    {
        auto* button = list.getItemButton (i);
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getWidth(), 88);
        rows[button->getY()].push_back (button->getX());
    }

    ASSERT_EQ (rows.size(), 3u);
    // Columns start 88 + 13 = 101 apart, from 13. Seven items leave a single one in the third row.
    const std::vector<std::vector<int>> expected { { 13, 114, 215 }, { 13, 114, 215 }, { 13 } };
    int r = 0;
    for (auto& [y, xs] : rows)
    {
        // Rows use the same step of 101 but begin at 5, giving 5, 106 and 207.
        EXPECT_EQ (y, 5 + r * 101);
        EXPECT_EQ (xs, expected[(size_t) r]);
        ++r;
    }

    // The highlight sits 3 pixels round the selected item.
    list.selectItem (4);
    // Item 4 is the middle one of the second row, at 114, 106, so the highlight starts at 111,
    // 103.
    EXPECT_EQ (list.getHighlight()->getPosition(), list.getItemButton (4)->getPosition() - juce::Point<int> (3, 3));
}

TEST (GenericImageList, EscapeInAnOpenPanelActsAsClose)
{
    SlidingFixture f;
    // The list counts as open at once, while its panel is still on its way in.
    f.list->clickOpener();
    ASSERT_TRUE (f.list->isOpen());
    ASSERT_TRUE (f.panelShown());
    EXPECT_EQ (f.list->getOpener()->getName(), "ImageButtonOpened");
    EXPECT_EQ (f.host.modalCount, 1);

    // The final position can be checked only when the timer has stopped and the slide is over.
    ASSERT_TRUE (runLoopUntil ([&] { return ! f.list->isTimerRunning (GenericImageList::openedTimer) && ! f.list->isSliding(); }));
    EXPECT_EQ (f.list->getSlidePanel()->getRight(), 1024 + GenericImageList::floatingExtra);

    EXPECT_TRUE (f.list->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), f.list->getSlidePanel()));
    EXPECT_FALSE (f.list->isOpen());
    EXPECT_EQ (f.list->getOpener()->getName(), "ImageButtonClosed");
    // Sliding out takes time, so the panel and the modal state are awaited, although isOpen() is
    // already false.
    ASSERT_TRUE (runLoopUntil ([&] { return ! f.panelShown() && f.host.modalCount == 0; }));
    EXPECT_TRUE (f.recorder.chosen.empty());

    // Other keys are reported as not handled, so they can pass on to someone else. No originating
    // component is needed for that.
    EXPECT_FALSE (f.list->keyPressed (juce::KeyPress ('a'), nullptr));
}

TEST (GenericImageList, OwnerHandlesCloseGetsTheCloseButtonOnEscape)
{
    struct Handler : GenericImageListCloseHandler
    {
        void imageListCloseClicked (juce::Button* button) override { names.add (button->getName()); }
        juce::StringArray names;
    } handler;

    Host host;
    // The last argument gives the list a close button and leaves the closing to its owner. Escape
    // then reports that button to the handler, just as a click on it would be named.
    GenericImageList list (false, false, {}, true);
    list.closeHandler = &handler;
    list.setEmbeddedPictures (pictures (3));
    host.main.addAndMakeVisible (list);
    list.setBounds (0, 0, 300, 400);
    list.setColumns (3);

    ASSERT_NE (list.getCloseButton(), nullptr);
    EXPECT_TRUE (list.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), &list));
    EXPECT_EQ (handler.names, juce::StringArray ("ImageListCancel"));
}

TEST (GenericImageList, AChoiceIsReportedAfterTheCloseWhenAutoCloseIsOn)
{
    struct Case { bool autoClose; bool staysOpen; };

    for (const auto& c : { Case { true, false }, Case { false, true } })
    {
        SlidingFixture f;
        // Stored before the list is opened, so the choice below is made under the setting of this
        // case.
        f.host.settings.setValue (GenericImageList::shouldCloseKey, c.autoClose);
        f.list->clickOpener();
        ASSERT_TRUE (runLoopUntil ([&] { return ! f.list->isTimerRunning (GenericImageList::openedTimer) && ! f.list->isSliding(); }));

        const auto clicked = juce::Time::getMillisecondCounter();
        // triggerClick only posts the click, so nothing is chosen until the loop runs.
        f.list->getItemButton (2)->triggerClick();
        ASSERT_TRUE (runLoopUntil ([&] { return ! f.recorder.chosen.empty(); })) << c.autoClose;

        EXPECT_EQ (f.recorder.chosen, std::vector<int> { 2 });
        EXPECT_EQ (f.list->getSelectedIndex(), 2);
        // When auto-close is on, the list is already closed by the time the report arrives. When
        // it is off, the choice leaves the list open.
        EXPECT_EQ (f.list->isOpen(), c.staysOpen);
        // Unsigned subtraction stays right even if the millisecond counter wraps between the two
        // readings.
        const auto waited = f.recorder.times.front() - clicked;

        // A report at once is the fault. The framework counts a new timer's wait from its
        // thread's last step, so the report may come up to 100 ms early.
        if (c.autoClose)
            EXPECT_GE (waited, (juce::uint32) GenericImageList::reportDelayMs - 100);
        else
            EXPECT_TRUE (f.panelShown());

        // Both cases end with the panel gone, so the fixture is not torn down in the middle of a
        // slide.
        f.list->closeList();
        runLoopUntil ([&] { return ! f.panelShown(); });
    }
}

TEST (GenericImageList, UncheckingAutoCloseStoresFalseAtOnce)
{
    SlidingFixture f;
    f.list->clickOpener();

    // The checkbox is looked up by name among the panel's children. It stays null if the name is
    // missing or belongs to another type.
    KvCheckbox* box = nullptr;
    for (auto* child : f.list->getSlidePanel()->getChildren())
        if (child->getName() == "shouldCloseImageListCheckbox")
            box = dynamic_cast<KvCheckbox*> (child);

    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (box->isChecked());
    ASSERT_NE (box->getTitleLabel(), nullptr);
    EXPECT_EQ (box->getTitleLabel()->getText(), "Check to Auto-Close");

    // Taken after opening, so the comparison below counts only the save caused by the toggle.
    const int savesBefore = f.host.saves;
    box->toggle();
    EXPECT_FALSE (box->isChecked());
    // A missing key would fall back to the default of true in the next check, so its presence is
    // established first.
    ASSERT_TRUE (f.host.settings.containsKey (GenericImageList::shouldCloseKey));
    EXPECT_FALSE (f.host.settings.getBoolValue (GenericImageList::shouldCloseKey, true));
    EXPECT_EQ (f.host.saves, savesBefore + 1);
    EXPECT_FALSE (GenericImageList::shouldCloseAfterChoice());
}

TEST (GenericImageList, ItemsAreFoundByNameWithoutExtensionIgnoringCase)
{
    Host host;
    ScopedPack pack ("Thumbnail_Test", { "ash.png", "oak.png", "teak.png" });

    GenericImageList list (false, false, {}, false);
    // The return value is the number of items found in the group.
    EXPECT_EQ (list.setSource ("Thumbnail_Test"), 3);
    list.setSize (316, 300);
    list.setColumns (3);

    struct Case { const char* name; int index; };
    // Oak.png matches oak.png at 1 whatever its case, and TEAK needs no extension. walnut matches
    // nothing and falls back to 0, the first item.
    for (const auto& c : { Case { "Oak.png", 1 }, Case { "TEAK", 2 }, Case { "walnut", 0 }, Case { "ash.jpg", 0 } })
    {
        // Starting from 2 shows that an unknown name moves the selection to 0 instead of leaving
        // it where it was.
        list.selectItem (2);
        list.selectItemNamed (c.name);
        EXPECT_EQ (list.getSelectedIndex(), c.index) << c.name;
    }

    // A list without items selects nothing.
    GenericImageList empty (false, false, {}, false);
    empty.setSize (100, 100);
    empty.rebuild();
    empty.selectItemNamed ("oak");
    // An empty list also answers 0, so an index of 0 does not prove that an item exists.
    EXPECT_EQ (empty.getSelectedIndex(), 0);
}

TEST (GenericImageList, AHoverPreviewClosesAfterTenSecondsAndOnLeaving)
{
    Host host;
    juce::Component window;
    host.main.addAndMakeVisible (window);
    window.setBounds (0, 0, 600, 600);

    GenericImageList list (false, false, {}, false);
    list.hoverPreview = true;
    list.setEmbeddedPictures (pictures (3));
    window.addAndMakeVisible (list);
    list.setBounds (0, 0, 316, 300);
    list.setColumns (3);

    auto* button = dynamic_cast<ImageListButton*> (list.getItemButton (1));
    ASSERT_NE (button, nullptr);
    const auto event = VeltraTest::mouseAt (*button, { 5.0f, 5.0f });

    button->mouseEnter (event);
    ASSERT_NE (button->getHoverComponent(), nullptr);
    EXPECT_EQ (button->getHoverComponent()->getName(), "hoverOverComponent");
    EXPECT_EQ (button->getHoverComponent()->getWidth(), 300);
    EXPECT_TRUE (ImageListHover::isShowing (*button->getHoverComponent()));
    EXPECT_EQ (button->getTimerInterval (ImageListHover::timerId), ImageListHover::showMs);

    // Calls the timer by hand instead of waiting for showMs to pass.
    button->timerCallback (ImageListHover::timerId);
    EXPECT_FALSE (ImageListHover::isShowing());
    EXPECT_EQ (button->getHoverComponent(), nullptr);

    // Entering another button closes the first preview.
    auto* other = dynamic_cast<ImageListButton*> (list.getItemButton (2));
    // The first preview is opened again, so that entering the other button has something to close.
    button->mouseEnter (event);
    other->mouseEnter (VeltraTest::mouseAt (*other, { 5.0f, 5.0f }));
    EXPECT_TRUE (ImageListHover::isShowing (*other->getHoverComponent()));

    // At x = 500 the pointer is far outside a button 88 pixels wide.
    other->mouseExit (VeltraTest::mouseAt (*other, { 500.0f, 5.0f }));
    EXPECT_FALSE (ImageListHover::isShowing());
}

TEST (KvLabelImageList, IsSixtyHighWithItsFiftyPointListAtTheRightEnd)
{
    Host host;
    // The row is built from this group name, so the pack has to be served before the row is made.
    ScopedPack pack ("Thumbnail_WoodTextures", { "ash.png", "oak.png" });

    juce::Component inspector;
    inspector.setSize (300, 400);
    auto row = std::make_unique<KvLabelImageList> ("layerWoodChoice", "Wood Choice", "Thumbnail_WoodTextures", "Wood Choice",
                                                   false, 0, "0, 0, left + parent.width, top + parent.height", false, true);
    inspector.addAndMakeVisible (*row);

    // The width of 300 follows the inspector, but the height stays 60 although the layout string
    // names the parent's height of 400.
    EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (0, 0, 300, 60));
    auto* list = row->getImageList();
    // The list starts at 245 and ends at 295, which leaves 5 pixels at the right. From y = 10 it
    // reaches down to the row's lower edge at 60.
    EXPECT_EQ (list->getBounds(), juce::Rectangle<int> (300 - 55, 10, 50, 50));
    EXPECT_EQ (list->getItemCount(), 2);
    EXPECT_EQ (row->getCaption()->getText(), "Wood Choice");
    // The caption ends at 230, 15 pixels before the list begins.
    EXPECT_EQ (row->getCaption()->getRight(), 300 - 50 - 20);

    // The key is matched without regard to case, as in the list itself, so Oak.png finds oak.png.
    row->selectKey ("Oak.png");
    EXPECT_EQ (list->getSelectedIndex(), 1);
    row->selectIndex (0);
    EXPECT_EQ (list->getSelectedIndex(), 0);
    row.reset();
}

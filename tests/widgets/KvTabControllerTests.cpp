/*
 * Drives the tab row, the page controller, the pages and the title bubble together, with pages
 * built by a layer through a test host. The tab row and the page controller point at each other,
 * so a click on a button selects a page and a page shown by code moves the selected button. Pages
 * belong to the layer and are merely attached to the controller, which is why the tests detach
 * them before the layer goes, except where the order of destruction is itself under test.
 * Positions are checked as exact numbers, and the fading bubble by running the message loop.
 */
#include "WidgetTestSupport.h"

#include "layers/Layer.h"
#include "layers/LayerHost.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/tabs/KvMainTabComponent.h"
#include "widgets/tabs/KvMainTabController.h"
#include "widgets/tabs/KvTabSegmentButton.h"
#include "widgets/tabs/KvTabSegmentController.h"
#include "widgets/tabs/KvTabTextAnimationComponent.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    // Tab buttons come out at half the side of their images: 48 gives a button of 24, 60 gives 30.
    juce::Image square (int side, juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, side, side, true);
        image.clear (image.getBounds(), colour);
        return image;
    }

    /** Makes layers build their pages as tab pages, the way the application does. */
    struct PageHost : LayerHost
    {
        PageHost()  { LayerHost::setCurrent (this); }
        ~PageHost() override { LayerHost::setCurrent (nullptr); }

        std::unique_ptr<juce::Component> createControlsContainer() override { return std::make_unique<juce::Component>(); }
        std::unique_ptr<juce::Component> createTab (int, bool) override
        {
            auto page = std::make_unique<KvMainTabComponent> (0, 1);
            page->setTabImages (square (48, juce::Colours::grey), square (48, juce::Colours::white), square (48, juce::Colours::cyan));
            for (int i = 0; i < 4; ++i)
            {
                auto* row = new KvComponent ("row" + juce::String (i));
                row->setSize (10, 60);
                page->addItem (row, false);
            }
            page->layoutNow();
            return page;
        }
        void updateTab (juce::Component& tab) override
        {
            // The layer hands over a plain component, so anything that is not a tab page is passed
            // over.
            if (auto* page = dynamic_cast<KvMainTabComponent*> (&tab))
                page->updateComponent();
        }
        LayerItem* createLayerItem (Layer&, bool) override { return nullptr; }
    };

    struct PagedLayer : Layer
    {
        // Three tabs give three pages and three buttons, the numbers that the layout checks below
        // are worked out from.
        int getTabCount() const override { return 3; }
    };

    struct ShownRecorder : KvMainTabComponentCallback
    {
        void tabShown (KvMainTabComponent* page) override { shown.push_back (page); }
        std::vector<KvMainTabComponent*> shown;
    };

    /** An effect panel: a tab row above the pages of one layer, on a main component. */
    struct Panel
    {
        Panel()
        {
            host.main.setSize (600, 400);
            host.main.addAndMakeVisible (segments);
            host.main.addAndMakeVisible (pages);
            // Both are 256 wide, which puts the middle of the tab row at 128. The pages start at y
            // 90, right where the 40-high row ends.
            segments.setBounds (100, 50, 256, 40);
            pages.setBounds (100, 90, 256, 300);
            // Each controller needs the other: clicks travel from the row to the pages, and
            // selections travel back.
            pages.tabSegmentController = &segments;
            segments.mainTabController = &pages;
        }

        ~Panel()
        {
            // In the tests the layer is declared after the panel and so is destroyed before it.
            // They therefore empty the controller themselves, and this call then finds no pages
            // left.
            pages.removeAllPages();
            host.main.removeAllChildren();
        }

        void show (Layer& l)
        {
            // Called for its effect: it builds the pages that getTabs hands out, so it has to come
            // before the loop.
            l.getMainUI();
            pages.ownerLayer = &l;
            for (auto* tab : l.getTabs())
                pages.addPage (dynamic_cast<KvMainTabComponent*> (tab));
            // Comes after the last addPage, since the width of the row depends on how many buttons
            // it holds.
            pages.layoutTabs();
        }

        KvMainTabComponent* page (int i) const { return pages.getPage (i); }

        WidgetTest::FakeHost host;
        PageHost pageHost;
        KvTabSegmentController segments;
        KvMainTabController pages;
    };

    // Counts direct children of the main component that are image components. The tab row and the
    // page controller are children too but do not match, so an idle panel gives 0.
    int bubbleCount (juce::Component& main)
    {
        int count = 0;
        for (auto* child : main.getChildren())
            if (dynamic_cast<KvImageComponent*> (child) != nullptr)
                ++count;
        return count;
    }
}

TEST (KvTabSegmentController, LaysThreeTabsOutCentredWithTheGap)
{
    Panel panel;
    PagedLayer layer;
    // Differs from the tab that layout selects, so an unwanted write to the layer during layout
    // would show up as 0.
    layer.setInitialTab (2);
    panel.show (layer);

    auto* row = panel.segments.getRow();
    ASSERT_NE (row, nullptr);
    // Each button takes its own 24 plus a gap of 14, so three need 3 * 38 = 114, and half of that,
    // 57, is taken off the centre.
    EXPECT_EQ (kvGetRelativeBounds (*row), "(parent.width / 2) - (57), 0, left + 114, top + parent.height");
    EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (128 - 57, 0, 114, 40));
    EXPECT_TRUE (row->isVisible());

    ASSERT_EQ (panel.segments.getButtons().size(), 3);
    // Half a gap comes first, then steps of 24 + 14: 7, 45, 83. The last button ends at 107,
    // leaving 7 at the right. In height, (40 - 24) / 2 gives the 8.
    const int xs[] = { 7, 45, 83 };
    for (int i = 0; i < 3; ++i)
    {
        auto* button = panel.segments.getButtons()[i];
        EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (xs[i], 8, 24, 24));
        EXPECT_EQ (button->getName(), juce::String (i));
    }

    // Tab 0 is selected and its page shown, but that was not the user's choice.
    EXPECT_EQ (panel.segments.getSelectedButton(), panel.segments.getButtons()[0]);
    EXPECT_EQ (panel.pages.getSelectedIndex(), 0);
    EXPECT_EQ (panel.page (0)->getAlpha(), 1.0f);
    EXPECT_EQ (panel.page (1)->getAlpha(), 0.0f);
    EXPECT_EQ (layer.getInitialTab(), 2) << "laying the tabs out is not a choice";
    EXPECT_EQ (panel.page (2)->getBounds(), panel.pages.getLocalBounds()) << "every page fills the controller";

    // The dark plate sits behind the selected tab, half a gap either side.
    EXPECT_EQ (panel.segments.highlightArea(), juce::Rectangle<int> (71 + 7 - 7, 0, 38, 40));
    // The plate covers x 71 to 108, so 72 lies on it and 120 lies beyond it. At y 2 both points
    // are above the buttons, which start at y 8, so no tab picture interferes.
    const auto picture = WidgetTest::paint (panel.segments);
    EXPECT_EQ (picture.getPixelAt (72, 2), juce::Colour (52, 52, 52));
    EXPECT_EQ (picture.getPixelAt (120, 2).getAlpha(), 0) << "transparent elsewhere";

    // A second layout with the row in place changes nothing.
    panel.pages.layoutTabs();
    EXPECT_EQ (panel.segments.getRow(), row);
    panel.pages.removeAllPages();  // before the layer deletes them
}

TEST (KvTabSegmentController, HidesTheRowForOneTabOrWhenAskedTo)
{
    struct Case { int tabs; bool showTabRow; bool rowVisible; bool plate; };
    const Case cases[] = {
        { 1, true, false, false },
        { 2, true, true, true },
        { 3, false, false, true },  // the plate is still drawn
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tabs);
        KvTabSegmentController segments;
        segments.setSize (256, 40);
        segments.showTabRow = c.showTabRow;
        for (int i = 0; i < c.tabs; ++i)
            segments.addTabButton (new KvTabSegmentButton ("tab", square (48, juce::Colours::grey), square (48, juce::Colours::white),
                                                           square (48, juce::Colours::cyan), 1.0f));
        segments.layoutTabs();
        // The row exists even when it is hidden; it stays null only for a controller without
        // buttons, as checked at the end.
        ASSERT_NE (segments.getRow(), nullptr);
        // Two conditions have to hold for a visible row: more than one tab, and showTabRow. The
        // plate depends on the number of tabs alone.
        EXPECT_EQ (segments.getRow()->isVisible(), c.rowVisible);
        EXPECT_EQ (! segments.highlightArea().isEmpty(), c.plate);
    }

    KvTabSegmentController empty;
    empty.layoutTabs();
    EXPECT_EQ (empty.getRow(), nullptr);
}

TEST (KvTabSegmentController, LeftAlignedRowsStartAtZero)
{
    KvTabSegmentController segments;
    segments.centred = false;
    segments.gap = 10;
    segments.setSize (256, 40);
    for (int i = 0; i < 2; ++i)
        segments.addTabButton (new KvTabSegmentButton ("tab", square (40, juce::Colours::grey), {}, square (40, juce::Colours::cyan), 1.0f));
    segments.layoutTabs();
    // Images of 40 give buttons of 20, so two buttons with a gap of 10 each need 2 * 30 = 60.
    EXPECT_EQ (kvGetRelativeBounds (*segments.getRow()), "0, 0, left + 60, top + parent.height");
    // Half a gap, the first button, then a whole gap: the second button starts at 35.
    EXPECT_EQ (segments.getButtons()[1]->getX(), 5 + 20 + 10);
    segments.selectTab (7, true, true);  // beyond the list: ignored
    EXPECT_EQ (segments.getSelectedButton(), segments.getButtons()[0]);
}

TEST (KvTabSegmentController, ClickingAnotherTabShowsItsTitleAboveItAndSelectsThePage)
{
    Panel panel;
    PagedLayer layer;
    panel.show (layer);
    panel.page (1)->setName ("Shadow");  // the button keeps the page's title
    ShownRecorder recorder;
    // Attached after the panel was laid out, so the selection made by the layout is not recorded
    // and the list holds just what the click causes.
    panel.page (1)->callback = &recorder;

    // The selected tab: nothing.
    panel.segments.buttonClicked (panel.segments.getButtons()[0]);
    EXPECT_EQ (bubbleCount (panel.host.main), 0);
    EXPECT_EQ (layer.getInitialTab(), 0);

    auto* tab = panel.segments.getButtons()[1];
    panel.segments.buttonClicked (tab);
    ASSERT_EQ (bubbleCount (panel.host.main), 1);
    // The bubble was added last, so it is the last child of the main component.
    auto* bubble = panel.host.main.getChildren().getLast();
    auto* label = dynamic_cast<juce::Label*> (bubble->getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "Shadow");
    EXPECT_EQ (label->getName(), "KvTabControllerMessageLabel");

    // The bubble is a child of the main component and the tab sits deeper inside the row, so the
    // tab's area is converted before the two are compared.
    const auto tabArea = panel.host.main.getLocalArea (tab, tab->getLocalBounds());
    // The bubble's top is 29 above the tab and it is 20 high, which leaves 9 between the two.
    EXPECT_EQ (bubble->getY(), tabArea.getY() - 29);
    EXPECT_EQ (bubble->getHeight(), 20);
    // Centring in whole pixels can be off by one when the widths are odd.
    EXPECT_NEAR (bubble->getBounds().getCentreX(), tabArea.getCentreX(), 1);
    EXPECT_FALSE (WidgetTest::takesClicks (bubble));

    EXPECT_EQ (panel.pages.getSelectedIndex(), 1);
    EXPECT_EQ (panel.segments.getSelectedButton(), tab);
    EXPECT_EQ (panel.page (1)->getAlpha(), 1.0f);
    EXPECT_EQ (panel.page (0)->getAlpha(), 0.0f);
    EXPECT_EQ (layer.getInitialTab(), 1) << "the user's choice is remembered in the layer";
    EXPECT_EQ (recorder.shown, std::vector<KvMainTabComponent*> { panel.page (1) });
    EXPECT_FALSE (WidgetTest::takesClicks (tab)) << "the selected tab takes no clicks";
    EXPECT_TRUE (WidgetTest::takesClicks (panel.segments.getButtons()[0]));

    // Fades in, stays a second, fades out, and then the bubble is gone.
    EXPECT_TRUE (WidgetTest::runLoopUntil ([&] { return bubble->getAlpha() == 1.0f; }));
    // Counts bubbles instead of asking the pointer, because the bubble may be deleted while the
    // loop runs.
    EXPECT_TRUE (WidgetTest::runLoopUntil ([&] { return bubbleCount (panel.host.main) == 0; }));

    // showPage picks the page by identity; the shown one again does nothing.
    panel.pages.showPage (panel.page (2));
    EXPECT_EQ (panel.pages.getSelectedIndex(), 2);
    EXPECT_EQ (layer.getInitialTab(), 2);
    panel.pages.showPage (panel.page (2));
    KvMainTabComponent stranger (0, 1);
    // A page that was never added has no index here, so the selection stays at 2.
    panel.pages.showPage (&stranger);
    EXPECT_EQ (panel.pages.getSelectedIndex(), 2);
    // The recorder is declared last and destroyed first, while the page lives on in the layer, so
    // the page must not keep pointing at it.
    panel.page (1)->callback = nullptr;
    panel.pages.removeAllPages();
}

TEST (KvTabTextAnimationComponent, KeepsTheBubbleInsideTheWindow)
{
    WidgetTest::FakeHost host;
    host.main.setSize (300, 200);

    struct Case { int tabX; int expectedX; };
    // The bubble's width depends on the font, so -1 marks a position that has to be worked out
    // from the measured width.
    const Case cases[] = {
        { 290, -1 },  // ends at the window's right edge
        { 0, 0 },     // starts at 0
    };

    for (const auto& c : cases)
    {
        juce::Component tab;
        host.main.addAndMakeVisible (tab);
        tab.setBounds (c.tabX, 100, 10, 10);

        auto* message = new KvTabTextAnimationComponent();
        message->setText ("A rather long page title");
        message->placeAbove (&tab, -5);
        auto* bubble = message->getBubble();
        ASSERT_NE (bubble, nullptr);
        const int width = message->getMessageLabel()->getTextWidth() + 30;
        EXPECT_EQ (bubble->getWidth(), width);
        // At tab x 290 a centred bubble would stick out on the right, so it is pushed back until
        // it ends at 300. At tab x 0 it would start below zero and is held at 0.
        EXPECT_EQ (bubble->getX(), c.expectedX < 0 ? 300 - width : c.expectedX);
        EXPECT_EQ (bubble->getY(), 100 - 29);
        delete message;
        EXPECT_EQ (bubbleCount (host.main), 0) << "the bubble goes with its message";
        host.main.removeChildComponent (&tab);
    }

    // Wider than the window: the left edge wins.
    host.main.setSize (40, 200);
    juce::Component tab;
    host.main.addAndMakeVisible (tab);
    tab.setBounds (20, 100, 10, 10);
    auto* message = new KvTabTextAnimationComponent();
    message->setText ("Much too long for a window this narrow");
    message->placeAbove (&tab, -5);
    // Keeping the right edge inside would give 40 minus the bubble's width, which is negative, so
    // the limit at 0 must have the last word.
    EXPECT_EQ (message->getBubble()->getX(), 0);
    delete message;
}

TEST (KvTabTextAnimationComponent, GoesQuietlyWhenTheMainComponentDeletesItsBubbleFirst)
{
    WidgetTest::FakeHost host;
    // Separate from the host's own main component, so it can be destroyed while the rest of the
    // test goes on.
    auto main = std::make_unique<KvComponent>();
    struct OwnHost : KvWidgetHost
    {
        void enterModalComponent (juce::Component*, bool) override {}
        void exitModalComponent (juce::Component*) override {}
        bool alertSoundAllowed() const override { return false; }
        juce::Component* mainComponent() override { return main; }
        juce::Component* main = nullptr;
    } own;
    own.main = main.get();
    KvWidgetHost::setCurrent (&own);

    // Nothing here keeps or deletes the message once it is shown; it has to end its own life
    // together with the bubble.
    auto* message = new KvTabTextAnimationComponent();
    message->show (300);
    main.reset();  // deletes the bubble, and with it the message
    // There is no expectation to read: a timer or callback still aimed at the deleted message
    // would fire during this wait.
    WidgetTest::runLoop (50);
    // The local host is about to be destroyed and must not stay current. The fake host was
    // declared earlier and outlives it.
    KvWidgetHost::setCurrent (&host);
}

TEST (KvMainTabComponent, CarriesItsTitleAndTabButton)
{
    KvMainTabComponent page (1, 1);
    // This page has a tab button from the start, before any images are set.
    auto* home = page.getTabButton();
    ASSERT_NE (home, nullptr);
    EXPECT_EQ (home->getName(), "KvHomeTabButton");
    EXPECT_EQ (home->getWidth(), 24);
    EXPECT_EQ (home->getHeight(), 24);

    page.setName ("Shadow");
    EXPECT_EQ (page.getTitle(), "Shadow");
    EXPECT_EQ (home->title, "Shadow");

    page.setTabImages (square (60, juce::Colours::grey), square (60, juce::Colours::white), square (60, juce::Colours::cyan));
    // Fetched again because setTabImages replaces the button; the earlier pointer is not used past
    // this point. The new width is 60 / 2 = 30.
    auto* button = page.getTabButton();
    ASSERT_NE (button, nullptr);
    EXPECT_EQ (button->getWidth(), 30);
    EXPECT_EQ (page.getTitle(), "") << "empty until the next setName";
    EXPECT_EQ (button->title, "");
    page.setName ("Glow");
    EXPECT_EQ (button->title, "Glow");

    // A page keeps the scroll-bar gutter even when built full width.
    page.setSize (300, 200);
    auto* row = new KvComponent();
    row->setSize (10, 30);
    page.addItem (row, false);
    page.layoutNow();
    // The content starts at 5 and is 279 wide, so 300 - 5 - 279 = 16 stay free on the right. The
    // row of 30 makes the content 45 high.
    EXPECT_EQ (page.getController()->getBounds(), juce::Rectangle<int> (5, 0, 279, 45));
}

TEST (KvMainTabComponent, RegistersRowsOfItsOwnOperations)
{
    // Counts its updates, so a row that was registered twice would show 2 instead of 1.
    struct CountingRow : KvComponent
    {
        CountingRow() { setSize (20, 20); }
        void updateComponent() override { ++updates; }
        int updates = 0;
    };

    KvMainTabComponent page (0, 1);
    page.setSize (300, 300);
    auto* appended = new CountingRow();
    page.appendItem (appended);
    auto* a = new CountingRow();
    auto* b = new CountingRow();
    auto* c = new CountingRow();
    page.addTriple (a, b, c, false);
    auto* slider = new juce::Slider ("sizeSlider");
    slider->setSize (100, 30);
    page.addItem (slider, false);
    page.layoutNow();

    page.updateComponent();
    // Rows are registered whichever way they come in: this one through appendItem, the next
    // through addTriple.
    EXPECT_EQ (appended->updates, 1);
    EXPECT_EQ (c->updates, 1);
    // The slider is named sizeSlider and is found by the part before the Slider ending.
    EXPECT_EQ (page.findSlider ("size"), slider);

    page.rebuild (10, 10);
    // After a rebuild the old rows must no longer be reached by updates, so the list has to be
    // empty.
    EXPECT_TRUE (page.getUpdateList().isEmpty());
}

namespace
{
    /** Destroys the panel's controllers and the layer in a chosen order. */
    void tearDown (bool layerFirst, bool detachFirst)
    {
        WidgetTest::FakeHost host;
        PageHost pageHost;
        // Held by pointers so that each can be destroyed at a chosen moment; as plain locals they
        // would go in one fixed order.
        auto layer = std::make_unique<PagedLayer>();
        auto segments = std::make_unique<KvTabSegmentController>();
        auto pages = std::make_unique<KvMainTabController>();
        host.main.setSize (400, 400);
        host.main.addAndMakeVisible (*segments);
        host.main.addAndMakeVisible (*pages);
        pages->setBounds (0, 40, 256, 300);
        pages->tabSegmentController = segments.get();
        segments->mainTabController = pages.get();

        layer->getMainUI();
        pages->ownerLayer = layer.get();
        for (auto* tab : layer->getTabs())
            pages->addPage (dynamic_cast<KvMainTabComponent*> (tab));
        pages->layoutTabs();
        segments->buttonClicked (segments->getButtons()[2]);  // leaves a bubble running

        if (detachFirst)
        {
            // Detaching also empties the tab row, so its buttons and the row component go, while
            // the pages stay alive in the layer.
            pages->removeAllPages();
            EXPECT_EQ (pages->getNumChildComponents(), 0);
            EXPECT_EQ (pages->getNumPages(), 0);
            EXPECT_TRUE (segments->getButtons().isEmpty());
            EXPECT_EQ (segments->getRow(), nullptr);
            for (auto* tab : layer->getTabs())
                EXPECT_EQ (tab->getParentComponent(), nullptr) << "detached, not deleted";
        }

        if (layerFirst)
        {
            // Without detaching first, the pages are deleted while still attached. The controller
            // has to notice, so getPage must give null instead of a stale pointer.
            layer->deleteMainUI();
            EXPECT_TRUE (layer->getTabs().empty());
            EXPECT_EQ (pages->getPage (0), nullptr);
            pages->selectPage (1, true);  // pages gone: nothing to do
            layer.reset();
            pages.reset();
            segments.reset();
        }
        else
        {
            // Destroying the controllers must not take the pages with them: the layer still lists
            // its tabs, now without a parent, and deletes them itself.
            pages.reset();
            segments.reset();
            for (auto* tab : layer->getTabs())
                EXPECT_EQ (tab->getParentComponent(), nullptr);
            layer->deleteMainUI();
            layer.reset();
        }

        // The bubble is a child of the main component, so it outlasts the controllers and the
        // layer and has to finish without them.
        ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return bubbleCount (host.main) == 0; }));
    }
}

TEST (KvMainTabController, PagesBelongToTheLayerWhicheverGoesFirst)
{
    struct Case { const char* what; bool layerFirst; bool detachFirst; };
    // The four combinations of the two flags, so each order runs both with and without detaching.
    const Case cases[] = {
        { "detach, layer, controller", true, true },
        { "detach, controller, layer", false, true },
        { "controller without detaching, then layer", false, false },
        { "layer without detaching, then controller", true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        tearDown (c.layerFirst, c.detachFirst);
    }
}

TEST (KvMainTabController, AddsPagesTransparentAndNamedByTheirTitle)
{
    KvMainTabController pages;
    pages.setSize (256, 300);
    KvMainTabComponent page (0, 1);
    page.setName ("Fill");
    pages.addPage (&page);
    EXPECT_EQ (page.getAlpha(), 0.0f);
    EXPECT_TRUE (page.isVisible());
    EXPECT_EQ (page.getBounds(), pages.getLocalBounds());
    EXPECT_NE (page.getTabButton(), nullptr) << "without a tab row the page keeps its button";
    pages.selectPage (0, false);
    EXPECT_EQ (page.getAlpha(), 1.0f);
    // The page is a local declared after the controller and is destroyed first, so it is taken out
    // before that. With no pages left the selected index is -1.
    pages.removeAllPages();
    EXPECT_EQ (pages.getSelectedIndex(), -1);
}

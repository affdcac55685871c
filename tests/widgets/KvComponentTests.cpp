/*
 * Tests the basic components: who deletes a child, when a click outside a modal component is
 * reported, and what the simple drawing and label classes produce. Lifetimes are made visible by
 * children and parents that write to a shared log as they die, so one joined string proves both
 * the order and that nothing died twice. The modal tests need a fake host and a running message
 * loop, because reports and self-deletion come after the call that causes them. The drawing tests
 * paint into an image and read single pixels.
 */
#include "WidgetTestSupport.h"

#include "widgets/base/KvBorderComponent.h"
#include "widgets/base/KvColorComponent.h"
#include "widgets/base/KvComponent.h"
#include "widgets/base/KvImageComponent.h"
#include "widgets/base/KvInputCloseComponent.h"
#include "widgets/base/KvLabel.h"
#include "widgets/base/KvPaintComponent.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    /** A child that writes its name into a shared log as it dies, and whether its parent was still there. */
    struct TrackedChild : public juce::Component
    {
        TrackedChild (const juce::String& name, juce::StringArray& logToUse) : log (logToUse) { setName (name); }
        ~TrackedChild() override
        {
            // The parent is looked up in this destructor's body, before the component base
            // detaches the child. "+parent" therefore means the child was still attached when its
            // deletion began.
            log.add (getName() + (getParentComponent() != nullptr ? "+parent" : "-parent"));
        }
        juce::StringArray& log;
    };

    struct TrackedParent : public KvComponent
    {
        explicit TrackedParent (juce::StringArray& logToUse) : KvComponent ("parent"), log (logToUse) {}
        // Runs before the destructor of KvComponent, which deletes the children, so "parent" comes
        // first in the log.
        ~TrackedParent() override { log.add ("parent"); }
        juce::StringArray& log;
    };

    struct RecordingModalCallback : public KvModelInputCallback
    {
        void modalInputAttempted (juce::Component* c) override { reported.push_back (c); }
        std::vector<juce::Component*> reported;
    };
}

TEST (KvComponent, DeletesItsChildrenLastFirstWhileItStillStands)
{
    juce::StringArray log;
    {
        TrackedParent parent (log);
        for (auto name : { "a", "b", "c" })
            parent.addAndMakeVisible (new TrackedChild (name, log));
    }
    // The subclass destructor runs first; the children go while the component base still holds them.
    EXPECT_EQ (log.joinIntoString (","), "parent,c+parent,b+parent,a+parent");
}

TEST (KvComponent, DetachesForeignChildrenInEitherOrderOfDestruction)
{
    juce::StringArray log;

    // The owner outlives the container: the child is detached, not deleted.
    auto page = std::make_unique<TrackedChild> ("page", log);
    {
        auto container = std::make_unique<KvComponent> ("container");
        container->addAndMakeVisible (new TrackedChild ("owned", log));
        // The unique_ptr keeps ownership. If the container deleted this child as it does its own,
        // the page would be destroyed twice.
        container->addForeignChild (page.get());
        EXPECT_TRUE (container->isForeignChild (page.get()));
        EXPECT_TRUE (page->isVisible());
    }
    EXPECT_EQ (log.joinIntoString (","), "owned+parent");
    EXPECT_EQ (page->getParentComponent(), nullptr);

    // The owner goes first: the container must not touch the dead child later.
    log.clear();
    auto container = std::make_unique<KvComponent> ("container");
    container->addForeignChild (page.get(), false);
    // A dying component removes itself from its parent, so the container has no children left.
    // Destroying the container afterwards must add nothing to the log.
    page.reset();
    EXPECT_EQ (container->getNumChildComponents(), 0);
    container.reset();
    EXPECT_EQ (log.joinIntoString (","), "page+parent");
}

TEST (KvComponent, AForeignChildTakenOverByAnotherParentIsNoLongerForeign)
{
    juce::StringArray log;
    auto page = std::make_unique<TrackedChild> ("page", log);
    KvComponent first ("first");
    first.addForeignChild (page.get());

    juce::Component other;
    // Adding the page to another parent takes it out of the first one, and its foreign mark must
    // go too. A mark left behind would keep the first container from deleting the page once it
    // owns it.
    other.addAndMakeVisible (page.get());
    EXPECT_FALSE (first.isForeignChild (page.get()));

    // Re-added as an owned child of the first container, it is deleted with it.
    first.addAndMakeVisible (page.release());
    // The page was handed over with release(), so the container is now its only owner. The log is
    // declared first because the page still writes to it while the container is destroyed.
    EXPECT_FALSE (first.isForeignChild (first.getChildComponent (0)));
}

TEST (KvComponent, ReportsAClickOutsideItWhileModalWhenTheButtonIsReleased)
{
    WidgetTest::FakeHost host;
    KvComponent dialog ("dialog");
    RecordingModalCallback callback;
    dialog.modalInputCallback = &callback;
    dialog.enterModalState (false);

    {
        // The button counts as held until this block ends. The attempt is made during that time,
        // so its report has to wait for the release.
        WidgetTest::ScopedMouseButtons held (true);
        dialog.inputAttemptWhenModal();
        WidgetTest::runLoop (60);
        EXPECT_TRUE (callback.reported.empty()) << "reported while the button is still down";
    }

    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! callback.reported.empty(); }));
    // Keeps the loop going after the first report, so that a second one for the same click would
    // show up in the count.
    WidgetTest::runLoop (40);
    ASSERT_EQ (callback.reported.size(), 1u);
    EXPECT_EQ (callback.reported[0], &dialog);

    // Without a listener a click outside only gets the framework's own reaction.
    dialog.modalInputCallback = nullptr;
    dialog.inputAttemptWhenModal();
    WidgetTest::runLoop (40);
    EXPECT_EQ (callback.reported.size(), 1u);
    dialog.exitModalState (0);
}

TEST (KvInputCloseComponent, EndsItsModalStateTellsItsOwnerAndDeletesItself)
{
    WidgetTest::FakeHost host;

    struct Owner : public KvModelInputCallback
    {
        explicit Owner (WidgetTest::FakeHost& h) : host (h) {}
        void modalInputAttempted (juce::Component* c) override
        {
            host.log.push_back ("callback");
            EXPECT_EQ (c, popup);
            // The pop-up deletes itself after closing, so its owner has to drop the pointer here.
            popup = nullptr;
        }
        WidgetTest::FakeHost& host;
        juce::Component* popup = nullptr;
    } owner (host);

    auto* first = new KvInputCloseComponent ("about");
    auto* second = new KvInputCloseComponent ("other");
    EXPECT_FALSE (host.alertAllowed);
    // Nobody called enterModalState(), so the constructor did. The argument false asks for any
    // modal component, not just the foremost, as the second pop-up now lies on top of the first.
    EXPECT_TRUE (first->isCurrentlyModal (false));

    owner.popup = first;
    first->modalInputCallback = &owner;
    juce::Component::SafePointer<juce::Component> watch (first);

    first->inputAttemptWhenModal();
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return watch == nullptr; }));

    // Both pop-ups enter on construction. The first has to leave its modal state before its owner
    // hears of it, so "exit" comes before "callback".
    const std::vector<juce::String> expected { "enter", "enter", "exit", "callback" };
    EXPECT_EQ (host.log, expected);
    EXPECT_EQ (owner.popup, nullptr);
    EXPECT_EQ (host.modalCount, 1) << "the second pop-up keeps the main component modal";

    // This pop-up has no callback set; it must still end its modal state and delete itself.
    second->inputAttemptWhenModal();
    juce::Component::SafePointer<juce::Component> watchSecond (second);
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return watchSecond == nullptr; }));
    EXPECT_EQ (host.modalCount, 0);
}

TEST (KvColorComponent, ShowsWhiteUntilAColourWordIsSet)
{
    KvColorComponent colour;
    colour.setSize (4, 4);
    EXPECT_EQ (WidgetTest::paint (colour).getPixelAt (2, 2), juce::Colours::white);

    // Bytes in memory order: alpha, red, green, blue.
    colour.setColor (KvColorComponent::wordFromBytes (255, 200, 100, 50));
    EXPECT_EQ (WidgetTest::paint (colour).getPixelAt (2, 2), juce::Colour (200, 100, 50));

    const juce::uint8 bytes[4] { 255, 10, 20, 30 };
    std::uint32_t word;
    // Copying the bytes tests the layout in memory and not a particular integer value.
    std::memcpy (&word, bytes, 4);
    EXPECT_EQ (KvColorComponent::colourFromWord (word), juce::Colour (10, 20, 30));
}

TEST (KvBorderComponent, DrawsABlackFrameInsideTheColouredOneAndLeavesTheMiddleEmpty)
{
    KvBorderComponent border (juce::Colours::red);
    border.setSize (10, 10);
    const auto image = WidgetTest::paint (border);

    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (9, 5), juce::Colours::red);
    // Both frames are one pixel thick: red on rows and columns 0 and 9, black on 1 and 8. The
    // centre keeps alpha 0, so whatever lies behind shows through.
    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (8, 8), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0);
}

TEST (KvLabel, TextWidthIsTheOneLineWidthPlusTheLeftInset)
{
    KvLabel empty ("empty", {});
    EXPECT_EQ (empty.getTextWidth(), 5);

    KvLabel label ("name", "Width of a tab");
    EXPECT_EQ (label.getName(), "name");
    EXPECT_EQ (label.getText(), "Width of a tab");
    // The text width is cut to a whole number before the inset of 5 is added; rounding it up could
    // give one more.
    EXPECT_EQ (label.getTextWidth(), (int) label.getFont().getStringWidthFloat ("Width of a tab") + 5);

    label.setBorderSize (juce::BorderSize<int> (1, 12, 1, 1));
    // BorderSize takes top, left, bottom, right, so 12 is the left inset. The right inset of 1
    // does not count.
    EXPECT_EQ (label.getTextWidth(), (int) label.getFont().getStringWidthFloat ("Width of a tab") + 12);
}

TEST (KvPaintComponent, LeavesAllDrawingToItsCallback)
{
    struct Painter : public KvPaintComponentCallback
    {
        void paint (KvPaintComponent& c, juce::Graphics& g) override
        {
            painted = &c;
            g.fillAll (juce::Colours::green);
        }
        KvPaintComponent* painted = nullptr;
    } painter;

    // The component calls the painter by reference, so the painter is declared first and outlives
    // it.
    KvPaintComponent preview ("preview", painter);
    preview.setSize (6, 6);
    EXPECT_EQ (WidgetTest::paint (preview).getPixelAt (3, 3), juce::Colours::green);
    EXPECT_EQ (painter.painted, &preview);
}

TEST (KvUpdateComponent, RefreshesEveryBoundChildAndNothingElse)
{
    struct Bound : public KvComponent
    {
        void updateComponent() override { ++updates; }
        int updates = 0;
    };

    KvComponent container ("container");
    auto* a = new Bound();
    auto* b = new Bound();
    container.addAndMakeVisible (a);
    container.addAndMakeVisible (new juce::Label());
    container.addAndMakeVisible (b);
    container.addAndMakeVisible (new KvImageComponent ("image"));

    // The plain label and the image between the bound children must be passed over without
    // stopping the walk. Each bound child is refreshed exactly once.
    KvUpdateComponent::updateChildrenOf (container);
    EXPECT_EQ (a->updates, 1);
    EXPECT_EQ (b->updates, 1);
}

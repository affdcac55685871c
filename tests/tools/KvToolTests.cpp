/*
 * Covers a single tool: its panel, its faces, the observers it notifies, its link to the document
 * view and the request it sends to the host when clicked. The fixture supplies a view and a tool,
 * and makeCurrent joins them by setting the document, making the tool current in the view and
 * activating it. Being current belongs to the view and being active to the tool; several tests set
 * one without the other. Recording fakes stand in for the observers and the host.
 */
#include "layers/view/ViewTestSupport.h"
#include "tools/KvTool.h"
#include "tools/KvToolCallback.h"
#include "tools/KvToolHost.h"
#include "widgets/base/KvComponent.h"

#include <gtest/gtest.h>

namespace
{
    // One flat colour per face, so a single pixel is enough to tell which face is in use.
    juce::Image face (juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, 16, 16, true);
        image.clear (image.getBounds(), colour);
        return image;
    }

    struct RecordingCallback : KvToolCallback
    {
        void toolActiveChanged (KvTool* tool, bool active) override { calls.push_back ({ tool, active }); }
        std::vector<std::pair<KvTool*, bool>> calls;
    };

    // Registers itself as the current host for its lifetime. It only stores the requests, so a
    // click never changes the tool's state in these tests.
    struct RecordingHost : KvToolHost
    {
        RecordingHost()  { KvToolHost::setCurrent (this); }
        ~RecordingHost() override { KvToolHost::setCurrent (nullptr); }
        void setCurrentTool (KvTool* tool) override { requests.push_back (tool); }
        std::vector<KvTool*> requests;
    };

    struct CountingUpdate : KvComponent
    {
        void updateComponent() override { ++updates; }
        int updates = 0;
    };

    // The view is handed a raw pointer to the image, so the image is declared first and destroyed
    // last; the tool, declared after the view, goes before it.
    struct ToolFixture : ::testing::Test
    {
        ToolFixture()
        {
            view.setSize (400, 300);
            view.setDocumentImage (image.get());
        }

        /** Makes the tool current the way the main component does. */
        void makeCurrent (KvTool& t)
        {
            t.setToolDocument (&view);
            view.setCurrentTool (&t);
            t.setToolActive (true);
        }

        std::unique_ptr<KvImageRgbaBytes> image = ViewTest::filledImage (100, 80, 0xFFFFFFFFu);
        GenericAppDocument view { false };
        // The colours follow the constructor's order of normal, over and down: grey, white and
        // black.
        KvTool tool { "tool", face (juce::Colours::grey), face (juce::Colours::white), face (juce::Colours::black) };
    };
}

TEST_F (ToolFixture, StartsInactiveWithAnEmptyPanelAndIgnoresClicksOnItsFace)
{
    EXPECT_FALSE (tool.isToolActive());
    EXPECT_EQ (tool.getName(), "tool");
    EXPECT_EQ (tool.getToolUIComponent().getComponentID(), "toolUIComponent");
    EXPECT_EQ (tool.getToolUIComponent().getNumChildComponents(), 0);
    // Both start as true, so the false results below can only come from the call.
    bool clicksOnSelf = true, clicksOnChildren = true;
    tool.getInterceptsMouseClicks (clicksOnSelf, clicksOnChildren);
    EXPECT_FALSE (clicksOnSelf);
    EXPECT_FALSE (clicksOnChildren);
    EXPECT_EQ (tool.getDocument(), nullptr);

    // The panel fills whatever the tool strip puts it in.
    juce::Component strip;
    strip.setSize (256, 500);
    strip.addAndMakeVisible (tool.getToolUIComponent());
    EXPECT_EQ (tool.getToolUIComponent().getBounds(), juce::Rectangle<int> (0, 0, 256, 500));
    strip.removeChildComponent (&tool.getToolUIComponent());

    juce::Component otherStrip;
    otherStrip.setSize (100, 50);
    otherStrip.addAndMakeVisible (tool.getToolUIComponent());
    EXPECT_EQ (tool.getToolUIComponent().getBounds(), juce::Rectangle<int> (0, 0, 100, 50));
    // The panel has to follow a parent that is resized later too, from 100 x 50 to 120 x 70, and
    // not only take its size when added.
    otherStrip.setSize (120, 70);
    EXPECT_EQ (tool.getToolUIComponent().getBounds(), juce::Rectangle<int> (0, 0, 120, 70));
    otherStrip.removeChildComponent (&tool.getToolUIComponent());
}

// Activation is shown by swapping images: the normal face becomes the black down image, and
// deactivating must bring back the grey and white originals.
TEST_F (ToolFixture, ActivationTellsBothObserversAndSwapsTheFaces)
{
    RecordingCallback first, second;
    tool.toolCallback = &first;
    tool.secondToolCallback = &second;

    tool.setToolActive (true);   // no document: observers and faces only
    EXPECT_TRUE (tool.isToolActive());
    ASSERT_EQ (first.calls.size(), 1u);
    EXPECT_EQ (first.calls[0], std::make_pair (&tool, true));
    ASSERT_EQ (second.calls.size(), 1u);
    EXPECT_EQ (tool.getNormalImage().getPixelAt (1, 1), juce::Colours::black) << "active: all faces show the down image";

    tool.setToolActive (false);
    EXPECT_EQ (first.calls.back(), std::make_pair (&tool, false));
    EXPECT_EQ (tool.getNormalImage().getPixelAt (1, 1), juce::Colours::grey);
    EXPECT_EQ (tool.getOverImage().getPixelAt (1, 1), juce::Colours::white);
}

TEST_F (ToolFixture, DeactivatingTheCurrentToolClearsTheViewsPointerOnlyWhenItIsCurrent)
{
    makeCurrent (tool);
    ASSERT_EQ (view.getCurrentTool(), &tool);

    // A cursor other than the normal one is set first, otherwise the reset could not be seen.
    view.setMouseCursor (juce::MouseCursor::CrosshairCursor);
    tool.setToolActive (false);
    EXPECT_EQ (view.getCurrentTool(), nullptr);
    EXPECT_TRUE (view.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::NormalCursor));

    // Another tool is current: deactivating this one leaves it, but resets the cursor.
    ViewTest::RecordingTool other;
    view.setCurrentTool (&other);
    view.setMouseCursor (juce::MouseCursor::CrosshairCursor);
    // The tool is already inactive here, so this shows that a repeated deactivation still resets
    // the cursor instead of returning early.
    tool.setToolActive (false);
    EXPECT_EQ (view.getCurrentTool(), &other);
    EXPECT_TRUE (view.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::NormalCursor));
    // The other tool is a local and dies before the fixture's view, so the view must let go of it
    // first.
    view.setCurrentTool (nullptr);
}

// Tool and view point at each other, so both orders of destruction are tried and the survivor must
// end up with a null pointer.
TEST_F (ToolFixture, AToolDestroyedWhileCurrentLeavesTheView)
{
    {
        KvTool shortLived ("short", face (juce::Colours::grey), face (juce::Colours::white), face (juce::Colours::black));
        makeCurrent (shortLived);
        ASSERT_EQ (view.getCurrentTool(), &shortLived);
    }
    EXPECT_EQ (view.getCurrentTool(), nullptr);

    // A view destroyed first leaves the tool without a document, not with a dangling one.
    KvTool survivor ("survivor", face (juce::Colours::grey), face (juce::Colours::white), face (juce::Colours::black));
    {
        GenericAppDocument shortView (false);
        survivor.setToolDocument (&shortView);
        shortView.setCurrentTool (&survivor);
    }
    EXPECT_EQ (survivor.getDocument(), nullptr);
    // Both calls must cope with a null document.
    survivor.repaintDocument();
    survivor.setToolActive (false);
}

TEST_F (ToolFixture, ClickingAsksTheHostToSwitchTools)
{
    tool.buttonClicked (&tool);   // no host: nothing happens

    RecordingHost host;
    tool.buttonClicked (&tool);
    // The same click means two things: an inactive tool asks to become current, while an active
    // one asks for no tool, recorded as null.
    makeCurrent (tool);
    tool.buttonClicked (&tool);
    EXPECT_EQ (host.requests, (std::vector<KvTool*> { &tool, nullptr }));
}

TEST_F (ToolFixture, UpdatingThePanelReachesOnlyUpdatableChildren)
{
    tool.updateToolUI();   // empty panel

    auto* updatable = new CountingUpdate();
    // A juce::Label has no updateComponent, so the update must pass over it without failing.
    auto* plain = new juce::Label();
    tool.getToolUIComponent().addAndMakeVisible (updatable);
    tool.getToolUIComponent().addAndMakeVisible (plain);
    tool.updateToolUI();
    EXPECT_EQ (updatable->updates, 1);
}

TEST_F (ToolFixture, TheViewFeedsTheActiveCurrentToolWithItselfAsDocument)
{
    // Stores the document during the event itself, which shows what a handler can rely on. The
    // empty images are enough because no face is looked at.
    struct Recording : KvTool
    {
        Recording() : KvTool ("rec", {}, {}, {}) {}
        void documentMouseDown (const juce::MouseEvent&) override { ++downs; seen = getDocument(); }
        int downs = 0;
        GenericAppDocument* seen = nullptr;
    };

    Recording recording;
    // setToolDocument is not called in this test, so the document seen by the handler must come
    // from the view.
    view.setCurrentTool (&recording);
    view.mouseDown (ViewTest::mouseAt (view, { 5, 5 }));
    EXPECT_EQ (recording.downs, 0) << "inactive";
    // Ends the first press so that the next mouseDown starts a fresh gesture.
    view.mouseUp (ViewTest::mouseAt (view, { 5, 5 }));

    recording.setToolActive (true);
    view.mouseDown (ViewTest::mouseAt (view, { 5, 5 }));
    EXPECT_EQ (recording.downs, 1);
    EXPECT_EQ (recording.seen, &view);
    view.mouseUp (ViewTest::mouseAt (view, { 5, 5 }));
}

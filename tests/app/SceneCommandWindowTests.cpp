/*
 * Runs the merge and simplify commands on sheets in a real main window and keeps pictures of the
 * results. Each test adds coloured sheets to a blank project, takes a shot, runs a command and
 * takes another. Sampled pixels of the two shots are then compared: merging must change the
 * picture, while removing hidden material must leave it nearly as it was.
 */
#include "app/SceneCommandTestSupport.h"

#include "app/MainWindowTestSupport.h"
#include "app/QuorMainWindow.h"
#include "geometry/VeltraDesignSheet.h"
#include "geometry/scene/VeltraSceneSimplify.h"
#include "layers/VeltraCanvasRule.h"

#include <cstdlib>

namespace
{
    using AppWindowTest::runUntil;
    using WidgetTest::keepShot;

    /** The main window with a 120 x 80 mm project, recording dialogs and no OpenGL. */
    class SceneWindowTest : public ::testing::Test
    {
    protected:
        // The environment variable and the save delay are set before the window is constructed, so
        // they already hold while it starts up.
        void SetUp() override
        {
            ::setenv ("VELTRA_NO_OPENGL", "1", 1);
            QuorMainWindow::setStateSaveDelay (10000);
            window = std::make_unique<QuorMainWindow>();
            // The raw pointer is taken before ownership moves to the component, and is valid only
            // as long as the component keeps these dialogs.
            auto recording = std::make_unique<RecordingDialogs>();
            dialogs = recording.get();
            main().setDialogs (std::move (recording));

            VeltraDocument document;
            document.widthMM = 120.0;
            document.heightMM = 80.0;
            const auto pixels = VeltraCanvasRule::pixelSize (document.widthMM, document.heightMM);
            ASSERT_TRUE (pixels.has_value());
            NewProjectRequest request;
            request.widthPixels = pixels->x;
            request.heightPixels = pixels->y;
            main().createBlankProject (request, document);
            window->setSize (1280, 800);
            runUntil ([] { return false; }, 100);
        }

        // A test that stops early can leave a menu open, so menus are dismissed before the window
        // goes.
        void TearDown() override
        {
            juce::PopupMenu::dismissAllActiveMenus();
            window.reset();
        }

        VeltraStudioAppComponent& main() { return dynamic_cast<VeltraStudioAppComponent&> (window->getMainComponent()); }

        // Selects the top layer first so that the new one is inserted above it. Manager and
        // callback are set before the insertion, and the sheet is built from the same design copy
        // that is applied, so the two match.
        VeltraEffect& addSheet (VeltraDesign design, const juce::String& name)
        {
            auto& manager = main().getLayerManager();
            manager.selectLayer (manager.getLayers().back(), true);
            auto* layer = new VeltraEffect (VeltraEffect::kindDesign);
            layer->setLayerManager (&manager);
            layer->setLayerCallback (&main());
            manager.insertLayer (layer);
            layer->releaseRenderResults (main().workingImage(), false);
            auto copy = design;
            layer->applyDesign (copy, VeltraSheetGeometry::buildDesignSheet (copy, {}, true), true);
            layer->setLayerName (name);
            manager.selectLayer (layer, true);
            return *layer;
        }

        // Invalidates the layers and renders before the snapshot, so that changes made directly to
        // a layer, such as its visibility, show in the picture.
        juce::Image shot()
        {
            main().getLayerManager().invalidateAll();
            main().renderRequested (false, nullptr);
            runUntil ([] { return false; }, 100);
            return window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
        }

        // Turns rectangles in sheet fractions into items. Unframed, the sheet is solid and the
        // items cut holes; framed, the items add material. A rectangle { 0.3, 0.5, 0.3, 0.4 }
        // gives centre (0.45, 0.7) and scale (0.3, 0.4).
        static VeltraDesign sheet (bool framed, std::initializer_list<juce::Rectangle<float>> holes, juce::Colour colour)
        {
            VeltraDesign design;
            design.widthMM = 120.0;
            design.heightMM = 80.0;
            design.fullSheet = ! framed;
            design.textSheet.autoSupports = false;
            design.colour = colour;

            for (const auto& hole : holes)
            {
                auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, 120.0, 80.0);
                VeltraDesignItemGeometry::setShape (item, framed ? 2 : 1);
                item.subtract = ! framed;
                item.lockAspect = false;
                item.placement.center.x = hole.getCentreX();
                item.placement.center.y = hole.getCentreY();
                item.placement.scale.x = hole.getWidth();
                item.placement.scale.y = hole.getHeight();
                item.placement.recomputeCorners();
                design.items.push_back (item);
            }

            return design;
        }

        std::unique_ptr<QuorMainWindow> window;
        RecordingDialogs* dialogs = nullptr;
    };

    // Samples every second pixel in both directions over the area the images share, so the result
    // is about a quarter of the full count.
    int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;

        for (int y = 0; y < juce::jmin (a.getHeight(), b.getHeight()); y += 2)
            for (int x = 0; x < juce::jmin (a.getWidth(), b.getWidth()); x += 2)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

        return count;
    }
}

TEST_F (SceneWindowTest, MergeDownOfATurnedSheetShownBeforeAndAfter)
{
    addSheet (sheet (false, { { 0.3f, 0.5f, 0.3f, 0.4f } }, juce::Colour (0xffad824e)), "Back Panel");
    auto& upper = addSheet (sheet (true, { { 0.5f, 0.5f, 0.25f, 0.35f } }, juce::Colour (0xff3d7fb8)), "Blue Badge");
    // The turn and the smaller scale mean that the fractions of the two sheets no longer coincide
    // when they are merged.
    upper.getPlacement().orientation = 0.35;
    upper.getPlacement().scale.x *= 0.6f;
    upper.getPlacement().scale.y *= 0.6f;
    upper.getPlacement().recomputeCorners();
    upper.setNeedsRender (true);

    const auto before = shot();
    keepShot (before, "i34-merge-before");

    const auto layers = main().getLayerManager().getNumLayers();
    ASSERT_TRUE (main().mergeLayerDown (false));
    EXPECT_EQ (main().getLayerManager().getNumLayers(), layers - 1);

    const auto after = shot();
    keepShot (after, "i34-merge-after");
    EXPECT_GT (differingPixels (before, after), 0) << "the merged sheet takes the lower sheet's colour";
}

TEST_F (SceneWindowTest, SimplifySceneButtonOpensItsMenuAndRemovesHiddenMaterial)
{
    addSheet (sheet (false, {}, juce::Colour (0xff8a6a3e)), "Back");
    addSheet (sheet (false, { { 0.15f, 0.65f, 0.2f, 0.25f } }, juce::Colour (0xffb98f58)), "Middle");
    // The front sheet's two holes open 0.25 x 0.3 and 0.25 x 0.35 of it, about 16 percent
    // together, so most of what lies behind is hidden and can be removed.
    auto& front = addSheet (sheet (false, { { 0.25f, 0.3f, 0.25f, 0.3f }, { 0.7f, 0.35f, 0.25f, 0.35f } }, juce::Colour (0xffe2c28e)), "Front");

    // The sub-tool bar's own button, clicked as the user does.
    auto* button = dynamic_cast<juce::Button*> (main().findLayoutPart ("veltraSimplifyScene"));
    ASSERT_NE (button, nullptr);
    ASSERT_TRUE (button->isShowing());
    ASSERT_TRUE (button->isEnabled());

    // The menu is a window of its own: its picture is taken the moment it shows and drawn
    // over the main window's where it stands on the screen.
    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
    juce::Image menuPicture;
    juce::Point<int> menuAt;
    auto takeMenu = [&] { return AppWindowTest::takeMenuPicture (*window, menuPicture, menuAt); };

    button->triggerClick();
    ASSERT_TRUE (runUntil (takeMenu, 20000)) << "the menu opens";

    auto picture = shot();
    {
        juce::Graphics g (picture);
        g.drawImageAt (menuPicture, menuAt.x, menuAt.y);
    }
    keepShot (picture, "i35-menu");
    juce::PopupMenu::dismissAllActiveMenus();
    // The count of desktop windows falls back to its earlier value once the menu is gone.
    runUntil ([&] { return juce::Desktop::getInstance().getNumComponents() == windowsBefore; }, 20000);

    const auto before = shot();
    keepShot (before, "i35-remove-before");
    front.setVisible (false);
    keepShot (shot(), "i35-remove-before-front-hidden");
    // The front sheet must be visible again before the command runs, as it is what hides the
    // material behind it.
    front.setVisible (true);
    // The choice goes straight to the menu's handler, so no click inside the menu is needed.
    VeltraStudioAppComponent::simplifyMenuChosen (VeltraSceneSimplify::removeHiddenMaterial, &main());
    EXPECT_TRUE (dialogs->warnings.empty() && dialogs->infos.empty());
    EXPECT_TRUE (main().canRestoreSheets());

    // Seen from the front, nothing moved.
    const auto after = shot();
    keepShot (after, "i35-remove-after");
    // At 1280 x 800 the limit is 2560 of 256000 sampled pixels, or one percent.
    EXPECT_LT (differingPixels (before, after), before.getWidth() * before.getHeight() / 400);

    // Behind the front sheet, the sheets have lost what it hides.
    front.setVisible (false);
    keepShot (shot(), "i35-remove-after-front-hidden");
}

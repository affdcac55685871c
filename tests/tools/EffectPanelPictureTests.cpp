/*
 * Builds a small effect panel from real widgets, paints it and saves the picture as a PNG. Three
 * pages of sliders sit under a row of tabs, with a tool strip holding the pan tool below. The test
 * selects the second tab, scrolls its page and runs the message loop until the panel settles, then
 * checks state and a pixel before writing the file. Most widgets are locals joined by raw
 * pointers, so the order of setup and of the final teardown matters.
 */
#include "layers/LayerManager.h"
#include "tools/KvPanTool.h"
#include "tools/KvToolHost.h"
#include "tools/KvToolTabController.h"
#include "widgets/WidgetTestSupport.h"
#include "widgets/base/KvLabel.h"
#include "widgets/tabs/KvMainTabComponent.h"
#include "widgets/tabs/KvMainTabController.h"
#include "widgets/tabs/KvTabSegmentController.h"

#include "support/VeltraTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    /** A 48 x 48 tab or tool face: a symbol in grey, or filled in the accent colour. */
    juce::Image symbol (int kind, bool accent)
    {
        // The image starts out transparent, so only the symbol itself covers what lies behind it.
        juce::Image image (juce::Image::ARGB, 48, 48, true);
        juce::Graphics g (image);
        g.setColour (accent ? juce::Colour (79, 195, 212) : juce::Colour (170, 170, 170));
        juce::Path p;
        switch (kind)
        {
            case 0: p.addEllipse (10, 10, 28, 28); break;
            case 1: p.addStar ({ 24, 24 }, 5, 7, 16); break;
            case 2: p.addRoundedRectangle (10, 12, 28, 24, 5); break;
            default:  // four arrows: moving the view
                p.addArrow ({ 24, 24, 24, 6 }, 4, 12, 8);
                p.addArrow ({ 24, 24, 24, 42 }, 4, 12, 8);
                p.addArrow ({ 24, 24, 6, 24 }, 4, 12, 8);
                p.addArrow ({ 24, 24, 42, 24 }, 4, 12, 8);
                break;
        }
        // The arrows are filled even in grey: symbol (3, false) is solid, while symbol (1, false)
        // is a star drawn as a 3 pixel outline.
        if (accent || kind == 3)
            g.fillPath (p);
        else
            g.strokePath (p, juce::PathStrokeType (3.0f));
        return image;
    }

    // Makes itself the current tool host for as long as it lives and offers a single tool. The
    // tool must be set before the strip is built, as applicationTools() would otherwise list a
    // null pointer.
    struct PanHost : KvToolHost
    {
        PanHost()  { KvToolHost::setCurrent (this); }
        ~PanHost() override { KvToolHost::setCurrent (nullptr); }
        // Switches a tool on but never switches a former one off, which is enough with one tool.
        void setCurrentTool (KvTool* tool) override { if (tool != nullptr) tool->setToolActive (true); }
        std::vector<KvTool*> applicationTools() override { return { tool }; }
        KvTool* defaultTool() override { return tool; }
        KvTool* tool = nullptr;
    };

    /** A row of the sample pages: a caption over a slider. */
    KvComponent* sliderRow (const juce::String& caption, double value)
    {
        // The order of the children matters: the label is child 0 and the slider child 1, and the
        // test later fetches the slider by that index to widen it.
        auto* row = new KvComponent (caption);
        row->setSize (10, 44);
        auto* label = new KvLabel (caption + "Label", caption);
        label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
        label->setFont (juce::Font (13.0f));
        label->setBounds (0, 0, 200, 18);
        row->addAndMakeVisible (label);
        auto* slider = new juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
        slider->setRange (0, 100, 1);
        slider->setValue (value);
        slider->setTextBoxStyle (juce::Slider::TextBoxRight, false, 40, 20);
        slider->setColour (juce::Slider::thumbColourId, juce::Colour (79, 195, 212));
        slider->setColour (juce::Slider::trackColourId, juce::Colour (79, 195, 212));
        slider->setColour (juce::Slider::textBoxTextColourId, juce::Colour (250, 250, 250));
        slider->setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        slider->setBounds (0, 18, 240, 26);
        row->addAndMakeVisible (slider);
        return row;
    }
}

TEST (EffectPanelPicture, SamplePanelAboveAToolStripWithThePanTool)
{
    WidgetTest::FakeHost host;
    PanHost panHost;
    KvPanTool pan ("panTool", symbol (3, false), symbol (3, true), symbol (3, true));
    panHost.tool = &pan;
    LayerManager manager;

    juce::Component& panel = host.main;
    panel.setSize (256, 430);
    panel.setOpaque (true);

    struct Background : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (38, 38, 38));
            g.setColour (juce::Colour (28, 28, 28));
            // With a panel 430 high the darker band starts at 396, so the strip placed at 398 with
            // a height of 30 lies inside it.
            g.fillRect (0, getHeight() - 34, getWidth(), 34);
        }
    } background;
    // Added first, so it stays behind the other children. It fills the whole panel, which has been
    // declared opaque and so must leave no pixel unpainted.
    panel.addAndMakeVisible (background);
    background.setBounds (panel.getLocalBounds());

    KvTabSegmentController segments;
    KvMainTabController pages;
    panel.addAndMakeVisible (segments);
    panel.addAndMakeVisible (pages);
    segments.setBounds (0, 6, 256, 40);
    pages.setBounds (0, 50, 256, 340);
    // The two controllers find each other through these pointers, set in both directions before
    // pages are added and a tab is clicked.
    pages.tabSegmentController = &segments;
    segments.mainTabController = &pages;

    const char* titles[] = { "Fill", "Shadow", "Outline" };
    const char* captions[][8] = {
        { "Opacity", "Softness", "Grain", "Tint", "Depth", "Gloss", "Scale", "Angle" },
        { "Distance", "Blur", "Spread", "Opacity", "Angle", "Size", "Noise", "Offset" },
        { "Width", "Feather", "Opacity", "Inset", "Corner", "Dash", "Gap", "Round" },
    };
    // The pages controller is given plain pointers while this vector owns the pages. Being
    // declared later, the vector is destroyed before the controller, so the pages must be taken
    // out of it before the test ends.
    std::vector<std::unique_ptr<KvMainTabComponent>> owned;  // the layer's side
    for (int p = 0; p < 3; ++p)
    {
        auto page = std::make_unique<KvMainTabComponent> (0, 1);
        page->setTabImages (symbol (p, false), symbol (p, true), symbol (p, true));
        page->setName (titles[p]);
        for (int r = 0; r < 8; ++r)
        {
            // Gives each row its own value: row 2 of page 1 gets 10 + 22 + 7 = 39. The last row of
            // the last page comes to 101, which the slider holds at its maximum of 100.
            auto* row = sliderRow (captions[p][r], 10 + 11 * r + 7 * p);
            page->addItem (row, false);
        }
        page->layoutNow();
        pages.addPage (page.get());
        owned.push_back (std::move (page));
    }
    pages.layoutTabs();
    // Calls the click handler directly, so no mouse event is needed; index 1 is the second page
    // added.
    segments.buttonClicked (segments.getButtons()[1]);  // the user picks "Shadow"

    // Rows stretch to the column; their sliders follow.
    for (auto& page : owned)
        for (auto* row : page->getController()->getItems())
            row->getChildComponent (1)->setBounds (0, 18, row->getWidth(), 26);

    auto* shown = owned[1].get();
    shown->getScroller()->setViewPosition (0, 80);

    KvToolTabController strip (&manager);
    panel.addAndMakeVisible (strip);
    strip.setBounds (0, 398, 256, 30);
    strip.rebuildStrip (true, true);
    auto* option = new KvLabel ("panHint", "Drag to move the view");
    option->setColour (juce::Label::textColourId, juce::Colour (200, 200, 200));
    option->setFont (juce::Font (12.0f));
    option->setBounds (0, 3, 180, 24);
    pan.getToolUIComponent().addAndMakeVisible (option);
    pan.getToolUIComponent().setBounds (0, 0, 200, 27);

    panel.addToDesktop (0);
    panel.setVisible (true);
    // The four children are the background, the tabs, the pages and the strip. A fifth is the
    // bubble, which would otherwise appear in the picture.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return host.main.getNumChildComponents() == 4; })) << "the tab's bubble never went";
    WidgetTest::runLoop (100);

    ASSERT_EQ (pages.getSelectedIndex(), 1);
    EXPECT_EQ (shown->getScroller()->getViewPositionY(), 80);
    EXPECT_EQ (strip.getCurrentTool(), &pan);
    EXPECT_TRUE (pan.isToolActive());

    const auto picture = WidgetTest::paint (panel);
    ASSERT_EQ (picture.getWidth(), 256);

    // The selected tab's plate, the strip's pan button, and the scrolled page's rows.
    const auto plate = segments.highlightArea().getCentre() + segments.getPosition();
    // Samples near the top edge, at y = 6 + 2 = 8, to stay clear of the symbol in the middle of
    // the plate; only the x of the centre is used.
    EXPECT_EQ (picture.getPixelAt (plate.x, segments.getY() + 2), juce::Colour (52, 52, 52));
    EXPECT_EQ (owned[0]->getAlpha(), 0.0f);

    // VELTRA_SHOT_FILE names where the picture goes; by default a scratch folder.
    const auto named = juce::SystemStats::getEnvironmentVariable ("VELTRA_SHOT_FILE", {});
    // A relative path is ignored in favour of the scratch folder, since juce::File expects an
    // absolute one.
    const auto file = named.isNotEmpty() && juce::File::isAbsolutePath (named)
                        ? juce::File (named)
                        : VeltraTest::freshFolder ("shots").getChildFile ("effect-panel.png");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // The picture is written beside its target and then moved over it, so a failed write leaves an
    // earlier picture whole.
    const auto temporary = file.getSiblingFile (file.getFileName() + ".part");
    {
        juce::FileOutputStream out (temporary);
        ASSERT_TRUE (out.openedOk());
        // JUCE opens an existing file for appending, so a leftover partial file has to be rewound
        // and cut to nothing first. The enclosing block closes the stream before the move.
        out.setPosition (0);
        out.truncate();
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    }
    ASSERT_TRUE (temporary.moveFileTo (file));

    panel.removeFromDesktop();
    // Detaches the children without deleting them, while the locals among them are still alive;
    // the panel belongs to the host and outlives them.
    panel.removeAllChildren();
    pages.removeAllPages();
}

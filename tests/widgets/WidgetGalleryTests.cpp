// Paints the widget set side by side into one picture, for people to look at: set
// VELTRA_GALLERY_PNG to the file to write; otherwise it goes to the scratch folder.

#include "WidgetTestSupport.h"

#include "support/VeltraTestSupport.h"
#include "widgets/base/KvBorderComponent.h"
#include "widgets/base/KvColorComponent.h"
#include "widgets/base/KvPaintComponent.h"
#include "widgets/buttons/KvCheckbox.h"
#include "widgets/buttons/KvMainMenuButton.h"
#include "widgets/buttons/KvRoundRectangleButton.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/lookandfeel/KvMainLookAndFeel.h"
#include "widgets/panels/KvActivityContainer.h"
#include "widgets/panels/KvPanelComponent.h"
#include "widgets/panels/KvRoundedComponent.h"
#include "widgets/panels/WhiteTurquoiseBorderComponent.h"
#include "widgets/segments/SegmentController.h"

#include <gtest/gtest.h>

namespace
{
    /** Popup menu rows and a tooltip drawn by the main look-and-feel. */
    struct LookSamples : public KvPaintComponentCallback
    {
        // Draws the menu in the top 120 pixels and the tooltip from y 130 down. Each part runs
        // inside its own saved state, so a moved origin or a narrowed clip does not carry over to
        // the next.
        void paint (KvPaintComponent&, juce::Graphics& g) override
        {
            {
                juce::Graphics::ScopedSaveState state (g);
                g.reduceClipRegion (0, 0, 200, 120);
                lf.drawPopupMenuBackground (g, 200, 120);
            }

            struct Row { const char* text; bool separator, active, highlighted, ticked, sub; const char* shortcut; };
            // One row for each look: with a shortcut, highlighted with a submenu, separator,
            // ticked and inactive. Four rows of 22 and a separator of 8 make 96, so from y 4 they
            // end at 100, inside the 120-pixel background.
            const Row rows[] = {
                { "New Project...", false, true, false, false, false, "Ctrl+N" },
                { "Open Recent", false, true, true, false, true, "" },
                { "", true, true, false, false, false, "" },
                { "Show Rulers", false, true, false, true, false, "" },
                { "Export (no sheets)", false, false, false, false, false, "" },
            };
            int y = 4;
            for (const auto& r : rows)
            {
                const int h = r.separator ? 8 : 22;
                juce::Graphics::ScopedSaveState state (g);
                // The look-and-feel is given an area starting at (0, 0), so the origin moves down
                // to place each row, and the clip keeps a row from drawing over its neighbours.
                g.setOrigin (0, y);
                g.reduceClipRegion (0, 0, 200, h);
                lf.drawPopupMenuItem (g, { 0, 0, 200, h }, r.separator, r.active, r.highlighted, r.ticked, r.sub,
                                      r.text, r.shortcut, nullptr, nullptr);
                y += h;
            }

            // A tooltip window is exactly its own size, so its drawing fills all it may.
            const juce::String tip ("Rebuilds every sheet with the current bridge settings.");
            // The size comes from the same look-and-feel that draws the tooltip, so the clip below
            // matches the text whatever its length.
            const auto size = lf.getTooltipSize (tip);
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (0, 130);
            g.reduceClipRegion (0, 0, size.x, size.y);
            lf.drawTooltip (g, tip, size.x, size.y);
        }
        KvMainLookAndFeel lf;
    };

    juce::Label* caption (juce::Component& parent, const juce::String& text, int x, int y)
    {
        auto* label = new juce::Label ({}, text);
        label->setColour (juce::Label::textColourId, juce::Colour (200, 200, 200));
        label->setFont (juce::Font (12.0f));
        label->setBounds (x, y, 260, 18);
        parent.addAndMakeVisible (label);
        return label;
    }

    juce::Image menuIcon()
    {
        // Cleared to transparent, so only the white outline and dot show over the button that
        // carries the icon.
        juce::Image icon (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (icon);
        g.setColour (juce::Colours::white);
        g.drawRoundedRectangle (6.0f, 10.0f, 28.0f, 22.0f, 3.0f, 3.0f);
        g.fillEllipse (15.0f, 15.0f, 10.0f, 10.0f);
        return icon;
    }
}

TEST (WidgetGallery, PaintsEveryWidgetIntoOnePicture)
{
    // Declared before the gallery and so destroyed after it, because a component in the gallery
    // calls back into this object to paint.
    LookSamples samples;
    KvComponent gallery ("gallery");
    gallery.setSize (1000, 660);

    // Added first because JUCE paints children in the order they were added; added later, it would
    // cover the widgets.
    auto* background = new KvColorComponent();
    background->setColor (KvColorComponent::wordFromBytes (255, 44, 44, 46));
    gallery.addAndMakeVisible (background);
    background->setBounds (gallery.getLocalBounds());

    // Panels.
    caption (gallery, "KvRoundedComponent (shadow, title, footer)", 20, 8);
    auto* rounded = new KvRoundedComponent ("rounded", true, false, true, true, 4.5f);
    rounded->setBounds (10, 26, 300, 220);
    gallery.addAndMakeVisible (rounded);

    caption (gallery, "KvPanelComponent", 330, 8);
    auto* panel = new KvPanelComponent();
    gallery.addAndMakeVisible (panel);
    panel->setBounds (330, 30, 300, 180);
    panel->setTitle ("Name the preset");
    panel->buildPanel();

    caption (gallery, "KvActivityContainer", 660, 8);
    auto* activity = new KvActivityContainer();
    gallery.addAndMakeVisible (activity);
    // Only the position is set, so the picture shows the container at the size it gives itself.
    // The menu buttons and check boxes further down are placed the same way.
    activity->setTopLeftPosition (660, 30);
    activity->setTitle ("Saving project...");

    // Buttons in their states.
    caption (gallery, "KvThreeImageButton: normal, on, alternate, disabled", 20, 260);
    const char* texts[] = { "Canvas Size", "Highlighted", "Send", "Disabled" };
    for (int i = 0; i < 4; ++i)
    {
        // The third button alone gets true for the last argument, which is the alternate look
        // named in the caption.
        auto* button = new KvThreeImageButton ("three" + juce::String (i), texts[i], i == 2);
        button->highlighted = i == 1;
        // Buttons 100 wide at a pitch of 110 leave gaps of 10, and the last ends at 450, clear of
        // the next group at 480.
        button->setBounds (20 + i * 110, 282, 100, 27);
        gallery.addAndMakeVisible (button);
        if (i == 3)
            button->setEnabled (false);
    }

    caption (gallery, "KvRoundRectangleButton", 480, 260);
    for (int i = 0; i < 2; ++i)
    {
        auto* button = new KvRoundRectangleButton ("round" + juce::String (i), i == 0 ? "Apply" : "Pressed", {}, 6,
                                                   KvColorComponent::wordFromBytes (255, 81, 196, 212),
                                                   KvColorComponent::wordFromBytes (255, 250, 250, 250),
                                                   KvColorComponent::wordFromBytes (255, 60, 60, 62),
                                                   KvColorComponent::wordFromBytes (255, 81, 196, 212));
        button->setBounds (480 + i * 100, 282, 90, 27);
        gallery.addAndMakeVisible (button);
        // Forces the pressed look directly, as no mouse is involved when the gallery is painted.
        if (i == 1)
            button->setState (juce::Button::buttonDown);
    }

    caption (gallery, "KvMainMenuButton: normal, hover, pressed", 720, 260);
    for (int i = 0; i < 3; ++i)
    {
        auto* button = new KvMainMenuButton ("menu" + juce::String (i), menuIcon(), "Open a photo");
        button->setTopLeftPosition (720 + i * 60, 280);
        gallery.addAndMakeVisible (button);
        // One button for each mouse state, in the order the caption gives: normal, hover, pressed.
        button->setState (i == 0 ? juce::Button::buttonNormal : i == 1 ? juce::Button::buttonOver : juce::Button::buttonDown);
    }

    // Check boxes.
    caption (gallery, "KvCheckbox", 20, 326);
    auto* unchecked = new KvCheckbox ("grid", "Show grid and rulers", nullptr);
    unchecked->setTopLeftPosition (20, 346);
    gallery.addAndMakeVisible (unchecked);
    auto* checked = new KvCheckbox ("tips", "Show tooltips", nullptr);
    checked->setChecked (true);
    checked->setTopLeftPosition (220, 346);
    gallery.addAndMakeVisible (checked);

    // Segment rows.
    caption (gallery, "SegmentController: enabled, disabled, low", 20, 392);
    for (int i = 0; i < 3; ++i)
    {
        auto* row = new SegmentController (false);
        // The rows start at y 414, 452 and 490. The last is 22 high instead of 27 to show the
        // segments in a low row.
        row->setBounds (20, 414 + i * 38, 310, i == 2 ? 22 : 27);
        row->addSegments ("Millimetres", 1);
        row->addSegments ("Inches", 1);
        row->addSegments ("Pixels", 1);
        row->buildSegments();
        // Selected once the segments have been built. The disabled row marks its last segment and
        // the others their middle one.
        row->setSelectedSegment (i == 1 ? 2 : 1);
        gallery.addAndMakeVisible (row);
        // The qualified name calls the framework's setEnabled itself, whatever SegmentController
        // declares under that name.
        if (i == 1)
            row->juce::Component::setEnabled (false);
    }

    // Frames and fills.
    caption (gallery, "Borders and colour fills", 380, 326);
    auto* border = new KvBorderComponent (juce::Colour (81, 196, 212));
    border->setBounds (380, 350, 60, 60);
    gallery.addAndMakeVisible (border);
    auto* thin = new WhiteTurquoiseBorderComponent();
    thin->setBounds (460, 350, 60, 60);
    gallery.addAndMakeVisible (thin);
    auto* thick = new WhiteTurquoiseThickBorderComponent();
    thick->setBounds (540, 350, 60, 60);
    gallery.addAndMakeVisible (thick);
    auto* colour = new KvColorComponent();
    colour->setColor (KvColorComponent::wordFromBytes (255, 212, 120, 60));
    colour->setBounds (620, 350, 60, 60);
    gallery.addAndMakeVisible (colour);

    caption (gallery, "KvMainLookAndFeel: popup menu and tooltip", 700, 326);
    auto* look = new KvPaintComponent ("look", samples);
    // Tall enough for the menu's 120 pixels and for the tooltip, which starts at 130 and has 60
    // left.
    look->setBounds (700, 348, 290, 190);
    gallery.addAndMakeVisible (look);

    const auto picture = WidgetTest::paint (gallery);
    // Stops the test here on a wrong size, since the pixel checks below rely on the gallery's
    // coordinates.
    ASSERT_EQ (picture.getWidth(), 1000);

    // A few landmarks, so a broken gallery fails rather than being written blank.
    EXPECT_EQ (picture.getPixelAt (500, 150), juce::Colour (32, 32, 32)) << "the framed panel's body";
    EXPECT_EQ (picture.getPixelAt (160, 130), juce::Colour::greyLevel (0.21f)) << "the rounded panel";

    auto target = juce::File (juce::SystemStats::getEnvironmentVariable ("VELTRA_GALLERY_PNG", {}));
    // A default File means that no path was given. A path that is given should be absolute, as
    // juce::File expects.
    if (target == juce::File())
        target = VeltraTest::freshFolder ("gallery").getChildFile ("widgets.png");

    juce::FileOutputStream out (target);
    ASSERT_TRUE (out.openedOk()) << target.getFullPathName();
    // FileOutputStream opens an existing file at its end. Without going back to the start and
    // cutting the file off there, a second run would append its picture behind the old one, and
    // viewers would go on showing the first.
    out.setPosition (0);
    out.truncate();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
}

/*
 * Checks the inspector pages of the design layers, from the placing of the controls to what an
 * edit does to the layer. A test makes a VeltraEffect of some kind, has the host show it so its
 * page is built, finds a control by its component ID and drives it. Results are read from the
 * layer and from the host, which collects finished reports, warnings, calls and page rebuilds.
 * Layer and host share state over a test, so the lists are cleared before the step that is
 * measured. Reports of edits in a run are deferred by a timer, and those tests let the message
 * loop run.
 */
#include "DesignInspectorTestSupport.h"

#include "design/VeltraDesignItemGeometry.h"
#include "geometry/VeltraDesignSheet.h"
#include "inspector/design/VeltraMaterialControls.h"
#include "inspector/design/VeltraSvgFile.h"
#include "widgets/buttons/KvImageButton.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/colour/KvLabelColorPicker.h"
#include "widgets/combo/KvComboBox.h"
#include "widgets/rows/VeltraBridgeWidthRow.h"
#include "widgets/rows/VeltraBridgesRow.h"
#include "widgets/rows/VeltraShadowRow.h"
#include "widgets/segments/KvSegmentButton.h"
#include "widgets/sliders/KvLabelSlider.h"
#include "widgets/sliders/KvLabelTwoSliders.h"
#include "widgets/sliders/VeltraDimensionSlider.h"
#include "widgets/text/VeltraTextEditor.h"
#include "support/VeltraFuzzReplay.h"

#include <gtest/gtest.h>

using DesignInspectorTest::find;
using WidgetTest::runLoopUntil;

namespace
{
    // The view box is twice as wide as it is high, which gives the import test a known ratio of
    // 0.5 between the two scales.
    const char* const squareSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 50"><rect width="100" height="50"/></svg>)";

    struct Inspector : public ::testing::Test
    {
        DesignInspectorTest::Host host;

        // The caller owns the layer, while the layer only points to the host. The host is a member
        // of the fixture and so outlives the layers, which are locals of the test bodies. An empty
        // name leaves the layer's default name alone.
        std::unique_ptr<VeltraEffect> make (int kind, const juce::String& name = {})
        {
            auto layer = std::make_unique<VeltraEffect> (kind);
            if (name.isNotEmpty())
                layer->setLayerName (name);
            layer->setLayerCallback (&host);
            return layer;
        }

        /** An SVG file of exactly the given size: the square, padded with a comment. */
        juce::File svgFileOfSize (juce::int64 bytes)
        {
            juce::String text (squareSvg);
            text << "<!--";
            // The 3 bytes taken off are the closing "-->". The drawing has 98 bytes and "<!--"
            // adds 4, so a file of 2097152 bytes needs 2097152 - 102 - 3 = 2097047 letters of
            // padding. The padding is plain ASCII, one byte per character. A size too small for
            // the drawing would give no padding and a longer file.
            const auto padding = bytes - (juce::int64) text.getNumBytesAsUTF8() - 3;
            text << juce::String::repeatedString ("x", (int) juce::jmax ((juce::int64) 0, padding)) << "-->";
            auto file = folder.getChildFile ("art" + juce::String (bytes) + ".svg");
            // No UTF-16, no byte order mark and no change of line endings: any of these would
            // alter the byte count the boundary test relies on.
            file.replaceWithText (text, false, false, nullptr);
            return file;
        }

        // Must stay before folder, whose initialiser uses it: members are initialised in the order
        // they are declared.
        juce::TemporaryFile temp;
        juce::File folder { [this] { auto f = temp.getFile(); f.createDirectory(); return f; }() };
    };

    void clickButton (juce::Button* button)
    {
        // A failed ASSERT leaves only this helper, not the calling test. It keeps the next line
        // from using a null pointer, and the test itself goes on.
        ASSERT_NE (button, nullptr);
        EXPECT_TRUE (WidgetTest::clickButton (*button));
    }
}

TEST_F (Inspector, EachKindHasItsControlsInTheirPlaces)
{
    // A null text means that only the place is checked. Several kinds share an ID at different
    // places or with different captions, such as veltraVectorize at y 12 for an image group and at
    // y 152 for a vector, so the kind is part of the case.
    struct Case { int kind; const char* id; juce::Rectangle<int> bounds; const char* text; };
    const Case cases[] = {
        { VeltraEffect::kindDesign, "veltraDesignEditor", { 12, 12, 232, 30 }, "Edit Sheet..." },
        { VeltraEffect::kindDesign, "veltraFlipHorizontal", { 12, 54, 32, 32 }, "Flip Horizontal" },
        { VeltraEffect::kindDesign, "veltraFlipVertical", { 48, 54, 32, 32 }, "Flip Vertical" },
        { VeltraEffect::kindImage, "veltraVectorize", { 12, 12, 232, 28 }, "Replace From Image..." },
        { VeltraEffect::kindImage, "veltraGroupNote", { 12, 54, 232, 120 },
          "0 editable pieces. Expand this group in Layers to select a piece. Select the group to move everything together." },
        { VeltraEffect::kindVector, "veltraColor", { 12, 12, 232, 42 }, nullptr },
        { VeltraEffect::kindVector, "veltraShape", { 12, 66, 232, 28 }, "Rounded Rectangle" },
        { VeltraEffect::kindClipArt, "veltraShape", { 12, 66, 232, 28 }, "Star" },
        { VeltraEffect::kindVector, "veltraImportSVG", { 12, 108, 232, 28 }, "Import SVG" },
        { VeltraEffect::kindVector, "veltraVectorize", { 12, 152, 232, 28 }, "Vectorize Image..." },
        { VeltraEffect::kindDesignItem, "veltraNote", { 12, 196, 232, 100 },
          "Choose a shape, import SVG, or vectorize an image into grouped pieces. Use Selection to move, resize and rotate." },
        { VeltraEffect::kindText, "Veltra text", { 12, 66, 232, 78 }, "Veltra" },
        { VeltraEffect::kindText, "veltraFont", { 12, 158, 232, 28 }, nullptr },
        { VeltraEffect::kindText, "veltraFontStyle", { 12, 198, 232, 28 }, "Bold" },
        { VeltraEffect::kindText, "veltraTextAlignment", { 12, 238, 232, 28 }, "Align Center" },
        { VeltraEffect::kindText, "veltraLetterSpacing", { 12, 280, 232, 44 }, nullptr },
        { VeltraEffect::kindText, "veltraTextSheet", { 12, 340, 232, 30 }, "Edit Sheet..." },
        { VeltraEffect::kindText, "textSheetNote", { 12, 386, 228, 90 },
          "This is an older text sheet. Open Edit Sheet and Apply to convert it into an editable Design layer." },
    };

    for (const auto& c : cases)
    {
        auto layer = make (c.kind);
        auto& tab = host.show (*layer);
        EXPECT_EQ (tab.getName(), "Artwork");
        auto* control = find (*layer, c.id);
        ASSERT_NE (control, nullptr) << c.id;
        EXPECT_EQ (control->getBounds(), c.bounds) << c.id;

        if (c.text == nullptr)
            continue;
        // The caption is kept in a different place for each type of control. KvThreeImageButton
        // has to be tried before the plain juce::Button, because its caption is read from its own
        // label and not from the button text.
        juce::String shown;
        if (auto* label = dynamic_cast<juce::Label*> (control))
            shown = label->getText();
        else if (auto* box = dynamic_cast<juce::ComboBox*> (control))
            shown = box->getText();
        else if (auto* editor = dynamic_cast<juce::TextEditor*> (control))
            shown = editor->getText();
        else if (auto* three = dynamic_cast<KvThreeImageButton*> (control))
            shown = three->getLabel()->getText();
        else if (auto* button = dynamic_cast<juce::Button*> (control))
            shown = button->getButtonText();
        EXPECT_EQ (shown, c.text) << c.id;
    }

    // Kinds without shapes have no shape chooser, and the reverse.
    auto text = make (VeltraEffect::kindText);
    host.show (*text);
    EXPECT_EQ (find (*text, "veltraShape"), nullptr);
    // The slider counts in hundredths of the stored value: a position of 7 is stored as 0.07, so
    // this maximum of 30 stands for 0.3.
    EXPECT_EQ (find<KvLabelSlider> (*text, "veltraLetterSpacing")->slider->getMaximum(), 30.0);
}

TEST_F (Inspector, TheArtworkTextTakesSixHundredCharacters)
{
    auto layer = make (VeltraEffect::kindText);
    host.show (*layer);
    auto* editor = find<juce::TextEditor> (*layer, "Veltra text");
    ASSERT_NE (editor, nullptr);

    // The cases sit on both sides of the limit: 599 and 600 are kept whole, and of 601 the last
    // character is dropped.
    struct Case { int typed; int kept; };
    for (const auto c : { Case { 599, 599 }, Case { 600, 600 }, Case { 601, 600 } })
    {
        SCOPED_TRACE (c.typed);
        // The editor is emptied first because the limit applies to the whole text, not to a single
        // insertion. Without this the second case would have room for one character only.
        editor->setText ({}, false);
        editor->insertTextAtCaret (juce::String::repeatedString ("a", c.typed));
        EXPECT_EQ (editor->getText().length(), c.kept);
        // A juce::TextEditor tells its listeners of a change through the message loop, so the
        // layer receives the text a little later than the editor.
        ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return layer->getArtworkText().length() == c.kept; }))
            << layer->getArtworkText().length();
    }
}

TEST_F (Inspector, TheBackgroundStacksItsControlsUnderTheMaterial)
{
    auto layer = make (VeltraEffect::kindBackground);
    host.show (*layer);
    auto* container = layer->backgroundControls.getComponent();
    ASSERT_NE (container, nullptr);
    EXPECT_EQ (container->getComponentID(), "veltraBackgroundControls");
    // 108 is the height of the material controls and 325 that of all that follows. When the
    // material part grows, the total and the places below it move by the same amount, as the wood
    // test shows with 222.
    EXPECT_EQ (container->getHeight(), 108 + 325);

    struct Case { const char* id; int y; int height; };
    // The places are those for a material part of 108: it ends at 12 + 108 = 120 and the next
    // control starts 12 further down, at 132. The shadow label lies at 294 beside a row at 290
    // because its 20 pixels are centred in the row's 28.
    const Case cases[] = {
        { "veltraMaterialControls", 12, 108 },
        { "veltraCutoutEditor", 132, 28 },
        { "veltraSheetBridgesLabel", 172, 20 },
        { "veltraSheetBridges", 196, 28 },
        { "veltraBridgeWidthDivider", 236, 2 },
        { "veltraSheetBridgeWidth", 248, 28 },
        { "veltraShadowLabel", 294, 20 },
        { "veltraShadow", 290, 28 },
        { "veltraShadowOpacity", 328, 44 },
        { "veltraShadowSoftnessDistance", 382, 44 },
    };
    for (const auto& c : cases)
    {
        auto* control = container->findChildWithID (c.id);
        ASSERT_NE (control, nullptr) << c.id;
        EXPECT_EQ (control->getY(), c.y) << c.id;
        EXPECT_EQ (control->getHeight(), c.height) << c.id;
    }
    EXPECT_EQ (container->findChildWithID ("veltraShadow")->getX(), 107);
    // Segment 1 is the direction a new background starts with; a later test relies on it when it
    // turns the shadow off.
    EXPECT_EQ (find<VeltraShadowRow> (*layer, "veltraShadow")->segments.segmentController->getSelectedSegment(), 1);
}

TEST_F (Inspector, RunsOfEditsBecomeOneReportAndReleasesReportAtOnce)
{
    auto layer = make (VeltraEffect::kindText);
    host.show (*layer);
    auto& spacing = *find<KvLabelSlider> (*layer, "veltraLetterSpacing")->slider;

    // The steps come without a turn of the message loop between them: well within 350 ms.
    for (double v : { 5.0, 6.0, 7.0 })
        spacing.setValue (v, juce::sendNotificationSync);
    // The value is already in the layer at this point, as the letter spacing of 0.07 shows. Only
    // the report to the host is held back until the timer fires.
    EXPECT_TRUE (host.finished.empty());
    EXPECT_TRUE (layer->isChangePending());
    EXPECT_TRUE (layer->isTimerRunning (VeltraEffect::deferredChangeTimerId));
    EXPECT_EQ (layer->getTimerInterval (VeltraEffect::deferredChangeTimerId), VeltraEffect::deferredChangeMs);
    EXPECT_FLOAT_EQ (layer->getLetterSpacing(), 0.07f);

    ASSERT_TRUE (runLoopUntil ([this] { return ! host.finished.empty(); }));
    EXPECT_FALSE (layer->isChangePending());
    // Runs past the 350 ms of the timer, so a second report for the same run would have arrived by
    // now.
    WidgetTest::runLoop (450);
    EXPECT_EQ (host.finished.size(), 1u) << "one report for the run";

    // A release reports at once.
    auto background = make (VeltraEffect::kindBackground);
    host.show (*background);
    auto* twin = find<KvLabelTwoSliders> (*background, "veltraShadowSoftnessDistance");
    host.finished.clear();
    twin->slider->setValue (2.0, juce::sendNotificationSync);
    EXPECT_TRUE (host.finished.empty());
    // The end of a drag is called by hand. It sends the pending report at once, with no turn of
    // the message loop, and the count of 1 shows that the value change before it did not report on
    // its own.
    background->sliderDragEnded (twin->slider);
    EXPECT_EQ (host.finished.size(), 1u);
    EXPECT_DOUBLE_EQ (background->getShadowSoftnessMM(), 2.0);

    // A change taken by the host is reported by no one afterwards.
    host.finished.clear();
    spacing.setValue (9.0, juce::sendNotificationSync);
    // The first call hands the pending change to the caller and clears it, the second finds
    // nothing left. The deferred report must go with it, or the host would hear of the same change
    // twice.
    EXPECT_TRUE (layer->consumePendingChange());
    EXPECT_FALSE (layer->consumePendingChange());
    WidgetTest::runLoop (500);
    EXPECT_TRUE (host.finished.empty());
}

TEST_F (Inspector, ShapeChoicesReplaceImportedArtworkOnly)
{
    auto layer = make (VeltraEffect::kindVector);
    host.show (*layer);
    juce::String error;
    ASSERT_TRUE (layer->applySvgText (squareSvg, error)) << error;
    EXPECT_NE (layer->getSvgDrawable(), nullptr);
    // The placement takes on the proportions of the imported drawing: a view box of 100 by 50
    // makes the vertical scale half of the horizontal one.
    EXPECT_NEAR (layer->getPlacement().scale.y, layer->getPlacement().scale.x * 0.5f, 1e-4);

    auto* shape = find<KvComboBox> (*layer, "veltraShape");
    EXPECT_EQ (shape->getSelectedId(), VeltraEffect::importedShapeId);
    EXPECT_TRUE (shape->isItemEnabled (VeltraEffect::importedShapeId));
    // The colour control is off while imported artwork is shown, as that artwork brings its own
    // colours; choosing a built-in shape below turns it on again.
    EXPECT_FALSE (find (*layer, "veltraColor")->isEnabled());
    EXPECT_TRUE (find<juce::Label> (*layer, "veltraNote")->getText().startsWith ("SVG colors and curves"));

    host.finished.clear();
    // The comma expression first sets the choice without a notification and then yields the box,
    // so the handler runs exactly once, from this direct call.
    layer->comboBoxChanged (&(shape->setSelectedId (99, juce::dontSendNotification), *shape));
    EXPECT_NE (layer->getSvgDrawable(), nullptr) << "Imported Artwork changes nothing";
    EXPECT_TRUE (host.finished.empty());

    // A built-in shape drops the drawing and its SVG text together and counts as one finished
    // edit. The entry for imported artwork is then disabled, since there is no longer anything it
    // could stand for.
    shape->setSelectedId (6, juce::dontSendNotification);
    layer->comboBoxChanged (shape);
    EXPECT_EQ (layer->getSvgDrawable(), nullptr);
    EXPECT_TRUE (layer->getSvgText().isEmpty());
    EXPECT_EQ (layer->getShapeId(), 6);
    EXPECT_EQ (host.finished.size(), 1u);
    EXPECT_FALSE (shape->isItemEnabled (VeltraEffect::importedShapeId));
    EXPECT_TRUE (find (*layer, "veltraColor")->isEnabled());

    // Shape ids run from 1 to 8, and values outside are pulled to the nearest end: 0 becomes 1 and
    // 9 becomes 8.
    struct Case { int asked, kept; };
    for (auto c : { Case { 0, 1 }, Case { 1, 1 }, Case { 8, 8 }, Case { 9, 8 } })
    {
        layer->setShape (c.asked);
        EXPECT_EQ (layer->getShapeId(), c.kept) << c.asked;
    }
}

TEST_F (Inspector, ShadowControlsStoreMillimetresAndFractions)
{
    for (int unit : { 0, 1 })
    {
        host.unit = unit;
        auto layer = make (VeltraEffect::kindBackground);
        host.show (*layer);
        // Factor from millimetres to the unit on show, which is inches for unit 1. A softness of
        // 1.5 mm then reads 1.5 / 25.4, about 0.059, while the layer goes on storing 1.5.
        const double f = unit == 1 ? 1.0 / 25.4 : 1.0;

        auto& opacity = *find<VeltraDimensionSlider> (*layer, "veltraShadowOpacity")->slider;
        // The opacity slider runs in percent and the layer keeps a fraction, so 100 is stored as
        // 1.0.
        opacity.setValue (100.0, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ (layer->getShadowOpacity(), 1.0);

        auto* twin = find<KvLabelTwoSliders> (*layer, "veltraShadowSoftnessDistance");
        EXPECT_NEAR (twin->slider->getValue(), 1.5 * f, 1e-9) << "a softness of 1.5 mm";
        EXPECT_EQ (twin->slider->getComponentID(), "veltraShadowSoftness");
        EXPECT_EQ (twin->secondSlider->getComponentID(), "veltraShadowDistance");
        EXPECT_EQ (twin->slider->getTextFromValue (1.5), unit == 1 ? "1.500" : "1.50") << "the plain value, not 150";

        // Going to the slider's own maximum avoids a number in one unit: whatever the display
        // shows, the layer must end up with 2.5 mm.
        twin->secondSlider->setValue (twin->secondSlider->getMaximum(), juce::sendNotificationSync);
        EXPECT_NEAR (layer->getShadowDistanceMM(), 2.5, 1e-6) << "the slider's maximum is 2.5 mm";
    }
}

TEST_F (Inspector, TheShadowDirectionSwitchesTheShadowControls)
{
    auto layer = make (VeltraEffect::kindBackground);
    host.show (*layer);
    auto* row = find<VeltraShadowRow> (*layer, "veltraShadow");
    auto* opacity = find<VeltraDimensionSlider> (*layer, "veltraShadowOpacity");
    auto* twin = find<KvLabelTwoSliders> (*layer, "veltraShadowSoftnessDistance");

    host.finished.clear();
    // Calls the row's callback as a click on a segment would. Segment 0 switches the shadow off
    // and disables its sliders, but leaves the direction at 1; the other choice tried, 2, sets the
    // direction and switches the shadow on again.
    row->onChange (0);
    EXPECT_FALSE (layer->isShadowEnabled());
    EXPECT_EQ (layer->getShadowDirection(), 1) << "no shadow keeps the direction";
    EXPECT_FALSE (opacity->slider->isEnabled());
    EXPECT_FALSE (twin->secondSlider->isEnabled());
    EXPECT_EQ (host.finished.size(), 1u);

    row->onChange (2);
    EXPECT_TRUE (layer->isShadowEnabled());
    EXPECT_EQ (layer->getShadowDirection(), 2);
    EXPECT_TRUE (opacity->slider->isEnabled());
    EXPECT_TRUE (twin->slider->isEnabled());
}

TEST_F (Inspector, BridgeRowsFollowTheScene)
{
    struct Case { int mode; bool autoSupports; int pattern; double width; bool enabled; bool widthEnabled; int highlighted;
                  const char* label; int widthSegment; };
    // A value of -1 means no segment is highlighted, and for some modes and patterns the label
    // then says why. Pattern 21 lights segment 2, pattern 22 segment 1, and pattern 3 none. A
    // width need not match exactly: 0.755 still lights segment 0, but 0.9 is too far from any and
    // gives -1. Mode 0 switches both rows off, mode 3 only the width.
    const Case cases[] = {
        { 0, true, 0, 0.0, false, false, 1, "Bridges", -1 },
        { 4, true, 0, 0.0, true, true, -1, "Bridges: Per sheet", -1 },
        { 3, false, 0, 1.0, true, false, 0, "Bridges", 1 },
        { 1, true, 21, 1.25, true, true, 2, "Bridges", 2 },
        { 1, true, 22, 1.5, true, true, 1, "Bridges", 3 },
        { 1, true, 3, 0.755, true, true, -1, "Bridges: Automatic - 4 sides", 0 },
        { 2, false, 0, 0.9, true, true, -1, "Bridges: Manual supports", -1 },
    };

    for (const auto& c : cases)
    {
        // The scene is set before the page is shown, because the rows take their state from it
        // while they are built. A fresh layer per case keeps the states apart.
        host.bridgeMode = c.mode;
        host.firstSheet.autoSupports = c.autoSupports;
        host.firstSheet.supportPattern = c.pattern;
        host.bridgeWidth = c.width;
        auto layer = make (VeltraEffect::kindBackground);
        host.show (*layer);

        auto* bridges = find<VeltraBridgesRow> (*layer, "veltraSheetBridges");
        auto* width = find<VeltraBridgeWidthRow> (*layer, "veltraSheetBridgeWidth");
        auto* label = find<juce::Label> (*layer, "veltraSheetBridgesLabel");
        EXPECT_EQ (bridges->isEnabled(), c.enabled) << c.mode;
        EXPECT_EQ (label->isEnabled(), c.enabled) << c.mode;
        EXPECT_EQ (width->isEnabled(), c.widthEnabled) << c.mode;
        EXPECT_EQ (bridges->segments.segmentController->getSelectedSegment(), c.highlighted) << c.mode << " " << c.pattern;
        EXPECT_EQ (label->getText(), c.label);
        EXPECT_EQ (width->segments.segmentController->getSelectedSegment(), c.widthSegment) << c.width;
    }

    // A choice runs the scene command, then the rows show the scene again.
    host.bridgeMode = 1;
    auto layer = make (VeltraEffect::kindBackground);
    host.show (*layer);
    auto* bridges = find<VeltraBridgesRow> (*layer, "veltraSheetBridges");
    bridges->onChange (100);
    // The command is waited for instead of checked at once, as the callback may leave it to the
    // message loop.
    ASSERT_TRUE (runLoopUntil ([this] { return host.calls.contains ("generateBridges 100"); }));
    find<VeltraBridgeWidthRow> (*layer, "veltraSheetBridgeWidth")->onChange (1.25);
    ASSERT_TRUE (runLoopUntil ([this] { return host.calls.contains ("resizeBridges 1.25"); }));
}

TEST_F (Inspector, SwitchingToWoodRebuildsThePageOnceWhereTheUserLeftIt)
{
    // The pack holds the same wood as a thumbnail and as a full texture; both are needed for the
    // choice to succeed. It stays in force until the end of the scope, so it also covers the
    // rebuild.
    InspectorTest::ScopedPack pack (InspectorTest::Groups { { "Thumbnail_WoodTextures", { "oak.png" } }, { "WoodTextures", { "oak.png" } } });
    auto layer = make (VeltraEffect::kindBackground);
    auto& tab = host.show (*layer);
    // Only once the scroller has its callback does scrolling reach the inspector's shared record.
    // A scroll made earlier would not be remembered, and the rebuilt page would have no position
    // to return to.
    ASSERT_TRUE (runLoopUntil ([&tab] { return tab.getScroller()->callback != nullptr; }));
    tab.getScroller()->setViewPosition (0, 30);
    EXPECT_EQ (VeltraDesignInspector::instance().scroll.lastY, 30);

    auto* material = find<VeltraMaterialControls> (*layer, "veltraMaterialControls");
    ASSERT_NE (material, nullptr);
    host.finished.clear();
    // Switching to wood picks a texture by itself, here the only one in the pack, named after its
    // file without the extension. The change counts as one finished edit, and the rebuild of the
    // page follows later through the message loop.
    material->style.segmentController->buttonClicked (material->style.segmentController->getButton (1));

    EXPECT_TRUE (layer->getDesign().useWood);
    EXPECT_EQ (layer->getDesign().woodName, "oak");
    EXPECT_EQ (host.finished.size(), 1u);
    ASSERT_TRUE (runLoopUntil ([this] { return host.rebuilds == 1; }));
    // Leaves time for a second rebuild to turn up; the count must still be 1.
    WidgetTest::runLoop (100);
    EXPECT_EQ (host.rebuilds, 1);

    // The container is fetched again because the rebuild made a new page. Pointers into the former
    // one, such as material and tab, must not be used from here on.
    auto* rebuilt = layer->backgroundControls.getComponent();
    ASSERT_NE (rebuilt, nullptr);
    EXPECT_EQ (rebuilt->getHeight(), 222 + 325);
    EXPECT_EQ (rebuilt->findChildWithID ("veltraCutoutEditor")->getY(), 222 + 24);
    auto& newTab = *dynamic_cast<KvMainTabComponent*> (layer->getTabs().front());
    ASSERT_TRUE (runLoopUntil ([&newTab] { return newTab.getScroller()->callback != nullptr; }));
    EXPECT_EQ (newTab.getScroller()->getViewPosition().y, 30);
}

TEST_F (Inspector, AWoodThatCannotLoadLeavesTheDesign)
{
    // Only the thumbnail is in the pack. The wood can therefore be offered, but its full texture
    // can't be loaded.
    InspectorTest::ScopedPack pack (InspectorTest::Groups { { "Thumbnail_WoodTextures", { "teak.png" } } });
    auto layer = make (VeltraEffect::kindBackground);
    host.show (*layer);
    auto* material = find<VeltraMaterialControls> (*layer, "veltraMaterialControls");
    material->onTextureChosen ("WoodTextures", "teak");
    // Both sides have to stay as they were: the layer's design, and the control's own flag, which
    // would otherwise show wood over a design without it.
    EXPECT_FALSE (layer->getDesign().useWood);
    EXPECT_FALSE (material->useWood);
    EXPECT_EQ (host.warnings, juce::StringArray ("Material unavailable | This material could not be loaded."));
}

TEST_F (Inspector, AMissingFontFamilyIsListedFirst)
{
    auto families = VeltraDesignInspector::fontFamilies ("No Such Family 7");
    ASSERT_FALSE (families.isEmpty());
    EXPECT_EQ (families[0], "No Such Family 7");
    // Starts at 2 because entry 0 is the missing family, placed ahead of the sorted ones. The
    // first pair compared is therefore 1 and 2.
    for (int i = 2; i < families.size(); ++i)
        EXPECT_LE (families[i - 1].compareIgnoreCase (families[i]), 0);

    auto layer = make (VeltraEffect::kindText);
    layer->setFontName ("No Such Family 7");
    host.show (*layer);
    auto* font = find<KvComboBox> (*layer, "veltraFont");
    EXPECT_EQ (font->getItemText (0), "No Such Family 7");
    // The first item has id 1, so the missing family is both listed and selected, and the user
    // sees the name the layer really holds.
    EXPECT_EQ (font->getSelectedId(), 1);

    const auto installed = VeltraDesignInspector::fontFamilies ({});
    // Needs two families to tell anything: the second one is asked for, and the list must still
    // begin with the first.
    if (installed.size() > 1)
        EXPECT_EQ (VeltraDesignInspector::fontFamilies (installed[1])[0], installed[0]) << "a family the system has stays in place";
}

TEST_F (Inspector, FlippingASheetWithoutACompleteBuildDoesNothing)
{
    auto layer = make (VeltraEffect::kindDesign);
    // A result with an error stands for a sheet whose build did not finish. It is applied together
    // with an empty design, so the layer has a design but no complete sheet to flip.
    VeltraSheetResult failed;
    failed.error = "The sheet could not be built.";
    VeltraDesign design;
    layer->applyDesign (design, failed, true);
    host.show (*layer);

    const auto before = layer->designFromLayer();
    host.finished.clear();
    clickButton (find<juce::Button> (*layer, "veltraFlipHorizontal"));
    EXPECT_TRUE (host.finished.empty());
    // The whole design is compared, not just the flip flags, so a half-done flip would be noticed
    // as well.
    EXPECT_TRUE (layer->designFromLayer() == before);
}

TEST_F (Inspector, ButtonsReachTheMainComponent)
{
    auto design = make (VeltraEffect::kindDesign, "Sheet");
    host.show (*design);
    clickButton (find<juce::Button> (*design, "veltraDesignEditor"));

    auto vector = make (VeltraEffect::kindVector, "Shape");
    host.show (*vector);
    clickButton (find<juce::Button> (*vector, "veltraVectorize"));

    auto group = make (VeltraEffect::kindImage, "Group");
    host.show (*group);
    clickButton (find<juce::Button> (*group, "veltraVectorize"));

    auto background = make (VeltraEffect::kindBackground, "Background");
    host.show (*background);
    clickButton (find<juce::Button> (*background, "veltraCutoutEditor"));

    // The calls appear in the order of the clicks. A vector layer asks to vectorize with no
    // target, whereas an image group names itself as the one to be replaced.
    EXPECT_EQ (host.calls, juce::StringArray ({ "designEditor Sheet", "vectorize none", "vectorize Group", "cutoutEditor" }));
}

TEST_F (Inspector, ImportedSvgFilesAreBoundedBeforeTheyAreParsed)
{
    auto layer = make (VeltraEffect::kindVector);
    host.show (*layer);

    // The limit is 2 * 1024 * 1024 = 2097152 bytes and includes that value; one byte more is
    // refused.
    struct Case { juce::int64 bytes; bool taken; };
    for (auto c : { Case { 2097152, true }, Case { 2097153, false }, Case { 3 * 1024 * 1024, false } })
    {
        host.warnings.clear();
        // Goes back to a plain shape before each import. Otherwise the drawing taken in the first
        // case would still be there and make a refused file look accepted.
        layer->setShape (1);
        host.fileToOpen = svgFileOfSize (c.bytes);
        // Guards the test itself: if the file did not have exactly this size, the boundary would
        // not be tested.
        ASSERT_EQ (host.fileToOpen.getSize(), c.bytes);
        clickButton (find<juce::Button> (*layer, "veltraImportSVG"));
        EXPECT_EQ (layer->getSvgDrawable() != nullptr, c.taken) << c.bytes << " " << host.warnings.joinIntoString (";");
        if (! c.taken)
            EXPECT_EQ (host.warnings, juce::StringArray ("Import SVG | Choose an SVG smaller than 2 MB."));
    }
    EXPECT_TRUE (host.calls[0].startsWith ("choose Import SVG Artwork *.svg"));

    // Not a regular file: nothing is read, and the gate refuses the empty text.
    host.warnings.clear();
    layer->setShape (1);
    // A device that delivers zeros without end. Reading until the end of the file would never
    // return, so the reader has to turn it down before it reads.
    host.fileToOpen = juce::File ("/dev/zero");
    clickButton (find<juce::Button> (*layer, "veltraImportSVG"));
    EXPECT_EQ (layer->getSvgDrawable(), nullptr);
    ASSERT_EQ (host.warnings.size(), 1);
    EXPECT_TRUE (host.warnings[0].startsWith ("Import SVG | "));

    EXPECT_EQ (VeltraSvgFile::read (juce::File ("/dev/zero")).text, juce::String());
    // The byte 0xff can't occur in valid UTF-8, so the content is refused as not being text. The
    // array has no terminating zero, which is why its size is passed along.
    const char bad[] = { '<', 's', 'v', 'g', (char) 0xff, '>' };
    EXPECT_EQ (VeltraSvgFile::fromBytes (bad, sizeof (bad)).error, VeltraSvgFile::notTextMessage);
    // The three bytes of the UTF-8 byte order mark are removed, and of the 7 bytes only the 4 of
    // "<a/>" are left.
    const char bom[] = { (char) 0xef, (char) 0xbb, (char) 0xbf, '<', 'a', '/', '>' };
    EXPECT_EQ (VeltraSvgFile::fromBytes (bom, sizeof (bom)).text, "<a/>");
}

// The fuzz target's entry point, declared by hand so that the seeds can be passed to it. The
// parameter types have to match its definition, or the link fails.
int veltraFuzzInspectorSvgFile (const std::uint8_t* data, std::size_t size);

TEST (InspectorSvgFile, SeedsTheFuzzerWithFilesUsersImport)
{
    // The seeds take different ways through the reader: plain text, text behind a byte order mark,
    // and a file with an XML declaration and sizes in millimetres. The mark goes through fromUTF8,
    // so that its three bytes become one character and turn into the same three bytes again below.
    const juce::String seeds[] = {
        squareSvg,
        juce::String::fromUTF8 ("\xef\xbb\xbf") + squareSvg,
        R"(<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" width="20mm" height="10mm"><g fill="#808080"><circle cx="5" cy="5" r="4"/></g></svg>)",
    };

    int index = 0;
    for (const auto& text : seeds)
    {
        // Holds the bytes without a terminating zero, just as they would come from a file.
        juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
        VeltraTest::offerFuzzSeed ("inspector_svg_file", veltraFuzzInspectorSvgFile, "seed" + juce::String (index++) + ".svg", bytes);
    }
}

TEST_F (Inspector, FlippingMirrorsTheSheetAndBuildsAFramedOneAgain)
{
    // Runs once without a frame and once with a rounded rectangle as the sheet's boundary, since a
    // framed sheet has to be built anew after the flip.
    for (bool framed : { false, true })
    {
        VeltraDesign design;
        auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, design.widthMM, design.heightMM);
        item.subtract = true;
        item.placement.center = KvPoint::at (0.3f, 0.5f);
        item.placement.scale = KvPoint::at (0.2f, 0.3f);
        // The corners are derived from centre and scale and don't follow by themselves, so they
        // are computed after both have been set.
        item.placement.recomputeCorners();
        design.items.push_back (item);
        if (framed)
            design.boundary.addRoundedRectangle (10.0f, 10.0f, 277.0f, 190.0f, 20.0f);

        auto layer = make (VeltraEffect::kindDesign);
        ASSERT_TRUE (layer->applyDesign (design, VeltraSheetGeometry::buildDesignSheet (design, {}, true), true));
        host.show (*layer);
        // Taken from the layer and not from the local design, so both sides of the comparison have
        // gone through the same conversion.
        const auto before = layer->designFromLayer();
        ASSERT_EQ (before.items.size(), 1u);

        host.finished.clear();
        clickButton (find<juce::Button> (*layer, "veltraFlipHorizontal"));

        const auto after = layer->designFromLayer();
        ASSERT_EQ (after.items.size(), 1u) << framed;
        // Mirroring turns a centre at x into 1 - x, as places are fractions of the sheet's width:
        // an item at 0.3 ends up at 0.7. The flip flag of the item changes with it, so its shape
        // is mirrored and not only moved.
        EXPECT_NEAR (after.items[0].placement.center.x, 1.0f - before.items[0].placement.center.x, 1e-4) << framed;
        EXPECT_NE (after.items[0].flipX, before.items[0].flipX);
        EXPECT_TRUE (layer->getSheetResult().error.isEmpty()) << layer->getSheetResult().error;
        EXPECT_EQ (host.finished.size(), 1u) << framed;
    }
}

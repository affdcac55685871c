/*
 * Checks how the rows of the layer panel follow their layers and answer the user: height,
 * stacking, selection, renaming, visibility, sub-layer order and the controls a model adds. The
 * LayerRows tests fill a panel through the MainPanel fixture, act on a row, then read the outcome
 * from the layers and from recorders such as delegate, listener and callback. The ModelRows tests
 * instead give a LayerController a model of their own and read its list of calls. Sub-layers added
 * to a layer get their rows from updateComponent, and triggered button clicks land through the
 * message loop, hence the runLoopUntil waits.
 */
#include "inspector/LayerCenterItem.h"
#include "inspector/LayerPanelTestSupport.h"
#include "inspector/SubLayerDisclosureButton.h"
#include "widgets/base/KvLabel.h"
#include "widgets/buttons/KvImageButton.h"
#include "widgets/sliders/KvSliderBase.h"

using namespace PanelTest;

namespace
{
    // Adds nothing to MainPanel; it only gives these tests a suite name of their own.
    struct LayerRows : public MainPanel {};

    /** Adds sub-layers of the kinds to a layer, first of the list first. */
    void giveSubLayers (Layer& layer, std::initializer_list<int> kinds, const juce::String& prefix = "fx")
    {
        // Numbering restarts at 0 with each call: three kinds under the default prefix become fx0,
        // fx1 and fx2. Two calls with the same prefix on one layer would repeat names, which
        // matters to tests that find sub-layers by name.
        int i = 0;
        for (auto kind : kinds)
        {
            auto* sub = new PanelTestSubLayer (kind);
            sub->setLayerName (prefix + juce::String (i++));
            layer.addSubLayer (sub);
        }
    }
}

TEST_F (LayerRows, HeightsFollowTheSubLayersTheLayerListsAndShows)
{
    // The heights come from 41 for the row itself plus 26 for each sub-row on show: 41 + 3 * 26 =
    // 119 and 41 + 26 = 67. Collapsing brings the row back to 41 but keeps the triangle, while a
    // layer that does not list its sub-layers gets neither triangle nor extra height.
    struct Case { const char* name; int subs; bool lists; bool shown; int extra; int height; bool triangle; };
    const Case cases[] = {
        { "plain",            0, true,  true,  0, 41,  false },
        { "three shown",      3, true,  true,  0, 119, true },
        { "three collapsed",  3, true,  false, 0, 41,  true },
        { "not listed",       3, false, true,  0, 41,  false },
        { "one shown",        1, true,  true,  0, 67,  true },
    };

    build ({});

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* layer = add (c.name);
        layer->listsSubs = c.lists;
        // The loop below takes the first c.subs kinds of this list. It calls giveSubLayers once
        // per kind, so the prefix carries the count and the names come out as s10, s20 and s30
        // instead of three times s0.
        std::initializer_list<int> three { Layer::subLayerAfter, Layer::subLayerAfter, Layer::subLayerBefore };
        int made = 0;
        for (auto kind : three)
            if (made++ < c.subs)
                giveSubLayers (*layer, { kind }, "s" + juce::String (made));
        layer->setSubLayersShown (c.shown);
    }

    // One update serves all the layers added above, so the rows are measured side by side in the
    // same panel and a height that leaked from one row to the next would show.
    panel->updateComponent();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* row = rowOf (c.name);
        ASSERT_NE (row, nullptr);
        EXPECT_EQ (row->getTotalHeight(), c.height);
        EXPECT_EQ (row->getHeight(), c.height);
        EXPECT_EQ (row->disclosureButton->isVisible(), c.triangle);
        // The triangle is part of this condition because a layer without sub-layers can still be
        // flagged as shown: "plain" has shown set to true, yet its container must stay hidden.
        EXPECT_EQ (row->subRowContainer->isVisible(), c.triangle && c.shown);
        // Collapsed sub-rows still exist: "three collapsed" has three of them at a height of 41.
        // Only a layer that does not list its sub-layers has no sub-rows.
        EXPECT_EQ ((int) row->subRows.size(), c.lists ? c.subs : 0);
    }
}

TEST_F (LayerRows, SubRowsStackInReverseOrderWithTheirKindsAndTheModelAddsItsHeight)
{
    build ({ "A" });
    giveSubLayers (*layerNamed ("A"), { Layer::subLayerAfter, Layer::subLayerAfter, Layer::subLayerBefore });
    panel->updateComponent();

    auto* row = rowOf ("A");
    ASSERT_EQ (row->subRows.size(), 3u);
    // The places are read only after the first sub-row has arrived at 53, since the layout may
    // still be settling while the message loop runs.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return row->subRows[0]->getY() == 53; }));

    // Index 0 is the lowest sub-row: the tops go down by 26 from 53 to 27 to 1, so the last
    // sub-layer of the list is drawn at the top. The vector subRows itself keeps the order of
    // getSubLayers, which the loop checks with the same index.
    const int expectedY[] = { 53, 27, 1 };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (row->subRows[i]->getY(), expectedY[i]);
        EXPECT_EQ (row->subRows[i]->getLayer(), layerNamed ("A")->getSubLayers()[i]);
    }

    EXPECT_EQ (row->subRows[0]->kindLabel->getText(), "AFTER");
    EXPECT_EQ (row->subRows[2]->kindLabel->getText(), "BEFORE");
    EXPECT_TRUE (row->subRows[2]->kindLabel->getTooltip().startsWith ("Applied to the source before painting."));

    // The design editor's panel gives a row room for its own controls.
    Model model;
    auto* layer = new PanelTestLayer();
    model.owned.emplace_back (layer);
    model.layers = { layer };
    giveSubLayers (*layer, { Layer::subLayerAfter, Layer::subLayerAfter, Layer::subLayerBefore });
    // The model's extra height comes on top of the sub-rows: 41 + 3 * 26 + 30 = 149.
    model.extra = 30;
    LayerController modelPanel;
    modelPanel.setModel (&model);
    modelPanel.setBounds (0, 0, 256, 600);
    modelPanel.updateComponent();
    EXPECT_EQ (modelPanel.getRows().front()->getTotalHeight(), 149);
}

TEST_F (LayerRows, SelectionFollowsClicksAndModifiers)
{
    build ({ "A", "B", "C" });
    auto command = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
    auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

    // Reads the selection from the manager, not from the rows, in the order the manager returns
    // it. An empty selection gives an empty string.
    auto selectedNames = [this]
    {
        juce::StringArray names;
        for (auto* layer : manager.getSelectedLayers())
            names.add (layer->getLayerName());
        return names.joinIntoString (",");
    };

    rowOf ("A")->mouseUp (click (*rowOf ("A"), { 10, 10 }));
    EXPECT_EQ (selectedNames(), "A");
    ASSERT_FALSE (delegate.selected.empty());
    EXPECT_EQ (delegate.selected.back(), layerNamed ("A"));

    // The cases run in order and each starts from the selection the one before left, beginning
    // with A alone, so they can't be reordered. The field told is what the delegate hears last:
    // the layer when exactly one is selected, and null when there are several, as with "A,C".
    struct Case { const char* row; juce::ModifierKeys mods; const char* expected; Layer* told; };
    const Case cases[] = {
        { "C", command, "A,C", nullptr },               // Ctrl-click adds
        { "A", command, "C", layerNamed ("C") },        // and toggles off
        { "B", shift,   "B", layerNamed ("B") },        // Shift is a plain click in the main window
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.row);
        rowOf (c.row)->mouseUp (click (*rowOf (c.row), { 10, 10 }, c.mods));
        EXPECT_EQ (selectedNames(), c.expected);
        EXPECT_EQ (delegate.selected.back(), c.told);
    }

    // Clicking the only selected row again tells the owner again, whose controls may show
    // another layer, and changes nothing the listeners hear of.
    const auto told = delegate.selected.size();
    const auto heard = listener.changes.size();
    rowOf ("B")->mouseUp (click (*rowOf ("B"), { 10, 10 }));
    EXPECT_EQ (selectedNames(), "B");
    ASSERT_EQ (delegate.selected.size(), told + 1);
    EXPECT_EQ (delegate.selected.back(), layerNamed ("B"));
    EXPECT_EQ (listener.changes.size(), heard);

    // A row being dragged ignores its release.
    rowOf ("A")->dragging = true;
    rowOf ("A")->mouseUp (click (*rowOf ("A"), { 10, 10 }));
    EXPECT_EQ (selectedNames(), "B");
}

TEST_F (LayerRows, SubRowsNeverJoinAMultipleSelectionAndCollapsingSelectsTheirRow)
{
    build ({ "A", "B" });
    giveSubLayers (*layerNamed ("A"), { Layer::subLayerAfter, Layer::subLayerBefore });
    panel->updateComponent();
    auto command = juce::ModifierKeys (juce::ModifierKeys::commandModifier);

    panel->selectRow (rowOf ("B"), false, true);
    auto* sub = rowOf ("A")->subRows[0];
    // The second argument asks to extend the selection. For a sub-row that wish is overruled: B,
    // selected just before, is dropped and the sub-layer stands alone.
    panel->selectRow (sub, true, true);
    EXPECT_TRUE (sub->getLayer()->isSelected());
    EXPECT_FALSE (layerNamed ("B")->isSelected()) << "the sub-layer is selected alone";

    // Extending from a selected sub-layer selects the row alone, too.
    rowOf ("B")->mouseUp (click (*rowOf ("B"), { 10, 10 }, command));
    EXPECT_TRUE (layerNamed ("B")->isSelected());
    EXPECT_FALSE (sub->getLayer()->isSelected());

    // Puts the selection on a sub-row that is about to disappear. Collapsing must then hand it to
    // the parent row, or the selected layer would have no visible row.
    panel->selectRow (rowOf ("A")->subRows[1], false, false);
    auto* row = rowOf ("A");
    row->disclosureButton->triggerClick();
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! layerNamed ("A")->areSubLayersShown(); }));
    EXPECT_TRUE (layerNamed ("A")->isSelected());
    EXPECT_FALSE (layerNamed ("A")->getSubLayers()[1]->isSelected());
    EXPECT_EQ (row->getTotalHeight(), 41);
    EXPECT_EQ (row->disclosureButton->getTooltip(), "Expand layer effects");
    EXPECT_GE (callback.undos, 1);

    // Selecting a sub-row of a collapsed row opens it again.
    panel->selectLayer (layerNamed ("A")->getSubLayers()[0], false);
    EXPECT_TRUE (layerNamed ("A")->areSubLayersShown());
}

TEST_F (LayerRows, TheNameOfTheSelectedRowEditsInPlace)
{
    build ({ "A", "B" });
    panel->setVisible (true);
    panel->addToDesktop (0);    // a label edits only what is on screen
    auto* plate = rowOf ("A")->centreItem;
    auto* label = plate->getLabel();

    // A click on an unselected row's name selects the row; it does not edit.
    static_cast<juce::Component*> (label)->mouseUp (click (*label, { 5, 5 }));
    plate->mouseUp (click (*label, { 5, 5 }));
    EXPECT_TRUE (layerNamed ("A")->isSelected());
    EXPECT_FALSE (label->isBeingEdited());

    // The same click on the label now opens the editor, because the row has become selected in
    // between.
    static_cast<juce::Component*> (label)->mouseUp (click (*label, { 5, 5 }));
    EXPECT_TRUE (label->isBeingEdited());

    label->getCurrentTextEditor()->setText ("Sky", false);
    // False means the typed text is kept rather than discarded, so closing the editor is what
    // commits the name. The layer takes it over later, which is why the new name is waited for.
    label->hideEditor (false);
    EXPECT_TRUE (WidgetTest::runLoopUntil ([&] { return layerNamed ("Sky") == plate->owner->getLayer(); }));
}

TEST_F (LayerRows, AnOddNameDrawsOnOneLineAndEdits)
{
    // The name has 2400 letters followed by a newline, a tab, "night" and a control character,
    // 2408 characters in all.
    const auto longName = juce::String::repeatedString ("Meadow", 400) + "\n\tnight\x01";
    build ({ longName });
    auto* row = panel->getRows().back();
    auto* label = row->centreItem->getLabel();

    EXPECT_FALSE (label->getText().containsAnyOf ("\n\t\x01"));
    // Equal lengths show that the label swaps the odd characters one for one. Removing them would
    // give 2405 instead of 2408.
    EXPECT_EQ (label->getText().length(), longName.length());

    const auto picture = WidgetTest::paint (*row);
    EXPECT_EQ (picture.getHeight(), 41);

    row->layerNameChanged ("Short");
    EXPECT_EQ (row->getLayer()->getLayerName(), "Short");
}

TEST_F (LayerRows, HidingALayerNothingAboveDependsOnSkipsTheRenderIndicator)
{
    build ({ "A", "B" });

    // The skip count depends on what lies above the hidden layer. B is on top, so hiding it skips
    // the indicator even with its dependence set. Hiding A skips it only when B does not depend on
    // the layers below.
    struct Case { const char* name; bool bDependsOnBelow; int skips; };
    const Case cases[] = {
        { "top layer",                  true,  1 },
        { "layer with dependent above", true,  0 },
        { "layer with independent above", false, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        host.skips = 0;
        layerNamed ("B")->setDependsOnLayersBelow (c.bDependsOnBelow);
        layerNamed ("B")->setNeedsRender (false);
        // The counters keep growing over the cases, so their values are noted before the click and
        // compared with one more afterwards. A render is requested and an undo step recorded in
        // all three cases; only the indicator differs.
        const auto requests = renders.requests;
        const auto undos = callback.undos;
        // The name is wrapped in a juce::String because comparing two const char pointers would
        // compare addresses, not text.
        auto* target = juce::String (c.name) == "top layer" ? rowOf ("B") : rowOf ("A");

        target->visibilityToggle->triggerClick();
        ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! target->getLayer()->isVisible(); }));
        EXPECT_EQ (host.skips, c.skips);
        EXPECT_EQ (renders.requests, requests + 1);
        EXPECT_EQ (callback.undos, undos + 1);

        // Shows the layer again for the next case. Case three hides A once more, and on a layer
        // already hidden the click would show it, so the wait above would fail.
        target->getLayer()->setVisible (true);
    }
}

TEST_F (LayerRows, ASubLayerOfAHiddenLayerShowsTheDimmedPicture)
{
    build ({ "A" });
    giveSubLayers (*layerNamed ("A"), { Layer::subLayerAfter });
    panel->updateComponent();

    auto* row = rowOf ("A");
    auto* sub = row->subRows.front();
    // One pixel of the button's normal image is enough to tell the pictures apart: shown, dimmed
    // by a hidden parent, and hidden itself.
    auto colourOf = [] (KvImageButton* button) { return button->getNormalImage().getPixelAt (20, 20); };

    const auto shown = colourOf (sub->visibilityToggle);
    // The parent's toggle changes the picture on the sub-row without touching the sub-layer's own
    // visibility. That is why the next click on the sub-row's toggle hides the sub-layer rather
    // than showing it.
    row->visibilityToggle->triggerClick();
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! layerNamed ("A")->isVisible(); }));
    EXPECT_EQ (colourOf (sub->visibilityToggle), juce::Colour (142, 144, 143));
    EXPECT_NE (shown, colourOf (sub->visibilityToggle));

    // The sub-layer's own toggle acts on the sub-layer.
    sub->visibilityToggle->triggerClick();
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! sub->getLayer()->isVisible(); }));
    EXPECT_EQ (colourOf (sub->visibilityToggle), juce::Colour (85, 85, 85));
    EXPECT_TRUE (sub->getLayer()->needsRender());
}

TEST_F (LayerRows, SubRowsMoveOnlyWithinTheirKindAndAddAtTheLastPlace)
{
    build ({ "A" });
    auto* layer = layerNamed ("A");
    giveSubLayers (*layer, { Layer::subLayerAfter, Layer::subLayerAfter, Layer::subLayerBefore, Layer::subLayerBefore });
    panel->updateComponent();
    auto* row = rowOf ("A");

    auto order = [layer]
    {
        juce::StringArray names;
        for (auto* sub : layer->getSubLayers())
            names.add (sub->getLayerName());
        return names.joinIntoString (" ");
    };

    // The cases build on each other, and a target is held within the places of the moved kind.
    // AFTERs have places 0 and 1, BEFOREs 2 and 3. So fx1 aimed at 3 stops at 1, where it already
    // is, fx2 aimed at 0 stays at 2, and fx2 aimed at 9 ends at 3.
    struct Case { const char* moved; int target; const char* expected; };
    const Case cases[] = {
        { "fx1", 3, "fx0 fx1 fx2 fx3" },    // an AFTER stays among AFTERs
        { "fx0", 1, "fx1 fx0 fx2 fx3" },
        { "fx2", 0, "fx1 fx0 fx2 fx3" },    // a BEFORE never crosses into AFTER
        { "fx2", 9, "fx1 fx0 fx3 fx2" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.moved);
        // The row is looked up by name in each case, since an index from an earlier case may point
        // to another sub-row after a move.
        SubLayerItem* moved = nullptr;
        for (auto* sub : row->subRows)
            if (sub->getLayer()->getLayerName() == c.moved)
                moved = sub;
        row->moveSubRow (c.target, moved);
        EXPECT_EQ (order(), c.expected);
        // The rows and the model's sub-layers must stay parallel after each move; other tests here
        // pair them by index too.
        for (size_t i = 0; i < row->subRows.size(); ++i)
            EXPECT_EQ (row->subRows[i]->getLayer(), layer->getSubLayers()[i]);
    }

    // A sub-row of another row is ignored; a refused sub-layer makes no row.
    row->moveSubRow (0, nullptr);
    EXPECT_EQ (order(), "fx1 fx0 fx3 fx2");
    EXPECT_EQ (row->addSubLayerRow (nullptr, 0), nullptr);

    auto* extra = new PanelTestSubLayer (Layer::subLayerBefore);
    extra->setLayerName ("new");
    // Index 99 lies far beyond the four existing sub-layers, so the new one goes last. The row
    // grows at once to 41 + 5 * 26 = 171, with no call of updateComponent.
    auto* added = row->addSubLayerRow (extra, 99);
    ASSERT_NE (added, nullptr);
    EXPECT_EQ (order(), "fx1 fx0 fx3 fx2 new");
    EXPECT_EQ (row->getTotalHeight(), 41 + 5 * 26);
}

namespace
{
    /** A model with material modes, as the design editor's panel has. */
    struct ModeModel : public Model
    {
        juce::StringArray getModeNamesFor (Layer*) override     { return names; }
        int getModeIndex (Layer*) override                      { return index; }
        bool hasMode (Layer*) override                          { return mode; }
        void setModeIndex (Layer*, int newIndex) override       { calls.add ("mode " + juce::String (newIndex)); }
        void setLayerOpacity (Layer*, float opacity) override   { calls.add ("opacity " + juce::String (opacity, 2)); }
        bool canEditLayer (Layer*) override                     { return editable; }

        juce::StringArray names;
        int index = 0;
        bool mode = true;
        bool editable = true;
    };

    /** A layer with the opacity control of the design editor's Layers Above row. */
    class OpacityTestLayer : public PanelTestLayer
    {
    public:
        bool hasOpacityControl() const override { return true; }
    };
}

TEST (ModelRows, TheModeButtonFollowsTheModelsModes)
{
    Host host;

    // The button offers the mode after the current index 0 and wraps round at the end: with two
    // names a click asks for mode 1, with one name the next is the current one and nothing is
    // asked. Without a mode the button stays but is disabled, and without names there is no button
    // at all.
    struct Case { juce::StringArray names; bool mode; bool button; const char* tooltip; bool enabled; const char* click; };
    const Case cases[] = {
        { { "Cut", "Engrave" }, true,  true,  "Cut material. Click to Engrave.", true,  "mode 1" },
        { { "Cut" },            true,  true,  "Cut material. Click to Cut.",     true,  "" },
        { { "Cut", "Engrave" }, false, true,  "Placeholder: no material yet.",  false, "" },
        { {},                   true,  false, "",                               false, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tooltip);
        ModeModel model;
        model.names = c.names;
        model.mode = c.mode;
        auto* layer = new PanelTestLayer();
        layer->setLayerName ("Item");
        model.owned.emplace_back (layer);
        model.layers = { layer };

        // Declared after the model, so it is destroyed first and does not outlive the model it
        // points to.
        LayerController panel;
        panel.setModel (&model);
        panel.setBounds (0, 0, 256, 400);
        panel.updateComponent();

        auto* row = panel.getRows().front();
        ASSERT_EQ (row->modeButton != nullptr, c.button);

        if (row->modeButton != nullptr)
        {
            EXPECT_EQ (row->modeButton->getTooltip(), c.tooltip);
            EXPECT_EQ (row->modeButton->isEnabled(), c.enabled);
            // Drops whatever was recorded while the panel was built, so that only the click
            // counts.
            model.calls.clear();
            // Calls the handler directly, which bypasses the disabled state of the button. The
            // placeholder case therefore shows that the row itself sends no mode change.
            row->controlChanged (row->modeButton);
            EXPECT_EQ (model.calls.joinIntoString (","), c.click);
        }
    }
}

TEST (ModelRows, TheOpacitySliderReportsOnReleaseAndLockedRowsLoseTheirGrip)
{
    Host host;
    ModeModel model;
    auto* above = new OpacityTestLayer();
    above->setOpacity (0.5f);
    auto* locked = new PanelTestLayer();
    model.owned.emplace_back (locked);
    model.owned.emplace_back (above);
    // The rows come in the order of this list, so index 0 is the locked layer and index 1 the one
    // with the opacity control.
    model.layers = { locked, above };

    LayerController panel;
    panel.setModel (&model);
    panel.setBounds (0, 0, 256, 400);
    panel.updateComponent();

    auto* slider = panel.getRows()[1]->opacitySlider;
    ASSERT_NE (slider, nullptr);
    EXPECT_EQ (slider->getTextFromValue (slider->getValue()), "50%");
    EXPECT_EQ (panel.getRows()[0]->opacitySlider, nullptr);

    slider->setValue (0.25, juce::sendNotificationSync);
    EXPECT_EQ (model.calls.joinIntoString (","), "opacity 0.25");
    // The model above only records the call, so this value shows that the layer's own opacity is
    // set as well.
    EXPECT_FLOAT_EQ (above->getOpacity(), 0.25f);

    // The grip's dots are painted over in the row's own colour when the model locks the row.
    const auto gripDot = juce::Point<int> (227, 8);
    EXPECT_EQ (panel.getRows()[0]->stateImage (false).getPixelAt (gripDot.x, gripDot.y), juce::Colours::white);
    // No updateComponent follows: stateImage has to ask the model again each time it draws, or the
    // grip would still be white here.
    model.editable = false;
    EXPECT_EQ (panel.getRows()[0]->stateImage (false).getPixelAt (gripDot.x, gripDot.y), juce::Colour (230, 230, 230));
}

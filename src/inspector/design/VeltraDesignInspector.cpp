/*
 * Fills a layer's first tab with the controls that suit its kind. buildControls() picks the build
 * methods, which create the controls, load them from the layer and connect them, mostly with the
 * layer itself as listener. The Background's bridge rows instead send commands to the current host
 * and are then re-read from the scene by syncBridgeRows(). Callbacks can outlive the layer or the
 * controls, so they check a lifetime token or a SafePointer first, and work that may rebuild the
 * controls is deferred. The Background's scroll position is kept in the one shared inspector, so
 * it outlasts a rebuild.
 */
#include "inspector/design/VeltraDesignInspector.h"

#include "design/layer/VeltraEffect.h"
#include "inspector/design/VeltraInspectorHost.h"
#include "inspector/design/VeltraInspectorImages.h"
#include "inspector/design/VeltraLayerItem.h"
#include "inspector/design/VeltraMaterialControls.h"
#include "widgets/base/DeferredCall.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/buttons/KvImageButton.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/colour/KvLabelColorPicker.h"
#include "widgets/combo/KvComboBox.h"
#include "widgets/rows/VeltraBridgeWidthRow.h"
#include "widgets/rows/VeltraBridgesRow.h"
#include "widgets/rows/VeltraShadowRow.h"
#include "widgets/rows/VeltraSupportModeLabel.h"
#include "widgets/sliders/KvLabelSlider.h"
#include "widgets/sliders/KvLabelTwoSliders.h"
#include "widgets/sliders/VeltraDimensionSlider.h"
#include "widgets/tabs/KvMainTabComponent.h"
#include "widgets/text/VeltraTextEditor.h"

#include <cmath>

namespace
{
    constexpr int maxTextLength = 600;
    constexpr int mmPerInchUnit = 1;

    // The position in this list fixes the shape ID: buildShapeControls() gives entry i the ID i +
    // 1 and selects by the layer's shape ID. Reordering or inserting names would therefore show
    // the wrong shape for existing layers.
    const char* const shapeNames[] = { "Rounded Rectangle", "Rectangle", "Ellipse", "Ring", "Star", "Heart", "Leaf", "Arch" };

    /** Adds a control to a parent, named by its component ID and placed by an expression. */
    template <typename Control>
    Control* place (juce::Component& parent, Control* control, const juce::String& id, const juce::String& where)
    {
        // The ID is also how syncBridgeRows() finds its rows again, so an ID changed at the call
        // must be changed there too.
        control->setComponentID (id);
        parent.addAndMakeVisible (control);
        kvSetRelativeBounds (*control, where);
        return control;
    }

    KvThreeImageButton* textButton (juce::Component& parent, VeltraEffect& layer, const juce::String& id,
                                    const juce::String& text, const juce::String& where)
    {
        auto* button = place (parent, new KvThreeImageButton (id, text, false), id, where);
        button->addListener (&layer);
        return button;
    }

    // Unlike place(), this sets no bounds, so the caller has to position the label afterwards.
    juce::Label* note (juce::Component& parent, const juce::String& id, const juce::String& text)
    {
        auto* label = new juce::Label (id, text);
        label->setComponentID (id);
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->setFont (juce::Font (12.0f));
        label->setJustificationType (juce::Justification::topLeft);
        // A minimum scale of 1 stops JUCE from squeezing the letters together to make long text
        // fit.
        label->setMinimumHorizontalScale (1.0f);
        parent.addAndMakeVisible (label);
        return label;
    }

    /** The place of a Background control: x, y, the container's width and the height. */
    juce::String row (int x, int y, int h)
    {
        // For example, row (7, 12, 30) gives "7, 12, parent.width, top + 30".
        return juce::String (x) + ", " + juce::String (y) + ", parent.width, top + " + juce::String (h);
    }

    int displayUnit()
    {
        auto* host = VeltraInspectorHost::current();
        // Without a host the unit is 0, which unitFactor() treats as a factor of 1.
        return host != nullptr ? host->displayUnit() : 0;
    }

    // The value comes in millimetres and f converts it to the display unit. Range, step and value
    // are all scaled by f, so the slider itself works in display units: with f = 1 / 25.4, a value
    // of 2.54 mm is set as 0.1.
    void setUpShadowSlider (KvSliderBase& s, const juce::String& id, double valueMM, double f, bool enabled,
                            VeltraEffect& layer)
    {
        s.setComponentID (id);
        s.setName (id);
        s.setSliderStyle (juce::Slider::LinearHorizontal);
        s.setScrollWheelEnabled (false);
        s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        s.setPopupDisplayEnabled (false, false, nullptr);
        s.setChangeNotificationOnlyOnRelease (true);
        s.setRange (0.0, VeltraEffect::maxShadowMM * f, 0.01 * f);
        // A factor below 1 means inches, where two decimals would be too coarse for the scaled
        // values.
        s.setNumDecimalPlacesToDisplay (f < 1.0 ? 3 : 2);
        // This has to follow setRange(), because a JUCE slider clips a new value to its current
        // range. It is set without notification and before the layer listens, so filling the
        // control does not count as an edit.
        s.setValue (valueMM * f, juce::dontSendNotification);
        s.setSliderEnabled (enabled);
        s.addListener (&layer);
    }
}

//==============================================================================
VeltraDesignInspector& VeltraDesignInspector::instance()
{
    // One object serves every layer and lives until the program ends, which is why the deferred
    // lambdas further down can capture this without a check.
    static VeltraDesignInspector inspector;
    return inspector;
}

void VeltraDesignInspector::install()
{
    VeltraEffectInspector::install (&instance());
}

LayerItem* VeltraDesignInspector::createLayerItem (VeltraEffect& layer)
{
    return new VeltraLayerItem (&layer);
}

double VeltraDesignInspector::unitFactor()
{
    // Unit 1 gives 1 / 25.4, about 0.0394 display units per millimetre; any other unit, or no
    // host, gives 1.
    return displayUnit() == mmPerInchUnit ? 1.0 / 25.4 : 1.0;
}

juce::StringArray VeltraDesignInspector::fontFamilies (const juce::String& layerFamily)
{
    juce::StringArray families;
    // Families whose name begins with a dot are left out of the list.
    for (const auto& name : juce::Font::findAllTypefaceNames())
        if (! name.startsWithChar ('.'))
            families.addIfNotAlreadyThere (name);

    families.sortNatural();
    // The second sort decides the final order by plain comparison without case, so "Font 10" comes
    // before "Font 2" although sortNatural() had them the other way round. Being stable, it leaves
    // names that differ only in case in their natural order.
    std::stable_sort (families.begin(), families.end(),
                      [] (const juce::String& a, const juce::String& b) { return a.compareIgnoreCase (b) < 0; });

    // A font the layer uses but this machine lacks goes to the top, so buildText() can still find
    // and select it.
    if (layerFamily.isNotEmpty() && ! families.contains (layerFamily))
        families.insert (0, layerFamily);

    return families;
}

juce::String VeltraDesignInspector::shapeNote (const VeltraEffect& layer)
{
    return layer.getSvgDrawable() != nullptr
        ? "SVG colors and curves are preserved. Choose a shape to replace the imported artwork."
        : "Choose a shape, import SVG, or vectorize an image into grouped pieces. Use Selection to move, resize and rotate.";
}

//==============================================================================
void VeltraDesignInspector::buildControls (VeltraEffect& layer)
{
    const auto tabs = layer.getTabs();
    // With no tabs, or a first tab of another type, the cast yields null and the layer simply gets
    // no controls.
    auto* tab = tabs.empty() ? nullptr : dynamic_cast<KvMainTabComponent*> (tabs.front());
    if (tab == nullptr)
        return;

    tab->rebuild (5, 3);
    tab->setTabImages (VeltraInspectorImages::listIcon (VeltraInspectorImages::white),
                       VeltraInspectorImages::listIcon (VeltraInspectorImages::teal),
                       VeltraInspectorImages::listIcon (VeltraInspectorImages::teal));
    if (auto* button = tab->getTabButton())
        button->setSize (24, 24);
    tab->setName ("Artwork");

    // Background returns at once because buildBackground() rebuilds and lays out the tab itself.
    // Text and shape layers both start with buildFilled(), whose picker ends at y 54, so the
    // controls that follow it begin at y 66.
    switch (layer.getKind())
    {
        case VeltraEffect::kindBackground:  buildBackground (layer, *tab); return;
        case VeltraEffect::kindDesign:      buildDesign (layer, *tab); break;
        case VeltraEffect::kindImage:       buildImageGroup (layer, *tab); break;
        case VeltraEffect::kindText:        buildFilled (layer, *tab); buildText (layer, *tab); break;
        default:                            buildFilled (layer, *tab); buildShapeControls (layer, *tab); break;
    }

    tab->layoutNow();

    // Design and image layers get only buttons and a note, which hold no values to bring up to
    // date.
    if (layer.getKind() != VeltraEffect::kindDesign && layer.getKind() != VeltraEffect::kindImage)
        layer.syncInspectorControls();
}

void VeltraDesignInspector::buildDesign (VeltraEffect& layer, juce::Component& tab)
{
    textButton (tab, layer, "veltraDesignEditor", "Edit Sheet...", "12, 12, parent.width - 12, top + 30");

    struct Flip { const char* id; const char* text; const char* tip; const char* where; bool horizontal; };
    const Flip flips[] = {
        { "veltraFlipHorizontal", "Flip Horizontal", "Flip the entire sheet horizontally.", "12, 54, left + 32, top + 32", true },
        { "veltraFlipVertical", "Flip Vertical", "Flip the entire sheet vertically.", "48, 54, left + 32, top + 32", false },
    };

    for (const auto& f : flips)
    {
        auto* button = new KvImageButton (f.id);
        const auto normal = VeltraInspectorImages::flipIcon (f.horizontal, VeltraInspectorImages::white);
        // The teal icon is used for both the hover and the pressed picture.
        const auto over = VeltraInspectorImages::flipIcon (f.horizontal, VeltraInspectorImages::teal);
        button->setImages (false, true, true, normal, 1.0f, {}, over, 1.0f, {}, over, 1.0f, {});
        button->setButtonText (f.text);
        button->setTooltip (f.tip);
        button->setWantsKeyboardFocus (true);
        button->addListener (&layer);
        place (tab, button, f.id, f.where);
    }
}

void VeltraDesignInspector::buildImageGroup (VeltraEffect& layer, juce::Component& tab)
{
    textButton (tab, layer, "veltraVectorize", "Replace From Image...", "12, 12, parent.width - 12, top + 28");

    // The count is written into the text once, so a group that gains or loses pieces shows the new
    // number only after the next build.
    const auto count = (int) layer.getSubLayers().size();
    auto* label = note (tab, "veltraGroupNote", juce::String (count)
        + " editable pieces. Expand this group in Layers to select a piece. Select the group to move everything together.");
    kvSetRelativeBounds (*label, "12, 54, parent.width - 12, top + 120");
}

void VeltraDesignInspector::buildFilled (VeltraEffect& layer, juce::Component& tab)
{
    // The picker receives the address of the layer's own colour word rather than a copy of the
    // colour.
    auto* fill = new KvLabelColorPicker ("veltraColor", "Fill", &layer.fillColourWord(), false, false);
    // There is nothing to report to until the relay exists; the callback is set at the end of this
    // method.
    fill->changeCallback = nullptr;
    place (tab, fill, "veltraColor", "12, 12, parent.width - 12, top + 42");

    // The picker reports through the layer's funnel, as every other control does.
    struct Relay : public juce::Component, public KvControlChangedCallback
    {
        // Only a weak reference to the token is held, so the relay does not keep it alive. Once
        // the token has expired, the layer reference must not be used, and controlChanged() drops
        // the call.
        explicit Relay (VeltraEffect& l) : layer (l), alive (l.lifetimeToken()) { setComponentID ("veltraColorRelay"); }
        void controlChanged (juce::Component* control) override
        {
            if (! alive.expired())
                layer.controlChanged (control);
        }
        VeltraEffect& layer;
        std::weak_ptr<int> alive;
    };

    // The picker points at the relay, so the relay is added to the same tab as a hidden child. The
    // two have to live and go together.
    auto* relay = new Relay (layer);
    relay->setVisible (false);
    tab.addChildComponent (relay);
    fill->changeCallback = relay;
}

void VeltraDesignInspector::buildText (VeltraEffect& layer, juce::Component& tab)
{
    auto* editor = place (tab, new VeltraTextEditor ("Veltra text"), "Veltra text", "12, 66, parent.width - 12, top + 78");
    editor->setMultiLine (true, true);
    editor->setInputRestrictions (maxTextLength);
    editor->setReturnKeyStartsNewLine (true);
    // The text is loaded without a change message and before the layer is added as listener, so
    // opening the inspector does not look like typing.
    editor->setText (layer.getArtworkText(), false);
    editor->addListener (&layer);

    auto* font = place (tab, new KvComboBox ("veltraFont", 380, 1), "veltraFont", "12, 158, parent.width - 12, top + 28");
    const auto families = fontFamilies (layer.getFontName());
    for (int i = 0; i < families.size(); ++i)
        font->addItem (families[i], i + 1);
    // IDs are list positions plus one because JUCE keeps ID 0 for no selection. A family that is
    // not found gives -1 + 1 = 0 and so leaves the box without a choice.
    font->setSelectedId (families.indexOf (layer.getFontName()) + 1, juce::dontSendNotification);
    font->setTooltip ("Font family");
    font->addListener (&layer);

    auto* style = place (tab, new KvComboBox ("veltraFontStyle", 380, 0), "veltraFontStyle", "12, 198, parent.width - 12, top + 28");
    style->addItemList ({ "Regular", "Bold", "Italic", "Bold Italic" }, 1);
    // The layer counts styles from 0 and the box from 1, so style 3 selects ID 4, "Bold Italic".
    // The alignment box below works the same way.
    style->setSelectedId (layer.getFontStyle() + 1, juce::dontSendNotification);
    style->addListener (&layer);

    auto* align = place (tab, new KvComboBox ("veltraTextAlignment", 380, 0), "veltraTextAlignment",
                         "12, 238, parent.width - 12, top + 28");
    align->addItemList ({ "Align Left", "Align Center", "Align Right" }, 1);
    align->setSelectedId (layer.getTextAlignment() + 1, juce::dontSendNotification);
    align->addListener (&layer);

    auto* spacing = place (tab, new KvLabelSlider ("veltraLetterSpacing", nullptr, "Letter Spacing", 0), "veltraLetterSpacing",
                           "12, 280, parent.width - 12, top + 44");
    auto& s = *spacing->slider;
    s.setComponentID ("veltraLetterSpacing");
    s.setRange (-5.0, 30.0, 1.0);
    s.setTextValueSuffix (" %");
    // The layer stores a fraction and the slider shows whole percent, so 0.05 becomes 5. Rounding
    // matches the slider's step of 1.
    s.setValue (std::round (layer.getLetterSpacing() * 100.0f), juce::dontSendNotification);
    // Letter spacing reports during the drag, whereas the shadow sliders of the Background wait
    // for the release.
    s.setChangeNotificationOnlyOnRelease (false);
    spacing->addSliderListener (&layer);

    textButton (tab, layer, "veltraTextSheet", "Edit Sheet...", "12, 340, parent.width - 12, top + 30");

    auto* label = note (tab, "textSheetNote", layer.getTextSheet().sheet
        ? "This is an older text sheet. Open Edit Sheet and Apply to convert it into an editable Design layer."
        : "This is legacy text artwork. Open Edit Sheet and Apply to turn it into a connected Design layer.");
    label->setBounds (12, 386, 228, 90);
}

void VeltraDesignInspector::buildShapeControls (VeltraEffect& layer, juce::Component& tab)
{
    auto* shape = place (tab, new KvComboBox ("veltraShape", 380, 0), "veltraShape", "12, 66, parent.width - 12, top + 28");
    for (int i = 0; i < (int) std::size (shapeNames); ++i)
        shape->addItem (shapeNames[i], i + 1);
    // IDs in a combo box must be unique, so importedShapeId has to stay clear of the IDs 1 to 8
    // given out in the loop above.
    shape->addItem ("Imported Artwork", VeltraEffect::importedShapeId);
    // Imported artwork takes precedence over the shape ID the layer still carries.
    shape->setSelectedId (layer.hasImportedArtwork() ? VeltraEffect::importedShapeId : layer.getShapeId(),
                          juce::dontSendNotification);
    shape->setTooltip ("Choose a vector shape");
    shape->addListener (&layer);

    textButton (tab, layer, "veltraImportSVG", "Import SVG", "12, 108, parent.width - 12, top + 28");
    textButton (tab, layer, "veltraVectorize", "Vectorize Image...", "12, 152, parent.width - 12, top + 28");

    auto* label = note (tab, "veltraNote", shapeNote (layer));
    kvSetRelativeBounds (*label, "12, 196, parent.width - 12, top + 100");
}

//==============================================================================
void VeltraDesignInspector::buildBackground (VeltraEffect& layer, KvMainTabComponent& tab)
{
    tab.rebuild (0, 0);

    auto* container = new KvComponent ("veltraBackgroundControls");
    container->setComponentID ("veltraBackgroundControls");
    layer.backgroundControls = container;

    auto& design = layer.getDesign();
    // The material controls work on the design through a pointer, so the layer's fill colour has
    // to be in it before they are created.
    design.colour = layer.getFillColourValue();

    auto* material = new VeltraMaterialControls ("veltra", &design);
    // Everything below the material section is placed relative to h. With h = 200 the cutout
    // button sits at y 224, the bridges row at 288, and the container is 525 high.
    const int h = material->heightFor (material->useWood);
    material->setComponentID ("veltraMaterialControls");
    container->addAndMakeVisible (material);
    kvSetRelativeBounds (*material, row (7, 12, h));

    // The callbacks below keep a plain pointer to the layer, and this token tells them whether it
    // may still be used. The material section is watched separately, since the controls can be
    // rebuilt while the layer lives on.
    const auto alive = layer.lifetimeToken();
    auto* effect = &layer;
    juce::Component::SafePointer<juce::Component> section (material);

    // The colour travels back from the design to the layer before the commit. During a drag the
    // first commit argument is false, and onDragEnded then flushes whatever is still pending.
    material->onMaterialChanged = [effect, alive] (bool dragging)
    {
        if (alive.expired())
            return;
        effect->setFillColour (VeltraEffect::pixelWordFromColour (effect->getDesign().colour));
        effect->commitChange (! dragging, true);
    };
    material->onDragEnded = [effect, alive]
    {
        if (! alive.expired())
            effect->flushPendingChange();
    };
    // Only the layer is checked here. If the section has gone, getComponent() passes null on.
    material->onTextureChosen = [this, effect, alive, section] (const juce::String& group, const juce::String& item)
    {
        if (! alive.expired())
            textureChosen (*effect, section.getComponent(), group, item);
    };
    material->onLayoutChanged = [effect, alive, section]
    {
        // Showing the controls again may delete the section whose callback is running, so it waits
        // until that callback has returned. Both checks sit inside the deferred call because
        // either object can go in the meantime. The full rebuild is needed since h, and every
        // position based on it, is worked out only while building.
        DeferredCall::run ([effect, alive, section]
        {
            if (alive.expired() || section == nullptr)
                return;
            if (auto* host = VeltraInspectorHost::current())
                host->showLayerControls (effect);
        });
    };

    auto* cutout = textButton (*container, layer, "veltraCutoutEditor", "Cutout Shape...", row (7, h + 24, 28));
    cutout->setTooltip ("Cut the whole finished design to a shape. Every sheet follows it.");

    auto* bridgesLabel = note (*container, "veltraSheetBridgesLabel", "Bridges");
    kvSetRelativeBounds (*bridgesLabel, row (7, h + 64, 20));

    auto* bridges = place (*container, new VeltraBridgesRow ("veltraSheetBridges"), "veltraSheetBridges", row (7, h + 88, 28));

    auto* divider = new juce::ImageComponent ("veltraBridgeWidthDivider");
    divider->setImage (VeltraInspectorImages::dividerLine(), juce::RectanglePlacement::stretchToFit);
    divider->setInterceptsMouseClicks (false, false);
    place (*container, divider, "veltraBridgeWidthDivider", row (7, h + 128, 2));

    auto* width = place (*container, new VeltraBridgeWidthRow ("veltraSheetBridgeWidth", displayUnit(), true),
                         "veltraSheetBridgeWidth", row (7, h + 140, 28));

    juce::Component::SafePointer<juce::Component> controls (container);
    bridges->onChange = [this, controls] (int mode)
    {
        // After the row's own callback: the scene command may rebuild the controls.
        DeferredCall::run ([this, controls, mode]
        {
            // The command goes to the scene even if the container has gone by now; only the update
            // of the rows depends on the controls. The width row below follows the same pattern,
            // with its value in millimetres.
            if (auto* host = VeltraInspectorHost::current())
                host->generateBridges (mode);
            if (controls != nullptr)
                syncBridgeRows (*controls);
        });
    };
    width->onChange = [this, controls] (double mm)
    {
        DeferredCall::run ([this, controls, mm]
        {
            if (auto* host = VeltraInspectorHost::current())
                host->resizeBridges (mm);
            if (controls != nullptr)
                syncBridgeRows (*controls);
        });
    };

    auto* shadowLabel = note (*container, "veltraShadowLabel", "Drop Shadow");
    shadowLabel->setBounds (7, h + 186, 100, 20);

    auto* shadow = place (*container, new VeltraShadowRow ("veltraShadow"), "veltraShadow", "107, " + juce::String (h + 182)
                          + ", parent.width, top + 28");
    // Segment 0 stands for no shadow, whatever direction the layer remembers. Directions outside 0
    // to 2 are clamped, so 5 would select segment 2.
    shadow->segments.setSelectedSegment (juce::jlimit (0, 2, layer.isShadowEnabled() ? layer.getShadowDirection() : 0));
    // The selection was made in code, so the row's own index is brought in line with it by hand.
    shadow->segments.currentIndex = shadow->segments.segmentController->getSelectedSegment();
    shadow->onChange = [this, effect, alive] (int direction)
    {
        if (! alive.expired())
            applyShadowDirection (*effect, direction);
    };

    auto* opacity = place (*container, new VeltraDimensionSlider ("veltraShadowOpacity", nullptr, "Opacity"),
                           "veltraShadowOpacity", row (7, h + 220, 44));
    auto& o = *opacity->slider;
    o.setComponentID ("veltraShadowOpacity");
    o.setRange (0.0, 100.0, 1.0);
    o.setTextValueSuffix (" %");
    // Opacity is stored as a fraction and shown in percent, so 0.35 becomes 35.
    o.setValue (std::round (layer.getShadowOpacity() * 100.0), juce::dontSendNotification);
    o.setChangeNotificationOnlyOnRelease (true);
    o.setTooltip ("Adjust how dark the shadows are on all Design layers.");
    // The three shadow sliders can be moved only while the shadow is on.
    o.setSliderEnabled (layer.isShadowEnabled());
    o.addListener (&layer);

    auto* twin = place (*container, new KvLabelTwoSliders ("veltraShadowSoftnessDistance", nullptr, "Softness", "Distance"),
                        "veltraShadowSoftnessDistance", row (7, h + 274, 44));
    // Plain values in the value texts: the widget set would show 1.5 mm as "150".
    twin->slider = VeltraDimensionSlider::replaceSlider (*twin, twin->slider, "veltraShadowSoftness");
    twin->secondSlider = VeltraDimensionSlider::replaceSlider (*twin, twin->secondSlider, "veltraShadowDistance");
    const double f = unitFactor();
    // twin->slider and twin->secondSlider must already point at the replacements here, or the
    // setup and the listener would go to the sliders that were swapped out.
    setUpShadowSlider (*twin->slider, "veltraShadowSoftness", layer.getShadowSoftnessMM(), f, layer.isShadowEnabled(), layer);
    setUpShadowSlider (*twin->secondSlider, "veltraShadowDistance", layer.getShadowDistanceMM(), f, layer.isShadowEnabled(), layer);

    // The bridge rows are looked up by ID among the container's children, so they must all have
    // been added before this call.
    syncBridgeRows (*container);

    // The height has to reach past the last row, which ends at h + 274 + 44 = h + 318; this leaves
    // 7 pixels below it. A control added further down needs a larger number.
    container->setSize (1, h + 325);
    tab.addItem (container, false);
    tab.layoutNow();
    keepBackgroundScroll (tab);
}

void VeltraDesignInspector::keepBackgroundScroll (KvMainTabComponent& tab)
{
    // The position is copied now, so scrolling reported before the deferred call runs cannot
    // change what is restored.
    const int y = scroll.lastY;
    juce::Component::SafePointer<KvScroller> scroller (tab.getScroller());

    DeferredCall::run ([this, y, scroller]
    {
        if (scroller == nullptr)
            return;
        scroller->setViewPosition (0, y);
        // The shared callback is attached after the position is set, so the jump to y is not
        // itself reported to it.
        scroller->callback = &scroll;
    });
}

// Re-reads mode and width from the host and shows them in the rows, both after a build and after
// each bridge command. A row that is not found is skipped, so a container holding only some of
// them is accepted.
void VeltraDesignInspector::syncBridgeRows (juce::Component& container)
{
    auto* label = dynamic_cast<juce::Label*> (container.findChildWithID ("veltraSheetBridgesLabel"));
    auto* bridges = dynamic_cast<VeltraBridgesRow*> (container.findChildWithID ("veltraSheetBridges"));
    auto* width = dynamic_cast<VeltraBridgeWidthRow*> (container.findChildWithID ("veltraSheetBridgeWidth"));
    auto* host = VeltraInspectorHost::current();

    const VeltraTextSheet* first = nullptr;
    // Without a host the mode is 0 and first stays null, which is handled like a scene that
    // reports mode 0.
    const int m = host != nullptr ? host->sceneBridgeMode (&first) : 0;
    juce::String text;

    if (bridges != nullptr)
    {
        bridges->setEnabled (m != 0);
        // Clearing first matters for the cases that only set the text: they must not leave an
        // earlier segment selected.
        bridges->clearSelection();

        // Modes 0, 3 and 4 are settled without looking at a sheet. In any other mode the first
        // sheet decides: with automatic supports, pattern 21 selects segment 2 and pattern 22
        // segment 1. Any other sheet selects nothing and has its mode spelled out in the label, as
        // does mode 4 with "Per sheet".
        if (m == 0)
            bridges->segments.setSelectedSegment (1);
        else if (m == 3)
            bridges->segments.setSelectedSegment (0);
        else if (m == 4)
            text = "Per sheet";
        else if (first != nullptr && first->autoSupports && first->supportPattern == 21)
            bridges->segments.setSelectedSegment (2);
        else if (first != nullptr && first->autoSupports && first->supportPattern == 22)
            bridges->segments.setSelectedSegment (1);
        else if (first != nullptr)
            text = supportModeLabel (*first);
    }

    if (label != nullptr)
    {
        // The label follows the bridges row and counts as enabled when that row is absent.
        label->setEnabled (bridges == nullptr || bridges->isEnabled());
        label->setText (text.isNotEmpty() ? "Bridges: " + text : juce::String ("Bridges"), juce::dontSendNotification);
    }

    if (width != nullptr)
    {
        // The width can be changed only in modes other than 0 and 3.
        width->setEnabled (m != 0 && m != 3);
        width->clearSelection();
        const double w = host != nullptr ? host->sceneBridgeWidth() : 0.0;
        // A width matches a segment within 0.01, so a listed 1.5 would accept 1.508 but not 1.52.
        // If none matches, the cleared selection stays and no segment is marked.
        for (size_t i = 0; i < VeltraBridgeWidthRow::widths.size(); ++i)
            if (std::abs (VeltraBridgeWidthRow::widths[i] - w) <= 0.01)
                width->segments.setSelectedSegment ((int) i);
    }
}

/*
 * Turns events from a layer's controls into changes of that layer, telling the controls apart by
 * component ID. Handlers write the new value into the layer, rebuild the text outline where the
 * text's look changed, and finish with commitChange; syncControls goes the other way and brings
 * the controls in line with the layer. Lists and clicks commit with true as the first argument,
 * the shadow and letter spacing sliders with false, since they report many values in a row.
 * Editors, warnings and the file chooser are reached through the host, which may be absent. Work
 * during which the layer could disappear holds its lifetime token and tests it before touching the
 * layer again.
 */
#include "inspector/design/VeltraDesignInspector.h"

#include "design/VeltraDesignGeometry.h"
#include "design/VeltraSheetSurface.h"
#include "design/layer/VeltraEffect.h"
#include "geometry/VeltraDesignSheet.h"
#include "inspector/design/VeltraInspectorHost.h"
#include "inspector/design/VeltraMaterialControls.h"
#include "inspector/design/VeltraSvgFile.h"
#include "widgets/activity/VeltraActivity.h"
#include "widgets/colour/KvLabelColorPicker.h"
#include "widgets/combo/KvComboBox.h"
#include "widgets/sliders/KvLabelTwoSliders.h"
#include "widgets/sliders/VeltraDimensionSlider.h"

namespace
{
    constexpr int spinnerWaitMs = 300;

    // Looked up afresh for each request and null when no host is installed, so callers test the
    // result.
    VeltraInspectorHost* host()     { return VeltraInspectorHost::current(); }

    // Without a host the message is dropped, so handlers and late callbacks can call this without
    // a test of their own.
    void warn (const juce::String& title, const juce::String& message)
    {
        if (auto* h = host())
            h->showWarning (title, message);
    }

    /** Every control of the layer's page and, while it is shown, of its Background container. */
    std::vector<juce::Component*> pageControls (VeltraEffect& layer)
    {
        std::vector<juce::Component*> controls;
        // Only the first tab and only direct children are gathered; a control nested deeper is not
        // reached by syncControls.
        const auto tabs = layer.getTabs();
        if (! tabs.empty())
            for (auto* child : tabs.front()->getChildren())
                controls.push_back (child);
        if (auto* container = layer.backgroundControls.getComponent())
            for (auto* child : container->getChildren())
                controls.push_back (child);
        return controls;
    }

    // A sheet counts as complete only when all four hold: resolved, no error text, at least one
    // component and some material. flipSheet refuses anything less.
    bool isComplete (const VeltraSheetResult& result)
    {
        return result.resolved && result.error.isEmpty() && result.components > 0 && ! result.material.isEmpty();
    }
}

//==============================================================================
void VeltraDesignInspector::syncControls (VeltraEffect& layer)
{
    // Imported artwork takes precedence over the layer's own shape ID below: it decides the
    // selected shape and locks the colour control.
    const bool imported = layer.hasImportedArtwork();

    for (auto* control : pageControls (layer))
    {
        const auto id = control->getComponentID();

        if (id == "veltraShape")
        {
            if (auto* box = dynamic_cast<KvComboBox*> (control))
            {
                // The imported entry can be picked only while there is artwork to go with it, or
                // while the layer already has that shape ID.
                box->setItemEnabled (VeltraEffect::importedShapeId, imported || layer.getShapeId() == VeltraEffect::importedShapeId);
                // Without dontSendNotification this would come back through comboBoxChanged as if
                // the user had picked the shape.
                box->setSelectedId (imported ? VeltraEffect::importedShapeId : layer.getShapeId(), juce::dontSendNotification);
            }
        }
        else if (id == "veltraColor")
        {
            control->setEnabled (! imported);
        }
        else if (id == "veltraShadowSoftnessDistance")
        {
            // Softness and distance sit in one twin control, so both are switched together; they
            // do nothing visible while the shadow is off.
            if (auto* twin = dynamic_cast<KvLabelTwoSliders*> (control))
                twin->setSliderEnabled (layer.isShadowEnabled());
        }
        else if (id == "veltraShadowOpacity")
        {
            if (auto* row = dynamic_cast<KvSlider*> (control))
                row->setSliderEnabled (layer.isShadowEnabled());
        }
        else if (id == "veltraNote")
        {
            if (auto* label = dynamic_cast<juce::Label*> (control))
                label->setText (shapeNote (layer), juce::dontSendNotification);
        }
    }
}

// The fallback for controls without a branch of their own. It reads no value from the control, so
// the layer must already hold the new one when this is called. The editor button returns early
// because opening an editor is no change to commit.
void VeltraDesignInspector::controlChanged (VeltraEffect& layer, juce::Component* control)
{
    if (control != nullptr && control->getComponentID() == "layerEditDesign")
    {
        if (auto* h = host())
            h->showDesignEditor (&layer);
        return;
    }

    layer.commitChange (true, true);
}

// JUCE keeps item ID 0 for "nothing selected", so the lists count from 1 and the layer's indexes
// from 0: the third style has ID 3 and is stored as 2.
void VeltraDesignInspector::comboBoxChanged (VeltraEffect& layer, juce::ComboBox& box)
{
    const auto id = box.getComponentID();
    const int selected = box.getSelectedId();

    if (id == "veltraShape")
    {
        // Choosing the imported entry sets no shape, as artwork comes only from an import. The
        // return also keeps shape changes out of the text rebuild below.
        if (selected != VeltraEffect::importedShapeId && selected > 0)
            layer.setShape (selected);
        return;
    }

    if (id == "veltraFont")
        layer.setFontName (box.getText());
    else if (id == "veltraFontStyle")
        layer.setFontStyle (selected - 1);
    else if (id == "veltraTextAlignment")
        layer.setTextAlignment (selected - 1);

    // The outline is rebuilt before the commit so that the committed state already has the new
    // font, style or alignment.
    layer.rebuildTextOutline();
    layer.commitChange (true, true);
}

void VeltraDesignInspector::sliderValueChanged (VeltraEffect& layer, juce::Slider& slider)
{
    const auto id = slider.getComponentID();
    const double value = slider.getValue();

    if (id == "veltraShadowOpacity")
    {
        // setShadow takes all five values at once, so the four that did not change are read back
        // from the layer. The slider counts in percent: 72 becomes 0.72.
        layer.setShadow (layer.isShadowEnabled(), layer.getShadowDirection(), layer.getShadowSoftnessMM(),
                         layer.getShadowDistanceMM(), juce::jlimit (0.0, 1.0, value / 100.0));
        layer.commitChange (false, false);
    }
    else if (id == "veltraShadowSoftness" || id == "veltraShadowDistance")
    {
        // Dividing by the factor turns shown units into millimetres: 0.5 inch / (1 / 25.4) = 12.7
        // mm. The limit is applied after the conversion, so it is the same in both units.
        const double mm = juce::jlimit (0.0, VeltraEffect::maxShadowMM, value / unitFactor());
        const bool softness = id == "veltraShadowSoftness";
        layer.setShadow (layer.isShadowEnabled(), layer.getShadowDirection(),
                         softness ? mm : layer.getShadowSoftnessMM(), softness ? layer.getShadowDistanceMM() : mm,
                         layer.getShadowOpacity());
        layer.commitChange (false, false);
    }
    else if (id == "veltraLetterSpacing")
    {
        // Percent to a fraction: 15 becomes 0.15. The outline depends on the spacing and is
        // rebuilt at each step of the drag.
        layer.setLetterSpacing ((float) (value / 100.0));
        layer.rebuildTextOutline();
        layer.commitChange (false, true);
    }
    else
    {
        // A slider with no branch here is committed like a click.
        controlChanged (layer, &slider);
    }
}

void VeltraDesignInspector::buttonClicked (VeltraEffect& layer, juce::Button& button)
{
    const auto id = button.getComponentID();
    auto* h = host();

    if (id == "veltraFlipHorizontal" || id == "veltraFlipVertical")
        flipSheet (layer, id == "veltraFlipHorizontal");
    else if (id == "veltraTextSheet" || id == "veltraDesignEditor" || id == "layerEditDesign")
    {
        if (h != nullptr)
            h->showDesignEditor (&layer);
    }
    else if (id == "veltraCutoutEditor")
    {
        if (h != nullptr)
            h->showCutoutEditor();
    }
    else if (id == "veltraImportSVG")
        importSvg (layer);
    else if (id == "veltraVectorize")
    {
        // The layer is passed on only when it can supply a picture, being an image layer or still
        // holding its source bytes; null opens the wizard without a source.
        if (h != nullptr)
            h->showVectorizeWizard (layer.getKind() == VeltraEffect::kindImage || layer.getSourceImageBytes() != nullptr
                                        ? &layer : nullptr);
    }
    else
        controlChanged (layer, &button);
}

//==============================================================================
void VeltraDesignInspector::applyShadowDirection (VeltraEffect& layer, int direction)
{
    // Closes an unfinished drag or typing burst first, so that it stays an undo step apart from
    // this change.
    layer.flushPendingChange();
    // Direction 0 switches the shadow off but keeps the old direction: with 3 stored, choosing 0
    // stores "off, 3".
    const int kept = direction == 0 ? layer.getShadowDirection() : direction;
    layer.setShadow (direction != 0, kept, layer.getShadowSoftnessMM(), layer.getShadowDistanceMM(), layer.getShadowOpacity());
    // The softness, distance and opacity sliders are enabled or disabled to match the new shadow
    // state.
    layer.syncInspectorControls();
    layer.commitChange (true, false);
}

// Loads the chosen wood into the layer's design and commits only if that worked. A group other
// than wood loads nothing and ends in the warning.
void VeltraDesignInspector::textureChosen (VeltraEffect& layer, juce::Component* section, const juce::String& group,
                                           const juce::String& item)
{
    layer.flushPendingChange();

    bool loaded = false;
    if (group == VeltraMaterialControls::woodGroup)
        loaded = loadSheetWood (layer.getDesign(), item);

    // Done on success and failure alike: the section is read back from the design, so after a
    // refused choice it shows what the design really holds.
    if (auto* material = dynamic_cast<VeltraMaterialControls*> (section))
        material->syncFromSettings ({}, {});

    if (loaded)
        layer.commitChange (true, true);
    else
        warn ("Material unavailable", "This material could not be loaded.");
}

// Works on copies of the design and its result, and hands them to the layer only at the end, so a
// failed build leaves the layer as it was.
void VeltraDesignInspector::flipSheet (VeltraEffect& layer, bool horizontal)
{
    if (layer.getKind() != VeltraEffect::kindDesign || ! isComplete (layer.getSheetResult()))
        return;

    // Must come before the copies are taken, so that a pending edit is recorded first and the flip
    // becomes a step of its own.
    layer.flushPendingChange();

    auto design = layer.designFromLayer();
    auto result = layer.getSheetResult();
    VeltraDesignGeometry::flip (design, horizontal, result);

    // Without a boundary the flipped result is used as it is; with one, it is replaced by a newly
    // built sheet.
    if (! design.boundary.isEmpty())
    {
        // The framed sheet is built again off the message thread, behind the spinner.
        auto built = std::make_shared<VeltraSheetResult>();
        // The job owns its copy of the design and shares only the result holder, so it never
        // touches the layer from another thread.
        auto job = [copy = design, built]() mutable
        {
            *built = VeltraSheetGeometry::buildDesignSheet (copy, {}, true);
        };

        // Taken before the wait, because the layer may be deleted while the activity runs.
        const auto alive = layer.lifetimeToken();
        auto* parent = host() != nullptr ? host()->activityParent() : nullptr;
        try
        {
            // With no component to show the spinner over, the job runs right here and blocks until
            // it is done.
            if (parent != nullptr)
                VeltraActivity::run ("Flipping sheet...", job, *parent, spinnerWaitMs);
            else
                job();
        }
        catch (const std::exception& e)
        {
            // An exception becomes an error text and so takes the same way out as a build that
            // reports failure.
            built->error = e.what();
        }

        // Tested before anything else, as every path below ends a flip that no longer has a layer.
        if (alive.expired())
            return;

        if (! built->error.isEmpty())
        {
            warn ("Flip", "The flipped sheet could not be built: " + built->error);
            return;
        }

        result = *built;
    }

    // Nothing is committed when the layer refuses the design.
    if (layer.applyDesign (design, result, false))
        layer.commitChange (true, true);
}

void VeltraDesignInspector::importSvg (VeltraEffect& layer)
{
    auto* h = host();
    if (h == nullptr)
        return;

    // The raw pointer in the callback is good only while this token has not expired, since the
    // layer may be gone by the time a file is chosen.
    const auto alive = layer.lifetimeToken();
    auto* effect = &layer;

    h->chooseFileToOpen ("Import SVG Artwork", "*.svg", [alive, effect] (const juce::File& file)
    {
        // An empty File means the user cancelled, which is not an error and shows no message.
        if (file == juce::File() || alive.expired())
            return;

        const auto read = VeltraSvgFile::read (file);
        juce::String error = read.error;

        // The text is applied only if the file could be read. Both steps report through the same
        // string, so one warning covers either refusal.
        if (error.isEmpty())
            effect->applySvgText (read.text, error);

        if (error.isNotEmpty())
            warn ("Import SVG", error);
    });
}

/*
 * Builds and runs one row of a layer list: a background picture, a name, a visibility toggle, an
 * optional mode button and opacity slider, and a collapsible stack of sub-layer rows. buildRow()
 * creates the child components, refresh() copies the layer's state into them, and controlChanged()
 * carries user input back. When the controller supplies a model, visibility, mode and name edits
 * go through it; otherwise the row deals with the layer directly. buildRow() must run before
 * addSubLayerRow(), which needs the container made there. subRows is kept in step with the layer's
 * own sub-layer list, and the row's height follows from that list.
 */
#include "inspector/LayerItem.h"

#include "inspector/LayerCenterItem.h"
#include "inspector/LayerController.h"
#include "inspector/LayerControllerModel.h"
#include "inspector/LayerPanelImages.h"
#include "inspector/SubLayerDisclosureButton.h"
#include "inspector/SubLayerItem.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "layers/SubLayer.h"
#include "widgets/base/KvImageComponent.h"
#include "widgets/base/KvLabel.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/buttons/KvImageButton.h"
#include "widgets/lookandfeel/KvSliderLookAndFeel.h"
#include "widgets/sliders/KvSliderBase.h"

#include <algorithm>

// No child components exist after construction; buildRow() makes them. A null layer is accepted
// and counts as a non-background row. The background flag is read once here and not updated later.
LayerItem::LayerItem (Layer* layerToShow)
    : KvComponent (juce::String()),
      layer (layerToShow),
      isBackgroundRow (layerToShow != nullptr && layerToShow->isBackground())
{
    setWantsKeyboardFocus (true);
}

LayerItem::~LayerItem()
{
    // The timer and the animator both work on the sub-rows, so they are stopped before the members
    // go. Passing false leaves the rows where they are instead of jumping them to their end
    // positions.
    stopTimer (subRowFadeTimer);
    animator.cancelAllAnimations (false);
}

LayerControllerModel* LayerItem::getModel() const noexcept
{
    return controller != nullptr ? controller->getModel() : nullptr;
}

// Rewrites the last term of a four-part bounds expression, and the second one too if newY is
// given. With height 90, "0, 44, left + parent.width, top + 44" becomes "0, 44, left +
// parent.width, top + 90".
juce::String LayerItem::withHeight (const juce::String& expression, int height, const juce::String& newY)
{
    juce::StringArray terms;
    terms.addTokens (expression, ",", {});

    // The split is on plain commas, so an expression with a comma inside one of its terms yields
    // more than four parts and is handed back unchanged.
    if (terms.size() != 4)
        return expression;

    for (auto& term : terms)
        term = term.trim();

    return terms[0] + ", " + (newY.isNotEmpty() ? newY : terms[1]) + ", " + terms[2] + ", top + " + juce::String (height);
}

//==============================================================================
int LayerItem::getShownSubLayerCount() const
{
    // The count ignores whether the sub-layers are expanded. Callers that care, such as
    // getTotalHeight() and updateDisclosure(), test areSubLayersShown() themselves.
    if (layer == nullptr || ! layer->acceptsPanelSubLayers())
        return 0;

    return (int) layer->getSubLayers().size();
}

// Adds the model's extra height, the row itself and, only while expanded, subRowHeight for each
// sub-layer. Three expanded sub-layers add 3 * subRowHeight; collapsed, they add nothing.
int LayerItem::getTotalHeight() const
{
    int extra = 0;

    if (auto* model = getModel())
        extra = model->extraRowHeight (layer);

    const bool shown = layer != nullptr && layer->areSubLayersShown();
    return extra + getRowHeight() + (shown ? subRowHeight * getShownSubLayerCount() : 0);
}

// Asks the rows in subRows, not the layer's list, so a sub-layer without a row here is not seen.
bool LayerItem::hasSelectedSubLayer() const
{
    return std::any_of (subRows.begin(), subRows.end(),
                        [] (const SubLayerItem* sub) { return sub->getLayer() != nullptr && sub->getLayer()->isSelected(); });
}

juce::Image LayerItem::stateImage (bool selected) const
{
    auto picture = LayerPanelImages::row (selected);

    // Only a model can refuse editing. Without one the row keeps the picture with the grip.
    if (auto* model = getModel(); model != nullptr && ! model->canEditLayer (layer))
        return LayerPanelImages::rowWithoutGrip (selected);

    return picture;
}

//==============================================================================
void LayerItem::buildRow()
{
    if (layer == nullptr)
        return;

    auto* model = getModel();

    // Added first so that it lies behind the controls added after it; later children are drawn in
    // front.
    addBackgroundAndName (std::make_unique<LayerCenterItem> (layer->getDisplayName(), this), 22);

    if (model != nullptr && ! model->getModeNamesFor (layer).isEmpty())
    {
        modeButton = new KvImageButton ("layerOperation");
        modeButton->setComponentID ("layerOperation");
        addAndMakeVisible (modeButton);
        kvSetRelativeBounds (*modeButton, "192, 6, left + 32, top + 32");
        modeButton->setWantsKeyboardFocus (true);
        modeButton->addListener (this);
    }

    if (layer->hasOpacityControl())
    {
        opacitySlider = new KvSliderBase ("layerOpacitySlider");
        opacitySlider->setComponentID ("layerOpacitySlider");
        opacitySlider->setLookAndFeel (KvSliderLookAndFeel::getSharedInstance());
        opacitySlider->setBounds (192, 15, 33, 14);
        opacitySlider->setSliderStyle (juce::Slider::LinearBar);
        opacitySlider->setRange (0.0, 1.0, 0.01);
        opacitySlider->setTextValueSuffix ("%");
        // The value is set silently and before the listener is attached, so building the row is
        // not mistaken for an edit by the user.
        opacitySlider->setValue (layer->getOpacity(), juce::dontSendNotification);
        opacitySlider->setChangeNotificationOnlyOnRelease (true);
        opacitySlider->setScrollWheelEnabled (false);
        opacitySlider->setPopupDisplayEnabled (false, false, nullptr);
        opacitySlider->setColour (juce::Slider::thumbColourId, juce::Colour (65, 65, 65));
        opacitySlider->setColour (juce::Slider::backgroundColourId, juce::Colour (109, 109, 109));
        opacitySlider->setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
        opacitySlider->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (109, 109, 109));
        opacitySlider->setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (142, 210, 219));
        opacitySlider->setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::black);
        opacitySlider->setTooltip ("Change the layers opacity click then drag left or right or click in the box then type the number.");
        opacitySlider->addListener (this);
        addAndMakeVisible (opacitySlider);
    }

    // Without a model, no mode button is made, so a background row gets the lock. With a model,
    // the lock appears only if there is neither a mode button nor a slider.
    if (isBackgroundRow && modeButton == nullptr && (model == nullptr || opacitySlider == nullptr))
    {
        auto* lock = new KvImageComponent ("backgroundLock");
        lock->setImage (LayerPanelImages::backgroundLock(), juce::RectanglePlacement::stretchToFit);
        lock->setInterceptsMouseClicks (false, false);
        lock->setBounds (190, 10, 20, 20);
        addAndMakeVisible (lock);
    }

    visibilityToggle = new KvImageButton ("layerVisibleCheckbox");
    visibilityToggle->setComponentID ("layerVisibleCheckbox");
    addAndMakeVisible (visibilityToggle);
    kvSetRelativeBounds (*visibilityToggle, "6, 11, left + 20, top + 20");
    setVisibilityPictures (layer->isVisible(), true);
    visibilityToggle->addListener (this);

    // The toggle is hidden rather than left out, so refresh() can go on setting its pictures.
    if (layer->rendersWhenHidden())
        hideVisibilityToggle();

    const auto own = kvGetRelativeBounds (*this);
    const auto rewritten = withHeight (own, getTotalHeight());
    // The height is rewritten only for a row that is placed by an expression and already has a
    // parent, since terms such as parent.width need one.
    if (own.isNotEmpty() && rewritten != own && getParentComponent() != nullptr)
        kvSetRelativeBounds (*this, rewritten);

    subRowContainer = new KvComponent ("ItemLayerContainer");
    addAndMakeVisible (subRowContainer);
    subRowAreaBounds();

    disclosureButton = new SubLayerDisclosureButton ("subLayerDisclosureButton");
    disclosureButton->setComponentID ("subLayerDisclosureButton");
    disclosureButton->setBounds (44, 12, 14, 18);
    disclosureButton->addListener (this);
    addAndMakeVisible (disclosureButton);
    updateDisclosure();

    const auto count = getShownSubLayerCount();
    const auto& subs = layer->getSubLayers();

    for (int i = 0; i < count; ++i)
    {
        auto* sub = new SubLayerItem (subs[(size_t) i], this);
        sub->setName ("SubLayer" + juce::String (i));
        subRowContainer->addAndMakeVisible (sub);
        // This is only the starting place, i * subRowHeight below the container's top.
        // layoutSubRows() then drops the expression and moves the row to its final position.
        kvSetRelativeBounds (*sub, "0, " + juce::String (subRowHeight * i) + ", left + parent.width, top + " + juce::String (subRowHeight));
        sub->buildRow();
        subRows.push_back (sub);
    }

    layoutSubRows();
}

// Takes over the plate from the unique_ptr and keeps it in centreItem as a raw pointer. The layer
// is used without a null test, so the caller must have checked it, as buildRow() does.
void LayerItem::addBackgroundAndName (std::unique_ptr<LayerCenterItem> plate, int centreY)
{
    // The picture takes no clicks, so they reach the row.
    backgroundPicture = new KvImageComponent ("backgroundPicture");
    backgroundPicture->setInterceptsMouseClicks (false, false);
    backgroundPicture->setImagePlacement (juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible (backgroundPicture);
    kvSetRelativeBounds (*backgroundPicture, "0, 0, left + parent.width, top + " + juce::String (getRowHeight()));
    backgroundPicture->setImage (stateImage (layer->isSelected()));

    centreItem = plate.release();
    centreItem->buildLabel();
    // The size must come before the centre, because the top left corner is worked out from it: 100
    // by 20 centred on 130, 22 starts at 80, 12.
    centreItem->setSize (100, 20);
    centreItem->setCentrePosition (130, centreY);
    centreItem->owner = this;
    addAndMakeVisible (centreItem);
}

// Must run again whenever the number of sub-layers changes. The container starts one pixel above
// the row's lower edge, and its height covers all sub-layers even when collapsed;
// updateDisclosure() hides it in that case.
void LayerItem::subRowAreaBounds()
{
    if (subRowContainer != nullptr)
        kvSetRelativeBounds (*subRowContainer, "0, " + juce::String (getRowHeight() - 1) + ", left + parent.width, top + "
                                                  + juce::String (subRowHeight * getShownSubLayerCount()));
}

void LayerItem::resized()
{
    // Sub-rows leave their expressions once laid out; they still span the row.
    for (auto* sub : subRows)
        if (sub->getPositioner() == nullptr)
            sub->setSize (getWidth(), sub->getHeight());
}

void LayerItem::hideVisibilityToggle()
{
    if (visibilityToggle != nullptr)
        visibilityToggle->setVisible (false);
}

// The first two pictures show the present state and the pressed one shows the opposite, so holding
// the button previews the click. A shown layer has the visible dot normally and the hidden dot
// while pressed. The dimmed dot replaces the visible one if parentShown is false.
void LayerItem::setVisibilityPictures (bool shown, bool parentShown)
{
    if (visibilityToggle == nullptr)
        return;

    const auto on = parentShown ? LayerPanelImages::visibleDot() : LayerPanelImages::dimmedDot();
    const auto off = LayerPanelImages::hiddenDot();
    const auto& normal = shown ? on : off;
    const auto& down = shown ? off : on;

    visibilityToggle->setImages (false, true, true,
                                 normal, 1.0f, juce::Colours::transparentBlack,
                                 normal, 1.0f, juce::Colours::transparentBlack,
                                 down, 1.0f, juce::Colours::transparentBlack);
}

void LayerItem::updateDisclosure()
{
    if (layer == nullptr)
        return;

    const auto count = getShownSubLayerCount();
    const bool shown = layer->areSubLayersShown();

    if (disclosureButton != nullptr)
    {
        disclosureButton->setVisible (count > 0);
        // Set without notification, so that matching the button to the layer does not come back as
        // a click and flip the state again.
        disclosureButton->setToggleState (shown, juce::dontSendNotification);
        disclosureButton->setTooltip (shown ? "Collapse layer effects" : "Expand layer effects");
    }

    if (subRowContainer != nullptr)
        subRowContainer->setVisible (shown && count > 0);
}

//==============================================================================
void LayerItem::refresh()
{
    if (layer == nullptr)
        return;

    auto* model = getModel();

    if (model != nullptr)
    {
        // Text is left alone while the user is editing it, otherwise a refresh would overwrite the
        // typing.
        if (centreItem != nullptr && centreItem->label != nullptr && ! centreItem->label->isBeingEdited())
            centreItem->label->setText (LayerCenterItem::displayText (layer->getDisplayName()), juce::dontSendNotification);

        if (modeButton != nullptr)
        {
            const auto names = model->getModeNamesFor (layer);
            // At least 1, so the remainder below never divides by zero when there are no names.
            // With three names and index 2, the next one is (2 + 1) % 3 = 0, the same step a click
            // takes in controlChanged().
            const auto count = juce::jmax (1, names.size());
            const auto index = model->getModeIndex (layer);
            const auto picture = model->getModeImage (layer);
            const bool hasMode = model->hasMode (layer);

            modeButton->setImages (false, true, true,
                                   picture, 1.0f, juce::Colours::transparentBlack,
                                   picture, 0.8f, juce::Colours::transparentBlack,
                                   picture, 0.6f, juce::Colours::transparentBlack);
            modeButton->setButtonText (names[index]);
            modeButton->setEnabled (hasMode);
            modeButton->setTooltip (hasMode ? names[index] + " material. Click to " + names[(index + 1) % count] + "."
                                            : juce::String ("Placeholder: no material yet."));
        }
    }

    updateDisclosure();
    setVisibilityPictures (layer->isVisible(), true);

    // The opacity may change elsewhere (a setting, an undo); a drag in progress keeps its own.
    if (opacitySlider != nullptr && ! opacitySlider->isMouseButtonDown())
        opacitySlider->setValue (layer->getOpacity(), juce::dontSendNotification);

    if (backgroundPicture != nullptr)
        backgroundPicture->setImage (stateImage (layer->isSelected()));

    for (auto* sub : subRows)
        sub->refresh();

    if (centreItem != nullptr && centreItem->label != nullptr)
    {
        // Only a selected row's name can be edited, and under a model the background row's name
        // cannot be edited at all.
        const bool editable = layer->isSelected() && ! (model != nullptr && isBackgroundRow);
        centreItem->label->setEditable (editable, false, false);
    }
}

//==============================================================================
void LayerItem::takeUndoSnapshot()
{
    if (controller != nullptr)
        controller->cacheUndo();
}

// Tells event handlers to drop their event when the controller reports stale rows, and asks for a
// sync on the way. Call it before using the layer pointer, which may no longer be valid by then.
// Without a controller the answer is false.
bool LayerItem::layerIsGone() const
{
    if (controller == nullptr || ! controller->rowsAreStale())
        return false;

    controller->syncSoon();
    return true;
}

// Has two separate paths. With a model, controls are matched by pointer and the model makes the
// change; without one, they are matched by component ID and the layer is changed here.
void LayerItem::controlChanged (juce::Component* control)
{
    if (layer == nullptr || control == nullptr || layerIsGone())
        return;

    if (auto* model = getModel())
    {
        if (control == visibilityToggle)
        {
            model->setLayerVisible (layer, ! layer->isVisible());
        }
        else if (control == opacitySlider)
        {
            layer->setOpacity ((float) opacitySlider->getValue());
            model->setLayerOpacity (layer, (float) opacitySlider->getValue());
        }
        else if (control == modeButton)
        {
            const auto names = model->getModeNamesFor (layer);
            // Needs two names or more, so a click that could only lead back to the same mode does
            // nothing, and the remainder is never taken by zero.
            if (model->hasMode (layer) && names.size() >= 2)
                model->setModeIndex (layer, (model->getModeIndex (layer) + 1) % names.size());
        }

        // Keeps rows with a model out of the branches below, which would change the layer again
        // and take their own undo snapshots.
        return;
    }

    const auto id = control->getComponentID();

    if (id == "subLayerDisclosureButton")
    {
        // True only when about to collapse, as the flag is flipped further down. Selecting this
        // row first avoids leaving the selection on a sub-row that is about to be hidden.
        if (layer->areSubLayersShown() && hasSelectedSubLayer() && controller != nullptr)
            controller->selectRow (this, false, true);

        layer->setSubLayersShown (! layer->areSubLayersShown());
        updateDisclosure();

        if (controller != nullptr)
        {
            // The flip changed what getTotalHeight() returns, so the rows have to be laid out
            // after it.
            controller->layoutRows();
            controller->resized();
        }

        takeUndoSnapshot();
    }
    else if (id == "layerVisibleCheckbox")
    {
        layer->setVisible (! layer->isVisible());

        // Starts as true so that, without a layer manager, the render indicator is not skipped.
        bool anythingAbove = true;
        if (auto* manager = layer->getLayerManager())
            anythingAbove = manager->invalidateAbove (layer, false);

        // Nothing above has to be drawn again: the composite alone changes, quickly.
        if (! anythingAbove && (! layer->isVisible() || ! layer->needsRender()))
            if (auto* host = KvWidgetHost::current())
                host->skipNextRenderIndicator();

        if (controller != nullptr)
            if (auto* manager = controller->getLayerManager())
                manager->requestRender (nullptr);

        refresh();
        takeUndoSnapshot();
    }
    else
    {
        // Controls with other IDs are left to the layer; without a model this includes the opacity
        // slider.
        layer->controlChanged (control);
    }
}

void LayerItem::layerNameChanged (const juce::String& newName)
{
    if (layer == nullptr || layerIsGone())
        return;

    if (auto* model = getModel())
        model->renameLayer (layer, newName);
    else
        layer->setLayerName (newName);
}

void LayerItem::mouseUp (const juce::MouseEvent& event)
{
    // The release that ends a drag must not also change the selection.
    if (dragging || controller == nullptr || layerIsGone())
        return;

    // Command extends the selection in every case, Shift only when there is a model.
    const bool extend = event.mods.isCommandDown() || (event.mods.isShiftDown() && getModel() != nullptr);
    controller->selectRow (this, extend, true);
}

void LayerItem::timerCallback (int timerId)
{
    // Timers repeat until stopped, so this makes the fade happen once per start.
    stopTimer (timerId);

    if (timerId == subRowFadeTimer)
        for (auto* sub : subRows)
            animator.fadeIn (sub, moveMs);
}

//==============================================================================
SubLayerItem* LayerItem::addSubLayerRow (SubLayer* subLayer, int index)
{
    if (subLayer == nullptr || layer == nullptr || ! layer->acceptsPanelSubLayers() || ! layer->canHoldSubLayer (subLayer))
        return nullptr;

    layer->setSubLayersShown (true);

    // A negative index or an empty row list appends. Otherwise the index is capped at the last
    // row: with three rows, 7 becomes 2.
    if (index <= -1 || subRows.empty())
        layer->addSubLayer (subLayer);
    else
        layer->insertSubLayer (subLayer, juce::jmin (index, (int) subRows.size() - 1));

    // Checks that the layer really took the sub-layer, so no row is built for one that it turned
    // away.
    if (subLayer->getParent() != layer)
        return nullptr;

    updateDisclosure();

    const auto own = kvGetRelativeBounds (*this);
    // Passing getY() pins the row to where it stands now, whatever y its old expression held,
    // while the height grows.
    if (own.isNotEmpty() && getParentComponent() != nullptr)
        kvSetRelativeBounds (*this, withHeight (own, getTotalHeight(), juce::String (getY())));
    else
        setSize (getWidth(), getTotalHeight());

    auto* sub = new SubLayerItem (subLayer, this);
    sub->setName ("SubLayer" + juce::String ((int) layer->getSubLayers().size() - 1));
    subRowContainer->addAndMakeVisible (sub);
    kvSetRelativeBounds (*sub, "0, 0, left + parent.width, top + " + juce::String (subRowHeight));
    sub->buildRow();

    // The position is asked of the layer instead of being reused from the index argument, so
    // subRows follows the layer's order. The clamp keeps the insertion point within the vector.
    const auto at = juce::jlimit (0, (int) subRows.size(), layer->indexOfSubLayer (subLayer));
    subRows.insert (subRows.begin() + at, sub);

    subRowAreaBounds();
    layoutSubRows();

    if (controller != nullptr)
        controller->layoutRows();

    return sub;
}

// Slides each sub-row to its place and then arms the fade timer. Call it after subRows or the
// container's size has changed, since both are read here.
void LayerItem::layoutSubRows()
{
    updateDisclosure();

    const auto n = (int) subRows.size();
    const auto width = subRowContainer != nullptr ? subRowContainer->getWidth() : getWidth();

    for (int i = 0; i < n; ++i)
    {
        auto* sub = subRows[(size_t) i];
        // A row still tied to its expression could be put back by it, so the positioner goes
        // before the animation starts. From then on resized() keeps the width right.
        sub->setPositioner (nullptr);
        animator.animateComponent (sub, { 0, subRowY (i, n), width, sub->getHeight() }, moveMs, false, 0,
                                   sub->getAlpha(), 0.5, 0.5);
    }

    if (n > 0)
        startTimer (subRowFadeTimer, fadeDelayMs);
}

// Moves a sub-row within the rows of its own kind, in the layer and in subRows alike. Does nothing
// if the row belongs elsewhere or would end up where it already is.
void LayerItem::moveSubRow (int target, SubLayerItem* subRow)
{
    if (subRow == nullptr || subRow->getParentRow() != this || layer == nullptr)
        return;

    const auto found = std::find (subRows.begin(), subRows.end(), subRow);
    if (found == subRows.end())
        return;

    const auto current = (int) (found - subRows.begin());
    const auto kind = subRow->getLayer()->subLayerKind();
    int first = -1, last = -1;

    // Finds the first and last row of the same kind. The moved row itself matches, so both are set
    // when the loop ends.
    for (int i = 0; i < (int) subRows.size(); ++i)
    {
        if (subRows[(size_t) i]->getLayer()->subLayerKind() == kind)
        {
            if (first < 0)
                first = i;
            last = i;
        }
    }

    // With kinds A, A, B, B, a B row can go to 2 or 3 only: target 0 becomes 2 and target 9
    // becomes 3.
    const auto index = target < first ? first : juce::jmin (target, last);

    if (index == current)
        return;

    auto* sub = subRow->getSubLayer();
    layer->removeSubLayer (sub);
    layer->insertSubLayer (sub, index - 1);

    // The index is the final place, counted with the row already taken out. Moving a in a, b, c to
    // 2 leaves b, c and then gives b, c, a.
    subRows.erase (found);
    subRows.insert (subRows.begin() + index, subRow);

    const auto n = (int) subRows.size();
    const auto width = subRowContainer != nullptr ? subRowContainer->getWidth() : getWidth();

    // The moved row is skipped, so its own bounds are left to the caller. The number of rows is
    // the same as before, so no new height is needed.
    for (int i = 0; i < n; ++i)
        if (subRows[(size_t) i] != subRow)
            animator.animateComponent (subRows[(size_t) i], { 0, subRowY (i, n), width, subRowHeight }, moveMs, false, 0,
                                       1.0f, 0.5, 0.5);
}

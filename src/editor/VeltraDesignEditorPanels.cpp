#include "editor/VeltraDesignEditorPanels.h"

#include "design/VeltraDesignItemGeometry.h"
#include "widgets/popups/KvPopoverComboBox.h"
#include "widgets/scroller/KvScroller.h"

//==============================================================================
VeltraDesignEditor::LayersPanel::DraftLayer::DraftLayer()
{
    setLayerName ("Background");
}

VeltraDesignEditor::LayersPanel::LayersPanel (VeltraDesignEditor& owner)
    : editor (owner)
{
    setComponentID ("designLayersPanel");
    setModel (this);
    setDelegate (this);
}

VeltraDesignEditor::LayersPanel::~LayersPanel()
{
    setModel (nullptr);
    setDelegate (nullptr);
}

const juce::StringArray& VeltraDesignEditor::LayersPanel::addMenuNames()
{
    static const juce::StringArray names { "Text", "Shape", "Clip Art", "Bezier (placeholder)", "Image (placeholder)" };
    return names;
}

void VeltraDesignEditor::LayersPanel::rebuildDraftLayers()
{
    draftLayers.clear();

    auto sheetRow = std::make_unique<DraftLayer>();
    sheetRow->setLayerName (editor.cutoutMode ? "Cutout" : "Background");
    draftLayers.push_back (std::move (sheetRow));

    for (const auto& item : editor.design.items)
    {
        auto row = std::make_unique<DraftLayer>();
        row->itemId = item.id;
        row->setLayerName (item.name);
        row->setVisible (item.visible);
        draftLayers.push_back (std::move (row));
    }

    if (editor.aboveImage.isValid())
    {
        auto above = std::make_unique<DraftLayer>();
        above->setLayerName ("Layers Above");
        above->isAboveRow = true;
        above->hasOpacity = true;
        draftLayers.push_back (std::move (above));
    }

    updateComponent();
}

void VeltraDesignEditor::LayersPanel::refreshRows()
{
    const auto& design = editor.design;

    for (auto& row : draftLayers)
    {
        if (row->isAboveRow)
        {
            row->setSelected (false);
            row->setVisible (editor.showLayersAbove);
            row->opacity = editor.aboveOpacity;
            continue;
        }

        const auto item = std::find_if (design.items.begin(), design.items.end(),
                                        [&row] (const VeltraDesignItem& i) { return i.id == row->itemId; });

        if (row->itemId.isNotEmpty() && item != design.items.end())
        {
            row->setSelected (editor.selection.contains (row->itemId));
            row->setLayerName (item->name);
            row->setVisible (item->visible);
        }
        else
        {
            row->setSelected (editor.selection.isEmpty());
        }
    }

    LayerController::refreshRows();

    if (auto* remove = getRemoveLayerButton())
    {
        remove->setTooltip (deleteTooltip);
        remove->setEnabled (editor.selectedDesignItem() != nullptr || editor.selectedBridge >= 0);
    }

    if (auto* duplicate = getDuplicateLayerButton())
    {
        duplicate->setTooltip (duplicateTooltip);
        duplicate->setEnabled (editor.selectedDesignItem() != nullptr || editor.canMergeAll());
    }
}

void VeltraDesignEditor::LayersPanel::scrollToTop()
{
    if (auto* s = getScroller())
        s->setViewPosition (0, 0);
}

std::vector<Layer*> VeltraDesignEditor::LayersPanel::getLayers()
{
    std::vector<Layer*> layers;
    for (auto& row : draftLayers)
        layers.push_back (row.get());
    return layers;
}

void VeltraDesignEditor::LayersPanel::selectOnly (Layer* layer)
{
    select (layer, false);
}

void VeltraDesignEditor::LayersPanel::select (Layer* layer, bool extend)
{
    auto* row = dynamic_cast<DraftLayer*> (layer);

    if (row == nullptr || row->isAboveRow)
        return;

    editor.chooseItem (row->itemId, extend && row->itemId.isNotEmpty());
}

void VeltraDesignEditor::LayersPanel::setLayerVisible (Layer* layer, bool visible)
{
    auto* row = dynamic_cast<DraftLayer*> (layer);

    if (row == nullptr)
        return;

    if (row->isAboveRow)
    {
        editor.setShowLayersAbove (visible);
        refreshRows();
        return;
    }

    for (auto& item : editor.design.items)
    {
        if (item.id == row->itemId && item.visible != visible)
        {
            editor.recordUndoStep();
            item.visible = visible;
            editor.requestSheetUpdate (true, true);
            editor.refreshInspector();
        }
    }
}

void VeltraDesignEditor::LayersPanel::renameLayer (Layer* layer, const juce::String& name)
{
    auto* row = dynamic_cast<DraftLayer*> (layer);

    if (row == nullptr || row->itemId.isEmpty() || name.trim().isEmpty())
        return;

    for (auto& item : editor.design.items)
    {
        if (item.id == row->itemId && item.name != name.trim())
        {
            editor.recordUndoStep();
            item.name = name.trim();
            editor.recordUndoStep();
            editor.refreshInspector();
        }
    }
}

void VeltraDesignEditor::LayersPanel::reorderLayers (const std::vector<Layer*>& layers, Layer*)
{
    std::vector<VeltraDesignItem> reordered;

    for (auto* layer : layers)
    {
        auto* row = dynamic_cast<DraftLayer*> (layer);

        if (row == nullptr || row->itemId.isEmpty())
            continue;

        for (const auto& item : editor.design.items)
            if (item.id == row->itemId)
                reordered.push_back (item);
    }

    if (reordered.size() != editor.design.items.size())
        return;

    editor.recordUndoStep();
    editor.design.items = std::move (reordered);
    editor.selectItemsById (editor.selection);
    editor.layersPanelDirty = true;
    editor.requestSheetUpdate (true, true);
    editor.refreshInspector();
}

void VeltraDesignEditor::LayersPanel::deleteSelection()
{
    editor.deleteSelection();
}

void VeltraDesignEditor::LayersPanel::duplicateSelection()
{
    editor.duplicateSelection();
}

void VeltraDesignEditor::LayersPanel::setLayerOpacity (Layer* layer, float opacity)
{
    if (auto* row = dynamic_cast<DraftLayer*> (layer); row != nullptr && row->isAboveRow)
    {
        row->opacity = opacity;
        editor.setAboveOpacity (opacity);
    }
}

void VeltraDesignEditor::LayersPanel::fillAddLayerPopover (KvPopoverComboBox* popover)
{
    if (popover == nullptr)
        return;

    for (const auto& name : addMenuNames())
        popover->addItem (name, 14, juce::Colour (250, 250, 250));
}

void VeltraDesignEditor::LayersPanel::addLayerChosen (KvPopoverComboBox*, int index)
{
    if (juce::isPositiveAndBelow (index, addMenuNames().size()))
        editor.addNewItem (index + 1);
}

juce::StringArray VeltraDesignEditor::LayersPanel::layerActionNames()
{
    return { "Merge Down", "Merge All" };
}

bool VeltraDesignEditor::LayersPanel::canPerformLayerAction (int index)
{
    return index == 0 ? editor.canMergeDown() : index == 1 && editor.canMergeAll();
}

void VeltraDesignEditor::LayersPanel::performLayerAction (int index)
{
    if (index == 0)
        editor.mergeDown();
    else if (index == 1)
        editor.mergeAll();
}

//==============================================================================
VeltraDesignEditor::ShapeShelf::ShapeShelf (VeltraDesignEditor& owner)
    : editor (owner)
{
    setComponentID ("designShapeShelf");
    toggleButton = std::make_unique<juce::TextButton> ("+");
    toggleButton->setComponentID ("designShapeShelfToggle");
    toggleButton->setTooltip (showMoreText);
    toggleButton->addListener (this);
    addAndMakeVisible (toggleButton.get());
}

VeltraDesignEditor::ShapeShelf::~ShapeShelf()
{
    stopTimer();
}

void VeltraDesignEditor::ShapeShelf::place (int x, int width, int collapsed, int lineY, int top)
{
    shelfX = x;
    shelfWidth = width;
    collapsedHeight = collapsed;
    line = lineY;
    workTop = top;
    applyProgress();
}

int VeltraDesignEditor::ShapeShelf::heightFor (float p) const noexcept
{
    // Expanded, the shelf reaches from its bottom edge up to the top of the work area.
    const auto bottom = line + collapsedHeight;
    const auto expandedHeight = juce::jmax (collapsedHeight, bottom - workTop);
    return collapsedHeight + juce::roundToInt ((float) (expandedHeight - collapsedHeight) * juce::jlimit (0.0f, 1.0f, p));
}

void VeltraDesignEditor::ShapeShelf::applyProgress()
{
    const auto h = heightFor (progress);
    setBounds (shelfX, line + collapsedHeight - h, shelfWidth, h);
}

void VeltraDesignEditor::ShapeShelf::setExpanded (bool shouldExpand, bool animate)
{
    if (shouldExpand == expanded && (animate || ! isTimerRunning()))
        return;

    expanded = shouldExpand;
    toggleButton->setButtonText (expanded ? "-" : "+");
    toggleButton->setTooltip (expanded ? showFewerText : showMoreText);

    if (expanded)
    {
        if (additionalRows == nullptr)
        {
            additionalRows = std::make_unique<juce::Component> ("designShapeShelfRows");
            addAndMakeVisible (additionalRows.get());
        }

        toFront (false);
    }

    if (animate)
    {
        startProgress = progress;
        startTime = juce::Time::getMillisecondCounterHiRes();
        durationMs = expanded ? expandMs : collapseMs;
        startTimer (timerMs);
        return;
    }

    stopTimer();
    progress = expanded ? 1.0f : 0.0f;
    applyProgress();

    if (! expanded)
        additionalRows.reset();
}

void VeltraDesignEditor::ShapeShelf::timerCallback()
{
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - startTime;
    const auto t = (float) juce::jlimit (0.0, 1.0, elapsed / juce::jmax (1, durationMs));
    const auto goal = expanded ? 1.0f : 0.0f;
    progress = startProgress + (goal - startProgress) * t;
    applyProgress();

    if (t >= 1.0f)
    {
        stopTimer();

        if (! expanded)
            additionalRows.reset();
    }
}

void VeltraDesignEditor::ShapeShelf::resetSelection()
{
    stampSelection = userSelection = -1;
}

void VeltraDesignEditor::ShapeShelf::resized()
{
    toggleButton->setBounds (getWidth() - 40, 6, 28, 28);

    if (additionalRows != nullptr)
        additionalRows->setBounds (getLocalBounds().withTrimmedBottom (collapsedHeight));
}

void VeltraDesignEditor::ShapeShelf::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour::greyLevel (0.18f));
    g.setColour (juce::Colour::greyLevel (0.3f));
    g.drawHorizontalLine (0, 0.0f, (float) getWidth());
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.setFont (13.0f);
    g.drawText ("SHAPES", 16, 8, 200, 24, juce::Justification::centredLeft);
}

void VeltraDesignEditor::ShapeShelf::buttonClicked (juce::Button* button)
{
    if (button == toggleButton.get())
        setExpanded (! expanded, true);
}

//==============================================================================
VeltraDesignEditor::PanelResizer::PanelResizer (juce::StretchableLayoutManager* layout, VeltraDesignEditor& owner)
    : juce::StretchableLayoutResizerBar (layout, 1, false), editor (owner)
{
    setComponentID ("designPanelResizer");
}

void VeltraDesignEditor::PanelResizer::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour::greyLevel (0.35f));
    g.fillRoundedRectangle (getLocalBounds().toFloat().withSizeKeepingCentre (40.0f, 3.0f), 1.5f);
}

void VeltraDesignEditor::PanelResizer::hasBeenMoved()
{
    editor.resized();
}

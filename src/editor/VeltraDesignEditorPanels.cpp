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

    const auto& items = editor.design.items;
    const auto found = std::find_if (items.begin(), items.end(),
                                     [row] (const VeltraDesignItem& item) { return item.id == row->itemId; });
    const auto index = row->itemId.isNotEmpty() && found != items.end() ? (int) std::distance (items.begin(), found) : -1;
    editor.chooseItem (index, extend && index >= 0);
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
VeltraDesignEditor::CaptureDialog::CaptureDialog (VeltraDesignEditor& owner, const juce::Path& shapeOutline,
                                                  const juce::Path& shapeEngrave, const juce::String& suggestedName)
    : outline (shapeOutline), engrave (shapeEngrave), editor (owner)
{
    setComponentID ("designCaptureDialog");
    nameField = std::make_unique<juce::TextEditor> ("designCaptureName");
    nameField->setComponentID ("designCaptureName");
    nameField->setText (suggestedName, false);
    saveButton = std::make_unique<juce::TextButton> ("Save Shape");
    cancelButton = std::make_unique<juce::TextButton> ("Cancel");

    for (auto* c : std::initializer_list<juce::Component*> { nameField.get(), saveButton.get(), cancelButton.get() })
        addAndMakeVisible (c);

    saveButton->addListener (this);
    cancelButton->addListener (this);
    setSize (360, 150);
}

VeltraDesignEditor::CaptureDialog::~CaptureDialog() = default;

void VeltraDesignEditor::CaptureDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour::greyLevel (0.25f));
    g.setColour (juce::Colours::white);
    g.setFont (16.0f);
    g.drawText ("Save as User Shape", getLocalBounds().removeFromTop (40).reduced (12, 0), juce::Justification::centredLeft);
}

void VeltraDesignEditor::CaptureDialog::resized()
{
    nameField->setBounds (12, 48, getWidth() - 24, 28);
    cancelButton->setBounds (getWidth() - 220, getHeight() - 42, 94, 30);
    saveButton->setBounds (getWidth() - 118, getHeight() - 42, 106, 30);
}

void VeltraDesignEditor::CaptureDialog::buttonClicked (juce::Button* button)
{
    if (button == cancelButton.get())
    {
        editor.closeCaptureDialog();
        return;
    }

    const auto name = cleanName (nameField->getText());

    if (name.isEmpty())
        nameField->grabKeyboardFocus();
    else
        editor.saveCapturedShape (outline, engrave, name);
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

//==============================================================================
VeltraDesignEditor::FrameComboBox::FrameComboBox (const juce::String& name)
    : KvComboBox (name, 380, 0)
{
    setComponentID (name);
    addItem ("Solid", 1);
    addItem ("Thin frame", 2);
    addItem ("Medium frame", 3);
    addItem ("Thick frame", 4);
    setTooltip ("Make a solid shape or a frame with an editable opening. The layer's Add / Cut operation still applies.");
}

VeltraSupportCombo::VeltraSupportCombo (const juce::String& name)
    : KvComboBox (name, 380, 0)
{
    setComponentID (name);
    addItem ("Automatic - Smart", 24);
    addItem ("Automatic - Strong", 23);
    addItem ("Automatic - Stronger", 22);
    addSeparator();
    addItem ("Manual supports", 2);
    setTooltip (tooltipText);
    onChange = [this]
    {
        if (onModeChosen && getSelectedId() != 0)
            onModeChosen (getSelectedId());
    };
}

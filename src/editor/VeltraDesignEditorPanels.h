/*
 * Declares the splitter bar and gathers the headers of the editor's nested parts, so a source file
 * that includes this one sees them whole. The bar keeps the layout pointer and the editor
 * reference it is given, so both must outlive it.
 */
#pragma once

#include "editor/VeltraDesignEditor.h"
#include "editor/VeltraDesignEditorCanvas.h"
#include "editor/VeltraDesignEditorCaptureDialog.h"
#include "editor/VeltraDesignEditorFrameComboBox.h"
#include "editor/VeltraDesignEditorLayersPanel.h"
#include "editor/VeltraShapeShelfLoader.h"
#include "editor/VeltraDesignEditorWorker.h"
#include "editor/VeltraShapeShelf.h"
#include "editor/VeltraSupportCombo.h"
#include "inspector/LayerController.h"
#include "inspector/LayerControllerModel.h"
#include "layers/Layer.h"
#include "layers/LayerControllerDelegate.h"
#include "widgets/combo/KvComboBox.h"

#include <functional>

/** The splitter bar between the layers panel and the inspector. */
class VeltraDesignEditor::PanelResizer : public juce::StretchableLayoutResizerBar
{
public:
    PanelResizer (juce::StretchableLayoutManager* layout, VeltraDesignEditor& owner);
    void paint (juce::Graphics& g) override;
    void hasBeenMoved() override;

private:
    VeltraDesignEditor& editor;
};

/*
 * Draws the splitter between two panels as a small centred grip and has the editor lay itself out
 * again when the bar is moved.
 */
#include "editor/VeltraDesignEditorPanels.h"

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
    // The base class would lay out the parent component; this goes straight to the editor.
    editor.resized();
}

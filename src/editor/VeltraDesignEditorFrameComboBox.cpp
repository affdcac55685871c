/*
 * Fills a combo box with four frame styles under ids 1 to 4 and sends every selection made through
 * setSelectedId() straight to juce::ComboBox.
 */
#include "editor/VeltraDesignEditorFrameComboBox.h"

VeltraDesignEditor::FrameComboBox::FrameComboBox (const juce::String& componentId)
    : KvComboBox (componentId, 380, 0)
{
    setComponentID (componentId);
    addItem ("Solid", 1);
    addItem ("Thin frame", 2);
    addItem ("Medium frame", 3);
    addItem ("Thick frame", 4);
    setTooltip (tooltipText);
}

void VeltraDesignEditor::FrameComboBox::setSelectedId (int id, juce::NotificationType notification)
{
    juce::ComboBox::setSelectedId (id, notification);
}

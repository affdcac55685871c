#pragma once

#include "editor/VeltraDesignEditor.h"
#include "widgets/combo/KvComboBox.h"

/**
    The frame style choice of shape items: solid, or a frame with an opening. It selects
    through the framework's own selection, so the chosen text keeps the box's font.
*/
class VeltraDesignEditor::FrameComboBox : public KvComboBox
{
public:
    explicit FrameComboBox (const juce::String& componentId);

    void setSelectedId (int id, juce::NotificationType notification = juce::sendNotificationAsync);

    static constexpr const char* tooltipText =
        "Make a solid shape or a frame with an editable opening. The layer's Add / Cut operation still applies.";
};

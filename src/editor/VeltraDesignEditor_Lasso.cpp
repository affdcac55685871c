#include "editor/VeltraDesignEditor.h"

void VeltraDesignEditor::addLassoShape (const juce::Array<juce::Point<float>>& stroke)
{
    juce::ignoreUnused (stroke);
}

void VeltraDesignEditor::lassoSimplify (const juce::Array<juce::Point<float>>& stroke)
{
    juce::ignoreUnused (stroke);
}

void VeltraDesignEditor::lassoCapture (const juce::Array<juce::Point<float>>& stroke)
{
    juce::ignoreUnused (stroke);
}

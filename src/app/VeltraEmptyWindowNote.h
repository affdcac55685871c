#pragma once

#include "widgets/buttons/KvThreeImageButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** What the main window shows while no project is open: one line saying what to do
    first and the two ways to do it. */
class VeltraEmptyWindowNote : public juce::Component
{
public:
    VeltraEmptyWindowNote();

    static constexpr const char* text = "Start a new project or open one";
    static constexpr int width = 580, height = 56;

    std::function<void()> onNewProject, onOpenProject;

    KvThreeImageButton& getNewProjectButton() noexcept    { return newProjectButton; }
    KvThreeImageButton& getOpenProjectButton() noexcept   { return openProjectButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Label line { "emptyWindowText", text };
    KvThreeImageButton openProjectButton { "emptyWindowOpenProject", "Open Project", false };
    KvThreeImageButton newProjectButton { "emptyWindowNewProject", "New Project", true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraEmptyWindowNote)
};

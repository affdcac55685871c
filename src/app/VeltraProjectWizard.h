#pragma once

#include "layers/VeltraDocument.h"
#include "widgets/wizard/KvNewProjectWizard.h"

#include <optional>

class KvThreeImageButton;
class VeltraSizeEditor;
class VeltraStudioAppComponent;

/**
    The page on which a blank project is started: a background colour, a size preset
    (square, tall, wide) or a custom size in millimetres or inches, and the buttons
    "New Project", "Open Project" and "Cancel". The choices are kept in the application
    settings. The page is built on the first show and kept for the rest of the session.
*/
class VeltraProjectWizard : public KvNewProjectWizard
{
public:
    /** The owner's callback answers the wizard; the page stays hidden until show. */
    VeltraProjectWizard (VeltraStudioAppComponent& owner, KvNewProjectWizardCallback* callback);
    ~VeltraProjectWizard() override;

    juce::Label* errorLabel = nullptr;
    VeltraStudioAppComponent& mainComponent;
    VeltraSizeEditor* sizeEditor = nullptr;
    KvThreeImageButton* newProjectButton = nullptr;

    void controlChanged (juce::Component* control) override;
    void paint (KvPaintComponent& component, juce::Graphics& g) override;
    bool isOpen() const override;
    void show() override;
    void close() override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;

    /** Selects a size mode: its preset size goes into the fields (custom keeps theirs). */
    void setSizeMode (int mode);

    /** Writes the size mode, an acceptable size with its unit, and the colour to the settings file. */
    void saveSettings();

    bool isBuilt() const noexcept                       { return container != nullptr; }

    /** The preset size of a size mode, none for custom. */
    static std::optional<juce::Point<double>> presetSizeMM (int mode) noexcept;

    /** An 82 x 82 step marker: the digit in white on a grey disc. */
    static juce::Image stepMarkerImage (int digit);

    static constexpr int wizardWidth = 480, wizardHeight = 544;
    static constexpr const char* placement = "(parent.width - 480) / 2, (parent.height - 544) / 2, left + 480, top + 544";
    static constexpr const char* refusedSizeMessage = "Use 1\xe2\x80\x93" "10,000 mm per side; avoid very narrow sizes.";

    static constexpr const char* sizeModeKey = "newProjectWizardCurrentSelectedSizeMode";
    static constexpr const char* redKey = "newProjectWizardImageColor.red";
    static constexpr const char* greenKey = "newProjectWizardImageColor.green";
    static constexpr const char* blueKey = "newProjectWizardImageColor.blue";
    static constexpr const char* widthKey = "veltraNewWidthMM";
    static constexpr const char* heightKey = "veltraNewHeightMM";
    static constexpr const char* unitKey = "veltraNewUnit";

private:
    void buildBlankProjectControls();
    VeltraDocument storedDocument() const;
    void startNewProject();
    juce::Label* addLabel (const juce::String& name, const juce::String& text, float fontHeight,
                           juce::Justification justification, juce::Rectangle<int> bounds,
                           juce::Component* parent = nullptr);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraProjectWizard)
};

#pragma once

#include "app/VeltraSizeEditor.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/panels/KvRoundedComponent.h"

#include <functional>

/**
    The "Canvas Size" dialog: the size editor with Apply and Cancel. An acceptable size goes
    to onApply, followed by onClose; a refused one is said in the dialog, which stays open.
    Hiding and deleting the dialog are left to the owner.
*/
class VeltraCanvasDialog : public KvRoundedComponent,
                           public juce::Button::Listener
{
public:
    using ApplyFunction = std::function<void (const VeltraDocument&)>;
    using CloseFunction = std::function<void()>;

    /** Both functions are required. */
    VeltraCanvasDialog (const VeltraDocument& current, ApplyFunction onApply, CloseFunction onClose);
    ~VeltraCanvasDialog() override;

    VeltraSizeEditor& getSizeEditor() noexcept           { return sizeEditor; }
    juce::Label& getErrorLabel() noexcept                { return errorLabel; }
    KvThreeImageButton& getApplyButton() noexcept        { return applyButton; }
    KvThreeImageButton& getCancelButton() noexcept       { return cancelButton; }

    void buttonClicked (juce::Button* button) override;
    bool keyPressed (const juce::KeyPress& key) override;

    static constexpr int dialogWidth = 500, dialogHeight = 300, footerHeight = 54;
    static constexpr const char* refusedSizeMessage = "Use 1\xe2\x80\x93" "10,000 mm per side; avoid extremely narrow sizes.";

private:
    VeltraSizeEditor sizeEditor;
    juce::Label titleLabel { "canvasTitle", "Canvas Size" };
    juce::Label noteLabel { "canvasNote", "Artwork scales with the canvas. You can undo this change." };
    juce::Label errorLabel;
    KvThreeImageButton applyButton { "canvasApply", "Apply", true };
    KvThreeImageButton cancelButton { "canvasCancel", "Cancel", false };
    ApplyFunction onApply;
    CloseFunction onClose;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraCanvasDialog)
};

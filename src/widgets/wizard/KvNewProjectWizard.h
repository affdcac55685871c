#pragma once

#include "widgets/base/KvComponent.h"
#include "widgets/base/KvControlChangedCallback.h"
#include "widgets/base/KvPaintComponent.h"
#include "widgets/wizard/KvNewProjectWizardCallback.h"

#include <cstdint>

class KvColorPickerStandAlone;
class KvNewProjectImageSizeButton;
class KvRoundedComponent;

/**
    The frame of a new-project wizard: the choices the page edits (size mode, background
    kind and colour), the owner's callback, and the show / close cycle. A product's subclass
    builds the page on it. The frame owns every child and deletes them with itself.
*/
class KvNewProjectWizard : public KvComponent,
                           public juce::Button::Listener,
                           public KvControlChangedCallback,
                           public juce::FileDragAndDropTarget,
                           public juce::MultiTimer,
                           public KvPaintComponentCallback
{
public:
    enum SizeMode { squareSize = 0, tallSize = 1, wideSize = 2, customSize = 3 };

    explicit KvNewProjectWizard (KvNewProjectWizardCallback* callback);
    ~KvNewProjectWizard() override;

    KvNewProjectWizardCallback* callback;
    juce::int32 sizeMode = wideSize;
    juce::int32 backgroundMode = NewProjectRequest::plainColourBackground;
    /** The word the colour chip is bound to: alpha, red, green, blue in memory order. */
    std::uint32_t backgroundColour = 0;

    KvNewProjectImageSizeButton* squareButton = nullptr;
    KvNewProjectImageSizeButton* tallButton = nullptr;
    KvNewProjectImageSizeButton* wideButton = nullptr;
    KvNewProjectImageSizeButton* customButton = nullptr;
    KvRoundedComponent* container = nullptr;
    KvPaintComponent* separator = nullptr;
    KvComponent* startHolder = nullptr;
    KvColorPickerStandAlone* colourPicker = nullptr;

    /** Back to a wide, white, plain-colour page with no children remembered. */
    virtual void resetState();

    /** Every button reports like any other control. */
    void buttonClicked (juce::Button* button) override;
    void controlChanged (juce::Component* control) override;
    void paint (KvPaintComponent& component, juce::Graphics& g) override;

    virtual bool isOpen() const;
    virtual void show();
    virtual void close();

    void timerCallback (int timerId) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;

    // The page reacts to its controls only.
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvNewProjectWizard)
};

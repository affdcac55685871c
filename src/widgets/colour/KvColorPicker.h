#pragma once

#include "widgets/base/GenericAppDocumentMouseInterceptCallback.h"
#include "widgets/base/KvControlChangedCallback.h"
#include "widgets/base/KvUpdateComponent.h"
#include "widgets/colour/KvColorPickerCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

class KvCallOutBox;
class KvColorSelector;

/**
    The colour chip: a button painted in its colour that opens a colour selector in a
    call-out. While the call-out is open a click on the document image picks the colour
    under the pointer, and a click beside the image closes the call-out. Every change is
    written into the bound colour word and reported at once.
*/
class KvColorPicker : public GenericAppDocumentMouseInterceptCallback,
                      public juce::Button,
                      public KvUpdateComponent,
                      public juce::ChangeListener,
                      public juce::Button::Listener,
                      public KvControlChangedCallback
{
public:
    /** spare is not read; panelMode is kept for owners that ask for it and opens the same call-out. */
    KvColorPicker (const juce::String& name, juce::Colour colour, juce::Colour outlineColour,
                   juce::uint8 spare, bool panelMode);
    ~KvColorPicker() override;

    /** Told every chosen colour (not owned). */
    KvColorPickerCallback* callback = nullptr;
    /** Also report the colour once more when the call-out closes. */
    bool reportOnClose = false;
    /** The bound colour word (not owned), or null. */
    std::uint32_t* colourTarget = nullptr;

    /** Shows the word; writes and reports nothing. */
    void setColourWord (std::uint32_t word);
    void updateComponent() override;
    virtual void setAlphaEnabled (bool enabled);

    bool isAlphaEnabled() const noexcept            { return alphaEnabled; }
    bool isPanelMode() const noexcept               { return panelMode; }
    juce::Colour getColour() const noexcept         { return colour; }
    KvColorSelector* getSelector() const noexcept   { return selector.get(); }
    KvCallOutBox* getCallOut() const noexcept       { return callOut.get(); }

    /** The eyedropper: a release on the document view, in the view's coordinates. */
    void interceptMouseUp (const juce::MouseEvent& event) override;

    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    void controlChanged (juce::Component* component) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    static constexpr int selectorSize = 300;

private:
    void openCallOut();
    /** Takes the selector back, ends the modal state and deletes the box, without reporting. */
    void closeCallOut();
    std::uint32_t reportedWord() const;

    std::unique_ptr<KvCallOutBox> callOut;
    bool panelMode;
    juce::Colour colour, outlineColour;
    std::unique_ptr<KvColorSelector> selector;
    bool alphaEnabled = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvColorPicker)
};

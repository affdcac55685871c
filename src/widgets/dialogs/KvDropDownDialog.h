#pragma once

#include "widgets/animation/EaseComponentAnimator.h"
#include "widgets/panels/KvPanelComponent.h"

#include <cstdint>

/**
    A dialog that drops from the main component's top edge, modal, with an OK and a
    Cancel button: Return acts as OK and Escape as Cancel. A click while it slides is
    ignored; otherwise the dialog slides up out of sight, leaves the modal state, and
    when the slide has ended tells its subclass which button closed it.
*/
class KvDropDownDialog : public KvDialogPanelComponent,
                         public juce::Button::Listener,
                         public juce::ChangeListener
{
public:
    ~KvDropDownDialog() override;

    bool keyPressed (const juce::KeyPress& key) override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    bool isSliding() noexcept                               { return animator.isAnimating (this); }

    static constexpr int slideInMs = 450;
    static constexpr int slideOutMs = 400;
    static constexpr const char* okButtonName = "savePresetDoneButton";
    static constexpr const char* cancelButtonName = "cancelPresetDoneButton";

protected:
    /** Attaches the dialog above the main component's top edge. */
    KvDropDownDialog (int width, int height);

    /** Ok on the right of the centre and Cancel on its left, 71 x 22 at the given y; the
        colours are the rounded button's four words (face, frame, over, down). */
    void addOkAndCancel (int y, const std::uint32_t (&okColours)[4], const std::uint32_t (&cancelColours)[4]);

    /** Slides the dialog down into view and makes it modal; once its buttons exist. */
    void slideIn();

    /** The slide up after Ok has ended (after Cancel the dialog just deletes itself). */
    virtual void acceptedSlideEnded() = 0;

    /** Deletes the dialog from the message loop: the animator calling it belongs to it. */
    void deleteLater();

    juce::Button* okButton = nullptr;
    juce::Button* cancelButton = nullptr;

private:
    EaseComponentAnimator animator;
    const int dialogWidth, dialogHeight;
    juce::Button* clickedButton = nullptr;
    bool finishing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvDropDownDialog)
};

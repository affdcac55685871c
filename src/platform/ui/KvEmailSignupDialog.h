#pragma once

#include "widgets/dialogs/KvDropDownDialog.h"

/**
    The newsletter sign-up: a 300 x 200 panel that drops from the main component's top
    edge with a line of explanation, an address box and Ok / Cancel. Created with new and
    forgotten: it shows itself, becomes modal and deletes itself. Ok or Return sends the
    address once the slide-up has ended, on a thread of its own, so the window never
    waits for the server; Cancel or Escape sends nothing. An empty address or one
    without "@" is not sent.
*/
class KvEmailSignupDialog : public KvDropDownDialog
{
public:
    KvEmailSignupDialog();

    juce::TextEditor* getAddressBox() const noexcept        { return addressBox; }
    juce::Button* getOkButton() const noexcept              { return okButton; }
    juce::Button* getCancelButton() const noexcept          { return cancelButton; }

    /** Sends an address to the newsletter form in the background; false (nothing sent)
        when it is empty or has no "@". */
    static bool submitAddress (const juce::String& address);

    /** The request submitAddress sends. */
    static juce::URL signupRequest (const juce::String& address);

    /** Waits for every request still running; for tests and shutdown. */
    static void waitForSubmissions (int timeoutMs);

    static constexpr int width = 300;
    static constexpr int height = 200;
    static constexpr int maxAddressLength = 254;
    static constexpr const char* signupPath = "/style/js/newsletterparams.php";
    static constexpr const char* messagePrefix = "InApp Email Signup:";
    static constexpr const char* explanation =
        "Fill in email address to sign up for Quorvane Newsletters and new product announcements. "
        "(You can opt-out at any time)";

private:
    void acceptedSlideEnded() override;

    juce::TextEditor* addressBox = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvEmailSignupDialog)
};

/** Carries the typed address to the sender on the message loop, then deletes the dialog. */
class KvEmailDialogPassMessage : public juce::CallbackMessage
{
public:
    KvEmailDialogPassMessage (KvEmailSignupDialog* dialog, const juce::String& address);
    void messageCallback() override;

private:
    juce::Component::SafePointer<KvEmailSignupDialog> dialog;
    juce::String address;
};

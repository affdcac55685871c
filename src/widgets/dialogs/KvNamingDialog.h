#pragma once

#include "widgets/dialogs/KvDropDownDialog.h"

class KvNamingDialog;
class KvRoundRectangleButton;

/** Hears the name typed into a naming dialog, after the dialog has slid away. */
class KvNamingDialogCallback
{
public:
    /** The dialog is deleted as soon as this returns. */
    virtual void nameEntered (const juce::String& name, KvNamingDialog* dialog) = 0;

protected:
    ~KvNamingDialogCallback() = default;
};

/**
    Asks for one short name: a 400 x 150 panel that drops from the main component's top
    edge with a caption, a one-line box and Ok / Cancel. Created with new and forgotten:
    it shows itself, becomes modal, and deletes itself. Ok or Return hands the name to the
    callback on the message loop once the slide-out has ended; Cancel or Escape tells
    nobody. Names hold at most 30 characters from ASCII letters, digits, "_", "-" and space.
*/
class KvNamingDialog : public KvDropDownDialog
{
public:
    KvNamingDialog (const juce::String& componentName, KvNamingDialogCallback* callback, const juce::String& caption);

    juce::TextEditor* getNameBox() const noexcept           { return nameBox; }
    juce::Button* getOkButton() const noexcept              { return okButton; }
    juce::Button* getCancelButton() const noexcept          { return cancelButton; }

    static constexpr int width = 400;
    static constexpr int height = 150;
    static constexpr int maxNameLength = 30;
    static constexpr const char* allowedCharacters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_- ";

private:
    void acceptedSlideEnded() override;

    KvNamingDialogCallback* callback;
    juce::TextEditor* nameBox = nullptr;

    friend class KvNameDialogPassMessage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvNamingDialog)
};

/** Carries the typed name to the dialog's callback on the message loop, then deletes the dialog. */
class KvNameDialogPassMessage : public juce::CallbackMessage
{
public:
    KvNameDialogPassMessage (KvNamingDialog* dialog, const juce::String& name);
    void messageCallback() override;

private:
    juce::Component::SafePointer<KvNamingDialog> dialog;
    juce::String name;
    KvNamingDialogCallback* callback;

    friend class KvNamingDialog;
};

/*
 * Collects an e-mail address in a drop-down panel and sends it from a background thread. Once the
 * accepted panel has slid away, it posts a message holding a copy of the address; that message
 * starts the request and deletes the dialog. The request threads belong to a list that lives until
 * the application shuts down, so a slow server neither blocks the window nor depends on the
 * dialog. That list has no lock, so sending and waiting belong on the same thread.
 */
#include "platform/ui/KvEmailSignupDialog.h"

#include "foundation/KvSupportFolder.h"
#include "platform/KvWebFetch.h"
#include "widgets/base/KvFocusKeeper.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/base/KvWidgetHost.h"

namespace
{
    constexpr size_t maxReplyBytes = 64 * 1024;

}

/** Sends one sign-up request; the reply is read and dropped. */
class SubmitEmailThread final : public juce::Thread
{
public:
    explicit SubmitEmailThread (juce::URL requestToSend)
        : juce::Thread ("SubmitEmailThread"), request (std::move (requestToSend))
    {
    }

    // Waits 20000 + 1000 = 21000 ms, so a request can reach its own timeout before JUCE stops the
    // thread by force.
    ~SubmitEmailThread() override { stopThread (requestTimeoutMs + 1000); }

    void run() override
    {
        KvWebFetch::get (request, maxReplyBytes, requestTimeoutMs, [this] { return threadShouldExit(); });
    }

    static constexpr int requestTimeoutMs = 20000;

private:
    juce::URL request;
};

namespace
{
    /** Requests still running; they outlive the dialog and end with the application. */
    class Submissions final : private juce::DeletedAtShutdown
    {
    public:
        ~Submissions() override
        {
            if (instance == this)
                instance = nullptr;
        }

        static Submissions& get()
        {
            // Created by the first request and deleted by JUCE at shutdown, which also deletes the
            // threads it owns.
            if (instance == nullptr)
                instance = new Submissions();
            return *instance;
        }

        // Lets a caller wait without creating the list when nothing was ever sent.
        static Submissions* existing() noexcept { return instance; }

        void start (const juce::URL& request)
        {
            // Finished threads do not remove themselves; they are cleared at the next start or
            // wait.
            reap();
            threads.add (new SubmitEmailThread (request))->startThread();
        }

        void waitAll (int timeoutMs)
        {
            // The timeout applies to each thread in turn: three stuck requests and 5000 ms can
            // take 15 seconds. A thread still running afterwards stays in the list.
            for (auto* thread : threads)
                thread->waitForThreadToExit (timeoutMs);
            reap();
        }

    private:
        void reap()
        {
            // Runs backwards so that a removal does not shift the entries still to be visited.
            for (int i = threads.size(); --i >= 0;)
                if (! threads[i]->isThreadRunning())
                    threads.remove (i);
        }

        juce::OwnedArray<SubmitEmailThread> threads;
        static inline Submissions* instance = nullptr;
    };
}

//==============================================================================
KvEmailSignupDialog::KvEmailSignupDialog()
    : KvDropDownDialog (width, height)
{
    setName ("EmailSignup");

    setTitle ({});
    buildPanel();

    // A read-only text editor stands in for a label because it wraps the long text; with no caret,
    // outline, focus or clicks it behaves as plain text.
    auto* label = new juce::TextEditor ("savePresetLabel");
    label->setReadOnly (true);
    label->setMultiLine (true, true);
    label->setReturnKeyStartsNewLine (false);
    label->setCaretVisible (false);
    label->setScrollbarsShown (false);
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    label->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    label->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    label->setColour (juce::TextEditor::textColourId, juce::Colours::white);
    label->setFont (juce::Font (14.0f));
    label->setText (explanation, false);
    label->setWantsKeyboardFocus (false);
    label->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
    // Four lines of the desktop font need more room than the panel gave three.
    kvSetRelativeBounds (*label, "20, 28, left+260, top+68");

    addressBox = new juce::TextEditor ("presetNameBox");
    addAndMakeVisible (addressBox);
    // Centres the box: in the 300 wide panel, 150 - 75 puts it at x = 75 to 225, and y = 100 to
    // 125.
    kvSetRelativeBounds (*addressBox, "parent.width / 2 - (width / 2), 100, left+150, top+25");
    // Return and Escape travel on to the dialog instead of ending in the box.
    addressBox->setEscapeAndReturnKeysConsumed (false);
    addressBox->setInputRestrictions (maxAddressLength);
    KvFocusKeeper::keep (*addressBox);

    // Twelve pixels below the address box, at y = 137.
    const int buttonY = 100 + 25 + 12;
    addOkAndCancel (buttonY, { 0xd4c34fffu, 0xd4c34fffu, 0xd4c451ffu, 0xc0b03dffu },
                    { 0x4b4b4bffu, 0x4b4b4bffu, 0xd4c34fffu, 0x3b3b3bffu });

    // Last, so the panel has all its controls when it appears.
    slideIn();
}

void KvEmailSignupDialog::acceptedSlideEnded()
{
    // The text is copied now, while the address box still exists.
    auto* message = new KvEmailDialogPassMessage (this, addressBox->getText());

    // Off the screen at once; deleted when the message has been delivered.
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);

    // Delivery happens in a later turn of the message loop, so the dialog is not deleted inside
    // its own callback.
    message->post();
}

juce::URL KvEmailSignupDialog::signupRequest (const juce::String& address)
{
    return juce::URL (KvWebFetch::makerServer() + signupPath)
               .withParameter ("email", address)
               .withParameter ("message", messagePrefix + juce::String (KvSupportFolder::folderName));
}

bool KvEmailSignupDialog::submitAddress (const juce::String& address)
{
    // Blanks alone count as empty, and the "@" is the only test of the address's form.
    if (address.trim().isEmpty() || ! address.containsChar ('@'))
        return false;

    const auto request = signupRequest (address);

    // The complete address, parameters included, must pass before any thread is started.
    if (! KvWebFetch::isAllowedAddress (request.toString (true)))
        return false;

    Submissions::get().start (request);
    // True means that the request was started, not that the server accepted it.
    return true;
}

void KvEmailSignupDialog::waitForSubmissions (int timeoutMs)
{
    if (auto* submissions = Submissions::existing())
        submissions->waitAll (timeoutMs);
}

//==============================================================================
KvEmailDialogPassMessage::KvEmailDialogPassMessage (KvEmailSignupDialog* d, const juce::String& a)
    : dialog (d), address (a)
{
}

void KvEmailDialogPassMessage::messageCallback()
{
    // Null when the dialog was deleted before delivery; the address is then not sent.
    auto* target = dialog.getComponent();

    if (target == nullptr)
        return;

    // Focus goes back to the document before the dialog is deleted, and only if the view is on
    // screen to take it.
    if (auto* host = KvWidgetHost::current())
        if (auto* view = host->documentView())
            if (view->isShowing())
                view->grabKeyboardFocus();

    KvEmailSignupDialog::submitAddress (address);
    delete target;
}

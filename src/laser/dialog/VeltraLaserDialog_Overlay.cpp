/*
 * Builds the overlay that covers the laser dialog while a process runs, plus the dialog's device
 * combo box. The owner passes a message and the latest frame update to showStatus, which combines
 * them with the owner's own state to choose the title, the visible buttons and whether progress is
 * shown. The layout in resized depends on that outcome, so showStatus triggers it when the
 * progress rows or Stop & Close appear or go. Clicks change nothing in the overlay itself; they
 * are handed back to the owner.
 */
#include "laser/dialog/VeltraLaserDialog.h"

#include "widgets/buttons/KvThreeImageButton.h"

namespace
{
constexpr int panelWidth = 540;
constexpr int panelHeight = 330;
constexpr int panelHeightWithProgress = 390;

// The name becomes the component name and not the displayed text, so a new label stays blank until
// its text is set.
std::unique_ptr<juce::Label> makeLabel (const juce::String& name, float fontHeight)
{
    auto label = std::make_unique<juce::Label> (name);
    label->setFont (juce::Font (fontHeight));
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    label->setJustificationType (juce::Justification::centred);
    return label;
}
}

//==============================================================================
VeltraLaserDialog::DeviceList::DeviceList()
    : KvComboBox ("laserFoundDevices", 380, 0)
{
    setComponentID ("laserFoundDevices");
    setTextWhenNothingSelected ("Choose a device");
}

// The qualified call goes straight to the juce::ComboBox version, whatever KvComboBox declares
// under the same name.
void VeltraLaserDialog::DeviceList::setSelectedId (int newItemId, juce::NotificationType notification)
{
    juce::ComboBox::setSelectedId (newItemId, notification);
}

//==============================================================================
VeltraLaserDialog::ProcessOverlay::ProcessOverlay (VeltraLaserDialog& ownerDialog)
    : owner (ownerDialog)
{
    setName ("laserProcessOverlay");
    setComponentID ("laserProcessOverlay");

    panel = std::make_unique<KvRoundedComponent> ("laserProcessPanel", false, false, true, true, 4.5f);
    panel->setComponentID ("laserProcessPanel");
    panel->setFooterHeight (82);
    addAndMakeVisible (*panel);

    titleLabel = makeLabel ({}, 23.0f);
    messageLabel = makeLabel ("laserProcessMessage", 16.0f);
    estimateLabel = makeLabel ("laserProcessEstimate", 18.0f);
    timesLabel = makeLabel ("laserProcessTimes", 14.0f);
    // The title is left out because it was created with an empty name, which would give it an
    // empty component ID. A minimum scale of 1.0 keeps long text from being squeezed horizontally
    // to fit.
    for (auto* label : { messageLabel.get(), estimateLabel.get(), timesLabel.get() })
    {
        label->setComponentID (label->getName());
        label->setMinimumHorizontalScale (1.0f);
    }
    panel->addAndMakeVisible (*titleLabel);
    panel->addAndMakeVisible (*messageLabel);
    // The estimate, the times and the bar are added hidden, and showStatus reveals them once an
    // update carries usable progress.
    panel->addChildComponent (*estimateLabel);
    panel->addChildComponent (*timesLabel);

    // The bar keeps a reference to the progress member instead of a copy, so the assignment in
    // showStatus is enough to move it. The member has to stay alive as long as the bar does.
    progressBar = std::make_unique<juce::ProgressBar> (progress);
    progressBar->setName ("laserProcessProgress");
    progressBar->setComponentID ("laserProcessProgress");
    progressBar->setPercentageDisplay (false);
    progressBar->setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xff292929));
    progressBar->setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xff00baca));
    panel->addChildComponent (*progressBar);

    stopButton = std::make_unique<KvThreeImageButton> ("laserProcessStop", "Stop", true);
    closeButton = std::make_unique<KvThreeImageButton> ("laserProcessClose", "Stop & Close", false);
    keepWaitingButton = std::make_unique<KvThreeImageButton> ("laserProcessKeepWaiting", "Keep Waiting", false);
    for (auto* button : { stopButton.get(), closeButton.get(), keepWaitingButton.get() })
    {
        button->setComponentID (button->getName());
        button->setWantsKeyboardFocus (true);
        button->addListener (this);
        panel->addAndMakeVisible (*button);
    }

    // Clicks beside the panel land on the overlay and not on the dialog controls behind it, and
    // Tab moves among the overlay's own buttons.
    setInterceptsMouseClicks (true, true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
}

VeltraLaserDialog::ProcessOverlay::~ProcessOverlay()
{
    stopButton->removeListener (this);
    closeButton->removeListener (this);
    keepWaitingButton->removeListener (this);
}

bool VeltraLaserDialog::ProcessOverlay::progressShown() const
{
    return progressBar->isVisible() && progressBar->getAlpha() > 0.0f;
}

// States are ranked: a failed preparation wins over an unconfirmed stop, which wins over a stalled
// device. Title, buttons and stop text follow this same ranking, so they have to be changed
// together.
void VeltraLaserDialog::ProcessOverlay::showStatus (const juce::String& message, bool stopUnconfirmed,
                                                    const VeltraLaserFrame::Update& update)
{
    const bool failed = owner.isPreparationFailed();
    const bool stalled = ! failed && ! stopUnconfirmed && owner.isAskingAboutStall();
    titleLabel->setText (failed ? "Could not prepare sheet" : stopUnconfirmed ? "Stop not confirmed"
                                                            : stalled ? "Device not responding" : "Current Process",
                         juce::dontSendNotification);
    messageLabel->setText (message, juce::dontSendNotification);

    // Progress belongs to the update's own message. If the text on screen differs from it, the
    // numbers would describe another step, so they stay hidden. A negative progress means there is
    // no estimate.
    const bool showProgress = ! stopUnconfirmed && ! update.finished && update.message == message
                              && update.progress >= 0.0;
    if (showProgress)
    {
        progress = update.progress;
        // The cast drops the fraction, so 0.999 shows as 99% and 100% appears only when progress
        // reaches 1.0.
        estimateLabel->setText ("Estimated progress: " + juce::String ((int) (progress * 100.0)) + "%",
                                juce::dontSendNotification);
        juce::String times = update.remainingSeconds > 0.0
                                 ? "Estimated time left: " + VeltraLaserDialogWorkers::formatDuration (update.remainingSeconds)
                                 : juce::String ("Taking longer than estimated. Still processing.");
        times << "\nElapsed: " << VeltraLaserDialogWorkers::formatDuration (update.elapsedSeconds);
        timesLabel->setText (times, juce::dontSendNotification);
    }

    // Both values are read before visibility changes below, as the comparison afterwards needs the
    // old state.
    const bool progressWasShown = progressBar->isVisible();
    const bool closeWasShown = closeButton->isVisible();
    // Asked about a stuck device, the overlay offers Keep Waiting where Stop & Close was.
    keepWaitingButton->setVisible (stalled);
    for (juce::Component* component : { (juce::Component*) progressBar.get(), (juce::Component*) estimateLabel.get(),
                                        (juce::Component*) timesLabel.get() })
        component->setVisible (showProgress);
    closeButton->setVisible (! failed && ! stalled);
    // Changing visibility doesn't lay out the panel by itself, and its height differs with and
    // without the progress rows.
    if (progressWasShown != showProgress || closeWasShown != closeButton->isVisible())
        resized();

    const juce::String stopText = failed ? "Back to Settings" : stopUnconfirmed ? "Retry Stop" : "Stop";
    stopButton->setButtonText (stopText);
    if (auto* label = stopButton->getLabel())
        label->setText (stopText, juce::dontSendNotification);
}

void VeltraLaserDialog::ProcessOverlay::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced ((float) KvRoundedComponent::shadowMargin);
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;
    g.setColour (juce::Colours::black.withAlpha (0.65f));
    g.fillRoundedRectangle (area, 5.0f);
}

// Without progress the panel is 330 high and the message gets 330 - 206 = 124, ending at 218,
// above the buttons at 234. With progress the height is 390, the message shrinks to 60 for the
// rows below it, and the buttons move to 294.
void VeltraLaserDialog::ProcessOverlay::resized()
{
    const int W = std::min (getWidth(), panelWidth);
    int H = progressShown() ? panelHeightWithProgress : panelHeight;
    H = std::min (H, getHeight());
    panel->setBounds ((getWidth() - W) / 2, (getHeight() - H) / 2, W, H);

    titleLabel->setBounds (54, 52, W - 108, 32);
    messageLabel->setBounds (54, 94, W - 108, progressShown() ? 60 : H - 206);
    estimateLabel->setBounds (54, 160, W - 108, 26);
    progressBar->setBounds (60, 194, W - 120, 14);
    timesLabel->setBounds (54, 216, W - 108, 48);
    closeButton->setBounds (W / 2 - 138, H - 96, 132, 32);
    // Keep Waiting shares the rectangle of Stop & Close, which works because showStatus never
    // shows both at once.
    keepWaitingButton->setBounds (closeButton->getBounds());
    if (owner.isPreparationFailed())
        stopButton->setBounds (W / 2 - 80, H - 96, 160, 32);
    else
        stopButton->setBounds (W / 2 + 6, H - 96, 132, 32);
}

void VeltraLaserDialog::ProcessOverlay::buttonClicked (juce::Button* button)
{
    // After a failed preparation the remaining button reads Back to Settings, so the click clears
    // the failure and returns before it could be taken as a stop. Focus moves to the start button
    // only while the dialog is showing, as JUCE expects a visible component there.
    if (owner.isPreparationFailed())
    {
        owner.preparationFailed = false;
        owner.updateActionButtons();
        if (owner.isShowing())
            owner.start->grabKeyboardFocus();
        return;
    }
    if (button == keepWaitingButton.get())
        owner.keepWaiting();
    else if (button == closeButton.get())
        owner.requestClose (false);
    else if (button == stopButton.get())
        owner.startFrameAction (false);
}

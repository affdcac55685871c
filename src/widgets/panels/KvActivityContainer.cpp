/*
 * Builds a small busy box from a stretched background picture, an indicator and a title, and
 * passes title and indicator calls on to those children. The constructor places the basic parts
 * for the box's first size. showCancelButton and showProgressBar each create an optional control
 * and then call layoutExtras, which places everything but the background again, so the two can be
 * added in either order.
 */
#include "widgets/panels/KvActivityContainer.h"

#include "foundation/KvNamedResources.h"
#include "widgets/base/KvImageComponent.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/base/KvWidgetImages.h"
#include "widgets/panels/ActivityIndicator.h"

namespace
{
    // The box's own dark look, whatever look-and-feel the window has: the bar fills in the
    // indicator's colour.
    const juce::Colour titleColour (250, 250, 250);
    const juce::Colour panelControlColour (0xff3a3d40);
    const juce::Colour indicatorColour (0xff4ab5c4);
    const juce::Colour barTrackColour (0xff141516);
}

KvActivityContainer::KvActivityContainer() : KvComponent (juce::String())
{
    const auto background = KvWidgetImages::get (KvResourceNames::activityBackground);
    // The picture has two pixels to the point, so the box takes half its size.
    setSize (background.getWidth() / 2, background.getHeight() / 2);

    auto* backgroundComponent = new KvImageComponent();
    backgroundComponent->setImage (background, juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible (backgroundComponent);
    kvSetRelativeBounds (*backgroundComponent, "0, 0, left + parent.width, top + parent.height");

    titleLabel = new juce::Label ("KvActivityContainerTitleLabel", {});
    titleLabel->setColour (juce::Label::textColourId, titleColour);
    addAndMakeVisible (titleLabel);
    titleLabel->setSize (300, 23);
    // Relative to the parent, so the box's size and the label's own size must be set first. In a
    // box 169 high, 0.8 puts the centre at 135 and the top at 135 - 11 = 124, the titleTop of
    // layoutExtras.
    titleLabel->setCentreRelative (0.5f, 0.8f);
    titleLabel->setJustificationType (juce::Justification::centred);

    indicator = new ActivityIndicator();
    indicator->setBounds (65, 15, 100, 100);
    addAndMakeVisible (indicator);
}

juce::Button& KvActivityContainer::showCancelButton (std::function<void()> onCancel)
{
    cancelButton = std::make_unique<juce::TextButton> ("Cancel");
    cancelButton->setComponentID ("activityCancelButton");
    cancelButton->setColour (juce::TextButton::buttonColourId, panelControlColour);
    cancelButton->setColour (juce::TextButton::textColourOffId, titleColour);
    addAndMakeVisible (*cancelButton);
    cancelButton->onClick = [this, cancel = std::move (onCancel)]
    {
        // Disabled before the callback runs, so a second click cannot start it again.
        cancelButton->setEnabled (false);

        if (cancel != nullptr)
            cancel();
    };

    layoutExtras();
    return *cancelButton;
}

juce::ProgressBar& KvActivityContainer::showProgressBar (double& value)
{
    // The bar keeps a reference to value and polls it on a timer, so the caller's variable must
    // outlive the bar.
    progressBar = std::make_unique<juce::ProgressBar> (value);
    progressValue = &value;
    progressBar->setComponentID ("activityProgressBar");
    progressBar->setColour (juce::ProgressBar::backgroundColourId, barTrackColour);
    progressBar->setColour (juce::ProgressBar::foregroundColourId, indicatorColour);
    progressBar->setPercentageDisplay (false);
    addAndMakeVisible (*progressBar);
    layoutExtras();
    return *progressBar;
}

void KvActivityContainer::layoutExtras()
{
    constexpr int titleTop = 124, titleHeight = 23, barHeight = 14, buttonWidth = 90, buttonHeight = 26;
    const auto width = progressBar != nullptr ? juce::jmax (getWidth(), progressWidth) : getWidth();
    // With both extras in a 236 x 169 box, y starts at 151, the bar sits at 153, y becomes 173,
    // the button sits at 177, y becomes 209, and the box ends 440 wide and 217 high.
    auto y = titleTop + titleHeight + 4;

    indicator->setTopLeftPosition ((width - indicator->getWidth()) / 2, indicator->getY());
    titleLabel->setBounds (10, titleTop, width - 20, titleHeight);
    titleLabel->setMinimumHorizontalScale (0.7f);

    if (progressBar != nullptr)
    {
        progressBar->setBounds (24, y + 2, width - 48, barHeight);
        y += barHeight + 8;
    }

    if (cancelButton != nullptr)
    {
        cancelButton->setBounds ((width - buttonWidth) / 2, y + 4, buttonWidth, buttonHeight);
        y += buttonHeight + 10;
    }

    // setSize keeps the top left corner, so the old centre is taken first and restored below; the
    // box then grows evenly around it.
    const auto centre = getBounds().getCentre();
    setSize (width, juce::jmax (getHeight(), y + 8));

    if (getParentComponent() != nullptr)
        setCentrePosition (centre);
}

void KvActivityContainer::setTitle (const juce::String& text)
{
    titleLabel->setText (text, juce::sendNotification);
}

void KvActivityContainer::startIndicator()            { indicator->start(); }
void KvActivityContainer::stopIndicator()             { indicator->stop(); }
void KvActivityContainer::setIndicatorStill (bool s)  { indicator->setStill (s); }

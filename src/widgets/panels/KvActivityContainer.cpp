#include "widgets/panels/KvActivityContainer.h"

#include "foundation/KvNamedResources.h"
#include "widgets/base/KvImageComponent.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/base/KvWidgetImages.h"
#include "widgets/panels/ActivityIndicator.h"

KvActivityContainer::KvActivityContainer() : KvComponent (juce::String())
{
    const auto background = KvWidgetImages::get (KvResourceNames::activityBackground);
    setSize (background.getWidth() / 2, background.getHeight() / 2);

    auto* backgroundComponent = new KvImageComponent();
    backgroundComponent->setImage (background, juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible (backgroundComponent);
    kvSetRelativeBounds (*backgroundComponent, "0, 0, left + parent.width, top + parent.height");

    titleLabel = new juce::Label ("KvActivityContainerTitleLabel", {});
    titleLabel->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    addAndMakeVisible (titleLabel);
    titleLabel->setSize (300, 23);
    titleLabel->setCentreRelative (0.5f, 0.8f);
    titleLabel->setJustificationType (juce::Justification::centred);

    indicator = new ActivityIndicator();
    indicator->setBounds (65, 15, 100, 100);
    addAndMakeVisible (indicator);
}

void KvActivityContainer::setTitle (const juce::String& text)
{
    titleLabel->setText (text, juce::sendNotification);
}

void KvActivityContainer::startIndicator()            { indicator->start(); }
void KvActivityContainer::stopIndicator()             { indicator->stop(); }
void KvActivityContainer::setIndicatorStill (bool s)  { indicator->setStill (s); }

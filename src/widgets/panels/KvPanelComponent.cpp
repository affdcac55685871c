/*
 * Assembles a framed panel out of stretched picture strips, insets and a flat fill, held in one
 * container that follows the panel's size. buildPanel creates the container, lets buildTitleBar
 * add the title strip, then adds the body, bottom bar, insets and fill; the stacking depends on
 * that order and on the always-on-top flags. The title label sits on the panel itself, in front of
 * the container. A title set before building is stored and picked up when the label is made.
 */
#include "widgets/panels/KvPanelComponent.h"

#include "foundation/KvNamedResources.h"
#include "widgets/base/KvImageComponent.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/base/KvWidgetImages.h"
#include "widgets/buttons/HorizontalTileComponent.h"
#include "widgets/panels/ColorComponent.h"

namespace
{
    const juce::Colour titleTextColour (250, 250, 250);

    /** A tree part that belongs to the panel: deleted with the container, which the panel owns. */
    class PanelContainer : public KvComponent
    {
    public:
        PanelContainer() : KvComponent ("mainContainer") {}
    };

    // Nothing owns the returned component yet, so the caller has to add it to a parent at once;
    // the same goes for makeInset.
    HorizontalTileComponent* makeTile (const char* left, const char* middle, const char* right)
    {
        return new HorizontalTileComponent (KvWidgetImages::get (left), KvWidgetImages::get (middle),
                                            KvWidgetImages::get (right));
    }

    KvImageComponent* makeInset (const char* name, const char* picture)
    {
        auto* inset = new KvImageComponent (name);
        inset->setImage (KvWidgetImages::get (picture), juce::RectanglePlacement::stretchToFit);
        return inset;
    }
}

KvPanelComponent::KvPanelComponent() : KvComponent (juce::String())
{
}

void KvPanelComponent::setTitle (const juce::String& text)
{
    title = text;
    // There is no label until buildTitleBar has run, and an override that does not call the base
    // version leaves the pointer null.
    if (titleLabel != nullptr)
        titleLabel->setText (text, juce::sendNotification);
}

void KvPanelComponent::buildPanel()
{
    using namespace KvResourceNames;

    auto* container = new PanelContainer();
    addAndMakeVisible (container);
    kvSetRelativeBounds (*container, "0,0, left + parent.width, top + parent.height");

    buildTitleBar (container);

    auto* body = makeTile (panelBodyLeft, panelBodyMiddle, panelBodyRight);
    container->addAndMakeVisible (body);
    // Keeps the body in front of the two insets, which are added later and overlap it.
    body->setAlwaysOnTop (true);
    // The body fills what the two bars leave: in a panel 200 high it runs from 27 to 173, where
    // the bottom bar begins.
    kvSetRelativeBounds (*body, "0, 27, left + parent.width, top + parent.height - 27 - 27");

    auto* bottom = makeTile (panelBottomLeft, panelBottomMiddle, panelBottomRight);
    container->addAndMakeVisible (bottom);
    bottom->setAlwaysOnTop (true);
    kvSetRelativeBounds (*bottom, "0, parent.height - 27, left + parent.width, top+27");

    auto* topInset = makeInset ("topInsetImgComp", panelTopInset);
    container->addAndMakeVisible (topInset);
    kvSetRelativeBounds (*topInset, "3, 30, left+parent.width - 6, top+27");

    auto* centreInset = makeInset ("centerInsetImgComp", panelCentreInset);
    container->addAndMakeVisible (centreInset);
    kvSetRelativeBounds (*centreInset, "3, 27, left+parent.width - 6, top+parent.height - 27 - 27");

    auto* fill = new ColorComponent();
    fill->colour = juce::Colour (32, 32, 32);
    container->addAndMakeVisible (fill);
    // Brought to the front last, so it covers the body; in a panel 400 wide it runs from 5 to 395
    // and leaves 5 points of the body showing at each side.
    fill->setAlwaysOnTop (true);
    kvSetRelativeBounds (*fill, "5, 27, left+parent.width - 10, top+parent.height - 27 - 27");
}

void KvPanelComponent::buildTitleBar (juce::Component* container)
{
    using namespace KvResourceNames;

    auto* bar = makeTile (panelTitleLeft, panelTitleMiddle, panelTitleRight);
    container->addAndMakeVisible (bar);
    kvSetRelativeBounds (*bar, "0, 0, left+parent.width, top+27");

    titleLabel = new juce::Label ("KvPanelComponentTitleLabel", title);
    titleLabel->setColour (juce::Label::textColourId, titleTextColour);
    addAndMakeVisible (titleLabel);
    titleLabel->setSize (190, 23);
    // The label's own width centres it: in a panel 400 wide the left edge is 200 - 95 = 105.
    kvSetRelativeBounds (*titleLabel, "(parent.width / 2) - (width / 2), 3, left + 190, top + 23");
    titleLabel->setJustificationType (juce::Justification::centred);
}

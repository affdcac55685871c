#include "widgets/panels/KvScrollingDialogBody.h"

#include "widgets/panels/KvRoundedComponent.h"

KvScrollingDialogBody::KvScrollingDialogBody()
    : juce::Viewport ("dialogBody")
{
    setComponentID ("dialogBody");
    viewed.setInterceptsMouseClicks (false, true);
    content.setInterceptsMouseClicks (false, true);
    viewed.addAndMakeVisible (content);
    setViewedComponent (&viewed, false);
    setScrollBarThickness (scrollBarThickness);
    getVerticalScrollBar().setLookAndFeel (&scrollBarLook);
    getHorizontalScrollBar().setLookAndFeel (&scrollBarLook);
}

KvScrollingDialogBody::~KvScrollingDialogBody()
{
    getVerticalScrollBar().setLookAndFeel (nullptr);
    getHorizontalScrollBar().setLookAndFeel (nullptr);
    setViewedComponent (nullptr, false);
}

juce::Point<int> KvScrollingDialogBody::roomFor (const juce::Component& dialog, juce::Point<int> wanted)
{
    // A parent not laid out yet gives no room to go by: the dialog fits again when it is.
    if (const auto* parent = dialog.getParentComponent(); parent != nullptr && ! parent->getLocalBounds().isEmpty())
        return { std::min (wanted.x, parent->getWidth()), std::min (wanted.y, parent->getHeight()) };

    return wanted;
}

bool KvScrollingDialogBody::fit (KvRoundedComponent& dialog, juce::Point<int> wanted)
{
    const auto size = roomFor (dialog, wanted);
    const auto changed = dialog.getWidth() != size.x || dialog.getHeight() != size.y;

    if (changed)
        dialog.setSize (size.x, size.y);

    // The body spans the panel from its top edge down to the button band; the margins
    // round the panel are the same at any size.
    const auto panel = dialog.getPanelBounds().getSmallestIntegerContainer();
    const auto bandTop = std::max (panel.getY(), panel.getBottom() - dialog.getFooterHeight());
    setBounds (juce::Rectangle<int>::leftTopRightBottom (panel.getX(), panel.getY(), panel.getRight(), bandTop));

    // The panel's inner margin takes a scroll bar, so a cut in one direction brings no
    // bar in the other.
    const auto cutX = size.x < wanted.x, cutY = size.y < wanted.y;
    const auto wantedWidth = wanted.x - (size.x - panel.getWidth()) - (cutY ? scrollBarThickness : 0);
    const auto wantedHeight = wanted.y - (size.y - getHeight()) - (cutX ? scrollBarThickness : 0);
    viewed.setSize (std::max (0, wantedWidth), std::max (0, wantedHeight));
    content.setBounds (-panel.getX(), -panel.getY(), wanted.x, wanted.y);
    return changed;
}

bool KvScrollingDialogBody::isScrolling() const
{
    return viewed.getWidth() > getMaximumVisibleWidth() || viewed.getHeight() > getMaximumVisibleHeight();
}

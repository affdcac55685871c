/*
 * Places a bubble beside a target rectangle, draws it and runs its dismissal. reposition chooses
 * the side and the arrow tip, sets the bounds and has rebuildOutline make the path that paint
 * draws and hitTest tests. Escape and a loss of visibility both lead to inputAttemptWhenModal,
 * which marks the box dismissed, ends the modal state, hides the box and tells the listener.
 */
#include "widgets/popups/KvCallOutBox.h"

#include "widgets/base/KvWidgetHost.h"

namespace
{
    // The values index tips and centreLines in reposition, so all three must keep the same order.
    // It is also the order of trial: an earlier side wins a tie.
    enum Side { below, right, left, above };
}

KvCallOutBox::KvCallOutBox (juce::Component& content, juce::Rectangle<int> areaToPointTo,
                            juce::Component* parentComponent, int placementToUse)
    : juce::CallOutBox (content, areaToPointTo, parentComponent),
      juce::ComponentMovementWatcher (this),
      contentComponent (content),
      target (areaToPointTo),
      fitArea (parentComponent != nullptr ? parentComponent->getLocalBounds() : getBounds()),
      placement (placementToUse)
{
    // The border size is never less than the arrow size, so the arrow has to be set before
    // reposition reads the border.
    setArrowSize (arrowLength);
    reposition();
}

KvCallOutBox::~KvCallOutBox() = default;

void KvCallOutBox::reposition()
{
    const int border = getBorderSize();
    auto bounds = getLocalArea (&contentComponent, juce::Rectangle<int> (contentComponent.getWidth() + border * 2,
                                                                       contentComponent.getHeight() + border * 2));
    const int halfW = bounds.getWidth() / 2;
    const int halfH = bounds.getHeight() / 2;
    // How far the centre may slide from the tip, which keeps the arrow away from the corners.
    // Content 200 wide with a border of 20 gives a half width of 120 and a span of 80, so the
    // arrow stays 40 from the box's edge.
    const float spanW = (float) (halfW - border * 2);
    const float spanH = (float) (halfH - border * 2);
    // How far the tip lies inside the box's edge. With a border of 20 it is 4, which leaves the 16
    // of the arrow between tip and content.
    const float indent = (float) border - arrowLength;

    const juce::Point<float> tips[4] = { { (float) target.getCentreX(), (float) target.getBottom() },
                                         { (float) target.getRight(),   (float) target.getCentreY() },
                                         { (float) target.getX(),       (float) target.getCentreY() },
                                         { (float) target.getCentreX(), (float) target.getY() } };

    // The line along which the box's centre may slide for each side.
    const juce::Line<float> centreLines[4] = {
        { tips[below].translated (-spanW, (float) halfH - indent),    tips[below].translated (spanW, (float) halfH - indent) },
        { tips[right].translated ((float) halfW - indent, -spanH),    tips[right].translated ((float) halfW - indent, spanH) },
        { tips[left].translated (-((float) halfW - indent), -spanH),  tips[left].translated (-((float) halfW - indent), spanH) },
        { tips[above].translated (-spanW, -((float) halfH - indent)), tips[above].translated (spanW, -((float) halfH - indent)) } };

    // A centre inside this area keeps the whole box inside fitArea.
    const auto centreArea = fitArea.reduced (halfW, halfH).toFloat();
    const auto targetCentre = target.getCentre().toFloat();
    float nearest = std::numeric_limits<float>::max();

    for (int side = 0; side < 4; ++side)
    {
        if (placement == 1 && side != below && side != above)
            continue;

        // Clamping the ends of the line pulls the box back into the fit area, even if it then sits
        // off its ideal line.
        const juce::Line<float> allowed (centreArea.getConstrainedPoint (centreLines[side].getStart()),
                                         centreArea.getConstrainedPoint (centreLines[side].getEnd()));
        const auto centre = allowed.findNearestPointTo (targetCentre);
        float distance = centre.getDistanceFrom (tips[side]);
        // A side whose unclamped line misses the area is penalised, not skipped, so the box gets a
        // position even when no side fits.
        if (! centreArea.intersects (centreLines[side]))
            distance += 1000.0f;

        if (distance < nearest)
        {
            nearest = distance;
            arrowTip = tips[side];
            bounds.setPosition ((int) (centre.x - (float) halfW), (int) (centre.y - (float) halfH));
        }
    }

    setBounds (bounds);
    // Needed besides the resized and moved callbacks: they don't run when the bounds stay the
    // same, yet the arrow tip may have changed.
    rebuildOutline();
}

void KvCallOutBox::rebuildOutline()
{
    bubble.clear();
    constexpr float gap = 4.5f;
    // The tip is kept in the parent's coordinates, so the box's position is subtracted to draw it
    // locally.
    bubble.addBubble (getLocalArea (&contentComponent, contentComponent.getLocalBounds().toFloat()).expanded (gap, gap),
                      getLocalBounds().toFloat(), arrowTip - getPosition().toFloat(),
                      getLookAndFeel().getCallOutBoxCornerSize (*this), arrowLength * 0.7f);
    repaint();
}

void KvCallOutBox::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour::greyLevel (0.23f).withAlpha (fillOpacity));
    g.fillPath (bubble);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 204));
    g.strokePath (bubble, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

bool KvCallOutBox::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        inputAttemptWhenModal();
        return true;
    }
    return false;
}

// While the box is modal, events pass only to the document view and its descendants, and only if
// allowDocumentEvents is set. Without a host or a view the answer is false.
bool KvCallOutBox::canModalEventBeSentToComponent (const juce::Component* targetComponent)
{
    if (! allowDocumentEvents || targetComponent == nullptr)
        return false;

    auto* host = KvWidgetHost::current();
    auto* view = host != nullptr ? host->documentView() : nullptr;
    return view != nullptr && (targetComponent == view || view->isParentOf (targetComponent));
}

void KvCallOutBox::inputAttemptWhenModal()
{
    // Set before the box is hidden, because setVisible leads back to dismissIfHidden, which would
    // otherwise dismiss it a second time.
    dismissed = true;

    auto* host = KvWidgetHost::current();
    // During a pending quit the box is only marked: it stays as it is and the listener is not
    // called.
    if (host != nullptr && host->isQuitPending())
        return;

    if (host != nullptr)
        host->exitModalComponent (this);
    else
        exitModalState (0);

    setVisible (false);

    // Taking the pointer out first means a nested dismissal finds null and can't call the listener
    // twice.
    if (auto* listener = std::exchange (dismissCallback, nullptr))
        listener->controlChanged (this);
}

void KvCallOutBox::dismissIfHidden()
{
    if (! isShowing() && ! dismissed)
        inputAttemptWhenModal();
}

// The movement watcher also reports a hidden parent, so the box is dismissed when it vanishes
// along with its window.
void KvCallOutBox::componentVisibilityChanged()
{
    dismissIfHidden();
}

// The empty space beside the arrow lies within the bounds but outside the path, so a click there
// misses the box.
bool KvCallOutBox::hitTest (int x, int y)
{
    return bubble.contains ((float) x, (float) y);
}

void KvCallOutBox::resized()
{
    // The base class moves the content to its place, which rebuildOutline then measures, so it
    // must go first.
    juce::CallOutBox::resized();
    rebuildOutline();
}

void KvCallOutBox::moved()
{
    juce::CallOutBox::moved();
    rebuildOutline();
}

void KvCallOutBox::childBoundsChanged (juce::Component*)
{
    reposition();
}

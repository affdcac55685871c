/*
 * Scrolls, pinches and refits the document view from the pointer events of one gesture. A press
 * chooses the gesture by setting an anchor, drags work from that anchor, and the release may refit
 * or zoom before it clears the gesture's state. A drag without an anchor does nothing.
 */
#include "tools/KvPanTool.h"

KvPanTool::KvPanTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down)
    : KvTool (name, normal, over, down)
{
}

KvPanTool::~KvPanTool() = default;

// The smaller ratio wins so that both sides fit: a 1000 x 800 view of a 2000 x 1000 image gives
// min (0.425, 0.68) = 0.425. Returns 0 when there is no view or no image area.
float KvPanTool::fittedZoom() const
{
    auto* view = getDocument();
    if (view == nullptr)
        return 0.0f;

    const auto size = view->getDocumentSize();
    if (! (size.x > 0.0f && size.y > 0.0f))
        return 0.0f;
    return juce::jmin (fitShare * (float) view->getWidth() / size.x, fitShare * (float) view->getHeight() / size.y);
}

void KvPanTool::documentMouseDown (const juce::MouseEvent& event)
{
    panAnchor.reset();

    auto* view = getDocument();
    if (view == nullptr)
        return;

    juce::Point<int> anchor;
    if (startPinch (anchor, pinchDistance))
        panAnchor = anchor;
    else if (view->getActivePointers().size() == 1 && panEnabled)
        panAnchor = event.getPosition();
}

void KvPanTool::documentMouseDrag (const juce::MouseEvent& event)
{
    auto* view = getDocument();
    if (view == nullptr || ! panAnchor.has_value())
        return;

    const bool onePointer = view->getActivePointers().size() == 1;
    if (panEnabled && onePointer && (panStarted || event.getDistanceFromDragStart() > deadZone))
    {
        // Once set, the dead zone no longer counts, so dragging back towards the start keeps
        // scrolling.
        panStarted = true;
        const auto position = event.getPosition();
        auto delta = KvPoint::at ((float) (position.x - panAnchor->x), (float) (position.y - panAnchor->y));
        view->scrollBy (delta);
        // The anchor follows the pointer, so the next delta holds only the new movement.
        panAnchor = position;
        return;
    }

    stepPinch (event, *panAnchor, pinchDistance);
}

void KvPanTool::documentMouseUp (const juce::MouseEvent& event)
{
    if (auto* view = getDocument())
    {
        const float fit = fittedZoom();
        const float zoom = view->getZoom();

        if (event.getNumberOfClicks() >= 2)
        {
            // With a fit of 0.425, a zoom of 0.5 is within the tolerance and goes to 0.85, while a
            // zoom of 0.6 goes back to the fit.
            if (zoom >= fit + fitTolerance || zoom <= fit - fitTolerance)
                view->fitToView (true);
            else
                view->zoomAroundPoint (KvPoint::at (event.position.x, event.position.y), 2.0f * fit);
        }
        else if (panAnchor.has_value() && view->getActivePointers().size() == 1 && fit >= zoom)
        {
            // One finger of a pinch lifted at or below the fitted zoom: settle back into the fit.
            view->fitToView (true);
        }
    }

    pinchDistance = 0.0f;
    panAnchor.reset();
    panStarted = false;
}

/*
 * Carries a tool's activation through to what the user sees and gives derived tools the arithmetic
 * of a two-finger pinch. A click only asks the installed host to switch tools, while setToolActive
 * records the state, tells both observers, swaps the face and lets go of the view. The view is
 * held weakly, so each use fetches it and copes with null. A pinch lives in the caller's anchor
 * and distance, which startPinch fills and stepPinch moves forward.
 */
#include "tools/KvTool.h"

#include "tools/KvToolCallback.h"
#include "tools/KvToolHost.h"
#include "widgets/base/KvComponent.h"
#include "widgets/base/KvRelativeBounds.h"

#include <cmath>

namespace
{
    /** The options panel fills whatever the tool strip puts it in; without a parent it has
        nothing to follow, so its layout comes and goes with the parent. */
    class ToolPanel final : public KvComponent
    {
    public:
        ToolPanel()  { setComponentID ("toolUIComponent"); }

        void parentHierarchyChanged() override
        {
            if (getParentComponent() != nullptr)
                kvSetRelativeBounds (*this, "0, 0, left + parent.width, top + parent.height");
            else
                setPositioner (nullptr);
        }
    };
}

KvTool::KvTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down)
    : juce::ImageButton (juce::String()),
      toolUIComponent (std::make_unique<ToolPanel>()),
      normalImage (normal), overImage (over), downImage (down)
{
    setName (name);
    showFaces (false);
    // Tools are switched in code; a click on the face does nothing by itself.
    setInterceptsMouseClicks (false, false);
    addListener (this);
}

KvTool::~KvTool()
{
    // The view is released first, while the panel and the other members still exist for anything
    // it calls on this tool.
    if (auto* view = document.getComponent())
        if (view->getCurrentTool() == this)
            view->setCurrentTool (nullptr);

    removeListener (this);
    if (auto* parent = toolUIComponent->getParentComponent())
        parent->removeChildComponent (toolUIComponent.get());
    toolUIComponent->setPositioner (nullptr);
    toolUIComponent.reset();
}

void KvTool::setToolDocument (GenericAppDocument* view)
{
    document = view;
}

void KvTool::showFaces (bool active)
{
    const auto none = juce::Colours::transparentBlack;
    // An active tool shows the down image in all three button states, so hovering does not change
    // its face.
    if (active)
        setImages (false, true, true, downImage, 1.0f, none, downImage, 1.0f, none, downImage, 1.0f, none, 0.0f);
    else
        setImages (false, true, true, normalImage, 1.0f, none, overImage, 1.0f, none, downImage, 1.0f, none, 0.0f);
}

void KvTool::buttonClicked (juce::Button*)
{
    if (auto* host = KvToolHost::current())
        host->setCurrentTool (toolActive ? nullptr : this);
}

void KvTool::setToolActive (bool active)
{
    // The flag changes before the observers run, so they already read the new value from
    // isToolActive. A nested call with false then finds the tool inactive and does not ask the
    // view to drop it again.
    const bool wasActive = toolActive;
    toolActive = active;

    if (toolCallback != nullptr)
        toolCallback->toolActiveChanged (this, active);
    if (secondToolCallback != nullptr)
        secondToolCallback->toolActiveChanged (this, active);

    showFaces (active);

    if (auto* view = document.getComponent())
    {
        if (wasActive && ! active && view->getCurrentTool() == this)
            view->setCurrentTool (nullptr);
        if (! active)
            view->setMouseCursor (juce::MouseCursor::NormalCursor);
    }
}

void KvTool::updateToolUI()
{
    KvUpdateComponent::updateChildrenOf (*toolUIComponent);
}

void KvTool::repaintDocument()
{
    if (auto* view = document.getComponent())
        view->repaint();
}

//==============================================================================
juce::Point<int> KvTool::midpoint (const GenericAppDocument::ActivePointer& a, const GenericAppDocument::ActivePointer& b)
{
    const auto pa = a.position.roundToInt(), pb = b.position.roundToInt();
    return { (pa.x + pb.x) / 2, (pa.y + pb.y) / 2 };
}

bool KvTool::startPinch (juce::Point<int>& anchor, float& distance) const
{
    auto* view = document.getComponent();
    if (view == nullptr)
        return false;

    const auto pointers = view->getActivePointers();
    if (pointers.size() != 2)
        return false;

    anchor = midpoint (pointers[0], pointers[1]);
    // Measured from the down positions, so spreading done before the pinch began counts in the
    // first zoom step; the anchor uses current positions and causes no such jump.
    distance = pointers[0].downPosition.getDistanceFrom (pointers[1].downPosition);
    return true;
}

bool KvTool::stepPinch (const juce::MouseEvent& event, juce::Point<int>& anchor, float& distance)
{
    auto* view = document.getComponent();
    if (view == nullptr)
        return false;

    const auto pointers = view->getActivePointers();
    if (pointers.size() != 2 || event.source.getIndex() != 0)
        return false;

    const float spread = pointers[0].position.getDistanceFrom (pointers[1].position);
    // Fingers that start or end on one spot give no ratio; the zoom stays and only the midpoint moves.
    if (distance > 0.0f && spread > 0.0f && std::isfinite (spread))
    {
        // With a distance of 100, a spread of 150 and a zoom of 1 this gives 1.5; from 2.5 it
        // gives 3.75, held at 3.
        float z = spread / distance * view->getZoom();
        if (z > pinchMaximumZoom)
            z = pinchMaximumZoom;
        if (z < pinchMinimumZoom)
            z = pinchMinimumZoom;
        view->setZoom (z);
    }
    // Stored even when the zoom was clamped or skipped, so each ratio covers one step. After a
    // spread of 0 the next step skips the zoom too.
    distance = spread;

    const auto m = midpoint (pointers[0], pointers[1]);
    auto delta = KvPoint::at ((float) (m.x - anchor.x), (float) (m.y - anchor.y));
    view->scrollBy (delta);
    anchor = m;
    return true;
}

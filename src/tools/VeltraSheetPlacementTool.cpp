/*
 * Places a sheet item's buttons in view coordinates and decides its edge handles and aspect lock.
 * buttonPosition passes the tool's spacing and inset to handlePosition, which recomputes the
 * corners before it reads them. refreshArea settles which area to refresh and leaves the request
 * to repaintArea.
 */
#include "tools/VeltraSheetPlacementTool.h"

#include "tools/KvToolGeometry.h"

using namespace KvToolGeometry;

VeltraSheetPlacementTool::VeltraSheetPlacementTool (const juce::String& name, const juce::Image& normal,
                                                    const juce::Image& over, const juce::Image& down)
    : KvFunStuffPlacementTool (name, normal, over, down)
{
    knobReach = sheetKnobReach;
}

VeltraSheetPlacementTool::~VeltraSheetPlacementTool() = default;

void VeltraSheetPlacementTool::repaintArea (const KvFloatBox& area, bool)
{
    requestPreviewUpdate (&area);
}

void VeltraSheetPlacementTool::refreshArea (const KvFloatBox* box, bool live)
{
    if (box != nullptr)
    {
        repaintArea (*box, live);
        return;
    }

    // A null box means the whole document; without a document the zero box is still passed on, so
    // an override of repaintArea must cope with it.
    auto* view = getDocument();
    const auto bounds = view != nullptr ? KvFloatBox::of (view->getDocumentBounds()) : KvFloatBox::zero();
    repaintArea (bounds, live);
}

KvPoint VeltraSheetPlacementTool::handlePosition (KvFunItem& item, GenericAppDocument*, int kind, float spacing, float inset)
{
    item.recomputeCorners();
    const auto c0 = viewHandle (item, 0), c1 = viewHandle (item, 1), c2 = viewHandle (item, 2);
    auto top = mid (c0, c2);

    // Subtracting a negative inset moves the point from c0 towards c1: -34 shifts it 34 view
    // pixels into the item.
    if (inset != 0.0f)
        top = minus (top, times (unit (c0, c1), inset));

    return layOutButton (item, kind, spacing, top, unit (c0, c2));
}

KvPoint VeltraSheetPlacementTool::buttonPosition (KvFunItem& item, int kind, float)
{
    return handlePosition (item, getDocument(), kind, buttonSpacing, showEdgeHandles ? edgeHandleInset : 0.0f);
}

bool VeltraSheetPlacementTool::edgeLongEnoughForHandle (KvFunItem& item, int edge)
{
    if (! showEdgeHandles || cornerScaleRotate || alwaysKeepAspect)
        return false;

    item.recomputeCorners();
    const auto c0 = viewHandle (item, 0);
    const float length = edge < 2 ? distance (c0, viewHandle (item, 2)) : distance (c0, viewHandle (item, 1));
    return length >= edgeHandleLength;
}

bool VeltraSheetPlacementTool::cornerKeepsAspect (bool shiftDown)
{
    // Shift flips the default: with keepAspectByDefault set, holding it gives true != true, a free
    // drag.
    return alwaysKeepAspect || keepAspectByDefault != shiftDown;
}

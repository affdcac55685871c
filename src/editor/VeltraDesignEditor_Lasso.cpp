#include "editor/VeltraDesignEditor.h"

#include "design/VeltraDesignItemGeometry.h"
#include "editor/VeltraDesignEditorCanvas.h"
#include "editor/VeltraDesignEditorLasso.h"
#include "editor/VeltraDesignEditorPanels.h"
#include "editor/VeltraShapeShelf.h"
#include "geometry/VeltraSheetGeometry.h"
#include "geometry/scene/VeltraSheetMerge.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/buttons/KvCheckbox.h"

#include <cmath>

namespace Geometry = VeltraSheetGeometry;

//==============================================================================
namespace VeltraDesignEditorLasso
{
    bool isArtworkItem (const VeltraDesignItem& item)
    {
        return item.visible && ! VeltraDesignItemGeometry::isPlaceholder (item) && ! item.outline.isEmpty();
    }

    bool overlaps (const juce::Rectangle<float>& a, const juce::Rectangle<float>& b)
    {
        return a.getWidth() > 0.0f && a.getHeight() > 0.0f && b.getWidth() > 0.0f && b.getHeight() > 0.0f
            && a.getX() < b.getRight() && b.getX() < a.getRight() && a.getY() < b.getBottom() && b.getY() < a.getBottom();
    }

    bool hasExtent (const juce::Path& path)
    {
        const auto bounds = path.getBounds();
        return ! path.isEmpty() && bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f;
    }

    juce::Rectangle<float> placedBox (const VeltraDesignItem& item, double widthMM, double heightMM)
    {
        return juce::Rectangle<float> (0.0f, 0.0f, 1.0f, 1.0f)
            .transformedBy (VeltraDesignItemGeometry::sheetTransform (item, widthMM, heightMM));
    }

    juce::Path unite (const std::vector<juce::Path>& paths)
    {
        return paths.size() == 1 ? paths.front() : Geometry::unite (paths, {});
    }

    juce::Path stackedMaterial (const std::vector<StackedPiece>& pieces, const juce::Path& base)
    {
        std::vector<std::pair<juce::Rectangle<float>, const juce::Path*>> cutsAbove;
        std::vector<juce::Path> kept;

        auto lessCutsAbove = [&cutsAbove] (const juce::Path& path)
        {
            const auto bounds = path.getBounds();
            std::vector<juce::Path> near;

            for (const auto& [cutBounds, cut] : cutsAbove)
                if (overlaps (bounds, cutBounds))
                    near.push_back (*cut);

            return near.empty() ? path : Geometry::subtract (path, unite (near));
        };

        for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece)
        {
            if (piece->path.isEmpty())
                continue;

            if (piece->cut)
                cutsAbove.emplace_back (piece->path.getBounds(), &piece->path);
            else if (auto left = lessCutsAbove (piece->path); ! left.isEmpty())
                kept.push_back (std::move (left));
        }

        if (! base.isEmpty())
            if (auto left = lessCutsAbove (base); ! left.isEmpty())
                kept.push_back (std::move (left));

        return kept.empty() ? juce::Path() : unite (kept);
    }
}

namespace
{
    using namespace VeltraDesignEditorLasso;

    /** Cuts the loop out of the layers; a failed path operation leaves its text in error. */
    bool cutLoop (VeltraDesignEditor& editor, const juce::Path& loop, int& changed, int& deleted, juce::String& error)
    {
        changed = deleted = 0;

        if (! hasExtent (loop))
            return false;

        auto& design = editor.design;
        const auto w = design.widthMM, h = design.heightMM;
        const auto loopBox = loop.getBounds();
        juce::StringArray deletedIds;
        auto items = design.items;

        try
        {
            const auto material = editor.materialArea();

            for (int i = (int) items.size() - 1; i >= 0; --i)
            {
                auto& item = items[(size_t) i];

                if (! isArtworkItem (item))
                    continue;

                const auto outline = VeltraDesignItemGeometry::sheetOutline (item, w, h);
                const auto box = placedBox (item, w, h);

                if (! overlaps (loopBox, outline.getBounds()) && ! overlaps (loopBox, box))
                    continue;

                const auto inside = Geometry::intersect (outline, loop);

                if (inside.isEmpty() || Geometry::area (inside) < VeltraDesignEditor::minKeptAreaMM2)
                {
                    // The loop only reached the item's box: an outline item is trimmed to the
                    // material, so that its box fits what can be cut.
                    if (item.kind != VeltraDesignItem::kindClipArt || item.shape != VeltraDesignItemGeometry::importedShape
                        || item.shapeAsset.isNotEmpty())
                        continue;

                    const auto trimmed = Geometry::simplify (Geometry::intersect (outline, material),
                                                             VeltraDesignEditor::simplifyToleranceMM);
                    const auto t = trimmed.getBounds();
                    const auto tol = (float) VeltraDesignEditor::boxToleranceMM;
                    const bool shrinks = t.getX() >= box.getX() + tol || t.getRight() <= box.getRight() - tol
                                      || t.getY() >= box.getY() + tol || t.getBottom() <= box.getBottom() - tol;

                    if (! hasExtent (trimmed) || Geometry::area (trimmed) < VeltraDesignEditor::minKeptAreaMM2 || ! shrinks)
                        continue;

                    auto engrave = VeltraDesignItemGeometry::sheetEngrave (item, w, h);

                    if (! engrave.isEmpty())
                        engrave = Geometry::intersect (engrave, material);

                    editor.setItemArtwork (item, trimmed, engrave);
                    ++changed;
                    continue;
                }

                auto left = Geometry::intersect (Geometry::subtract (outline, loop), material);

                if (! left.isEmpty())
                    left = Geometry::removeSlivers (left, VeltraDesignEditor::sliverWidthMM);

                if (! left.isEmpty())
                    left = Geometry::simplify (left, VeltraDesignEditor::simplifyToleranceMM);

                if (! hasExtent (left) || Geometry::area (left) < VeltraDesignEditor::minKeptAreaMM2)
                {
                    deletedIds.add (item.id);
                    items.erase (items.begin() + i);
                    ++deleted;
                    continue;
                }

                auto engrave = VeltraDesignItemGeometry::sheetEngrave (item, w, h);

                if (! engrave.isEmpty())
                    engrave = Geometry::intersect (Geometry::subtract (engrave, loop), material);

                editor.setItemArtwork (item, left, engrave);
                ++changed;
            }
        }
        catch (const std::exception& e)
        {
            changed = deleted = 0;
            error = e.what();
            return false;
        }

        if (changed == 0 && deleted == 0)
            return false;

        editor.recordUndoStep();

        for (const auto& id : deletedIds)
        {
            if (id == editor.svgRequest.itemId)
            {
                editor.svgRequest.itemId.clear();
                editor.svgRequest.svgText.clear();
            }

            if (id == editor.resourceRequest.itemId)
            {
                editor.resourceRequest.itemId.clear();
                editor.resourceRequest.name.clear();
                editor.resourceRequest.group.clear();
            }
        }

        design.items = std::move (items);
        editor.selectItemsById (editor.selection);
        editor.layersPanelDirty = true;
        editor.requestSheetUpdate (true, true);
        editor.refreshInspector();
        return true;
    }

    bool shelfImporting (const VeltraDesignEditor& editor)
    {
        return editor.shapeShelf != nullptr && editor.shapeShelf->importing;
    }
}

//==============================================================================
juce::Path VeltraDesignEditor::loopFromStroke (const juce::Array<juce::Point<float>>& stroke, double widthMM,
                                               double heightMM, double mmPerPixel)
{
    if (stroke.size() < 3 || ! (widthMM > 0.0) || ! (heightMM > 0.0) || ! (mmPerPixel > 0.0))
        return {};

    const auto step = juce::jmax (lassoStepPixels * mmPerPixel, lassoMinStepMM);

    std::vector<juce::Point<double>> points;
    points.reserve ((size_t) stroke.size());
    double length = 0.0;

    for (const auto& p : stroke)
    {
        const juce::Point<double> mm (p.x * widthMM, p.y * heightMM);

        if (! std::isfinite (mm.x) || ! std::isfinite (mm.y))
            return {};

        if (! points.empty())
            length += points.back().getDistanceFrom (mm);

        points.push_back (mm);
    }

    // A stroke far outside any sheet would resample into millions of points.
    constexpr double maxResampledPoints = 200000.0;

    if (length / step > maxResampledPoints)
        return {};

    // Even steps along the stroke, so the loop's detail follows the screen, not the mouse rate.
    std::vector<juce::Point<double>> q { points.front() };
    double walked = 0.0;

    for (size_t i = 1; i < points.size(); ++i)
    {
        const auto a = points[i - 1], b = points[i];
        const auto segment = a.getDistanceFrom (b);
        double at = 0.0;

        while (walked + (segment - at) >= step)
        {
            at += step - walked;
            q.push_back (a + (b - a) * (at / segment));
            walked = 0.0;
        }

        walked += segment - at;
    }

    const auto n = q.size();

    if (n < 3)
        return {};

    auto mid = [] (juce::Point<double> a, juce::Point<double> b) { return ((a + b) * 0.5).toFloat(); };

    juce::Path loop;
    loop.startNewSubPath (mid (q[0], q[1]));

    for (size_t k = 1; k <= n; ++k)
        loop.quadraticTo (q[k % n].toFloat(), mid (q[k % n], q[(k + 1) % n]));

    loop.closeSubPath();

    try
    {
        if (! VeltraDesignEditorLasso::hasExtent (loop)
            || Geometry::area (loop) < lassoMinPixelArea * mmPerPixel * mmPerPixel)
            return {};
    }
    catch (const std::exception&)
    {
        return {};
    }

    return loop;
}

juce::Path VeltraDesignEditor::lassoPath (const juce::Array<juce::Point<float>>& stroke, double& mmPerPixel) const
{
    mmPerPixel = 0.0;

    if (canvas == nullptr || canvas->getWidth() <= 0 || canvas->getHeight() <= 0)
        return {};

    const auto shown = canvas->sheetRect();

    if (! (shown.getWidth() > 0.0f) || ! (shown.getHeight() > 0.0f) || ! (design.widthMM > 0.0) || ! (design.heightMM > 0.0))
        return {};

    mmPerPixel = design.widthMM / shown.getWidth();
    return loopFromStroke (stroke, design.widthMM, design.heightMM, mmPerPixel);
}

juce::Path VeltraDesignEditor::materialAreaOf (const VeltraDesign& sheet)
{
    const auto w = sheet.widthMM, h = sheet.heightMM;

    if (sheet.fullSheet)
    {
        juce::Path whole;
        whole.addRectangle (0.0f, 0.0f, (float) w, (float) h);
        return whole;
    }

    auto border = [] (double value, double side) { return juce::jlimit (0.0, 0.45 * side, value); };
    const auto& s = sheet.textSheet;
    const auto left = border (s.borderLeftMM, w), right = border (s.borderRightMM, w);
    const auto top = border (s.borderTopMM, h), bottom = border (s.borderBottomMM, h);

    juce::Path area;
    area.addRectangle ((float) left, (float) top, (float) (w - left - right), (float) (h - top - bottom));
    return area;
}

juce::Path VeltraDesignEditor::materialArea() const
{
    return materialAreaOf (design);
}

void VeltraDesignEditor::setItemArtwork (VeltraDesignItem& item, const juce::Path& outline, const juce::Path& engrave) const
{
    // The paths come placed on the sheet, so rotation and flips are already in them.
    const auto made = VeltraSheetGeometry::artworkItemFromPath (outline, design, engrave);

    item.text = VeltraTextDesign();
    item.kind = VeltraDesignItem::kindClipArt;
    item.shape = VeltraDesignItemGeometry::importedShape;
    item.shapeAsset.clear();
    item.frameEnabled = false;
    item.separateOpeningSize = false;
    item.cornerRoundness = 0.0f;
    item.flipX = item.flipY = false;
    item.silhouette = false;
    item.outline = made.outline;
    item.engrave = made.engrave;
    static_cast<KvTransform&> (item.placement) = static_cast<const KvTransform&> (made.placement);
    item.placement.recomputeCorners();
}

//==============================================================================
void VeltraDesignEditor::addLassoShape (const juce::Array<juce::Point<float>>& stroke)
{
    // The canvas refuses such a stroke at the press, with the message.
    if ((int) design.items.size() >= VeltraDesign::maxItems)
        return;

    double mmPerPixel = 0.0;
    const auto loop = lassoPath (stroke, mmPerPixel);

    if (loop.isEmpty())
        return;

    auto item = VeltraSheetGeometry::artworkItemFromPath (loop, design, {});
    item.name = lassoItemName;
    item.subtract = lassoCut;
    item.lockAspect = false;
    item.silhouette = false;

    appendAndSelect (std::move (item));

    if (layersPanel != nullptr)
        layersPanel->scrollToTop();
}

void VeltraDesignEditor::lassoSimplify (const juce::Array<juce::Point<float>>& stroke)
{
    double mmPerPixel = 0.0;
    const auto loop = lassoPath (stroke, mmPerPixel);

    if (loop.isEmpty())
        return;

    int changed = 0, deleted = 0;
    juce::String error;

    if (! cutLoop (*this, loop, changed, deleted, error))
        status->setText (error.isNotEmpty() ? error : juce::String (nothingToSimplifyMessage), juce::dontSendNotification);
}

bool VeltraDesignEditor::cutLoopFromLayers (const juce::Path& loop, int& changed, int& deleted)
{
    juce::String error;
    const auto cut = cutLoop (*this, loop, changed, deleted, error);

    if (error.isNotEmpty())
        status->setText (error, juce::dontSendNotification);

    return cut;
}

//==============================================================================
bool VeltraDesignEditor::captureLayers (const juce::Path& loop, bool allLayers, juce::Path& outline, juce::Path& engrave,
                                        juce::String& message)
{
    outline.clear();
    engrave.clear();

    if (! hasExtent (loop))
    {
        message = noLoopMessage;
        return false;
    }

    const auto w = design.widthMM, h = design.heightMM;
    const auto loopBox = loop.getBounds();

    try
    {
        std::vector<StackedPiece> stack;
        std::vector<juce::Path> cuts, engraving;
        bool anyCandidate = false, addingCaptured = false;

        for (auto item : design.items)
        {
            if (! isArtworkItem (item) || (! allLayers && ! selection.contains (item.id)))
                continue;

            anyCandidate = true;
            const auto placed = VeltraDesignItemGeometry::sheetOutline (item, w, h);

            if (! overlaps (placed.getBounds(), loopBox))
                continue;

            auto inside = Geometry::intersect (placed, loop);

            if (inside.isEmpty())
                continue;

            if (item.engraveLayer)
            {
                engraving.push_back (std::move (inside));
            }
            else if (item.subtract)
            {
                cuts.push_back (inside);
                stack.push_back ({ std::move (inside), true });
            }
            else
            {
                stack.push_back ({ std::move (inside), false });

                if (auto itemEngraving = VeltraDesignItemGeometry::sheetEngrave (item, w, h); ! itemEngraving.isEmpty())
                    engraving.push_back (std::move (itemEngraving));

                addingCaptured = true;
            }
        }

        if (! anyCandidate)
        {
            message = allLayers ? noVisibleLayersMessage : noSelectedLayersMessage;
            return false;
        }

        // With only cut layers under the loop, the shapes they cut are what the user means.
        auto material = addingCaptured ? stackedMaterial (stack, {})
                      : cuts.empty()   ? juce::Path()
                                       : VeltraDesignEditorLasso::unite (cuts);

        if (! material.isEmpty())
            material = Geometry::removeSlivers (material, sliverWidthMM);

        if (! hasExtent (material))
        {
            message = nothingCapturedMessage;
            return false;
        }

        if (! engraving.empty())
            engrave = Geometry::intersect (VeltraDesignEditorLasso::unite (engraving), material);

        outline = material;
        return true;
    }
    catch (const std::exception& e)
    {
        outline.clear();
        engrave.clear();
        message = e.what();
        return false;
    }
}

void VeltraDesignEditor::lassoCapture (const juce::Array<juce::Point<float>>& stroke)
{
    double mmPerPixel = 0.0;
    const auto loop = lassoPath (stroke, mmPerPixel);

    if (loop.isEmpty())
        return;

    if (shelfImporting (*this))
    {
        status->setText (importBusyCaptureMessage, juce::dontSendNotification);
        return;
    }

    const bool allLayers = captureAllLayers == nullptr || captureAllLayers->isChecked();
    juce::Path outline, engrave;
    juce::String message;

    if (! captureLayers (loop, allLayers, outline, engrave, message))
    {
        status->setText (message, juce::dontSendNotification);
        return;
    }

    closeMaterialList();
    closeCaptureDialog();

    const auto loopBox = loop.getBounds();
    int overlapping = 0;
    juce::String onlyName;

    for (auto item : design.items)
    {
        if (! isArtworkItem (item) || (! allLayers && ! selection.contains (item.id)))
            continue;

        if (overlaps (VeltraDesignItemGeometry::sheetOutline (item, design.widthMM, design.heightMM).getBounds(), loopBox))
        {
            ++overlapping;
            onlyName = item.name;
        }
    }

    const auto suggested = overlapping == 1 && onlyName.trim().isNotEmpty() ? onlyName : juce::String (capturedShapeName);

    openCaptureDialog (outline, engrave, suggested);
    status->setText ({}, juce::dontSendNotification);
}

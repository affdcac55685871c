/*
 * Shows dragged artwork as an outline picture that is rendered once per outline and then merely
 * transformed while the drag goes on. The outline of the drag set is gathered in document
 * coordinates, and the next paint hands it as a job to a background thread. When the picture is
 * ready, the thread triggers an async update, and a later paint fetches it and draws it through
 * the current drag. The generation number links the steps: a rebuild raises it, so a picture of an
 * earlier outline no longer matches. The worker's mutex guards the pending job and the result,
 * which both threads use.
 */
#include "tools/VeltraPlacementTool.h"

#include "design/VeltraDesignItemGeometry.h"
#include "design/layer/VeltraEffect.h"
#include "layers/Layer.h"
#include "layers/SubLayer.h"

#include <cmath>

namespace
{
    /** Each visible item of a design that has an outline, with the map of that outline onto
        the document, given the map of the sheet (millimetres) onto the document. */
    template <typename Visit>
    void forEachItemOutline (VeltraDesign& design, const juce::AffineTransform& sheetToDocument, Visit&& visit)
    {
        for (auto& item : design.items)
            if (item.visible && item.kind != VeltraDesignItem::kindBezierPlaceholder && item.kind != VeltraDesignItem::kindImagePlaceholder)
                visit (VeltraDesignItemGeometry::effectiveOutline (item),
                       VeltraDesignItemGeometry::sheetTransform (item, design.widthMM, design.heightMM).followedBy (sheetToDocument));
    }
}

//==============================================================================
double VeltraPlacementTool::pixelBudget (int documentWidth, int documentHeight) noexcept
{
    // What the document's own pixels leave over goes to the outline, within fixed limits. A 2000 x
    // 1500 document gives 8388608 - 3000000 - 500000 = 4888608; a 4000 x 3000 one goes negative
    // and gets the minimum of 1000000. The casts come before the product so that large sizes can't
    // overflow an int.
    const double budget = 8388608.0 - (double) documentWidth * (double) documentHeight - 500000.0;
    return juce::jlimit (1000000.0, 7500000.0, budget);
}

// The smallest of three limits wins: the pixel budget, the longest side with its margins, and the
// resolution of the screen, beyond which extra pixels would not show. With a budget of 4000000, an
// outline of 8000 x 1000 and zoom and s at 1, they are 0.707, 4088 / 8000 = 0.511 and 1, so the
// result is 0.511.
double VeltraPlacementTool::previewScaleFor (double budget, double w, double h, double zoom, double s) noexcept
{
    w = std::max (w, 1.0);
    h = std::max (h, 1.0);
    const double pad = 4.0 * s;
    const double z = std::max (zoom * s, 0.0001);
    return std::min ({ std::sqrt (budget / (w * h)), (previewMaximumSide - 2.0 * pad) / std::max (w, h), z });
}

void VeltraPlacementTool::addLayerOutline (juce::Path& path, Layer* layer, const KvPlacement& placement)
{
    // A null layer, as when the item's layer is not found, fails the cast too and adds nothing.
    auto* effect = dynamic_cast<VeltraEffect*> (layer);
    if (effect == nullptr || ! effect->isVisible())
        return;

    // Maps the unit square onto the placement, so the cases that use it first bring their outline
    // to fractions from 0 to 1.
    const auto t = VeltraEffect::unitSquareOnto (placement);

    switch (effect->getKind())
    {
        case VeltraEffect::kindText:
            // The text outline is taken as lying in a 1000 x 300 box: its point (1000, 300)
            // becomes (1, 1) before the placement is applied.
            path.addPath (effect->getTextOutline(), juce::AffineTransform::scale (1.0f / 1000.0f, 1.0f / 300.0f).followedBy (t));
            break;

        case VeltraEffect::kindImage:
            // The visible pieces bring paths that are already placed, so neither t nor the
            // placement passed in is applied to them.
            for (auto* sub : effect->getSubLayers())
                if (auto* piece = dynamic_cast<VeltraEffect*> (static_cast<Layer*> (sub)); piece != nullptr && piece->isVisible())
                    path.addPath (piece->placedArtworkPath());
            break;

        case VeltraEffect::kindDesign:
        {
            auto design = effect->designFromLayer();
            const auto w = design.widthMM, h = design.heightMM;
            // Millimetres to sheet fractions to document: on a sheet 200 mm wide, x = 50 becomes
            // 0.25 and then lands a quarter of the way across the placement.
            const auto s = juce::AffineTransform::scale ((float) (1.0 / w), (float) (1.0 / h)).followedBy (t);

            forEachItemOutline (design, s, [&path] (const juce::Path& outline, const juce::AffineTransform& toDocument)
            {
                path.addPath (outline, toDocument);
            });

            // The joins: the hand-drawn bridges and the supports the last build placed.
            auto addJoin = [&] (const VeltraSheetBridge& bridge)
            {
                // Bridge ends are sheet fractions but their width is in millimetres. The line is
                // therefore stroked in millimetres, where both axes have the same unit, and s then
                // takes the finished shape to the document.
                juce::Path line, stroke;
                line.startNewSubPath ((float) (bridge.x1 * w), (float) (bridge.y1 * h));
                line.lineTo ((float) (bridge.x2 * w), (float) (bridge.y2 * h));
                juce::PathStrokeType ((float) (design.textSheet.bridgeMM * bridge.width), juce::PathStrokeType::mitered,
                                      juce::PathStrokeType::butt).createStrokedPath (stroke, line);
                path.addPath (stroke, s);
            };

            for (auto& bridge : design.textSheet.bridges)
                addJoin (bridge);

            if (design.textSheet.autoSupports)
                for (auto& support : effect->cutPath().solvedBridges)
                    addJoin (support);
            break;
        }

        default:
        {
            const auto& artwork = effect->getArtworkPath();
            if (artwork.isEmpty())
                break;
            const auto b = artwork.getBounds();
            // Stretches the artwork's own bounds to the unit square. The lower limit keeps a path
            // without width or height, such as a straight line, from dividing by zero.
            const auto fit = juce::AffineTransform::translation (-b.getX(), -b.getY())
                                 .scaled (1.0f / std::max (b.getWidth(), 1.0e-6f), 1.0f / std::max (b.getHeight(), 1.0e-6f));
            path.addPath (artwork, fit.followedBy (t));
            break;
        }
    }
}

juce::Rectangle<float> VeltraPlacementTool::draggedItemsArea()
{
    // A single dragged item that moves as a whole makes the answer empty, even if earlier designs
    // have already added to the area.
    juce::Rectangle<float> area;

    for (auto& [item, placement] : dragSet)
    {
        auto* effect = dynamic_cast<VeltraEffect*> (findLayerFromItem (item));

        // Only the items of a design without a full sheet move apart from the rest of its
        // sheet; anything else moves as a whole.
        if (effect == nullptr || effect->getKind() != VeltraEffect::kindDesign)
            return {};

        auto design = effect->designFromLayer();

        if (design.fullSheet || ! (design.widthMM > 0.0 && design.heightMM > 0.0))
            return {};

        const auto s = juce::AffineTransform::scale ((float) (1.0 / design.widthMM), (float) (1.0 / design.heightMM))
                           .followedBy (VeltraEffect::unitSquareOnto (placement));

        forEachItemOutline (design, s, [&area] (const juce::Path& outline, const juce::AffineTransform& toDocument)
        {
            const auto box = outline.getBoundsTransformed (toDocument);
            // The first box replaces the empty area, because a union with the default rectangle
            // would also take in the document's origin.
            area = area.isEmpty() ? box : area.getUnion (box);
        });
    }

    return area;
}

void VeltraPlacementTool::rebuildDragOutline()
{
    // Uses the placements stored in the drag set; the drag itself is added at paint time, so a
    // mouse step needs no new outline. Raising the generation keeps a result still waiting in the
    // worker from being taken for this outline.
    outlinePath.clear();
    previewImage = {};
    ++previewGeneration;

    for (auto& [item, placement] : dragSet)
        addLayerOutline (outlinePath, findLayerFromItem (item), placement);
}

void VeltraPlacementTool::requestArtworkPreview (float s)
{
    const auto bounds = outlinePath.getBounds();
    const double w = std::max (1.0f, bounds.getWidth()), h = std::max (1.0f, bounds.getHeight());
    const double pad = 4.0 * s;
    auto* view = getDocument();
    const double zoom = view != nullptr ? view->getZoom() : 1.0;
    const double z = std::max (zoom * s, 0.0001);

    int documentWidth = 0, documentHeight = 0;
    if (view != nullptr)
        if (auto* image = view->getDocumentImage())
            documentWidth = image->getWidth(), documentHeight = image->getHeight();

    const double k = previewScaleFor (pixelBudget (documentWidth, documentHeight), w, h, zoom, s);
    previewScale = (float) k;
    // The margin is in preview pixels, so it is divided by k to get document units. With bounds
    // starting at x = 100, a margin of 4 and k = 0.5, the origin is 92, and the outline's left
    // edge lands on preview pixel (100 - 92) * 0.5 = 4.
    previewOrigin = KvPoint::at ((float) (bounds.getX() - pad / k), (float) (bounds.getY() - pad / k));

    auto job = std::make_unique<OutlineJob>();
    job->transform = juce::AffineTransform::translation (-previewOrigin.x, -previewOrigin.y).scaled ((float) k);
    job->width = (int) std::ceil (w * k + 2.0 * pad);
    job->height = (int) std::ceil (h * k + 2.0 * pad);
    job->jobNumber = previewGeneration;
    // Sized so that the strokes appear 3 and 1.5 view pixels wide after the picture is scaled to
    // the view. The minimums keep them visible in a reduced preview: at zoom 1, s = 1 and k =
    // 0.25, the outer 0.75 is raised to 1.5, which shows as 6 view pixels.
    job->outerWidth = (float) std::max (3.0 * s * k / z, 1.5);
    job->innerWidth = (float) std::max (1.5 * s * k / z, 1.0);
    job->tolerance = 0.3f;
    // The job takes the path over, so the worker shares no path with the tool. The member must be
    // left empty, since a filled outlinePath makes the next paint post another job.
    job->path = std::move (outlinePath);
    outlinePath = {};

    // The callback runs on the worker's thread; triggerAsyncUpdate passes the news on to the
    // message thread.
    if (outlineWorker == nullptr)
        outlineWorker = std::make_unique<OutlineWorker> ([this] { triggerAsyncUpdate(); });

    outlineWorker->postJob (std::move (job));
}

void VeltraPlacementTool::paintArtworkPreview (juce::Graphics& g)
{
    // The request waits for a paint because the graphics context supplies the physical pixel scale
    // that the resolution depends on.
    if (! outlinePath.isEmpty())
        requestArtworkPreview (juce::jlimit (0.5f, 4.0f, g.getInternalContext().getPhysicalPixelScaleFactor()));

    // The worker gives a result out once, so it is kept here for the following paints. Until it
    // arrives, nothing is drawn and the paint does not wait.
    if (! previewImage.isValid() && outlineWorker != nullptr)
        previewImage = outlineWorker->takeResult (previewGeneration);

    auto* view = getDocument();
    if (! previewImage.isValid() || view == nullptr)
        return;

    const auto drag = dragTransform();
    const auto origin = view->imageToView (KvPoint::at (0.0f, 0.0f));
    const auto zoom = view->getZoom();

    // The order matters: preview pixels to document, then the drag in document units, then zoom
    // and view origin. With a scale of 0.5 and an origin of 92, pixel 4 is document x = 100; a
    // move by 10 makes it 110, and zoom 2 puts it 220 from the view's origin.
    const auto transform = juce::AffineTransform::scale (1.0f / previewScale)
                               .translated (previewOrigin.x, previewOrigin.y)
                               .followedBy (drag)
                               .scaled (zoom)
                               .translated (origin.x, origin.y);

    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    g.drawImageTransformed (previewImage, transform);
}

//==============================================================================
VeltraPlacementTool::OutlineWorker::OutlineWorker (std::function<void()> onResultToUse)
    : juce::Thread ("Placement outline"), onResult (std::move (onResultToUse))
{
    startThread (juce::Thread::Priority::background);
}

VeltraPlacementTool::OutlineWorker::~OutlineWorker()
{
    // The exit flag is set before the signal, so the woken thread sees it. Without the signal an
    // idle worker would stay in its endless wait, and stopThread (-1) would wait for it forever.
    // The thread must have ended before the members it uses are destroyed.
    signalThreadShouldExit();
    wake.signal();
    stopThread (-1);
}

void VeltraPlacementTool::OutlineWorker::postJob (std::unique_ptr<OutlineJob> job)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Changing the wanted number makes a render in progress give up at its next check. A job
        // not yet started is simply replaced, so jobs don't queue up.
        wantedJobNumber = job != nullptr ? job->jobNumber : -1;
        pendingJob = std::move (job);
        resultImage = {};
        resultJobNumber = -1;
    }
    wake.signal();
}

juce::Image VeltraPlacementTool::OutlineWorker::takeResult (int jobNumber)
{
    const std::lock_guard<std::mutex> guard (lock);

    // A result with another number stays where it is, and the caller gets an invalid image.
    if (jobNumber != resultJobNumber)
        return {};

    auto image = resultImage;
    resultImage = {};
    resultJobNumber = -1;
    return image;
}

void VeltraPlacementTool::OutlineWorker::clearJobAndResult()
{
    const std::lock_guard<std::mutex> guard (lock);
    // No job carries -1 here, so a render in progress is cancelled and its image is not stored.
    wantedJobNumber = -1;
    pendingJob.reset();
    resultImage = {};
    resultJobNumber = -1;
}

void VeltraPlacementTool::OutlineWorker::run()
{
    while (! threadShouldExit())
    {
        std::unique_ptr<OutlineJob> job;
        {
            const std::lock_guard<std::mutex> guard (lock);
            job = std::move (pendingJob);
        }

        if (job == nullptr)
        {
            // The event stays signalled until a wait consumes it, so a job posted between the look
            // above and this wait is not missed.
            wake.wait (-1);
            continue;
        }

        const int number = job->jobNumber;
        auto image = renderOutline (*job, [this, number] { return threadShouldExit() || wantedJobNumber.load() != number; });
        bool stored = false;
        {
            const std::lock_guard<std::mutex> guard (lock);
            // Checked again under the lock that postJob holds while changing the number, so a
            // stale image can't land after a newer job has cleared the result.
            if (image.isValid() && ! threadShouldExit() && wantedJobNumber.load() == number)
            {
                resultImage = image;
                resultJobNumber = number;
                stored = true;
            }
        }

        // Called after the lock is released, so the callback may itself use methods that take the
        // mutex.
        if (stored && onResult)
            onResult();
    }
}

juce::Image VeltraPlacementTool::OutlineWorker::renderOutline (const OutlineJob& job, const std::function<bool()>& cancel)
{
    // Thinned: steps shorter than the tolerance are held back, so dense curves stroke quickly.
    juce::Path thin;
    // Distances are compared squared, which saves a root per point: a tolerance of 0.3 gives 0.09.
    const float minimumSquared = job.tolerance * job.tolerance;
    juce::Point<float> last, pending;
    bool hasPending = false;

    auto flushPending = [&]
    {
        if (hasPending)
            thin.lineTo (pending);
        hasPending = false;
    };

    for (juce::PathFlatteningIterator i (job.path, job.transform, job.tolerance); i.next();)
    {
        if (i.subPathIndex == 0)
        {
            flushPending();
            thin.startNewSubPath (i.x1, i.y1);
            last = { i.x1, i.y1 };
        }

        const juce::Point<float> end (i.x2, i.y2);
        // Measured from the last point kept, not the previous one, so tiny steps add up. On a
        // straight run with steps of 0.2 and a tolerance of 0.3, the point at 0.2 is held back and
        // the one at 0.4 is drawn.
        if (end.getDistanceSquaredFrom (last) >= minimumSquared)
        {
            thin.lineTo (end);
            last = end;
            hasPending = false;
        }
        else
        {
            pending = end;
            hasPending = true;
        }

        if (i.closesSubPath)
        {
            // The held point is drawn before closing, so the subpath reaches its true last point
            // and the closing line starts there.
            flushPending();
            thin.closeSubPath();
        }
    }
    flushPending();

    // Cancelling takes effect between the stages; a stroke that has begun runs to its end.
    if (cancel && cancel())
        return {};

    juce::Image image (juce::Image::ARGB, std::max (1, job.width), std::max (1, job.height), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setColour (juce::Colours::black.withAlpha (0.65f));
    g.strokePath (thin, juce::PathStrokeType (job.outerWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    if (cancel && cancel())
        return {};

    // Drawn over the wider dark stroke, leaving a dark rim on both sides: widths of 3 and 1.5
    // leave 0.75 on each, which sets the line off against light artwork.
    g.setColour (outlineColour);
    g.strokePath (thin, juce::PathStrokeType (job.innerWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    return image;
}

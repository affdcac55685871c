#pragma once

#include "design/VeltraDesign.h"
#include "design/VeltraSheetResult.h"
#include "tools/KvLayerFunStuffPlacementTool.h"
#include "tools/VeltraDragPicture.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

/**
    The main window's tool for the artwork of the layer stack. While the stack holds a Design
    layer above the source image it works on layers: one box around the unlocked items of the
    selected layers moves or scales them all, a press on empty canvas draws a marquee that
    selects layers, and each drag step shows the stack's last picture with the dragged part
    moved or scaled (a cached outline when there is no such picture). The release applies the
    change once, rebuilding the cut sheets of the Design layers it moves, all or nothing.
    Without a Design layer every event goes to the layer-spread tool underneath.
*/
class VeltraPlacementTool : public KvLayerFunStuffPlacementTool,
                            public juce::AsyncUpdater
{
public:
    VeltraPlacementTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down);
    ~VeltraPlacementTool() override;

    enum DragMode { dragIdle = 0, dragMarquee = 1, dragMove = 2, dragResize = 3, dragPan = 4, dragGesture = 5 };

    /** View pixels within which a press takes a box corner or the box's centre. */
    static constexpr float handleRadius = 12.0f;
    /** View pixels a marquee must span before it catches anything. */
    static constexpr float marqueeSlop = 3.0f;
    static constexpr float minimumScale = 0.01f, maximumScale = 100.0f;
    static constexpr int previewMaximumSide = 4096;

    //==============================================================================
    void setToolActive (bool active) override;
    void paintOverDocument (juce::Graphics& g, const KvPixelRect& area) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void documentMouseUp (const juce::MouseEvent& event) override;
    void documentMouseMove (const juce::MouseEvent& event) override;
    void documentMouseDown (const juce::MouseEvent& event) override;
    void documentMouseDrag (const juce::MouseEvent& event) override;
    std::vector<KvFunItem*> items() override;
    Layer* findLayerFromItem (const KvFunItem* item) override;
    Layer* layerOfItem (const KvFunItem* item) override          { return findLayerFromItem (item); }
    void handleAsyncUpdate() override;

    //==============================================================================
    /** Whether a Design layer stands above the source image: the tool then works on artwork. */
    bool isArtworkMode();

    /** Every item the tool shows, with its layer, bottom to top. */
    std::vector<std::pair<KvFunItem*, Layer*>> placedItems();

    /** The topmost unlocked artwork of a visible layer under the document point, or null. */
    KvFunItem* artworkItemAt (const KvPoint& point);
    juce::Path itemOutline (KvFunItem* item);
    bool itemContainsPoint (KvFunItem* item, Layer* layer, const KvPoint& point);
    KvPlacement selectionBounds();
    void selectLayers (const std::vector<Layer*>& layers);
    void updateMarquee (const KvPoint& viewPoint);

    /** Ends any drag; commit applies a move or resize, with one undo snapshot when it changed something. */
    void endArtworkDrag (bool commit);

    /** Applies the drag to its items; true when something changed. */
    bool applyArtworkTransform();

    //==============================================================================
    // The outline preview of a drag.
    void rebuildDragOutline();
    void requestArtworkPreview (float displayScale);
    void paintArtworkPreview (juce::Graphics& g);

    /** Preview pixels the outline of a document of that size may use. */
    static double pixelBudget (int documentWidth, int documentHeight) noexcept;

    /** Preview pixels per document pixel for an outline of that size. */
    static double previewScaleFor (double budget, double outlineWidth, double outlineHeight, double zoom, double displayScale) noexcept;

    struct OutlineJob
    {
        juce::Path path;
        juce::AffineTransform transform;
        int width = 0, height = 0;
        int jobNumber = 0;
        float outerWidth = 1.5f, innerWidth = 1.0f, tolerance = 0.3f;
    };

    /** Renders outline jobs on the thread "Placement outline"; a job number drops stale results. */
    class OutlineWorker : public juce::Thread
    {
    public:
        explicit OutlineWorker (std::function<void()> onResult);
        ~OutlineWorker() override;

        void postJob (std::unique_ptr<OutlineJob> job);
        juce::Image takeResult (int jobNumber);
        void clearJobAndResult();
        void run() override;

        static juce::Image renderOutline (const OutlineJob& job, const std::function<bool()>& cancel);

    private:
        std::mutex lock;
        std::unique_ptr<OutlineJob> pendingJob;
        juce::Image resultImage;
        int resultJobNumber = -1;
        std::atomic<int> wantedJobNumber { -1 };
        juce::WaitableEvent wake;
        std::function<void()> onResult;
    };

    static const juce::Colour outlineColour;

    //==============================================================================
    /** Called before a press changes anything, so pending design edits become their own undo step. */
    std::function<void()> flushPendingEdits;

    /** Runs the sheet builds of a release (the application puts them behind its activity
        window); without one they run right here. */
    std::function<void (const juce::String& title, std::function<void()> builds)> runBuilds;

    /** Builds one sheet of a release; the design sheet build when unset. Called on any thread. */
    std::function<VeltraSheetResult (VeltraDesign& design, const std::function<bool()>& cancel)> buildSheet;

    /** Set while the builds run to give them up; nothing is applied then. */
    std::atomic<bool> cancelBuilds { false };

    /** Sheets of released moves built on the supports they had, carried along with the
        artwork, and sheets whose supports were solved anew (a resize, a sheet without a
        solution, or carried supports that left a piece loose). */
    int sheetsWithCarriedSupports = 0, sheetsSolvedAnew = 0;

    int dragMode = dragIdle;
    std::vector<std::pair<KvFunItem*, KvPlacement>> dragSet;

    struct Candidate { KvFunItem* item; Layer* layer; juce::Path outline; juce::Rectangle<float> bounds; };
    std::vector<Candidate> marqueeCandidates;
    std::vector<Layer*> marqueeBaseLayers;

    KvPlacement groupBox;

    /** The stack's picture taken at the press, drawn through pictureTransform and the drag;
        after a release it stays, landed, until the view shows the stack's next picture. */
    VeltraDragPicture dragPicture;
    juce::AffineTransform pictureTransform;
    std::vector<Layer*> pictureLayers;
    int landingPictureCount = -1;
    bool isLanding() const;
    void endLanding();

    juce::Path outlinePath;
    juce::Image previewImage;
    KvPoint previewOrigin;
    float previewScale = 1.0f;
    std::unique_ptr<OutlineWorker> outlineWorker;
    int previewGeneration = 0;
    juce::Point<float> scaleFactor { 1.0f, 1.0f };
    KvPoint pressPoint, currentPoint, anchor, grabVector, moveOffset;

private:
    void collect (Layer* layer, bool designInStack, std::vector<std::pair<KvFunItem*, Layer*>>& list);
    Layer* findIn (Layer* layer, const KvFunItem* item);
    void addLayerOutline (juce::Path& path, Layer* layer, const KvPlacement& placement);

    /** The document area the items of the dragged designs cover at the press; empty when the
        dragged layers move as a whole. */
    juce::Rectangle<float> draggedItemsArea();
    KvPlacement draggedBox() const;
    juce::AffineTransform dragTransform() const;
    juce::AffineTransform documentToView (const KvPixelRect& area) const;
    std::function<void (juce::Graphics&)> boardPainter (const KvPixelRect& area) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraPlacementTool)
};

/*
 * Supplies the fakes for testing placement tools: items, clients, a selection owner, undo and
 * render counters, a view and simulated pointer gestures. A test usually builds a view, attaches a
 * tool with its collaborators, and sends gestures through the view, which passes them to its
 * current tool. The tool reports to a recording client, and the test reads the recorded lists.
 * Clients differ in who owns the items: a list client deletes its own, while a layer lends the one
 * it holds. Collaborators are linked by raw pointers, so they must outlive their use by the tool.
 */
#pragma once

#include "design/layer/KvFunItem.h"
#include "design/layer/KvFunStuffPlacementToolCallback.h"
#include "layers/Layer.h"
#include "layers/LayerCallback.h"
#include "layers/LayerChangedDelegate.h"
#include "layers/LayerManager.h"
#include "layers/LayerManagerCallback.h"
#include "layers/view/ViewTestSupport.h"
#include "tools/KvLayerFunStuffPlacementTool.h"
#include "tools/KvLayerSelectionController.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace PlacementTest
{
    /** One report of a placement change, as a client heard it. */
    struct Report
    {
        /* The previous placement and dirty box are stored by value, because the callback receives
           them as references. */
        KvFunItem* item = nullptr;
        KvPlacement previous;
        KvFloatBox dirty;
        bool commit = false;
    };

    /** An item that counts the clicks it was given. */
    class CountingItem : public KvFunItem
    {
    public:
        void clicked (const juce::MouseEvent&) override     { ++clicks; }
        /* The new item starts with zero clicks and a default placement; nothing is carried over
           from this one. */
        std::unique_ptr<KvFunItem> createInstance() const override { return std::make_unique<CountingItem>(); }
        int clicks = 0;
    };

    /* Width and height are written as the item's scale. The corners are recomputed last so that
       they reflect all three new values. */
    inline void place (KvFunItem& item, float cx, float cy, float w, float h, double orientation = 0.0)
    {
        item.center = KvPoint::at (cx, cy);
        item.scale = KvPoint::at (w, h);
        item.orientation = orientation;
        item.recomputeCorners();
    }

    /** The client side shared by the fakes: records what the tool tells it. The interface
        is the multi-item tool's client or one derived from it. */
    template <typename Interface>
    struct RecordingClientOf : Interface
    {
        /* Appends every report, interim or committed, in order of arrival; commits() counts just
           the ones flagged as committed. */
        void placementChanged (GenericAppDocumentTool*, KvFunItem* item, const KvPlacement& previous,
                               const KvFloatBox& dirty, bool commit) override
        {
            reports.push_back ({ item, previous, dirty, commit });
        }

        /* Only noted: the item is neither freed nor taken out of a list, so it can still be
           inspected afterwards. */
        void deleteItem (KvFunItem* item) override                          { deleted.push_back (item); }
        void itemSelected (GenericAppDocumentTool*, KvFunItem* item) override { selectedReports.push_back (item); }
        void resetItem (KvFunItem* item) override                           { resets.push_back (item); }
        bool refreshesDocument() override                                   { return refreshes; }
        void paintOverItems (GenericAppDocumentTool*, juce::Graphics&, juce::Component*) override { ++paints; }

        int commits() const
        {
            return (int) std::count_if (reports.begin(), reports.end(), [] (const Report& r) { return r.commit; });
        }

        std::vector<Report> reports;
        std::vector<KvFunItem*> deleted, selectedReports, resets;
        int paints = 0;
        bool refreshes = true;
    };

    using RecordingClient = RecordingClientOf<KvFunStuffPlacementToolCallback>;

    /** A client that owns a free list of items (the multi-item tool's own client). */
    template <typename Interface>
    struct ItemListClientOf : RecordingClientOf<Interface>
    {
        /* Deletes whatever is in the list at the end. items() hands the list out by mutable
           reference, so an item added there is owned here too, and one removed there is no longer
           freed here. */
        ~ItemListClientOf() override
        {
            for (auto* item : list)
                delete item;
        }

        /* The returned reference stays valid as the list grows, since the vector holds only
           pointers to items on the heap. */
        CountingItem& add (float cx, float cy, float w, float h)
        {
            auto* item = new CountingItem();
            place (*item, cx, cy, w, h);
            list.push_back (item);
            return *item;
        }

        std::vector<KvFunItem*>& items (GenericAppDocumentTool*) override  { return list; }

        std::vector<KvFunItem*> list;
    };

    using ItemListClient = ItemListClientOf<KvFunStuffPlacementToolCallback>;

    /** A layer lending its one placement item to the tools, as product layers do. */
    class ItemLayer : public Layer, public RecordingClient
    {
    public:
        /* The base layer takes ownership of the item and the list merely points to it. That is why
           this class builds on RecordingClient and not on ItemListClient, whose destructor would
           delete the item a second time. */
        ItemLayer() : Layer (std::make_unique<CountingItem>())
        {
            list.push_back (&item());
        }

        /* The cast is valid only because the constructor always gives the layer a CountingItem. */
        CountingItem& item()                                                { return static_cast<CountingItem&> (placement); }
        std::vector<KvFunItem*>& items (GenericAppDocumentTool*) override  { return list; }

        /* Records the call, then puts the layer's own item at centre (100, 100) with scale 50 x 50
           and no rotation, whichever pointer was passed. */
        void resetItem (KvFunItem* it) override
        {
            RecordingClient::resetItem (it);
            place (item(), 100.0f, 100.0f, 50.0f, 50.0f);
        }

        std::vector<KvFunItem*> list;
    };

    /** The selection owner: selects on the layers themselves and tells the delegates. */
    struct FakeSelection : KvLayerSelectionController
    {
        explicit FakeSelection (LayerManager& stackToUse) : stack (stackToUse) {}

        /* Without add, exactly the given layer ends up selected, or none for null. With add, the
           layer joins the selection, and null changes nothing. With A and B selected, selecting B
           without add leaves only B. The delegates are told in every case, even if nothing
           changed. */
        void selectLayer (Layer* layer, bool add) override
        {
            calls.push_back ({ layer, add });

            if (layer == nullptr)
            {
                if (! add)
                    for (auto* each : stack.getLayers())
                        each->setSelected (false);
            }
            else if (add)
            {
                layer->setSelected (true);
            }
            else
            {
                for (auto* each : stack.getLayers())
                    each->setSelected (each == layer);
            }

            tell();
        }

        void removeSelectedLayers() override
        {
            ++removals;
            /* getSelectedLayers returns a vector by value, so deleting layers from the stack does
               not disturb this loop. Delegates are told once, after the last deletion. */
            for (auto* layer : stack.getSelectedLayers())
                stack.deleteLayer (layer);
            tell();
        }

        /* Duplicates are not filtered: a delegate added twice is told twice, while one removal
           drops both entries. */
        void addLayerChangedDelegate (LayerChangedDelegate* d) override    { delegates.push_back (d); }
        void removeLayerChangedDelegate (LayerChangedDelegate* d) override
        {
            delegates.erase (std::remove (delegates.begin(), delegates.end(), d), delegates.end());
        }

        /* Passes null instead of a particular layer. Delegates must not add or remove delegates
           from within layerChanged, as that would invalidate the loop's iterators. */
        void tell()
        {
            for (auto* d : delegates)
                d->layerChanged (nullptr);
        }

        struct Call { Layer* layer; bool add; };

        LayerManager& stack;
        std::vector<Call> calls;
        std::vector<LayerChangedDelegate*> delegates;
        int removals = 0;
    };

    /** Counts undo snapshots and preview requests. */
    struct Host : LayerCallback, LayerManagerCallback
    {
        void cacheUndo() override                                          { ++snapshots; }
        void renderRequested (bool, const KvPixelRect*) override           { ++renders; }

        int snapshots = 0, renders = 0;
    };

    /** A view of a 1000 x 800 document at zoom 1 with no scroll, so view and document
        pixels are the same unless a test zooms. */
    struct ViewSetup
    {
        ViewSetup()
        {
            view.setSize (1000, 800);
            view.setDocumentImage (image.get());
            view.setViewState (1.0f, 0.0f, 0.0f);
        }

        /* Declared before the view, which uses it through a raw pointer, so it is destroyed after
           the view. */
        std::unique_ptr<KvImageRgbaBytes> image = ViewTest::filledImage (1000, 800, 0xFFFFFFFFu);
        GenericAppDocument view { false };
    };

    /** Presses, drags and releases of the main pointer routed through the view. */
    struct Gestures
    {
        explicit Gestures (GenericAppDocument& viewToUse) : target (viewToUse) {}

        /* Remembers where the press happened; drag and release pass that point on as the origin of
           the gesture, so a press has to come first. */
        void press (juce::Point<float> at, juce::ModifierKeys mods = {})
        {
            down = at;
            target.mouseDown (VeltraTest::mouseAt (target, at, at, 1, mods));
        }

        void drag (juce::Point<float> to, juce::ModifierKeys mods = {})    { target.mouseDrag (VeltraTest::mouseAt (target, to, down, 1, mods)); }
        void release (juce::Point<float> at, juce::ModifierKeys mods = {}) { target.mouseUp (VeltraTest::mouseAt (target, at, down, 1, mods)); }

        /* Sends a single drag straight to the end point, with no positions in between, and
           releases there. */
        void gesture (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {})
        {
            press (from, mods);
            drag (to, mods);
            release (to, mods);
        }

        GenericAppDocument& target;
        juce::Point<float> down;
    };

    /** Makes a layer tool the view's current tool over the stack, selecting through the fake. */
    inline void attachLayerTool (KvLayerFunStuffPlacementTool& tool, LayerManager& stack, Host& host,
                                 FakeSelection& selection, GenericAppDocument& view)
    {
        /* The tool gets all its collaborators before it is made current and activated, so they are
           in place for whatever activation triggers. Each call adds the tool to the selection's
           delegates once more. */
        tool.layerManager = &stack;
        tool.layerCallback = &host;
        tool.layersController = &selection;
        selection.addLayerChangedDelegate (&tool);
        tool.setToolDocument (&view);
        view.setCurrentTool (&tool);
        tool.setToolActive (true);
    }

    inline void detachTool (KvTool& tool, GenericAppDocument& view)
    {
        /* Deactivating comes first, while the view may still hold the tool; the view's pointer is
           then cleared whichever tool it names. */
        tool.setToolActive (false);
        view.setCurrentTool (nullptr);
    }

    /** Selects exactly these layers on the stack and tells the selection's delegates. */
    template <typename LayerType>
    void selectOnly (FakeSelection& selection, std::initializer_list<LayerType*> layers)
    {
        /* Sets the flags directly instead of calling selectLayer, so nothing is added to the
           selection's recorded calls, and the delegates hear of the change once, after all flags
           are set. */
        for (auto* layer : selection.stack.getLayers())
            layer->setSelected (false);
        for (auto* layer : layers)
            layer->setSelected (true);
        selection.tell();
    }

    inline juce::ModifierKeys shift()   { return juce::ModifierKeys (juce::ModifierKeys::shiftModifier); }
    /* In JUCE this modifier is the command key on macOS and ctrl on Windows and Linux. */
    inline juce::ModifierKeys command() { return juce::ModifierKeys (juce::ModifierKeys::commandModifier); }
}

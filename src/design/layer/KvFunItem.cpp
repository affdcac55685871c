/*
 * Holds one placed item: its geometry, an optional picture, an edit panel and the saving and
 * loading of its state. rebuild makes the panel, showEditMenu puts it in a modal call-out, and
 * controlChanged takes the call-out down once it reports back. The box refers to the panel, so
 * rebuild leaves the panel alone while a box is open. Saved geometry carries the canvas size it
 * was made on, which lets loading fit it to a different canvas.
 */
#include "design/layer/KvFunItem.h"

#include "design/VeltraDesignKeys.h"
#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvPropertySet.h"
#include "widgets/base/KvComponent.h"
#include "widgets/base/KvDocumentViewMapping.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/panels/KvPanelComponent.h"
#include "widgets/popups/KvCallOutBox.h"

#include <cmath>

using namespace VeltraDesignKeys;

namespace
{
    /** Delivers an edit-menu request after the event that asked for it; an item deleted
        meanwhile is simply gone. */
    class OpenEditMenuMessage final : public juce::CallbackMessage
    {
    public:
        explicit OpenEditMenuMessage (KvFunItem* itemToOpen) : item (itemToOpen) {}

        void messageCallback() override
        {
            if (auto* target = item.get())
                target->showEditMenu();
        }

    private:
        juce::WeakReference<KvFunItem> item;
    };

    bool usableSide (float v) noexcept    { return std::isfinite (v) && v > 0.0f; }
}

KvFunItem::KvFunItem()
{
    center = KvPoint::at (0.0f, 0.0f);
    scale = KvPoint::at (1.0f, 1.0f);
    orientation = 0.0;
    isSelected = false;
    recomputeCorners();
}

KvFunItem::~KvFunItem()
{
    if (editCallOut != nullptr)
    {
        // Cleared first, so that closing the box cannot call back into an item being destroyed.
        editCallOut->dismissCallback = nullptr;

        if (auto* host = KvWidgetHost::current(); host != nullptr && editCallOut->isCurrentlyModal())
            host->exitModalComponent (editCallOut.get());
    }

    // The box was built on a reference to the panel, so it has to go before the panel does.
    editCallOut.reset();
    editComponent.reset();
    editPanel.reset();
    freePicture();
    // Turns weak references to this item null, so an edit-menu request still in the queue does
    // nothing.
    masterReference.clear();
}

void KvFunItem::freePicture() noexcept
{
    if (ownsPlacementImage)
        delete placementImage;

    placementImage = nullptr;
}

void KvFunItem::setPlacementImage (KvImageRgbaBytes* image, bool own)
{
    // Setting the same picture again only changes who owns it; going on would free an owned
    // picture and then store the dangling pointer.
    if (image == placementImage)
    {
        ownsPlacementImage = own;
        return;
    }

    freePicture();
    placementImage = image;
    ownsPlacementImage = own;
}

//==============================================================================
std::unique_ptr<KvFunItem> KvFunItem::createInstance() const
{
    return std::make_unique<KvFunItem>();
}

void KvFunItem::copyFrom (const KvFunItem& other)
{
    if (&other == this)
        return;

    static_cast<KvPlacement&> (*this) = static_cast<const KvPlacement&> (other);
    // The canvas source stays: it belongs to whoever owns this item, not the other's owner.
    documentView = other.documentView;
    placementImageFileName = other.placementImageFileName;
    hasEditPanel = false;
    showEditButton = other.showEditButton;
    showLockButton = other.showLockButton;
    showDeleteButton = other.showDeleteButton;
    showDuplicateButton = other.showDuplicateButton;
    showResetButton = other.showResetButton;
    isCurrentlyLocked = other.isCurrentlyLocked;
    editPanelHasTitle = other.editPanelHasTitle;
    isFreeFormAspect = other.isFreeFormAspect;

    // An owned picture is duplicated, so both items can delete their own. A borrowed one is shared
    // as a plain pointer and must outlive its use here.
    if (other.placementImage != nullptr && other.ownsPlacementImage)
        setPlacementImage (new KvImageRgbaBytes (*other.placementImage), true);
    else
        setPlacementImage (other.placementImage, false);

    // rebuild can end in refreshControls, which walks this list, so pointers to the old panel's
    // controls must be gone by then.
    boundControls.clear();
    rebuild();
}

//==============================================================================
void KvFunItem::rebuild()
{
    recomputeCorners();

    if (editCallOut != nullptr)
        return;    // the open call-out shows the current panel; it is rebuilt after it closes

    editPanel = std::make_unique<KvPanelComponent>();
    const auto size = editPanelSize();
    editPanel->setSize (size.x, size.y);

    if (editPanelHasTitle)
    {
        editPanel->setTitle ("");
        editPanel->buildPanel();
    }

    editComponent = std::make_unique<KvComponent> (juce::String());
    editPanel->addAndMakeVisible (*editComponent);
    kvSetRelativeBounds (*editComponent, editPanelHasTitle ? titledContentBounds : plainContentBounds);

    fillEditComponent (*editComponent);

    // The panel holds the component from here on.
    if (editComponent != nullptr)
    {
        hasEditPanel = true;
        editComponent.release();
    }

    refreshControls();
}

// The height is 150 times the document scale and the width follows the picture: 400 by 200 at
// scale 2 gives 600 by 300. Without a usable picture the result is square.
KvPoint KvFunItem::defaultSize (float documentScale) const
{
    const float h = 150.0f * documentScale;
    float w = h;

    if (placementImage != nullptr && placementImage->getWidth() > 0 && placementImage->getHeight() > 0)
        w = h * (float) placementImage->getWidth() / (float) placementImage->getHeight();

    return KvPoint::at (w, h);
}

// Posting hands the message over to the JUCE queue, which frees it after delivery, so nothing
// deletes it here.
void KvFunItem::openEditMenu()
{
    (new OpenEditMenuMessage (this))->post();
}

void KvFunItem::showEditMenu()
{
    if (! hasEditPanel || editPanel == nullptr || editCallOut != nullptr)
        return;

    // Brings the controls up to date and, if no document view is known yet, takes the host's, so
    // it has to run before the view is read.
    refreshControls();

    auto* view = documentView.getComponent();
    auto* mapping = dynamic_cast<KvDocumentViewMapping*> (view);

    if (view == nullptr || mapping == nullptr)
        return;

    const auto box = pixelBounds();
    const auto topLeft = mapping->documentToView (KvPoint::at (box.left, box.top));
    const auto bottomRight = mapping->documentToView (KvPoint::at (box.right, box.bottom));
    // Sizes are cut to whole pixels; the added 1 keeps an item less than a pixel wide from getting
    // a target of width 0.
    const juce::Rectangle<int> target ((int) topLeft.x, (int) topLeft.y,
                                       (int) (bottomRight.x - topLeft.x + 1.0f),
                                       (int) (bottomRight.y - topLeft.y + 1.0f));

    editCallOut = std::make_unique<KvCallOutBox> (*editPanel, target, view, 0);
    editCallOut->fillOpacity = 1.0f;
    editCallOut->allowDocumentEvents = false;
    editCallOut->dismissCallback = this;

    if (auto* host = KvWidgetHost::current())
        host->enterModalComponent (editCallOut.get(), false);
}

void KvFunItem::controlChanged (juce::Component* control)
{
    if (editCallOut == nullptr || control != editCallOut.get())
        return;

    // The box reports from inside its own handler: it is deleted once that has returned.
    std::shared_ptr<KvCallOutBox> closing (editCallOut.release());
    closing->setVisible (false);
    // The empty lambda holds a reference to the box until the message loop has run it. editCallOut
    // is already empty by now, so a rebuild from editMenuClosed would make a new panel.
    juce::MessageManager::callAsync ([closing] {});
    editMenuClosed();
}

// Asks for 150 more than the panel's height: a panel 450 high needs a main component of at least
// 600. Without a host or main component the answer is false.
bool KvFunItem::editPanelFits() const
{
    auto* host = KvWidgetHost::current();
    auto* main = host != nullptr ? host->mainComponent() : nullptr;
    const int panelHeight = editPanel != nullptr ? editPanel->getHeight() : editPanelSize().y;
    return main != nullptr && main->getHeight() >= panelHeight + 150;
}

void KvFunItem::refreshControls()
{
    for (auto* control : boundControls)
        if (auto* bound = dynamic_cast<KvUpdateComponent*> (control))
            bound->updateComponent();

    if (documentView == nullptr)
        if (auto* host = KvWidgetHost::current())
            documentView = host->documentView();
}

//==============================================================================
void KvFunItem::saveToPropertySet (KvPropertySet& set) const
{
    // Without a canvas source a default KvPoint is stored. loadKeys rescales only when both canvas
    // sizes are finite and positive.
    saveKeys (set, canvasSize ? canvasSize() : KvPoint());
}

void KvFunItem::saveKeys (KvPropertySet& set, KvPoint canvas) const
{
    auto number = [&set] (const char* key, double value) { set.setString (key, numberText (value, 15)); };

    if (placementImageFileName.isNotEmpty())
        set.setString ("placementImageFileName", placementImageFileName);

    number ("imageSize.x", canvas.x);
    number ("imageSize.y", canvas.y);
    number ("scaleX", scale.x);
    number ("scaleY", scale.y);
    number ("centerX", center.x);
    number ("centerY", center.y);
    set.setString ("orientation", numberText (orientation, 17));
    set.setBool ("isCurrentlyLocked", isCurrentlyLocked);
    set.setInt ("isFreeFormAspect", isFreeFormAspect ? 1 : 0);
}

void KvFunItem::loadFromPropertySet (const KvPropertySet& set, int options)
{
    juce::ignoreUnused (options);
    loadKeys (set, canvasSize ? canvasSize() : KvPoint());
}

void KvFunItem::loadKeys (const KvPropertySet& set, KvPoint currentCanvas)
{
    placementImageFileName = set.getValue ("placementImageFileName");

    const float savedW = readFloat (set, "imageSize.x", 0.0f), savedH = readFloat (set, "imageSize.y", 0.0f);
    const auto size = KvPoint::at (readFloat (set, "scaleX", 0.0f), readFloat (set, "scaleY", 0.0f));
    const auto centre = KvPoint::at (readFloat (set, "centerX", 0.0f), readFloat (set, "centerY", 0.0f));

    // Without both canvas sizes there is nothing to scale by: the stored geometry stands.
    float k = 1.0f, dx = 0.0f, dy = 0.0f;

    if (usableSide (savedW) && usableSide (savedH) && usableSide (currentCanvas.x) && usableSide (currentCanvas.y))
    {
        // The smaller ratio fits the old canvas inside the new one, and dx and dy centre it. From
        // 1000 by 500 to 2000 by 1500, k is min (2, 3) = 2, dx is 0 and dy is 250, so a centre at
        // 500, 250 moves to 1000, 750.
        k = std::min (currentCanvas.x / savedW, currentCanvas.y / savedH);
        dx = (currentCanvas.x - k * savedW) * 0.5f;
        dy = (currentCanvas.y - k * savedH) * 0.5f;
    }

    // One factor for both sides keeps the item's proportions, so the orientation can be read back
    // unchanged.
    scale = KvPoint::at (size.x * k, size.y * k);
    center = KvPoint::at (centre.x * k + dx, centre.y * k + dy);
    orientation = readNumber (set, "orientation", 0.0);
    isCurrentlyLocked = set.getBoolValue ("isCurrentlyLocked", false);
    isFreeFormAspect = set.getIntValue ("isFreeFormAspect", 1) != 0;
}

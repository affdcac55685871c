/*
 * Shows a set of pictures as a scrolled grid or row of buttons and reports the chosen index to a
 * callback. The content sits in the list itself or, behind an opener button, in a sliding panel or
 * a call-out. Pictures come from memory blocks or from a resource pack group; build makes the
 * scroller and cells from them and does nothing while content exists, so clearContent has to run
 * before a change shows. A click on a cell goes through buttonClicked to an asynchronous report,
 * while timers complete each slide by fixing the panel's place, detaching it and ending its modal
 * state. The opener's name, ImageButtonClosed or ImageButtonOpened, decides what its next click
 * does.
 */
#include "presets/lists/GenericImageList.h"

#include "foundation/KvImageDecoding.h"
#include "foundation/KvResourcePack.h"
#include "presets/lists/ImageListHover.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/base/KvWidgetImages.h"
#include "widgets/buttons/KvCheckbox.h"
#include "widgets/panels/KvPanelComponent.h"
#include "widgets/panels/WhiteTurquoiseBorderComponent.h"
#include "widgets/popups/KvCallOutBox.h"
#include "widgets/scroller/KvScroller.h"
#include "foundation/KvPropertySet.h"

namespace
{
    const juce::Colour labelColour (250, 250, 250);

    // The list's own widget pictures, drawn once.
    juce::Image drawnTile (juce::int64 key, int size, std::function<void (juce::Graphics&, juce::Rectangle<float>)> paint)
    {
        // The picture is kept under its key, so a new one needs a key of its own or it would share
        // another's entry.
        return KvWidgetImages::drawnOnce (key, [size, paint]
        {
            juce::Image image (juce::Image::ARGB, size, size, true);
            juce::Graphics g (image);
            paint (g, juce::Rectangle<float> ((float) size, (float) size));
            return image;
        });
    }

    juce::Image highlightPicture()
    {
        return drawnTile (0x4b76496c48000001, 64, [] (juce::Graphics& g, juce::Rectangle<float> r)
        {
            g.setColour (juce::Colour (0xff2ad1c9));
            g.fillRoundedRectangle (r, 6.0f);
        });
    }

    juce::Image backingPicture()
    {
        return drawnTile (0x4b76496c48000002, 64, [] (juce::Graphics& g, juce::Rectangle<float> r)
        {
            g.setColour (juce::Colours::black.withAlpha (0.45f));
            g.fillRoundedRectangle (r.reduced (1.0f).translated (1.5f, 1.5f), 4.0f);
        });
    }

    juce::Image badgePicture()
    {
        return drawnTile (0x4b76496c48000003, 40, [] (juce::Graphics& g, juce::Rectangle<float> r)
        {
            g.setColour (juce::Colour (0xcc202020));
            g.fillEllipse (r.reduced (2.0f));
        });
    }

    juce::Image defaultOpenerPicture()
    {
        return drawnTile (0x4b76496c48000004, 64, [] (juce::Graphics& g, juce::Rectangle<float> r)
        {
            g.setColour (juce::Colour (0xff4a4a4a));
            g.fillRect (r);
            g.setColour (juce::Colour (0xff8a8a8a));
            g.drawRect (r.reduced (8.0f), 2.0f);
        });
    }

    juce::Image closeButtonPicture()
    {
        return KvWidgetImages::drawnOnce (0x4b76496c48000005, []
        {
            // Twice the size at which it is shown: addCloseButton makes a button of 92 by 31 from
            // these 184 by 62 pixels.
            juce::Image image (juce::Image::ARGB, 184, 62, true);
            juce::Graphics g (image);
            g.setColour (juce::Colour (0xff5a5a5a));
            g.fillRoundedRectangle (2.0f, 2.0f, 180.0f, 58.0f, 12.0f);
            return image;
        });
    }

    void setPictureImages (juce::ImageButton& button, const juce::Image& picture,
                           float normal, float over, float down, bool keepProportions)
    {
        // The same picture serves the three button states, which differ in opacity alone. The
        // button keeps its size and the picture is scaled to it.
        button.setImages (false, true, keepProportions,
                          picture, normal, {}, picture, over, {}, picture, down, {});
    }

    juce::ImageComponent* addPicture (juce::Component& parent, const juce::Image& picture,
                                      juce::Rectangle<int> bounds, const juce::String& name = {})
    {
        // JUCE components do not delete their children, so the parent or the caller has to see to
        // the deletion of what is made here.
        auto* component = new juce::ImageComponent (name);
        component->setImage (picture, juce::RectanglePlacement::stretchToFit);
        component->setInterceptsMouseClicks (false, false);
        component->setBounds (bounds);
        parent.addAndMakeVisible (component);
        return component;
    }

    KvColorComponent* addFill (juce::Component& parent, std::uint32_t word, const juce::String& expression,
                               const juce::String& name = {})
    {
        auto* fill = new KvColorComponent();
        fill->setName (name);
        fill->setColor (word);
        fill->setInterceptsMouseClicks (false, false);
        parent.addAndMakeVisible (fill);
        // Applied after the fill has its parent, because the expressions refer to the parent's
        // size.
        kvSetRelativeBounds (*fill, expression);
        return fill;
    }

    juce::PropertySet* settings()
    {
        auto* host = KvWidgetHost::current();
        return host != nullptr ? host->userSettings() : nullptr;
    }
}

//==============================================================================
KvDeleteChildrenComponent::~KvDeleteChildrenComponent()
{
    // Whatever is added to this component is deleted with it, so a child must be on the heap and
    // have no other owner, or be removed beforehand.
    kvDeleteAllChildren (*this);
}

bool GenericImageList::isSliding() const
{
    return slidePanel != nullptr && animator.isAnimating (slidePanel.get());
}

//==============================================================================
ImageListModalContainer::ImageListModalContainer (GenericImageList& owner)
    : KvDeleteChildrenComponent ("slideComponent"), list (owner)
{
}

void ImageListModalContainer::inputAttemptWhenModal()
{
    // JUCE calls this when input goes to another component while the panel is modal: clicking
    // beside the floating panel closes it.
    list.closeList();
}

//==============================================================================
ImageListButtonHoverOverComponent::ImageListButtonHoverOverComponent (const juce::Image& picture)
{
    setName ("hoverOverComponent");
    // The size must be set before the picture is added, which takes its bounds from
    // getLocalBounds.
    setSize (300, 300);
    addFill (*this, KvColorComponent::wordFromBytes (255, 52, 52, 52), "0, 0, left + parent.width, top + parent.height");
    addPicture (*this, picture, getLocalBounds());
}

//==============================================================================
ImageListButton::ImageListButton (const juce::String& name) : juce::ImageButton (name)
{
}

ImageListButton::~ImageListButton()
{
    auto* host = KvWidgetHost::current();

    // Leaves the preview of another button alone, and does nothing when the host is already
    // quitting.
    if (hoverComponent != nullptr && ImageListHover::isShowing (*hoverComponent)
        && (host == nullptr || ! host->isQuitPending()))
        ImageListHover::dismiss();
}

void ImageListButton::mouseEnter (const juce::MouseEvent& event)
{
    juce::ImageButton::mouseEnter (event);

    // The preview display is shared between the buttons. If something was still showing, it is
    // taken down and this button's own component is made afresh.
    if (ImageListHover::dismiss())
        hoverComponent.reset();

    if (hoverComponent == nullptr)
        hoverComponent = std::make_unique<ImageListButtonHoverOverComponent> (getNormalImage());

    ImageListHover::show (*this, *hoverComponent);
    // The preview goes away after showMs even if the mouse stays on the button.
    startTimer (ImageListHover::timerId, ImageListHover::showMs);
}

void ImageListButton::mouseExit (const juce::MouseEvent& event)
{
    juce::ImageButton::mouseExit (event);
    closePreview();
}

void ImageListButton::mouseUp (const juce::MouseEvent& event)
{
    // The preview goes first, because the base class sends the click from here, and the list may
    // close its panel in response.
    closePreview();
    juce::ImageButton::mouseUp (event);
}

void ImageListButton::timerCallback (int timerId)
{
    // Timers repeat until stopped; the preview needs a single shot.
    stopTimer (timerId);

    if (timerId == ImageListHover::timerId)
        closePreview();
}

void ImageListButton::closePreview()
{
    stopTimer (ImageListHover::timerId);

    // Dismissed before the reset below, so that the shared display does not keep a component that
    // has been deleted. Another button's preview is not touched.
    if (hoverComponent != nullptr && ImageListHover::isShowing (*hoverComponent))
        ImageListHover::dismiss();

    hoverComponent.reset();
}

//==============================================================================
GenericImageList::GenericImageList (bool dockedToUse, bool usesCallOutToUse, const juce::String& bounds, bool ownerHandlesCloseToUse)
    : docked (dockedToUse),
      usesCallOut (usesCallOutToUse),
      ownerHandlesClose (ownerHandlesCloseToUse && ! usesCallOutToUse),
      contentBounds (usesCallOutToUse && bounds.isEmpty() ? juce::String ("0, 0, left + parent.width, top + parent.height") : bounds),
      animator (juce::Desktop::getInstance().getAnimator())
{
    setName ("ImageListMainComponent");
    // The desktop's animator is shared and outlives this list, so the destructor has to take the
    // listener off again.
    animator.addChangeListener (this);
}

GenericImageList::~GenericImageList()
{
    animator.removeChangeListener (this);
    // A report still queued would otherwise call back on behalf of a list that is being destroyed.
    cancelPendingUpdate();

    if (slidePanel != nullptr)
        animator.cancelAnimation (slidePanel.get(), false);

    // The modal state ends while the panel or call-out still exists; clearContent deletes them.
    endModal();
    clearContent();
}

void GenericImageList::setEmbeddedPictures (std::vector<juce::MemoryBlock> pictures)
{
    // The empty sourceName is what makes itemImage read from these blocks. Cells that already
    // exist stay as they are until reloadItems or setColumns builds them again.
    embedded = std::move (pictures);
    sourceName = {};
    items.clear();
    itemCount = (int) embedded.size();
}

int GenericImageList::setSource (const juce::String& groupName)
{
    sourceName = groupName;
    items = resourcePackItemNames (groupName);

    // Drops the part after the last dot, so "rock.v2.png" becomes "rock.v2"; selectItemNamed
    // shortens its argument in the same way before comparing.
    for (auto& item : items)
        if (item.containsChar ('.'))
            item = item.upToLastOccurrenceOf (".", false, false);

    // The smaller of the two numbers, so that an index below itemCount has a name in items.
    itemCount = juce::jmin (resourcePackItemCount (groupName), items.size());
    return itemCount;
}

void GenericImageList::setColumns (int count)
{
    columns = count;
    // Needed before the rebuild, since build returns at once while a scroller exists.
    clearContent();
    rebuild();
}

void GenericImageList::rebuild()
{
    build (buildsItemsOnOpen);
}

void GenericImageList::reloadItems()
{
    clearContent();
    // Comes after the cells have gone: cached pictures that nothing else holds are then freed and
    // read anew.
    juce::ImageCache::releaseUnusedImages();

    if (sourceName.isNotEmpty())
        setSource (sourceName);

    rebuild();
}

juce::Image GenericImageList::itemImage (int index)
{
    // An index outside the list gives a null image, so callers may pass -1.
    if (index < 0 || index >= itemCount)
        return {};

    if (sourceName.isNotEmpty())
    {
        // The key joins the group and the item name, as the cache is shared by the whole program.
        const auto key = (sourceName + items[index]).hashCode64();
        auto picture = juce::ImageCache::getFromHashCode (key);

        if (picture.isNull())
        {
            picture = resourcePackItemData (sourceName, items[index]);

            // A picture that could not be read is not cached, so the next call tries again.
            if (picture.isValid())
                juce::ImageCache::addImageToCache (picture, key);
        }

        return picture;
    }

    const auto& data = embedded[(size_t) index];
    // Decoded on each call without going through the image cache, unlike the pictures of a
    // resource group.
    return KvImageDecoding::imageFromUntrustedBytes (data.getData(), data.getSize());
}

juce::Button* GenericImageList::getItemButton (int index) const
{
    // JUCE's index operator gives null when out of range, so -1 is allowed, and so are items whose
    // buttons have not been built yet.
    return itemButtons[index];
}

juce::Component* GenericImageList::mainComponent() const
{
    if (auto* host = KvWidgetHost::current())
        if (auto* main = host->mainComponent())
            return main;

    // Without a host or its main component, the outermost parent serves as the frame for the
    // panel.
    return getTopLevelComponent();
}

juce::Component* GenericImageList::effectPanel() const
{
    if (auto* main = mainComponent())
        if (auto* panel = main->findChildWithID ("effectControlComponent"))
            return panel;

    return nullptr;
}

int GenericImageList::slideWidth() const
{
    auto* main = mainComponent();
    return docked ? (main != nullptr ? main->getWidth() : 0) : floatingWidth;
}

int GenericImageList::slideTop() const
{
    return docked ? 0 : 33;
}

int GenericImageList::slideHeight() const
{
    // A docked panel is as high as the main component. Without one the lookup of the effect panel
    // fails as well, and floatingWidth is the last resort, which spares the panel a height of
    // zero.
    if (docked)
        if (auto* main = mainComponent())
            return main->getHeight();

    if (auto* panel = effectPanel())
        return panel->getHeight();

    return floatingWidth;
}

juce::String GenericImageList::closedPanelBounds() const
{
    auto* main = mainComponent();
    // Just past the right edge: a docked panel in a main component of 1000 by 700 gets "1000 + 1,
    // 0, left + 1000 + 0, top + 700". The sizes are written in as numbers, so the text is made
    // anew for each use.
    return juce::String (main != nullptr ? main->getWidth() : 0) + " + 1, " + juce::String (slideTop())
         + ", left + " + juce::String (slideWidth()) + " + " + juce::String (docked ? 0 : floatingExtra)
         + ", top + " + juce::String (slideHeight());
}

//==============================================================================
void GenericImageList::build (bool leaveOutItems)
{
    // Existing content is kept. With leaveOutItems the frame and an empty scroller are made, and
    // openPanel builds the cells later.
    if (scroller != nullptr || ! itemButtons.isEmpty())
        return;

    auto ownedScroller = std::make_unique<KvScroller> ("ImageListScroller");
    ownedScroller->setComponentID ("scrollerComponent");
    ownedScroller->addMouseListener (this, true);
    // A plain pointer from here on; clearContent takes the scroller back and deletes it.
    scroller = ownedScroller.release();

    // The opener and its frame are made once and survive clearContent, since they stay visible
    // while the panel is closed.
    if (popOut && opener == nullptr)
    {
        auto* button = new juce::ImageButton ("ImageButtonClosed");
        opener = button;
        setOpenerPicture (embedded.empty() ? defaultOpenerPicture() : itemImage (0));
        addAndMakeVisible (button);
        kvSetRelativeBounds (*button, "2, 2, left + parent.width - 4, top + parent.height - 4");
        button->addListener (this);

        auto* frame = addPicture (*this, backingPicture(), {}, "openerFrame");
        kvSetRelativeBounds (*frame, "2, 2, left + parent.width - 2, top + parent.height - 2");
        frame->toBack();

        auto* border = new WhiteTurquoiseBorderComponent();
        border->setName ("TempImageComp");
        border->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (border);
        kvSetRelativeBounds (*border, "0, 0, left + parent.width, top + parent.height");
    }

    juce::Component* panelForClose = nullptr;

    if (popOut)
    {
        if (slidePanel != nullptr)
            slidePanel.reset();

        if (usesCallOut)
        {
            callOutPanel = std::make_unique<KvPanelComponent>();
            callOutPanel->setTitle (title);
            // The panel joins the main component just long enough for its expression to become a
            // size in pixels. It then drops the positioner and leaves again, to be shown by the
            // call-out box in openPanel.
            if (auto* main = mainComponent())
                main->addChildComponent (*callOutPanel);
            kvSetRelativeBounds (*callOutPanel, contentBounds);
            callOutPanel->setPositioner (nullptr);
            if (auto* parent = callOutPanel->getParentComponent())
                parent->removeChildComponent (callOutPanel.get());
            callOutPanel->addAndMakeVisible (scroller);
            kvSetRelativeBounds (*scroller, "0, 27, left + parent.width, top + parent.height - 41");
            panelForClose = callOutPanel.get();
        }
        else
        {
            // The floating panel becomes modal when opened and so needs the container that answers
            // clicks outside it; the docked one is never made modal.
            if (docked)
                slidePanel = std::make_unique<KvDeleteChildrenComponent> ("slideComponent");
            else
                slidePanel = std::make_unique<ImageListModalContainer> (*this);

            auto* parent = docked ? mainComponent() : effectPanel();
            if (parent == nullptr)
                parent = mainComponent();

            auto& panel = *slidePanel;
            // A parent is needed while building: the expressions give the scroller its width, and
            // the cells are sized from that. detachPanel takes the panel out again at the end of
            // build.
            if (parent != nullptr)
                parent->addAndMakeVisible (panel);

            // The floating panel is floatingExtra wider than its visible part, and that strip
            // hangs over the right edge when open. The title and scroller therefore subtract w
            // from the width.
            const juce::String w (docked ? 0 : floatingExtra);
            kvSetRelativeBounds (panel, "parent.width + 1, 0, left + parent.width + " + w + ", top+parent.height");
            addFill (panel, KvColorComponent::wordFromBytes (255, 0x22, 0x22, 0x22), "0, 29, left+parent.width + " + w + ", top+parent.height", "titleBar");
            addFill (panel, KvColorComponent::wordFromBytes (255, 0x41, 0x41, 0x41), "0, parent.height - 70, left+parent.width + " + w + ", top+parent.height", "titleBar");
            addFill (panel, KvColorComponent::wordFromBytes (255, 0x41, 0x41, 0x41), "0, 0, left+parent.width + " + w + ", top+30", "titleBar");
            auto* edge = addFill (panel, KvColorComponent::wordFromBytes (0x40, 255, 255, 255), "0, 0, left + parent.width, top+8", "topEdge");
            juce::ignoreUnused (edge);

            auto* titleLabel = new juce::Label ("presetEffectTitleLabel", title);
            titleLabel->setFont (juce::Font (14.0f));
            titleLabel->setColour (juce::Label::textColourId, labelColour);
            titleLabel->setJustificationType (juce::Justification::centred);
            titleLabel->setInterceptsMouseClicks (false, false);
            panel.addAndMakeVisible (titleLabel);
            kvSetRelativeBounds (*titleLabel, "0, 3, left + parent.width-" + w + "-5, top + 23");

            panel.addAndMakeVisible (scroller);
            kvSetRelativeBounds (*scroller, "2, 35, left + parent.width - " + w + " - 2, parent.height - 71");
            panelForClose = &panel;
        }
    }
    else if (ownerHandlesClose)
    {
        // These parts sit directly in the list, which is not emptied as a whole, so frameParts
        // records what clearContent has to delete.
        frameParts.add (addFill (*this, KvColorComponent::wordFromBytes (255, 32, 32, 32), "4, 27, left+parent.width - 7, parent.height - 27 - 71", "centerInsetImgComp"));
        auto* titleLabel = new juce::Label ("presetEffectTitleLabel", title);
        frameParts.add (titleLabel);
        titleLabel->setFont (juce::Font (14.0f));
        titleLabel->setColour (juce::Label::textColourId, labelColour);
        titleLabel->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (titleLabel);
        kvSetRelativeBounds (*titleLabel, "0, 3, left + parent.width, top + 23");
        addForeignChild (scroller);
        kvSetRelativeBounds (*scroller, "0, 30, left + parent.width-2, parent.height - 73");
        panelForClose = this;
    }
    else
    {
        addForeignChild (scroller);
        kvSetRelativeBounds (*scroller, "0, 0, left + parent.width, top +parent.height");
    }

    // The grid.
    horizontal = columns == 1 && rows != 0;
    const int cols = juce::jmax (1, columns);
    const int scrollerWidth = scroller->getWidth();

    // For a vertical grid 256 wide with 3 columns, a cell is (256 - 16) / 3 - 12 = 68 and the gap
    // (256 - 204) / 4 = 13. The cells then start at 13, 94 and 175. A single row takes its cell
    // size from the scroller's height and a fixed gap of 15.
    cellSize = horizontal ? scroller->getHeight() - 12 : (scrollerWidth - 16) / cols - 12;
    // A scroller that is still very small would give zero or a negative size.
    cellSize = juce::jmax (1, cellSize);
    gap = horizontal ? 15 : (scrollerWidth - cols * cellSize) / (cols + 1);

    // With insetsCells the cell starts 4 pixels early and the button is moved in by 4, so the
    // button still begins at gap and its backing reaches 4 pixels beyond it.
    const int x0 = insetsCells ? gap - 4 : gap;
    int x = x0, y = 5;

    auto* content = new KvDeleteChildrenComponent ("insideComponent");
    inside = content;
    // The wrap test in the loop compares with this width, so it must be set before the cells are
    // made. In a horizontal list, 10 items in 2 rows with gap 15 and cells of 88 need 15 + 5 * 103
    // = 530, which wraps after five. The height is provisional and is corrected after the loop.
    const int insideWidth = horizontal ? gap + itemCount / juce::jmax (1, rows) * (gap + cellSize) : scrollerWidth;
    content->setSize (insideWidth, juce::jmax (1, itemCount * cellSize * 2));

    int lastRowTop = y;

    if (! leaveOutItems)
    {
        for (int i = 0; i < itemCount; ++i)
        {
            const auto picture = itemImage (i);

            if (showsCellBacking)
                addPicture (*content, backingPicture(), { x, y, cellSize + 8, cellSize + 8 });

            // The button's name is its index as text, and buttonClicked turns it back into a
            // number.
            juce::ImageButton* button = hoverPreview ? new ImageListButton (juce::String (i))
                                                     : new juce::ImageButton (juce::String (i));
            setPictureImages (*button, picture, 1.0f, 1.0f, 0.7f, true);
            const int inset = insetsCells ? 4 : 0;
            button->setBounds (x + inset, y + inset, cellSize, cellSize);
            button->addListener (this);
            content->addAndMakeVisible (button);
            itemButtons.add (button);

            if (showsNumbers)
            {
                // The badge covers three tenths of the cell, rounded down: 20 pixels for a cell of
                // 68.
                const int badge = (int) (0.3 * cellSize);
                addPicture (*content, badgePicture(), { button->getX(), button->getY(), badge, badge });
                auto* number = new juce::Label ("numberLabel", juce::String (i + 1));
                number->setFont (juce::Font (9.0f));
                number->setColour (juce::Label::textColourId, labelColour);
                number->setJustificationType (juce::Justification::centred);
                number->setInterceptsMouseClicks (false, false);
                number->setBounds (button->getX() - 2, button->getY() + 3, badge + 4, badge);
                content->addAndMakeVisible (number);
            }

            if (i == 0)
            {
                // One marker serves the whole grid. It is made with the first cell, 3 pixels
                // larger on each side, sent behind the other pictures and moved later by
                // moveHighlightTo.
                highlight = addPicture (*content, highlightPicture(), { x - 3, y - 3, cellSize + 6, cellSize + 6 }, "highlight");
                highlight->setVisible (showsHighlight);
                highlight->toBack();
            }

            // Kept apart from y, which moves on as soon as a row is full: after 6 items in 3
            // columns y already points to a third, empty row.
            lastRowTop = y;
            x += gap + cellSize;

            if (x + cellSize > content->getWidth())
            {
                x = x0;
                y += gap + cellSize;
            }
        }
    }

    if ((popOut || ownerHandlesClose) && panelForClose != nullptr)
        addCloseButton (*panelForClose);

    if (horizontal)
    {
        content->setSize (gap + itemCount / juce::jmax (1, rows) * (gap + cellSize), content->getHeight());
        scroller->setScrollBarsShown (false, true);
        scroller->setScrollBarThickness (5);
        scroller->setSize (scroller->getWidth(), (gap + cellSize) * rows + 2 * gap);
    }
    else
    {
        // Ends one gap below the last row in use: with rows at 5 and 86, gap 13 and cells of 68,
        // the content is 167 high.
        content->setSize (content->getWidth(), lastRowTop + gap + cellSize);
        scroller->setScrollBarsShown (true, false);
        scroller->setScrollBarThickness (10);
    }

    scroller->horizontal = horizontal;
    // Passing true hands the content to the scroller for deletion, so clearContent merely forgets
    // its pointer.
    scroller->setViewedComponent (content, true);
    scroller->setViewPosition (rememberedView);
    content->addMouseListener (scroller, true);

    if (popOut && slidePanel != nullptr)
        detachPanel();

    // Applies the old selection to the new buttons: marker, opener picture and the rememberedView
    // that openPanel scrolls to.
    selectItem (selectedIndex);
}

void GenericImageList::addCloseButton (juce::Component& panel)
{
    auto* button = new juce::ImageButton ("ImageListCancel");
    const auto picture = closeButtonPicture();
    setPictureImages (*button, picture, 1.0f, 1.0f, 0.7f, false);
    panel.addAndMakeVisible (button);

    // Expressions cannot name a component's own width: the halves are written out.
    const int halfW = picture.getWidth() / 4, halfH = picture.getHeight() / 2;

    // The docked button is centred on the panel. The other form sits 25 further left: in a
    // floating panel 256 + 50 wide the middle is 153, so the button runs from 82 to 174, centred
    // on 128, the middle of the visible 256.
    if (docked && ! usesCallOut)
        kvSetRelativeBounds (*button, "(parent.width / 2) - " + juce::String (halfW) + ", parent.height - 31 - 17, left + "
                                      + juce::String (picture.getWidth() / 2) + ", top + " + juce::String (halfH));
    else
        kvSetRelativeBounds (*button, "(parent.width / 2) - 46 - 25, parent.height - 31 - 30 + 1, left + 92, top + 31");

    // The label lies over the button (a button does not delete its children).
    auto* label = new juce::Label ("cancelImageListLabel", "Close");
    label->setFont (juce::Font (12.0f));
    label->setColour (juce::Label::textColourId, labelColour);
    label->setJustificationType (juce::Justification::centred);
    // The label covers the button, so clicks have to pass through it.
    label->setInterceptsMouseClicks (false, false);
    label->setSize (190, 23);
    panel.addAndMakeVisible (label);
    if (&panel == this)
        frameParts.add (label);
    label->setCentrePosition (button->getBounds().getCentre());
    // The button is placed by an expression and may move later; the follower is told of it and
    // holds the label for that purpose.
    button->addComponentListener (&closeLabelFollower);
    closeLabelFollower.label = label;
    button->addListener (this);
    closeButton = button;

    if (&panel == this)
        frameParts.add (button);

    if (! docked && ! usesCallOut)
    {
        // Offered in the floating panel's layout. Its changes arrive in controlChanged, which
        // stores them.
        closeCheckbox = new KvCheckbox ("shouldCloseImageListCheckbox", "Check to Auto-Close", this);
        if (auto* text = closeCheckbox->getTitleLabel())
            text->setColour (juce::Label::textColourId, juce::Colour (154, 155, 157));
        panel.addAndMakeVisible (closeCheckbox);
        kvSetRelativeBounds (*closeCheckbox, "(parent.width / 2) - 80 + 4, parent.height - 31 + 7, left + 160, top + 14");
        closeCheckbox->setChecked (shouldCloseAfterChoice());
    }
}

void GenericImageList::clearContent()
{
    // The preview may show a component that belongs to one of the buttons about to go.
    ImageListHover::dismiss();

    itemButtons.clear();

    // The follower is a member of the list and outlives the button, so it is unhooked while the
    // button still exists.
    if (closeButton != nullptr)
        closeButton->removeComponentListener (&closeLabelFollower);

    closeLabelFollower.label = nullptr;

    // The inline frame lives in the list itself; it goes with the content.
    for (auto& part : frameParts)
        std::unique_ptr<juce::Component> (part.getComponent()).reset();

    frameParts.clear();
    // Plain pointers into the content being deleted. They are cleared so that the null checks
    // elsewhere hold and build can start again.
    highlight = nullptr;
    inside = nullptr;
    closeButton = nullptr;
    closeCheckbox = nullptr;

    // The scroller goes before the panel that holds it.
    std::unique_ptr<KvScroller> doomed (scroller);
    scroller = nullptr;
    doomed.reset();

    if (popOut)
    {
        // The box goes before the panel it shows, and a running slide is cancelled before its
        // panel is deleted.
        callOutBox.reset();

        if (slidePanel != nullptr)
            animator.cancelAnimation (slidePanel.get(), false);

        slidePanel.reset();
        callOutPanel.reset();
    }
}

//==============================================================================
void GenericImageList::detachPanel()
{
    // A panel out of the tree must not re-evaluate its expression against no parent.
    slidePanel->setPositioner (nullptr);

    if (auto* parent = slidePanel->getParentComponent())
        parent->removeChildComponent (slidePanel.get());
}

void GenericImageList::setOpenerPicture (const juce::Image& picture)
{
    if (opener != nullptr)
        if (auto* button = dynamic_cast<juce::ImageButton*> (opener))
            setPictureImages (*button, picture, 0.8f, 0.9f, 1.0f, true);
}

void GenericImageList::moveHighlightTo (juce::Button* button)
{
    if (highlight != nullptr && button != nullptr)
        highlight->setTopLeftPosition (button->getX() - 3, button->getY() - 3);
}

void GenericImageList::selectItem (int index)
{
    if (itemCount == 0)
    {
        // Without items there is no cell to mark, so the marker is moved out of sight.
        if (highlight != nullptr)
            highlight->setTopLeftPosition (-200, -200);
        return;
    }

    // Stored even if the button does not exist yet; build calls selectItem again with this value
    // once the cells are there.
    selectedIndex = index;
    auto* button = itemButtons[index];
    moveHighlightTo (button);

    // No item chosen (-1): the marker leaves the grid rather than stay on a stale item.
    if (button == nullptr && highlight != nullptr)
        highlight->setTopLeftPosition (-200, -200);

    if (popOut && index >= 0 && index < itemCount)
        setOpenerPicture (itemImage (index));

    if (button != nullptr)
    {
        const int top = button->getY();
        // Leaves one and a half cells visible above the selection. With cells of 68, t is 102: a
        // row at 248 gives a view position of 146, while the first row at 5 gives 0, as values up
        // to 9 count as the top. The position is stored here and used when the view is next set.
        const int t = cellSize + cellSize / 2;
        int s = t < top ? top - t : top;
        rememberedView = { 0, s <= 9 ? 0 : s };
    }
}

void GenericImageList::selectItemNamed (const juce::String& name)
{
    if (itemCount == 0)
    {
        selectItem (0);
        return;
    }

    const auto bare = name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : name;
    // The first item is selected when no name matches, which is also the case for embedded
    // pictures, as they have no names. If several match, the last one wins; case is ignored.
    int found = 0;

    for (int i = 0; i < itemCount && i < items.size(); ++i)
        if (items[i].equalsIgnoreCase (bare))
            found = i;

    selectItem (found);
}

//==============================================================================
void GenericImageList::clickOpener()
{
    // Takes the same path as a real click, so it opens or closes the panel according to the
    // opener's current name.
    if (opener != nullptr)
        buttonClicked (opener);
}

void GenericImageList::rememberViewPosition()
{
    if (scroller != nullptr)
        rememberedView = scroller->getViewPosition();
}

void GenericImageList::openPanel()
{
    if (buildsItemsOnOpen)
    {
        // The panel was built without its cells, and build would keep that content, so it is
        // cleared and made again in full.
        clearContent();
        build (false);
    }

    auto* main = mainComponent();

    if (usesCallOut)
    {
        if (callOutPanel == nullptr || main == nullptr)
            return;

        callOutBox.reset();
        // The opener's area in the main component's coordinates, to which the call-out box is
        // attached.
        const auto area = main->getLocalArea (opener, opener->getLocalBounds());
        callOutBox = std::make_unique<KvCallOutBox> (*callOutPanel, area, main, 0);
        // A dismissal from outside comes back through controlChanged.
        callOutBox->dismissCallback = this;
        if (auto* host = KvWidgetHost::current())
        {
            host->enterModalComponent (callOutBox.get(), false);
        }
        open = true;
        return;
    }

    // A click during a slide is ignored, whichever way the panel is moving.
    if (slidePanel == nullptr || main == nullptr || animator.isAnimating (slidePanel.get()))
        return;

    main->addAndMakeVisible (*slidePanel);
    // Puts the panel just outside the right edge, where the slide begins.
    kvSetRelativeBounds (*slidePanel, closedPanelBounds());
    slidePanel->setWantsKeyboardFocus (true);     // for Escape
    slidePanel->toFront (true);

    auto target = slidePanel->getBounds();
    // In a main component 1000 wide, a docked panel moves from 1001 to 0. A floating one 256 + 50
    // wide goes to 1001 - 306 - 1 + 50 = 744, so that 256 pixels show.
    target.setX (target.getX() - target.getWidth() - 1 + (docked ? 0 : floatingExtra));
    const int ms = docked ? 0 : animationMs;
    animator.animateComponent (slidePanel.get(), target, 1.0f, ms, false, 0.0, 1.0);

    if (scroller != nullptr)
        scroller->setViewPosition (rememberedView);

    startTimer (openedTimer, juce::jmax (1, ms));
    // A close step still waiting would detach the panel that has just been opened.
    stopTimer (closedTimer);
    opener->setName ("ImageButtonOpened");

    if (! docked)
        if (auto* host = KvWidgetHost::current())
        {
            host->enterModalComponent (slidePanel.get(), false);
            // Remembers that the panel was made modal, so that endModal leaves that state once and
            // not for a docked panel.
            modalEntered = true;
        }

    // Read again at each opening, since the stored choice may have changed after the panel was
    // built.
    if (closeCheckbox != nullptr)
        closeCheckbox->setChecked (shouldCloseAfterChoice());

    slidePanel->addKeyListener (this);
    open = true;
}

void GenericImageList::closeAnimated()
{
    if (usesCallOut)
    {
        if (callOutBox != nullptr)
        {
            // endModal looks at callOutBox, so it has to run before the box is deleted.
            endModal();
            callOutBox.reset();
        }
        open = false;
        return;
    }

    // Nothing to do when the panel is already moving or is not on show.
    if (slidePanel == nullptr || animator.isAnimating (slidePanel.get()) || slidePanel->getParentComponent() == nullptr)
        return;

    auto* main = mainComponent();
    const int distance = docked ? (main != nullptr ? main->getWidth() : 0) + 1 : floatingWidth + 1;
    const int ms = docked ? 0 : animationMs;
    animator.animateComponent (slidePanel.get(), slidePanel->getBounds().translated (distance, 0), 1.0f, ms, false, 0.0, 1.0);

    // Two steps follow the slide: closedTimer detaches the panel, and modalEndTimer ends the modal
    // state and may clear the content. A docked panel has no slide time, but still waits one
    // millisecond, until this call has returned.
    startTimer (closedTimer, juce::jmax (1, ms));
    startTimer (modalEndTimer, juce::jmax (1, ms));
    stopTimer (openedTimer);

    if (opener != nullptr)
        opener->setName ("ImageButtonClosed");

    open = false;
}

void GenericImageList::closeImmediately()
{
    // No delayed step may run after this. It also drops a choice still waiting on reportTimer,
    // though selectedIndex keeps it.
    for (auto id : { (int) openedTimer, (int) closedTimer, (int) reportTimer, (int) modalEndTimer })
        stopTimer (id);

    if (slidePanel != nullptr)
        animator.cancelAnimation (slidePanel.get(), false);

    // Ends the modal state before the box is deleted or the panel detached below.
    endModal();

    if (usesCallOut)
        callOutBox.reset();
    else if (slidePanel != nullptr && slidePanel->getParentComponent() != nullptr)
        detachPanel();

    if (opener != nullptr)
        opener->setName ("ImageButtonClosed");

    open = false;
}

void GenericImageList::endModal()
{
    auto* host = KvWidgetHost::current();

    if (usesCallOut && callOutBox != nullptr && callOutBox->isCurrentlyModal())
    {
        if (host != nullptr)
            host->exitModalComponent (callOutBox.get());
        else
            callOutBox->exitModalState (0);
    }

    if (modalEntered && slidePanel != nullptr)
    {
        // Cleared before the exit call, so that a nested call to endModal finds nothing left to
        // do.
        modalEntered = false;
        if (host != nullptr)
            host->exitModalComponent (slidePanel.get());
        else
            slidePanel->exitModalState (0);
    }
}

void GenericImageList::buttonClicked (juce::Button* button)
{
    const auto name = button->getName();

    // The opener is recognised by its name, which the opening and closing methods change; the
    // close button is told apart by name too, and the cells by their presence in itemButtons.
    if (name == "ImageButtonClosed")
    {
        openPanel();
        return;
    }

    if (name == "ImageButtonOpened")
    {
        closeAnimated();
        return;
    }

    if (name == "ImageListCancel")
    {
        if (ownerHandlesClose && closeHandler != nullptr)
            closeHandler->imageListCloseClicked (button);
        else
            closeAnimated();
        return;
    }

    if (! itemButtons.contains (button))
        return;

    // Keeps the scroll position at which the user chose, for the next time the content is shown.
    rememberViewPosition();
    selectedIndex = name.getIntValue();
    moveHighlightTo (button);

    if (popOut)
        setOpenerPicture (itemImage (selectedIndex));

    if (popOut && usesCallOut)
    {
        // The report is only queued here and runs after this click. The box is then deleted, but
        // the panel with the clicked button stays with the list.
        reportSoon();
        open = false;
        endModal();
        callOutBox.reset();
    }
    else if (popOut && shouldCloseAfterChoice())
    {
        closeAnimated();
        // The callback waits for reportDelayMs, so that the closing slide is under way before its
        // work begins.
        startTimer (reportTimer, reportDelayMs);
        open = false;
    }
    else
    {
        reportSoon();
    }
}

void GenericImageList::controlChanged (juce::Component* control)
{
    if (control == callOutBox.get())
    {
        // The call-out was dismissed from outside: forget it once its event has returned.
        open = false;
        endModal();
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<GenericImageList> (this)]
        {
            // By the time this runs the list may be gone, or a new box may have been opened; a box
            // that is not dismissed is kept.
            if (safe != nullptr && safe->callOutBox != nullptr && safe->callOutBox->dismissed)
                safe->callOutBox.reset();
        });
        return;
    }

    if (control == closeCheckbox && closeCheckbox != nullptr)
        if (auto* stored = settings())
        {
            // Stored and saved at once, so the next shouldCloseAfterChoice already sees the new
            // value.
            stored->setValue (shouldCloseKey, closeCheckbox->isChecked());
            if (auto* host = KvWidgetHost::current())
                host->saveUserSettings();
        }
}

bool GenericImageList::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Returning false lets other keys go on to whoever handles them next.
    if (key != juce::KeyPress::escapeKey)
        return false;

    // The handler receives the close button as its argument, so this path needs one to exist;
    // otherwise Escape closes the panel as the button would.
    if (ownerHandlesClose && closeHandler != nullptr && closeButton != nullptr)
        closeHandler->imageListCloseClicked (closeButton);
    else
        closeAnimated();

    return true;
}

bool GenericImageList::shouldCloseAfterChoice()
{
    if (auto* stored = settings())
        return KvPropertySet::boolIn (*stored, shouldCloseKey, true);

    // Without stored settings the panel closes after a choice, the same default as for a missing
    // key.
    return true;
}

void GenericImageList::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The shared animator announces every animation of the program; only our own
    // report goes through the asynchronous update.
    juce::ignoreUnused (source);
}

void GenericImageList::handleAsyncUpdate()
{
    // Several choices made before this runs are merged into one report, which carries the latest
    // index.
    if (callback != nullptr)
        callback->imageSelected (this, selectedIndex);
}

void GenericImageList::timerCallback (int timerId)
{
    // Timers repeat until stopped, and each of these steps is meant to happen once.
    stopTimer (timerId);

    switch (timerId)
    {
        case openedTimer:
            // The slide has ended at fixed pixels. An expression takes over so that the panel
            // follows later resizes; without an effect panel to refer to, the height is written in
            // as a number.
            if (slidePanel != nullptr && slidePanel->getParentComponent() != nullptr)
            {
                if (docked)
                    kvSetRelativeBounds (*slidePanel, "0, 0, left + parent.width, top + parent.height");
                else if (effectPanel() != nullptr)
                    kvSetRelativeBounds (*slidePanel, "parent.width - 256, 33, left + 256 + 50, top + effectControlComponent.height");
                else
                    kvSetRelativeBounds (*slidePanel, "parent.width - 256, 33, left + 256 + 50, top + " + juce::String (slideHeight()));
            }
            break;

        case closedTimer:
            // The panel may already be gone, because the modalEndTimer step can clear the content
            // first.
            if (slidePanel != nullptr)
            {
                kvSetRelativeBounds (*slidePanel, closedPanelBounds());
                detachPanel();
            }
            break;

        case reportTimer:
            reportSoon();
            break;

        case modalEndTimer:
            // The modal state is left before clearContent deletes the panel. Lists that build
            // their cells on opening free them here and make them again next time.
            endModal();
            if (buildsItemsOnOpen)
                clearContent();
            break;

        default:
            break;
    }
}

#pragma once

#include "widgets/base/KvColorComponent.h"
#include "widgets/base/KvComponent.h"
#include "widgets/base/KvControlChangedCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class GenericImageList;
class KvCallOutBox;
class KvCheckbox;
class KvPanelComponent;
class KvScroller;

/** The owner of a picture list: told of the chosen item, one message-loop turn later. */
class GenericImageListCallback
{
public:
    virtual ~GenericImageListCallback() = default;
    virtual void imageSelected (GenericImageList* list, int index) { juce::ignoreUnused (list, index); }
};

/** An owner that closes the list itself: receives the Close button. */
class GenericImageListCloseHandler
{
public:
    virtual ~GenericImageListCloseHandler() = default;
    virtual void imageListCloseClicked (juce::Button* closeButton) = 0;
};

/** A component that deletes all its children when it goes. */
class KvDeleteChildrenComponent : public juce::Component
{
public:
    explicit KvDeleteChildrenComponent (const juce::String& name = {}) : juce::Component (name) {}
    ~KvDeleteChildrenComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvDeleteChildrenComponent)
};

/** The sliding panel beside the effect panel: a click outside it while modal closes the list. */
class ImageListModalContainer : public KvDeleteChildrenComponent
{
public:
    explicit ImageListModalContainer (GenericImageList& owner);
    void inputAttemptWhenModal() override;

private:
    GenericImageList& list;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageListModalContainer)
};

/** The 300 x 300 preview of an item picture. */
class ImageListButtonHoverOverComponent : public KvColorComponent
{
public:
    explicit ImageListButtonHoverOverComponent (const juce::Image& picture);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageListButtonHoverOverComponent)
};

/** An item button that shows its picture large while the pointer rests on it. */
class ImageListButton : public juce::ImageButton,
                        public juce::MultiTimer
{
public:
    explicit ImageListButton (const juce::String& name);
    ~ImageListButton() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback (int timerId) override;

    /** The preview component while one exists. */
    juce::Component* getHoverComponent() const noexcept     { return hoverComponent.get(); }

private:
    std::unique_ptr<ImageListButtonHoverOverComponent> hoverComponent;

    void closePreview();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageListButton)
};

/**
    The scrolling grid of picture buttons from which the user picks one item, inline or as
    a pop-out (a call-out, or a panel sliding in from the right edge of the main window).
    Items come from a group of the image pack or from encoded pictures the owner supplies.
*/
class GenericImageList : public KvComponent,
                         public juce::Button::Listener,
                         public juce::MultiTimer,
                         public juce::ChangeListener,
                         public juce::AsyncUpdater,
                         public KvControlChangedCallback,
                         public juce::KeyListener
{
public:
    GenericImageList (bool docked, bool usesCallOut, const juce::String& contentBounds, bool ownerHandlesClose);
    ~GenericImageList() override;

    GenericImageListCallback* callback = nullptr;
    GenericImageListCloseHandler* closeHandler = nullptr;

    // Set by the owner before the first build.
    bool popOut = false;
    bool showsHighlight = true;
    bool showsNumbers = true;
    bool insetsCells = false;
    bool showsCellBacking = true;
    bool hoverPreview = false;
    bool buildsItemsOnOpen = false;
    int rows = 0;
    juce::String title = "null";

    /** The owner's encoded pictures, one per item; used while the source name is empty. */
    void setEmbeddedPictures (std::vector<juce::MemoryBlock> pictures);

    virtual bool isOpen() const                 { return open; }

    /** Whether the sliding panel is moving; clicks on the opener are ignored meanwhile. */
    bool isSliding() const;
    virtual void clickOpener();
    virtual void rebuild();
    virtual void reloadItems();
    virtual void discardContent()               { clearContent(); }
    virtual int setSource (const juce::String& groupName);
    virtual void setColumns (int count);
    void controlChanged (juce::Component* control) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    void buttonClicked (juce::Button* button) override;
    virtual void selectItem (int index);
    virtual void selectItemNamed (const juce::String& name);
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void handleAsyncUpdate() override;
    void timerCallback (int timerId) override;
    virtual void closeList()                    { closeAnimated(); }

    /** Closes the list on the spot, before an owner acts on a choice or goes away: no
        timers, no animation, no pop-out left in the main component, no modal state; the
        next click on the opener opens it again. */
    virtual void closeImmediately();
    virtual void closeAnimated();
    virtual juce::Image itemImage (int index);
    virtual void build (bool leaveOutItems);
    virtual void clearContent();

    //==============================================================================
    int getItemCount() const noexcept           { return itemCount; }
    int getColumns() const noexcept             { return columns; }
    int getCellSize() const noexcept            { return cellSize; }
    int getGap() const noexcept                 { return gap; }
    int getSelectedIndex() const noexcept       { return selectedIndex; }
    /** The item's name without its extension; empty outside the items. */
    juce::String getItemName (int index) const  { return index >= 0 && index < itemCount ? items[index] : juce::String(); }
    bool isHorizontal() const noexcept          { return horizontal; }
    KvScroller* getScroller() const noexcept    { return scroller; }
    juce::Component* getSlidePanel() const noexcept     { return slidePanel.get(); }
    juce::Button* getOpener() const noexcept    { return opener; }
    juce::Component* getHighlight() const noexcept      { return highlight; }
    juce::Button* getItemButton (int index) const;
    juce::Button* getCloseButton() const noexcept       { return closeButton; }
    juce::Point<int> getRememberedViewPosition() const noexcept { return rememberedView; }

    static constexpr const char* shouldCloseKey = "shouldCloseImageList";
    static constexpr int animationMs = 300;
    static constexpr int reportDelayMs = 350;
    static constexpr int floatingWidth = 256;
    static constexpr int floatingExtra = 50;

    enum Timer
    {
        openedTimer = 100,
        closedTimer = 101,
        reportTimer = 102,
        modalEndTimer = 103
    };

    /** The stored "shouldCloseImageList" (true when nothing is stored). */
    static bool shouldCloseAfterChoice();

protected:
    /** For lists whose pictures come from an itemImage override rather than a source. */
    void setItemCount (int count) noexcept      { itemCount = count; }

private:
    bool docked;
    bool usesCallOut;
    bool ownerHandlesClose;
    juce::String contentBounds;

    juce::String sourceName;
    std::vector<juce::MemoryBlock> embedded;
    juce::StringArray items;
    int itemCount = 0;
    int columns = 0;
    int cellSize = 100;
    int gap = 15;
    int selectedIndex = 0;
    bool open = false;
    bool horizontal = false;
    juce::Point<int> rememberedView;

    KvScroller* scroller = nullptr;             // owned by the component tree
    juce::Component* inside = nullptr;          // owned by the scroller
    juce::Component* highlight = nullptr;       // owned by inside
    juce::Button* opener = nullptr;             // owned by the list
    juce::Button* closeButton = nullptr;        // owned by the panel
    KvCheckbox* closeCheckbox = nullptr;        // owned by the panel
    juce::Array<juce::Button*> itemButtons;

    std::unique_ptr<juce::Component> slidePanel;
    std::unique_ptr<KvPanelComponent> callOutPanel;
    std::unique_ptr<KvCallOutBox> callOutBox;
    juce::ComponentAnimator& animator;
    bool modalEntered = false;

    juce::Component* mainComponent() const;
    juce::Component* effectPanel() const;
    int slideTop() const;
    int slideHeight() const;
    int slideWidth() const;
    juce::String closedPanelBounds() const;
    void openPanel();
    void reportSoon()                           { triggerAsyncUpdate(); }
    void moveHighlightTo (juce::Button* button);
    void setOpenerPicture (const juce::Image& picture);
    void addCloseButton (juce::Component& panel);
    void rememberViewPosition();
    void endModal();
    void detachPanel();

    // Keeps the Close label centred on its button.
    struct LabelFollower : juce::ComponentListener
    {
        juce::Component::SafePointer<juce::Component> label;
        void componentMovedOrResized (juce::Component& button, bool, bool) override
        {
            if (auto* l = label.getComponent())
                l->setCentrePosition (button.getBounds().getCentre());
        }
    };
    LabelFollower closeLabelFollower;
    juce::Array<juce::Component::SafePointer<juce::Component>> frameParts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericImageList)
};

#pragma once

#include "widgets/base/KvComponent.h"

#include <memory>
#include <vector>

class KvColorComponent;
class KvProShareDialogCallback;
class KvScroller;

/** One entry of a share list. */
struct ProShareObject
{
    virtual ~ProShareObject() = default;

    juce::String name { "Blank" };
    juce::Image icon;
    int id = 0;
};

/**
    The content of a share call-out: a vertically scrolling list of headings and entries,
    each entry a wide button with an icon and a label whose id the callback hears when it
    is clicked. The owner prepares the list, adds headings and entries, shows it, and
    clears it when the call-out goes; the next opening fills it again.
*/
class KvProShareController : public KvComponent,
                             private juce::Button::Listener
{
public:
    explicit KvProShareController (KvProShareDialogCallback* callback);
    ~KvProShareController() override;

    /** Makes the scroller and its content; the owner calls it before adding items,
        while the list is not prepared. */
    void prepareItems();

    /** prepareItems, remembering the button the list is shown for. */
    void prepareForButton (juce::Component* button);

    /** A heading with a separator below it. */
    void addSectionTitle (const juce::String& title);

    /** An entry; its button is named after the id. */
    void addItem (const juce::String& text, const juce::Image& icon, int itemId);

    /** Removes everything and starts the layout again; nothing when never prepared. */
    void clearItems();

    /** A disabled entry is drawn dimmed and ignores clicks. */
    void setItemEnabled (int itemId, bool enabled);
    bool isItemEnabled (int itemId) const;

    /** Forgets the button and clears the list. */
    void close();

    /** Where the next heading or entry goes: the height the list needs. */
    int getContentHeight() const noexcept               { return cursorY; }

    bool isPrepared() const noexcept                    { return prepared; }
    bool isEmpty() const noexcept                       { return layout.empty(); }
    juce::Component* getPreparedButton() const noexcept { return preparedButton.getComponent(); }
    KvScroller* getScroller() const noexcept            { return scroller.get(); }
    juce::Component* getContent() const noexcept;

    /** What the list holds, in order. */
    struct Entry
    {
        juce::String text;
        int id = 0;
        bool isTitle = false;
    };
    std::vector<Entry> getEntries() const               { return layout; }
    const std::vector<std::unique_ptr<ProShareObject>>& getObjects() const noexcept { return entries; }

    /** The button of an entry id, or null. */
    juce::Button* getItemButton (int itemId) const;

    /** The heading labels, in order. */
    std::vector<juce::Label*> getHeadingLabels() const;

    /** Escape asks the owner to close the list. */
    bool keyPressed (const juce::KeyPress& key) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;

    static constexpr int defaultItemHeight = 32;
    static constexpr int defaultItemGap = 8;
    static constexpr int defaultMargin = 20;
    static constexpr int startY = 8;
    static constexpr int headingSpace = 15;
    static constexpr const char* closeButtonName = "closeImage";
    static constexpr const char* labelName = "KvShareDialogButtonLabel";

    /** The entry's button that reports clicks (named after the id). */
    void buttonClicked (juce::Button* button) override;

private:
    void addSeparator (int x, int y, int width);
    void resizeContent();

    KvProShareDialogCallback* callback;
    juce::Component::SafePointer<juce::Component> preparedButton;
    std::vector<std::unique_ptr<ProShareObject>> entries;
    std::unique_ptr<KvScroller> scroller;
    KvColorComponent* content = nullptr;          // owned by the scroller
    int itemHeight = defaultItemHeight;
    int itemGap = defaultItemGap;
    int margin = defaultMargin;
    int cursorY = startY;
    bool prepared = false;
    std::vector<Entry> layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvProShareController)
};

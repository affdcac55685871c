#pragma once

#include "widgets/base/KvComponent.h"

#include <memory>
#include <vector>

class KvProShareDialogCallback;

/**
    The list of a share call-out: section titles and rows, each row an icon, a text and
    an id that the callback hears when the row is clicked. The rows scroll when the list
    is shown shorter than its content. The owner fills it once and shows it in a call-out
    as often as it likes.
*/
class KvProShareController : public KvComponent,
                             private juce::Button::Listener
{
public:
    explicit KvProShareController (KvProShareDialogCallback* callback);
    ~KvProShareController() override;

    /** Remembers the button the list belongs to. */
    void prepareForButton (juce::Component* button);

    void addSectionTitle (const juce::String& title);
    void addItem (const juce::String& text, const juce::Image& icon, int itemId);

    /** A disabled row is drawn dimmed and ignores clicks. */
    void setItemEnabled (int itemId, bool enabled);
    bool isItemEnabled (int itemId) const;

    /** Forgets the button and returns the list to its top. */
    void close();

    /** The height all sections and rows need. */
    int getContentHeight() const noexcept;

    /** Compact rows are lower. */
    void setCompact (bool shouldBeCompact);
    bool isCompact() const noexcept                     { return compact; }

    bool isEmpty() const noexcept                       { return entries.empty(); }
    juce::Component* getPreparedButton() const noexcept { return preparedButton.getComponent(); }

    /** What the list holds, in order: titles have the id titleId. */
    struct Entry
    {
        juce::String text;
        int id = 0;
        bool isTitle = false;
    };
    std::vector<Entry> getEntries() const;

    /** The row of an item id, or null. */
    juce::Button* getItemButton (int itemId) const;

    void resized() override;
    void paint (juce::Graphics& g) override;

    static constexpr int titleHeight = 28;
    static constexpr int rowHeight = 40;
    static constexpr int compactRowHeight = 34;
    static constexpr int iconSide = 24;

private:
    class Row;
    struct Record
    {
        juce::String text;
        int id = 0;
        juce::Component* component = nullptr;   // owned by the list
        bool isTitle = false;
    };

    void buttonClicked (juce::Button* button) override;
    void layoutRows();

    KvProShareDialogCallback* callback;
    juce::Component::SafePointer<juce::Component> preparedButton;
    juce::Viewport* scroller = nullptr;        // owned as a child
    juce::Component* list = nullptr;            // owned by the scroller
    std::vector<Record> entries;
    bool compact = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvProShareController)
};

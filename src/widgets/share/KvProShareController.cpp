/*
 * Builds a scrolling list of headings and icon entries, placing each one at a running vertical
 * position, cursorY, that also decides the content height. prepareItems creates the scroller and
 * content, and the add methods call it themselves if needed. Each entry button carries its id as
 * its name, which is how clicks and lookups find their way back to the entry. clearItems tears
 * everything down and returns to the empty, opaque state, from which the list can be prepared
 * again.
 */
#include "widgets/share/KvProShareController.h"

#include "foundation/KvNamedResources.h"
#include "widgets/base/KvColorComponent.h"
#include "widgets/base/KvImageComponent.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/base/KvWidgetImages.h"
#include "widgets/buttons/KvImageButton.h"
#include "widgets/scroller/KvScroller.h"
#include "widgets/share/KvProShareDialogCallback.h"

namespace
{
    const juce::Colour textColour { 250, 250, 250 };
    constexpr float disabledAlpha = 0.35f;
    constexpr int scrollBarThickness = 10;

    juce::Image separatorImage()  { return KvWidgetImages::get (KvResourceNames::popoverRowSeparator); }
    juce::Image entryBackground() { return KvWidgetImages::get (KvResourceNames::popoverRowHighlight); }

    // The label comes back without a parent; the caller must add it to a component. It lets clicks
    // through, so one placed on an entry does not block the button.
    juce::Label* makeLabel (const juce::String& text, float fontHeight)
    {
        auto* label = new juce::Label (KvProShareController::labelName, text);
        label->setFont (juce::Font (fontHeight, juce::Font::plain));
        label->setColour (juce::Label::textColourId, textColour);
        label->setJustificationType (juce::Justification::centredLeft);
        label->setInterceptsMouseClicks (false, false);
        return label;
    }
}

KvProShareController::KvProShareController (KvProShareDialogCallback* callbackToUse)
    : KvComponent (juce::String()), callback (callbackToUse)
{
    setOpaque (true);
}

KvProShareController::~KvProShareController()
{
    // Unregisters this object from the entry buttons while the members are still alive.
    clearItems();
}

juce::Component* KvProShareController::getContent() const noexcept
{
    return content;
}

void KvProShareController::prepareItems()
{
    if (prepared)
        return;

    prepared = true;
    // paint fills the background only while the component is opaque, so from here on whatever lies
    // behind the list shows through.
    setOpaque (false);

    scroller = std::make_unique<KvScroller> ("KvProShareControllerScroller");
    scroller->setComponentID ("scrollerComponent");
    addAndMakeVisible (*scroller);
    kvSetRelativeBounds (*scroller, "0, 0, left + parent.width, top + parent.height");
    // The content takes its width from the scroller below, and entries take theirs from the
    // content as they are added. The controller therefore needs its final width before the list is
    // prepared.
    scroller->setBounds (getLocalBounds());
    scroller->setScrollBarsShown (true, false);
    scroller->setScrollBarThickness (scrollBarThickness);
    scroller->horizontal = false;

    content = new KvColorComponent();
    content->setColor (KvColorComponent::wordFromBytes (0, 255, 255, 255));
    content->setOpaque (false);
    content->setSize (scroller->getWidth(), cursorY + 5);
    scroller->setViewedComponent (content, true);

    setWantsKeyboardFocus (true);
    // Focus can only be taken on screen; parentHierarchyChanged asks again when the list is put
    // into its call-out.
    grabKeyboardFocus();
}

void KvProShareController::prepareForButton (juce::Component* button)
{
    // Stored even when the list is already prepared; prepareItems then returns at once and the
    // existing entries stay.
    preparedButton = button;
    prepareItems();
}

// Needs the content to exist. The line is drawn at half the image's height but at least 1 high, so
// an empty image still gives a valid size.
void KvProShareController::addSeparator (int x, int y, int width)
{
    const auto image = separatorImage();
    auto* separator = new KvImageComponent ("shareSeparator");
    separator->setImage (image, juce::RectanglePlacement::stretchToFit);
    separator->setInterceptsMouseClicks (false, false);
    content->addAndMakeVisible (separator);
    separator->setBounds (x, y, width, juce::jmax (1, image.getHeight() / 2));
}

void KvProShareController::resizeContent()
{
    // Runs after each addition so that the scroll range follows cursorY. It does not move or widen
    // entries that are already placed.
    content->setSize (scroller->getWidth(), cursorY + 5);
}

void KvProShareController::addSectionTitle (const juce::String& title)
{
    if (! prepared)
        prepareItems();

    // Only a heading that follows something gets the extra space; the first one stays at the top.
    if (cursorY != startY)
        cursorY += headingSpace;

    auto* label = makeLabel (title, 18.0f);
    content->addAndMakeVisible (label);
    label->setBounds (margin - 15, cursorY - 10, 260, 20);
    // In a fresh list cursorY goes from 8 to 18, where the separator is drawn, and then to 23 for
    // the next item.
    cursorY += 10;

    addSeparator (10, cursorY, content->getWidth() - 20);
    cursorY += 5;

    // Headings carry id 0, so isTitle, not the id, tells them from entries.
    layout.push_back ({ title, 0, true });
    resizeContent();
}

void KvProShareController::addItem (const juce::String& text, const juce::Image& icon, int itemId)
{
    if (! prepared)
        prepareItems();

    auto entry = std::make_unique<ProShareObject>();
    entry->name = text;
    entry->icon = icon;
    entry->id = itemId;
    entries.push_back (std::move (entry));

    const auto background = entryBackground();
    // buttonClicked turns this name back into the number and getItemButton compares against it, so
    // renaming the button would break both.
    auto* button = new KvImageButton (juce::String (itemId));
    // The background has opacity 0 at rest, 0.9 under the mouse and 1.0 when pressed, so the
    // highlight appears only on interaction.
    button->setImages (false, true, false,
                       background, 0.0f, juce::Colours::transparentBlack,
                       background, 0.9f, juce::Colours::transparentBlack,
                       background, 1.0f, juce::Colours::transparentBlack);
    content->addAndMakeVisible (button);
    button->setBounds (margin, cursorY, content->getWidth() - 2 * margin, itemHeight);
    button->addListener (this);

    auto* iconComponent = new KvImageComponent ("shareIcon");
    iconComponent->setImage (icon, juce::RectanglePlacement::stretchToFit);
    iconComponent->setInterceptsMouseClicks (false, false);
    button->addAndMakeVisible (iconComponent);
    // With the default height of 32 the icon is 28 square and ends at 33, so the label starts at
    // 36.
    iconComponent->setBounds (5, 2, itemHeight - 4, itemHeight - 4);

    auto* label = makeLabel (text, 14.0f);
    button->addAndMakeVisible (label);
    label->setBounds (iconComponent->getRight() + 3, 7, 190, 20);

    addSeparator (margin + 3, cursorY + itemHeight + 5, content->getWidth() - margin - 13);
    // Must match the separator above. With defaults and cursorY at 23, the button covers 23 to 55,
    // the separator sits at 60 and the next item starts at 68.
    cursorY += itemHeight + itemGap + 5;

    layout.push_back ({ text, itemId, false });
    resizeContent();
}

void KvProShareController::clearItems()
{
    // The scroller exists exactly while there is something to clear. The remembered button is left
    // alone here; close forgets it.
    if (scroller == nullptr)
        return;

    setOpaque (true);
    entries.clear();
    layout.clear();

    // Has to happen before the scroller goes, since the buttons are deleted with it.
    if (content != nullptr)
        for (auto* child : content->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                button->removeListener (this);

    // The scroller deletes the content's children and the content with itself.
    scroller.reset();
    // The pointer would dangle after the reset; the lookups treat null as an empty list.
    content = nullptr;

    itemHeight = defaultItemHeight;
    itemGap = defaultItemGap;
    margin = defaultMargin;
    cursorY = startY;
    prepared = false;
}

juce::Button* KvProShareController::getItemButton (int itemId) const
{
    if (content == nullptr)
        return nullptr;

    // Searches only direct children of the content. If an id was added twice, the first entry
    // added is the one found.
    for (auto* child : content->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getName() == juce::String (itemId))
            return button;

    return nullptr;
}

std::vector<juce::Label*> KvProShareController::getHeadingLabels() const
{
    std::vector<juce::Label*> labels;

    // Entry captions are children of their buttons, not of the content, so only headings are
    // collected.
    if (content != nullptr)
        for (auto* child : content->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                labels.push_back (label);

    return labels;
}

void KvProShareController::setItemEnabled (int itemId, bool enabled)
{
    // An unknown id is ignored.
    if (auto* button = getItemButton (itemId))
    {
        button->setEnabled (enabled);

        // The framework draws a disabled button's children as they are: dim them here.
        for (auto* child : button->getChildren())
            child->setAlpha (enabled ? 1.0f : disabledAlpha);
    }
}

bool KvProShareController::isItemEnabled (int itemId) const
{
    auto* button = getItemButton (itemId);
    // An id that is not in the list reads as disabled.
    return button != nullptr && button->isEnabled();
}

void KvProShareController::close()
{
    preparedButton = nullptr;
    clearItems();
}

bool KvProShareController::keyPressed (const juce::KeyPress& key)
{
    // Returning false lets other keys travel on to the parent components.
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;

    if (callback != nullptr)
        callback->closeShareCallOut();

    // Escape counts as handled even without a callback.
    return true;
}

void KvProShareController::parentHierarchyChanged()
{
    // Put into the call-out: take the keys, so that Escape reaches the list.
    if (isVisible() && getAlpha() > 0.0f)
    {
        setWantsKeyboardFocus (true);
        grabKeyboardFocus();
    }
}

void KvProShareController::paint (juce::Graphics& g)
{
    // Empty and opaque: nothing shows through.
    if (isOpaque())
        g.fillAll (juce::Colour (38, 38, 40));
}

void KvProShareController::buttonClicked (juce::Button* button)
{
    if (callback == nullptr || button == nullptr || ! button->isEnabled())
        return;

    // Compared before the number is read, because getIntValue would turn this name into item id 0.
    // Nothing touches the button after either call, so the owner may clear the list from inside
    // the callback.
    if (button->getName() == closeButtonName)
        callback->closeShareCallOut();
    else
        callback->menuItemChosen (button->getName().getIntValue());
}

#include "widgets/share/KvProShareController.h"

#include "foundation/KvNamedResources.h"
#include "widgets/base/KvWidgetImages.h"
#include "widgets/share/KvProShareDialogCallback.h"

namespace
{
    const juce::Colour listBackground { 38, 38, 40 };
    const juce::Colour titleColour { 79, 195, 212 };
    const juce::Colour textColour { 250, 250, 250 };
}

/** One row: icon, text, a highlight under the pointer. */
class KvProShareController::Row final : public juce::Button
{
public:
    Row (const juce::String& text, const juce::Image& iconToUse, int itemId)
        : juce::Button (text), icon (iconToUse), id (itemId)
    {
        setComponentID ("shareItem" + juce::String (itemId));
    }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override
    {
        const auto enabled = isEnabled();
        auto area = getLocalBounds();

        if (enabled && (highlighted || down))
        {
            const auto face = KvWidgetImages::get (KvResourceNames::popoverRowHighlight);
            if (face.isValid())
                g.drawImage (face, area.toFloat().reduced (2.0f, 1.0f));
            else
                g.fillAll (titleColour.withAlpha (0.3f));
        }

        g.setOpacity (enabled ? 1.0f : 0.35f);
        auto iconArea = area.removeFromLeft (area.getHeight()).withSizeKeepingCentre (iconSide, iconSide);
        if (icon.isValid())
            g.drawImage (icon, iconArea.toFloat(), juce::RectanglePlacement::centred);

        g.setColour (textColour.withAlpha (enabled ? 1.0f : 0.35f));
        g.setFont (juce::Font (15.0f));
        g.drawText (getButtonText(), area.withTrimmedLeft (4), juce::Justification::centredLeft, true);
    }

    const juce::Image icon;
    const int id;
};

/** A section title, drawn in the accent colour. */
class SectionTitle final : public juce::Component
{
public:
    explicit SectionTitle (const juce::String& text) : juce::Component (text)
    {
        setInterceptsMouseClicks (false, false);
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (titleColour);
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.drawText (getName().toUpperCase(), getLocalBounds().withTrimmedLeft (12), juce::Justification::centredLeft, true);
        g.setColour (textColour.withAlpha (0.15f));
        g.fillRect (12, getHeight() - 1, getWidth() - 24, 1);
    }
};

KvProShareController::KvProShareController (KvProShareDialogCallback* callbackToUse)
    : KvComponent ("KvProShareController"), callback (callbackToUse)
{
    scroller = new juce::Viewport ("shareScroller");
    scroller->setScrollBarsShown (true, false);
    scroller->setScrollBarThickness (8);
    list = new KvComponent ("shareList");
    scroller->setViewedComponent (list, true);
    addAndMakeVisible (scroller);
}

KvProShareController::~KvProShareController()
{
    // The rows live inside the list, which the scroller deletes with itself.
    for (auto& record : entries)
        if (auto* row = dynamic_cast<Row*> (record.component))
            row->removeListener (this);
}

void KvProShareController::prepareForButton (juce::Component* button)
{
    preparedButton = button;
}

void KvProShareController::addSectionTitle (const juce::String& title)
{
    auto* component = new SectionTitle (title);
    list->addAndMakeVisible (component);
    entries.push_back ({ title, 0, component, true });
    layoutRows();
}

void KvProShareController::addItem (const juce::String& text, const juce::Image& icon, int itemId)
{
    auto* row = new Row (text, icon, itemId);
    row->addListener (this);
    list->addAndMakeVisible (row);
    entries.push_back ({ text, itemId, row, false });
    layoutRows();
}

juce::Button* KvProShareController::getItemButton (int itemId) const
{
    for (auto& record : entries)
        if (! record.isTitle && record.id == itemId)
            return static_cast<Row*> (record.component);
    return nullptr;
}

void KvProShareController::setItemEnabled (int itemId, bool enabled)
{
    if (auto* row = getItemButton (itemId))
        row->setEnabled (enabled);
}

bool KvProShareController::isItemEnabled (int itemId) const
{
    auto* row = getItemButton (itemId);
    return row != nullptr && row->isEnabled();
}

void KvProShareController::close()
{
    preparedButton = nullptr;
    scroller->setViewPosition (0, 0);
}

void KvProShareController::setCompact (bool shouldBeCompact)
{
    compact = shouldBeCompact;
    layoutRows();
}

int KvProShareController::getContentHeight() const noexcept
{
    int height = 0;
    for (auto& record : entries)
        height += record.isTitle ? titleHeight : (compact ? compactRowHeight : rowHeight);
    return height;
}

std::vector<KvProShareController::Entry> KvProShareController::getEntries() const
{
    std::vector<Entry> result;
    for (auto& record : entries)
        result.push_back ({ record.text, record.id, record.isTitle });
    return result;
}

void KvProShareController::layoutRows()
{
    const int width = juce::jmax (0, getWidth() - (getContentHeight() > getHeight() ? scroller->getScrollBarThickness() : 0));
    int y = 0;

    for (auto& record : entries)
    {
        const int h = record.isTitle ? titleHeight : (compact ? compactRowHeight : rowHeight);
        record.component->setBounds (0, y, width, h);
        y += h;
    }

    list->setSize (width, y);
}

void KvProShareController::resized()
{
    scroller->setBounds (getLocalBounds());
    layoutRows();
}

void KvProShareController::paint (juce::Graphics& g)
{
    g.fillAll (listBackground);
}

void KvProShareController::buttonClicked (juce::Button* button)
{
    if (auto* row = dynamic_cast<Row*> (button); row != nullptr && callback != nullptr && row->isEnabled())
        callback->menuItemChosen (row->id);
}

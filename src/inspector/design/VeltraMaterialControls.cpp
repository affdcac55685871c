/*
 * A section that edits a design's background material: a solid colour, or a wood with grain
 * direction and tint, and a surface depth in both modes. Grain, colour, tint and slider changes
 * are written straight into the design and then reported through onMaterialChanged. Switching
 * between colour and wood, or picking another wood, is only requested through onTextureChosen; the
 * design is left alone here, and syncFromSettings shows the outcome once it is called.
 * syncFromSettings also chooses which rows are visible, and resized gives every row its place.
 */
#include "inspector/design/VeltraMaterialControls.h"

#include "design/VeltraDesign.h"
#include "presets/lists/KvLabelImageList.h"
#include "widgets/base/KvColorComponent.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/base/KvWidgetImages.h"
#include "widgets/colour/KvColorPicker.h"
#include "widgets/colour/KvLabelColorPicker.h"
#include "widgets/segments/KvSegmentButton.h"
#include "widgets/sliders/KvColorChipSelectionSlider.h"
#include "widgets/sliders/KvLabelSlider.h"

#include <cmath>

namespace
{
    constexpr int rowHeight = 60;
    constexpr int segmentHeight = 27;
    constexpr int iconSide = 30;
    constexpr int iconY = 18;
    constexpr int segmentInset = 8;
    constexpr int chipSide = 50;
    constexpr int sliderRowHeight = 44;
    constexpr juce::int64 iconKeyBase = 0x5665744d61746c00LL;

    const juce::Colour ink (250, 250, 250);

    // The number is also the slot in icons: 0 and 1 belong to the style row, 2 and 3 to the grain
    // row.
    juce::Image drawIcon (int which)
    {
        juce::Image image (juce::Image::ARGB, 48, 48, true);
        juce::Graphics g (image);
        g.setColour (ink);

        switch (which)
        {
            case 0:     // three overlapping rings: colour
                g.drawEllipse (8.0f, 6.0f, 20.0f, 20.0f, 2.0f);
                g.drawEllipse (20.0f, 6.0f, 20.0f, 20.0f, 2.0f);
                g.drawEllipse (14.0f, 18.0f, 20.0f, 20.0f, 2.0f);
                break;

            case 1:     // a board with grain lines: wood
                g.drawRoundedRectangle (6.0f, 12.0f, 36.0f, 24.0f, 3.0f, 2.0f);
                for (float y : { 19.0f, 24.0f, 29.0f })
                    g.drawLine (10.0f, y, 38.0f, y + 1.5f, 1.2f);
                break;

            default:    // grain running top to bottom (2) or side to side (3)
                g.drawRoundedRectangle (10.0f, 10.0f, 28.0f, 28.0f, 3.0f, 2.0f);
                for (float p : { 17.0f, 24.0f, 31.0f })
                {
                    if (which == 2)
                        g.drawLine (p, 13.0f, p, 35.0f, 1.5f);
                    else
                        g.drawLine (13.0f, p, 35.0f, p, 1.5f);
                }
                break;
        }

        return image;
    }

    juce::Image iconImage (int which)
    {
        return KvWidgetImages::drawnOnce (iconKeyBase + which, [which] { return drawIcon (which); });
    }

    // The segments start with a blank text; resized gives them their real captions along with
    // their sizes.
    void buildSegmentRow (KvLabelSegmentController& row, const char* tip0, const char* tip1,
                          KvControlChangedCallback& callback)
    {
        row.addSegments (" ", 1);
        row.addSegmentTooltip (tip0);
        row.addSegments (" ", 1);
        row.addSegmentTooltip (tip1);
        row.setSize (160, rowHeight);
        row.callback = &callback;
        row.buildSegments();
    }

    // For the tint chip, which shows the design's colour without its transparency.
    juce::Colour opaque (juce::Colour c)    { return c.withAlpha ((juce::uint8) 255); }
}

// Makes a readable name from a texture name: "dark_oak_t" loses the ending "_t", becomes "dark
// oak" and then "Dark Oak". Repeated underscores leave no extra spaces, and letters after the
// first of each word keep their case.
juce::String materialDisplayName (const juce::String& textureName)
{
    auto text = textureName.endsWith ("_t") ? textureName.dropLastCharacters (2) : textureName;
    auto words = juce::StringArray::fromTokens (text.replaceCharacter ('_', ' '), " ", "");
    words.removeEmptyStrings();

    for (auto& word : words)
        word = word.substring (0, 1).toUpperCase() + word.substring (1);

    return words.joinIntoString (" ");
}

// Builds the widgets, hooks them to this object and then fills them from the design. The design
// may be null; the methods that read it test for that before they do.
VeltraMaterialControls::VeltraMaterialControls (const juce::String& name, VeltraDesign* designToEdit)
    : design (designToEdit),
      style (name + "Material", "Background Style", nullptr, 0, false),
      grain (name + "Grain", "Grain", nullptr, 0, false)
{
    setName (name);

    buildSegmentRow (style, "Color: choose a solid background color.", "Wood: choose a wood from the library.", *this);
    buildSegmentRow (grain, "Vertical: the wood grain runs top to bottom.",
                     "Horizontal: the wood grain runs side to side.", *this);

    // The picker works on the member colour through its address: refreshColourControls writes the
    // word there, and controlChanged reads the user's choice from it. The tint control shares
    // tintColour in the same way.
    colourPicker = new KvLabelColorPicker (name + "Color", "Color", &colour, true, false);
    colourPicker->label->setVisible (false);
    kvSetRelativeBounds (*colourPicker->picker, "0, 0, parent.width, parent.height");
    colourPicker->changeCallback = this;

    woodList = new KvLabelImageList (name + "WoodChoice", "Wood Choice", "Thumbnail_WoodTextures", "Wood Choice",
                                     false, 0, "0, 0, left + parent.width, top + parent.height", false, true);
    woodList->getCaption()->setVisible (false);
    auto* list = woodList->getImageList();
    kvSetRelativeBounds (*list, "0, 0, parent.width, parent.height");
    list->setColumns (2);
    list->callback = this;
    for (int i = 0; i < list->getItemCount(); ++i)
        if (auto* button = list->getItemButton (i))
        {
            button->setTooltip (materialDisplayName (list->getItemName (i)));
            button->setWantsKeyboardFocus (true);
        }
    if (auto* opener = list->getOpener())
        opener->setTooltip ("Wood Choice: open the wood library.");

    tint = new KvColorChipSelectionSlider (name + "PaperTint", nullptr, "Tint", &tintColour, false, false);
    tint->changeCallback = this;
    surface = new KvLabelSlider (name + "SurfaceTexture", nullptr, "Surface Texture", 0);

    for (auto* slider : { tint->slider, surface->slider })
    {
        slider->setRange (0.0, 1.0, 0.01);
        slider->setTextValueSuffix (" %");
        // Values arrive all through a drag, so the sheet can follow it; sliderDragEnded marks the
        // end.
        slider->setChangeNotificationOnlyOnRelease (false);
        slider->addListener (this);
    }
    tint->slider->setTooltip ("Stain the wood toward the sheet's color, keeping its grain.");
    surface->slider->setTooltip ("Adjust the depth of the surface texture.");

    // The segment rows are members; the others are owned as children. All are placed by resized.
    addForeignChild (&style);
    addForeignChild (&grain);
    juce::Component* owned[] = { colourPicker, woodList, tint, surface };
    for (auto* row : owned)
    {
        // Placed by resized alone: a row's own default place would return whenever the
        // section is re-parented while it is still too narrow to give the row a size.
        if (auto* widget = dynamic_cast<KvComponent*> (row))
            widget->setBoundsInParent ({});
        KvComponent::addAndMakeVisible (row);
        row->setPositioner (nullptr);
    }

    for (int k = 0; k < (int) icons.size(); ++k)
    {
        auto* image = new juce::ImageComponent();
        image->setImage (iconImage (k), juce::RectanglePlacement::centred);
        // The icons lie over the segment buttons, so clicks have to pass through to them.
        image->setInterceptsMouseClicks (false, false);
        (k < 2 ? style : grain).addAndMakeVisible (image);
        icons[(size_t) k] = image;
    }

    setName (name + "MaterialControls");
    // Gives resized a real width to work with before the first sync, which may lay the rows out
    // again.
    setSize (256, colourModeHeight);
    syncFromSettings ({}, {});
    // The sync may have switched to wood, so the height is set again for the mode now in force.
    setSize (getWidth(), heightFor (useWood));
}

// Closes the wood list if it is open and unhooks the list and the segment rows, so that none of
// them calls back into an object being destroyed.
VeltraMaterialControls::~VeltraMaterialControls()
{
    closeWoodList();
    if (auto* list = woodImageList())
        list->callback = nullptr;
    style.callback = nullptr;
    grain.callback = nullptr;
}

GenericImageList* VeltraMaterialControls::woodImageList() const noexcept
{
    return woodList != nullptr ? woodList->getImageList() : nullptr;
}

void VeltraMaterialControls::closeWoodList()
{
    if (auto* list = woodImageList())
        list->closeImmediately();
}

// Copies the design's colour into the words the two pickers work on, then has them show it. A half
// transparent colour goes to the colour picker as it is and to the tint picker with alpha 255. The
// design must not be null here.
void VeltraMaterialControls::refreshColourControls()
{
    colour = KvColorComponent::wordFromColour (design->colour);
    tintColour = KvColorComponent::wordFromColour (opaque (design->colour));
    colourPicker->updateComponent();
    if (tint->picker != nullptr)
        tint->picker->setColourWord (tintColour);
}

// Shows the design's settings, or a wood choice given by the caller in place of the design's own.
// Empty arguments mean "read the design".
void VeltraMaterialControls::syncFromSettings (const juce::String& group, const juce::String& item)
{
    if (design == nullptr)
        return;

    const bool wasWood = useWood;
    // With the wood group the item decides: a name shows the wood rows even if the design is still
    // on colour, and an empty name shows colour. With any other group the design's own flag
    // counts.
    useWood = group == woodGroup ? item.isNotEmpty() : design->useWood;

    style.setSelectedSegment (useWood ? 1 : 0);
    // currentIndex is what controlChanged reads, so it is set together with the highlighted
    // segment.
    style.currentIndex = useWood ? 1 : 0;
    refreshColourControls();
    // Sent without notification, as otherwise the sync would return through sliderValueChanged as
    // an edit.
    tint->slider->setValue (design->tintStrength, juce::dontSendNotification);
    surface->slider->setValue (design->surfaceStrength, juce::dontSendNotification);
    grain.setSelectedSegment (design->grainHorizontal ? 1 : 0);
    grain.currentIndex = design->grainHorizontal ? 1 : 0;

    colourPicker->setVisible (! useWood);
    woodList->setVisible (useWood);
    grain.setVisible (useWood);
    tint->setVisible (useWood);
    surface->setVisible (true);

    // Only a real change of mode moves rows. The section's height is not changed here;
    // onLayoutChanged tells the owner that the layout is different.
    if (useWood != wasWood)
    {
        resized();
        if (onLayoutChanged)
            onLayoutChanged();
    }

    const auto wood = group == woodGroup ? item : design->woodName;
    if (auto* list = woodImageList())
    {
        // Stays -1 when the wood is empty or not in the library; the list then gets no selection
        // and its marker is hidden. If a name occurs twice, the last one counts.
        int match = -1;
        for (int i = 0; i < list->getItemCount(); ++i)
            if (wood.isNotEmpty() && list->getItemName (i) == wood)
                match = i;

        list->selectItem (match);
        if (auto* marker = list->getHighlight())
            marker->setVisible (match >= 0);
    }
}

// Places every row by hand for the current width and mode. It reads useWood, so syncFromSettings
// sets that before calling it.
void VeltraMaterialControls::resized()
{
    const int width = getWidth();
    // The segment rows leave 66 on the right: 50 for the chip and a gap of 16. Width 256 gives min
    // (190, 160) = 160 and halves of 76; width 200 gives 134 and halves of 63. Below 166 the row
    // stays at 100, so the halves never shrink under 46.
    const int g = juce::jmin (juce::jmax (width, 166) - 66, 160);
    const int half = (g - segmentInset) / 2;

    auto placeRow = [half] (KvLabelSegmentController& row, int y, const char* text0, const char* text1,
                            juce::ImageComponent* icon0, juce::ImageComponent* icon1, int rowWidth)
    {
        row.setBounds (0, y, rowWidth, rowHeight);
        auto& segments = *row.segmentController;
        // Without a positioner the segments keep the bounds set on the next line.
        segments.setPositioner (nullptr);
        segments.setBounds (segmentInset, 20, 2 * half, segmentHeight);

        const char* texts[] = { text0, text1 };
        // The second test keeps the index inside texts should a row ever have more than two
        // segments.
        for (int i = 0; i < segments.getNumSegments() && i < 2; ++i)
        {
            auto* button = segments.getButton (i);
            button->setBounds (i * half, 0, half, segmentHeight);
            button->setWantsKeyboardFocus (true);
            button->setButtonText (texts[i]);
            for (auto* child : button->getChildren())
                if (auto* caption = dynamic_cast<juce::Label*> (child))
                {
                    caption->setSize (juce::jmax (0, half - 5), 23);
                    caption->setCentreRelative (0.5f, 0.5f);
                }
        }

        // Centres each icon in its half: with halves of 76 the first starts at 8 + 23 = 31 and the
        // second at 8 + 76 + 23 = 107.
        icon0->setBounds (segmentInset + (half - iconSide) / 2, iconY, iconSide, iconSide);
        icon1->setBounds (segmentInset + half + (half - iconSide) / 2, iconY, iconSide, iconSide);
    };

    placeRow (style, 0, "Color", "Wood", icons[0], icons[1], g);
    placeRow (grain, 64, "Vertical", "Horizontal", icons[2], icons[3], g);

    // The colour and wood chips share one place beside the style row, since syncFromSettings shows
    // only one of them at a time.
    const juce::Rectangle<int> chip (width - chipSide, 8, chipSide, 49);
    colourPicker->setBounds (chip);
    woodList->setBounds (chip);

    tint->setBounds (0, 128, width, sliderRowHeight);
    // In wood mode the surface row follows the tint row, which ends at 172. In colour mode grain
    // and tint are hidden and it moves up to the grain row's place at 64.
    surface->setBounds (0, useWood ? 178 : 64, width, sliderRowHeight);
}

// Handles the segment rows and the two colour pickers; the sliders report through
// sliderValueChanged instead.
void VeltraMaterialControls::controlChanged (juce::Component* control)
{
    if (design == nullptr)
        return;

    if (control == &style)
    {
        // The list belongs to the wood chip, which may be about to disappear, so it must not stay
        // open.
        closeWoodList();

        if (style.currentIndex == 1)
        {
            // Returning to wood brings back the design's last wood; if it has none, the first of
            // the library is taken.
            auto wood = design->woodName;
            if (wood.isEmpty())
                if (auto* list = woodImageList(); list != nullptr && list->getItemCount() > 0)
                    wood = list->getItemName (0);

            if (wood.isNotEmpty() && onTextureChosen)
                onTextureChosen (woodGroup, wood);
            else
                syncFromSettings ({}, {});
        }
        else if (onTextureChosen)
        {
            // An empty item in the wood group asks for plain colour, the same meaning it has in
            // syncFromSettings.
            onTextureChosen (woodGroup, {});
        }
        return;
    }

    if (control == &grain)
    {
        design->grainHorizontal = grain.currentIndex == 1;
    }
    else if (control == colourPicker)
    {
        design->colour = KvColorComponent::colourFromWord (colour);
        // Both pickers show the same design colour, so a change in one has to be carried to the
        // other.
        refreshColourControls();
    }
    else if (control == tint)
    {
        const auto picked = KvColorComponent::colourFromWord (tintColour);
        // The tint picker works with an opaque colour, so only its red, green and blue are taken:
        // a design colour with alpha 128 keeps 128.
        design->colour = picked.withAlpha (design->colour.getAlpha());
        refreshColourControls();
    }

    if (onMaterialChanged)
        onMaterialChanged (false);
}

// Stores the value at once, so the design follows the drag, and leaves the end of the change to
// sliderDragEnded.
void VeltraMaterialControls::sliderValueChanged (juce::Slider* slider)
{
    if (design == nullptr)
        return;

    if (slider == tint->slider)
        design->tintStrength = (float) slider->getValue();
    else if (slider == surface->slider)
        design->surfaceStrength = (float) slider->getValue();

    if (onMaterialChanged)
        onMaterialChanged (true);
}

// Ends the run of changes that sliderValueChanged reported with true.
void VeltraMaterialControls::sliderDragEnded (juce::Slider*)
{
    if (onDragEnded)
        onDragEnded();
}

// Closes the list before reporting the choice, as the receiver may sync or rearrange this section.
// The design is not touched here, so a wood that fails to load leaves the old one in place until
// the next sync shows it again.
void VeltraMaterialControls::imageSelected (GenericImageList* list, int index)
{
    if (list == nullptr || index < 0 || index >= list->getItemCount())
        return;

    list->closeImmediately();
    if (onTextureChosen)
        onTextureChosen (woodGroup, list->getItemName (index));
}

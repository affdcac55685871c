/*
 * Builds and drives a scrolling strip or grid of preset thumbnails read from two folders.
 * rebuild() reads and sorts the files, makes the controls of a preset through addThumbnail() and
 * asks a loader for pictures not yet rendered. Buttons carry their index in presetFiles as their
 * name, and the click handlers look the file up by it, so that array must keep its order between
 * rebuilds. Mouse handlers and timers share gestureConsumed, pressPending and editing to tell a
 * selection from a scroll or a switch of edit mode.
 */
#include "presets/lists/PresetImageList.h"

#include "foundation/KvFolderWalk.h"
#include "foundation/KvImageRgbaBytes.h"
#include "layers/PresetFolders.h"
#include "presets/lists/ImageListHover.h"
#include "presets/lists/PresetNameOrder.h"
#include "widgets/base/KvImageComponent.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/base/KvWidgetImages.h"
#include "widgets/panels/WhiteTurquoiseBorderComponent.h"
#include "widgets/scroller/KvScroller.h"

#include <filesystem>

namespace
{
    const juce::Colour labelColour (250, 250, 250);

    // The key identifies the picture, so two different drawings must not share one.
    // toggleEditMode() compares pixel data pointers and so relies on a repeated key giving back
    // the same pixels.
    juce::Image drawn (juce::int64 key, int size, std::function<void (juce::Graphics&, float)> paint)
    {
        return KvWidgetImages::drawnOnce (key, [size, paint]
        {
            juce::Image image (juce::Image::ARGB, size, size, true);
            juce::Graphics g (image);
            paint (g, (float) size);
            return image;
        });
    }

    juce::Image shadowPicture()
    {
        return drawn (0x4b76507249000001, 220, [] (juce::Graphics& g, float s)
        {
            // Twelve faint layers, each one point further in, build a soft edge: the first covers
            // 4 to 220 and the last 15 to 209. Where they all overlap the opacity adds up to about
            // 0.52, that is 1 - 0.94^12.
            for (int i = 0; i < 12; ++i)
            {
                g.setColour (juce::Colours::black.withAlpha (0.06f));
                const float inset = (float) i;
                g.fillRoundedRectangle (inset + 4.0f, inset + 4.0f, s - 2.0f * inset - 4.0f, s - 2.0f * inset - 4.0f, 6.0f);
            }
        });
    }

    juce::Image deletePicture()
    {
        return drawn (0x4b76507249000002, 46, [] (juce::Graphics& g, float s)
        {
            g.setColour (juce::Colour (0xff6b6b6b));
            g.fillEllipse (1.0f, 1.0f, s - 2.0f, s - 2.0f);
            g.setColour (juce::Colours::white);
            const float a = s * 0.32f, b = s * 0.68f;
            g.drawLine (a, a, b, b, 4.0f);
            g.drawLine (a, b, b, a, 4.0f);
        });
    }

    // Starts at the bottom tip and draws two curves that mirror each other about the middle. Every
    // point scales with s, so the filled and the outlined heart share one shape.
    juce::Path heartPath (float s)
    {
        juce::Path heart;
        heart.startNewSubPath (s * 0.5f, s * 0.85f);
        heart.cubicTo (s * 0.05f, s * 0.55f, s * 0.1f, s * 0.12f, s * 0.5f, s * 0.3f);
        heart.cubicTo (s * 0.9f, s * 0.12f, s * 0.95f, s * 0.55f, s * 0.5f, s * 0.85f);
        heart.closeSubPath();
        return heart;
    }

    juce::Image outlineHeartPicture()
    {
        return drawn (0x4b76507249000004, 46, [] (juce::Graphics& g, float s)
        {
            g.setColour (juce::Colours::white);
            g.strokePath (heartPath (s), juce::PathStrokeType (3.0f));
        });
    }

    juce::Image layerMarkerPicture()
    {
        return drawn (0x4b76507249000005, 46, [] (juce::Graphics& g, float s)
        {
            g.setColour (juce::Colour (0xff2f6fd6));
            g.fillRect (s * 0.1f, s * 0.1f, s * 0.55f, s * 0.55f);
            g.setColour (juce::Colour (0xff6fa8ff));
            g.fillRect (s * 0.35f, s * 0.35f, s * 0.55f, s * 0.55f);
        });
    }

    void setIconImages (juce::ImageButton& button, const juce::Image& picture)
    {
        // One picture serves the normal, hover and pressed states. The first flag keeps the button
        // from taking the picture's size, so callers set the size themselves.
        button.setImages (false, true, true, picture, 1.0f, {}, picture, 1.0f, {}, picture, 1.0f, {});
    }

    KvWidgetHost* host()    { return KvWidgetHost::current(); }

    bool hasDocumentImage()
    {
        auto* h = host();
        return h != nullptr && h->hasDocumentImage();
    }

    juce::String withSlash (const juce::File& folder)
    {
        return folder.getFullPathName() + "/";
    }

    juce::Array<juce::File> filesIn (const juce::String& folderPath, const juce::String& pattern)
    {
        const juce::File folder (folderPath);

        // A folder that does not exist counts as an empty one.
        if (! folder.isDirectory())
            return {};

        return KvFolderWalk::filesIn (folder, pattern);
    }

    juce::Array<juce::File> presetsIn (const juce::String& folderPath)
    {
        juce::Array<juce::File> presets;

        for (const auto& file : filesIn (folderPath, "*"))
            if (PresetFolders::isPresetFile (file))
                presets.add (file);

        return presets;
    }
}

//==============================================================================
PresetImageButtonHoverOverComponent::PresetImageButtonHoverOverComponent (const juce::String& name, juce::ImageButton& thumbnail,
                                                                          const juce::String& presetName)
{
    // The fixed size of 300 by 300 gives a picture area of 300 by 278 below a 22-point strip. The
    // picture is taken from the thumbnail at construction, so one that arrives later appears only
    // in the next preview built.
    setName (name);
    setSize (300, 300);

    auto* fill = new KvColorComponent();
    fill->setColor (KvColorComponent::wordFromBytes (255, 52, 52, 52));
    fill->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (fill);
    kvSetRelativeBounds (*fill, "0, 0, left + parent.width, top + parent.height");

    auto* picture = new KvImageComponent();
    picture->setImage (thumbnail.getNormalImage(), juce::RectanglePlacement::stretchToFit);
    picture->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (picture);
    kvSetRelativeBounds (*picture, "0, 22, parent.width, parent.height");

    auto* label = new juce::Label ("presetHoverOverLabel", presetName);
    label->setFont (juce::Font (17.0f));
    label->setColour (juce::Label::textColourId, labelColour);
    label->setMinimumHorizontalScale (1.0f);
    label->setJustificationType (juce::Justification::centredTop);
    addAndMakeVisible (label);
    kvSetRelativeBounds (*label, "(parent.width / 2) - (250 / 2), 3, left + 250, top + 45");
}

//==============================================================================
PresetImageListButton::PresetImageListButton (PresetImageList& ownerList, const juce::String& name, const juce::String& path)
    : KvScaleToFillImageButton (name), owner (ownerList), presetPath (path)
{
    setBufferedToImage (true);
}

PresetImageListButton::~PresetImageListButton()
{
    // The box must go before hoverComponent, which it displays, is destroyed with this button. The
    // isShowing() test leaves a preview opened by another button alone, and nothing is closed
    // while the host is about to quit.
    auto* h = host();

    if (hoverComponent != nullptr && ImageListHover::isShowing (*hoverComponent) && (h == nullptr || ! h->isQuitPending()))
        ImageListHover::dismiss();
}

void PresetImageListButton::setThumbnail (const juce::Image& picture)
{
    // The picture is drawn at 0.9 opacity at rest and in full under the pointer, which gives the
    // hover effect without a second image.
    setImages (false, true, true, picture, 0.9f, {}, picture, 1.0f, {}, picture, 1.0f, {});
    repaint();
}

void PresetImageListButton::mouseEnter (const juce::MouseEvent& event)
{
    KvScaleToFillImageButton::mouseEnter (event);

    // When a preview was open, this button's own component is dropped too, so that the new one is
    // built from the current picture and label text. The dismissal comes first because the box may
    // still be displaying that component.
    if (ImageListHover::dismiss())
        hoverComponent.reset();

    if (hoverComponent == nullptr)
        hoverComponent = std::make_unique<PresetImageButtonHoverOverComponent> ("hoverOverComponent", *this,
                                                                                label != nullptr ? label->getText() : juce::String());

    ImageListHover::show (*this, *hoverComponent);
    startTimer (ImageListHover::timerId, ImageListHover::showMs);
}

void PresetImageListButton::mouseExit (const juce::MouseEvent& event)
{
    KvScaleToFillImageButton::mouseExit (event);
    closePreview();
}

void PresetImageListButton::mouseUp (const juce::MouseEvent& event)
{
    // The button receives the release before the list's mouse listener does, so the flag still
    // describes this gesture here; PresetImageList::mouseUp() clears it afterwards. The base
    // method is skipped to prevent a click, and the state must therefore be put back to normal by
    // hand.
    if (owner.isGestureConsumed())
    {
        // Neither a drag nor a long press picks the preset under the pointer.
        setState (juce::Button::buttonNormal);
        return;
    }

    closePreview();
    KvScaleToFillImageButton::mouseUp (event);
}

void PresetImageListButton::timerCallback (int timerId)
{
    // The timer would repeat, so stopping it first makes it fire once.
    stopTimer (timerId);

    if (timerId == ImageListHover::timerId)
        closePreview();
}

// Safe to call with no preview open: it stops the timer, closes the box if it shows this button's
// component and then frees that component. The box goes first because it refers to the component.
void PresetImageListButton::closePreview()
{
    stopTimer (ImageListHover::timerId);

    if (hoverComponent != nullptr && ImageListHover::isShowing (*hoverComponent))
        ImageListHover::dismiss();

    hoverComponent.reset();
}

//==============================================================================
PresetImageList::PresetImageList (const juce::String& folderText) : folder (folderText)
{
    // Without a host or its settings the favourites simply start out empty.
    if (auto* h = host())
        if (auto* settings = h->userSettings())
            favourites = PresetFavourites::parse (settings->getValue (PresetFavourites::settingsKey));
}

PresetImageList::~PresetImageList()
{
    // The preview and the modal state reach beyond this object and are ended first. The loader is
    // cancelled before the buttons its results would be delivered to are cleared.
    ImageListHover::dismiss();
    leaveBusyState();
    loader.cancel();
    clearThumbnails();
}

juce::Image PresetImageList::redHeartPicture()
{
    return drawn (0x4b76507249000003, 46, [] (juce::Graphics& g, float s)
    {
        g.setColour (juce::Colour (0xffe0283a));
        g.fillPath (heartPath (s));
    });
}

juce::Component* PresetImageList::getSelectionBorder() const noexcept
{
    return selectionBorder.getComponent();
}

//==============================================================================
juce::String PresetImageList::getPresetFolder (const juce::String& category)
{
    auto root = PresetFolders::effectPresetsFolder();

    // An empty category means the root folder itself; the path returned ends in a slash either
    // way.
    if (category.isNotEmpty())
        root = root.getChildFile (category);

    return withSlash (root);
}

juce::String PresetImageList::getLayerPresetFolder (const juce::String& category)
{
    auto root = PresetFolders::layerPresetsFolder();

    if (category.isNotEmpty())
        root = root.getChildFile (category);

    return withSlash (root);
}

juce::Array<juce::File> PresetImageList::listPresetFiles (const juce::String& category)
{
    return presetsIn (getPresetFolder (category));
}

juce::Array<juce::File> PresetImageList::listThumbnailFiles (const juce::String& category)
{
    return filesIn (getPresetFolder (category), "*.jpg");
}

juce::Array<juce::File> PresetImageList::listLayerPresetFiles (const juce::String& category)
{
    // Both kinds, in any case: "*.pre" alone never listed the ".prel" files kept there.
    return presetsIn (getLayerPresetFolder (category));
}

juce::Array<juce::File> PresetImageList::listLayerThumbnailFiles (const juce::String& category)
{
    return filesIn (getLayerPresetFolder (category), "*.jpg");
}

// Puts the list's own folder between the root and the category: folder "A" and category "B" give
// root/A/B/, and with either one empty that level is left out.
juce::String PresetImageListCategory::getPresetFolder (const juce::String& category)
{
    auto root = PresetFolders::effectPresetsFolder();

    if (folder.isNotEmpty())
        root = root.getChildFile (folder);

    if (category.isNotEmpty())
        root = root.getChildFile (category);

    return withSlash (root);
}

juce::Array<juce::File> PresetImageListCategory::listPresetFiles (const juce::String& category)
{
    return presetsIn (getPresetFolder (category));
}

// The paths follow presetFiles, which rebuild() sorts by name with both folders mixed. This is not
// the order on screen, where favourites come first.
juce::StringArray PresetImageList::getPresetPaths() const
{
    juce::StringArray paths;

    for (const auto& file : presetFiles)
        paths.add (file.getFullPathName());

    return paths;
}

//==============================================================================
void PresetImageList::clearThumbnails()
{
    // Running animations are stopped where they are, without a jump to their end state, before the
    // components go. The viewport owns the inside component, so the raw insideComponent pointer
    // has to be nulled along with it; centreStrip() and resized() test it for null.
    for (auto* button : buttons)
        animator.cancelAnimation (button, false);

    for (auto* list : { &deleteButtons, &favouriteButtons })
        for (auto* icon : *list)
            animator.cancelAnimation (icon, false);

    for (auto* marker : layerMarkers)
        animator.cancelAnimation (marker, false);

    if (auto* border = selectionBorder.getComponent())
        animator.cancelAnimation (border, false);

    deleteButtons.clear();
    favouriteButtons.clear();
    layerMarkers.clear();
    buttons.clear();
    selectionBorder = nullptr;
    insideComponent = nullptr;
    viewport.reset();
}

// Rereads the folders and builds the controls afresh. The list needs its final size first, since
// thumbnail size, column count and strip width are derived from it here and resized() does not
// work them out again.
void PresetImageList::rebuild()
{
    // The loader goes first because its results are matched by index, and the indices are about to
    // be given out anew: a late picture could otherwise land on another preset.
    loader.cancel();
    ImageListHover::dismiss();
    clearThumbnails();
    favouritesChanged = false;

    // Both folders end up in one sorted array. layerPresetFiles is kept as well, so that
    // addThumbnail() can mark a file from the layer folder whatever its extension.
    presetFiles = listPresetFiles ({});
    layerPresetFiles = listLayerPresetFiles ({});
    presetFiles.addArray (layerPresetFiles);
    PresetNameOrder::sort (presetFiles);

    thumbnailFiles = listThumbnailFiles ({});
    layerThumbnailFiles = listLayerThumbnailFiles ({});
    thumbnailFiles.addArray (layerThumbnailFiles);
    PresetNameOrder::sort (thumbnailFiles);

    viewport = std::make_unique<KvScroller> ("ImageListScroller");
    viewport->setComponentID ("scrollerComponent");
    viewport->horizontal = ! gridMode;
    // Listening to nested children lets presses on thumbnails and icons reach the list's own mouse
    // handlers too.
    viewport->addMouseListener (this, true);
    addAndMakeVisible (*viewport);
    kvSetRelativeBounds (*viewport, "0, 0, parent.width, parent.height");

    // An empty list keeps its bare viewport and leaves insideComponent null.
    if (presetFiles.isEmpty())
    {
        deleteIconsShown = false;
        return;
    }

    labelHeight = labelHeightPx;
    thumbnailSize = (float) (getHeight() - labelHeightPx - 13);
    const int n = presetFiles.size();

    auto* inside = new juce::Component ("insideComponent");
    insideComponent = inside;
    // The width fits one row exactly. Three thumbnails of 100 give 320 and stand at 5, 110 and
    // 215, so the last ends at 315. The wrap test in the strip loop below therefore first holds
    // after the last one is placed.
    inside->setBounds (0, 0, n * (int) thumbnailSize + 5 * n + 5, getHeight());
    inside->setVisible (true);

    juce::Array<int> order;
    // The first pass takes favourites and the second the rest, both in name order. With A, B, C
    // and D where C is a favourite, the order is 2, 0, 1, 3. Only positions change; the numbers
    // remain indices into presetFiles.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < n; ++i)
            if (favourites.contains (presetFiles[i].getFileNameWithoutExtension()) == (pass == 0))
                order.add (i);

    std::vector<PresetThumbnailLoader::Request> requests;

    if (! gridMode)
    {
        const int ts = (int) thumbnailSize;
        int x = 5, y = 5;

        for (int index : order)
        {
            addThumbnail (index, x, y);
            x += ts + 5;

            if (x + ts > inside->getWidth())
            {
                x = 5;
                y += ts + 5;
            }
        }

        viewport->setScrollBarsShown (false, true);
    }
    else
    {
        // The minimum of 92 keeps thumbnails at 40 or more and the column divisor at 56 or more.
        // With a cell of 92 and a width of 300 there are 278 / 56 = 4 columns and a gap of (300 -
        // 160 - 10) / 5 = 26. Item 5 then stands in column 1, row 1, at x = 66 + 26 = 92 and y =
        // 79 + 5 = 84.
        const int c = juce::jmax (gridCellSize, 92);
        const int width = getWidth();
        thumbnailSize = (float) (c - 52);
        const int columns = juce::jmax (1, (width - 22) / (c - 36));
        const int gap = juce::jmax (5, (width - columns * (c - 52) - 10) / (columns + 1));
        const int rowHeight = c - 13;

        for (int k = 0; k < order.size(); ++k)
            addThumbnail (order[k], (k % columns) * ((int) thumbnailSize + gap) + gap, (k / columns) * rowHeight + 5);

        // Rounds up so that a part-filled row counts: nine items in four columns need three rows.
        const int rowCount = (order.size() + columns - 1) / columns;
        inside->setBounds (0, 0, width - 10, rowCount * rowHeight + 5);
        viewport->setScrollBarsShown (true, false);
    }

    viewport->setScrollBarThickness (10);
    viewport->setViewedComponent (inside, true);
    // The scroller also hears mouse events from the thumbnails, which cover much of its content.
    inside->addMouseListener (viewport.get(), true);

    if (! gridMode)
        centreStrip (false);

    // Reset only now, because addThumbnail() reads the flag to decide whether the icons start out
    // live.
    deleteIconsShown = false;

    for (auto* button : buttons)
    {
        const auto name = juce::File (button->presetPath).getFileNameWithoutExtension();

        // A preset with a rendered picture already shows it, so no file is loaded for it.
        if (renderedFor (button->presetPath) == nullptr)
            requests.push_back ({ button->getName().getIntValue(), juce::File (button->presetPath), sidecarFor (name) });
    }

    // The weak pointer lets a result that arrives after the list is gone be dropped. The button is
    // looked up by its index at that moment instead of being captured.
    juce::Component::SafePointer<PresetImageList> safe (this);
    loader.load (std::move (requests), [safe] (int index, const juce::Image& picture)
    {
        if (safe == nullptr)
            return;

        for (auto* button : safe->buttons)
            if (button->getName().getIntValue() == index)
                button->setThumbnail (picture);
    });
}

// Finds the picture with the same base name, as "Sunset.jpg" for "Sunset.pre". The comparison is
// case-sensitive and the first match in sorted order wins; without one an empty file is returned.
juce::File PresetImageList::sidecarFor (const juce::String& presetName) const
{
    for (const auto& file : thumbnailFiles)
        if (file.getFileNameWithoutExtension() == presetName)
            return file;

    return {};
}

// The pointer leads into renderedPictures, so it must not be kept across setRenderedPicture(),
// which may grow that vector.
const PresetRenderedCacheImage* PresetImageList::renderedFor (const juce::String& path) const
{
    for (const auto& entry : renderedPictures)
        if (entry.presetPath.equalsIgnoreCase (path))
            return &entry;

    return nullptr;
}

// Centres a strip that is narrower than the limit and otherwise fills the list. In a list 400
// wide, a strip of 320 is placed from 40 to 360 under both rules. One of 350 fills the list after
// rebuild(), where the limit is 340, but is centred at 25 by resized(), where it is 400.
void PresetImageList::centreStrip (bool fullWidthRule)
{
    if (viewport == nullptr || insideComponent == nullptr)
        return;

    const int w = insideComponent->getWidth();
    const int limit = fullWidthRule ? getWidth() : getWidth() - 60;

    if (w < limit)
        kvSetRelativeBounds (*viewport, "(parent.width - " + juce::String (w) + ") / 2, 0, left + " + juce::String (w)
                                        + ", top + " + juce::String (viewport->getHeight()));
    else
        kvSetRelativeBounds (*viewport, "0, 0, parent.width, parent.height");
}

void PresetImageList::resized()
{
    if (! gridMode && insideComponent != nullptr)
        centreStrip (true);
    else if (viewport != nullptr)
        kvSetRelativeBounds (*viewport, "0, 0, parent.width, parent.height");
}

// Adds the controls of one preset with its thumbnail at x, y. Later children lie above earlier
// ones, so the shadow and label come before the button and the icons after it.
void PresetImageList::addThumbnail (int index, int x, int y)
{
    auto* inside = insideComponent;
    const auto file = presetFiles[index];
    const auto name = file.getFileNameWithoutExtension();
    const int ts = (int) thumbnailSize;

    auto* shadow = new juce::ImageComponent();
    shadow->setImage (shadowPicture(), juce::RectanglePlacement::stretchToFit);
    // With the same origin but 6 points more each way, the shadow shows along the right and bottom
    // edges.
    shadow->setBounds (x, y, ts + 6, ts + 6);
    shadow->setInterceptsMouseClicks (false, false);
    inside->addAndMakeVisible (shadow);

    auto* button = new PresetImageListButton (*this, juce::String (index), file.getFullPathName());

    if (const auto* rendered = renderedFor (file.getFullPathName()))
        button->setThumbnail (rendered->picture);
    else
        button->setThumbnail ({});

    button->setBounds (x, y, ts, ts);
    button->addListener (this);

    auto* label = new juce::Label ("presetLabel", name);
    label->setFont (juce::Font (13.0f));
    label->setColour (juce::Label::textColourId, labelColour);
    label->setSize (85, labelHeight);
    label->setMinimumHorizontalScale (1.0f);
    label->setJustificationType (juce::Justification::centred);
    // Half the label height below the thumbnail's edge puts the label's top right at that edge.
    // The size must be set before the centre, which is computed from it.
    label->setCentrePosition (x + ts / 2, y + ts + (int) (labelHeight * 0.5));
    label->setInterceptsMouseClicks (false, false);
    inside->addAndMakeVisible (label);
    button->label = label;

    inside->addAndMakeVisible (button);
    buttons.add (button);

    // One border serves the whole list. It is made with the first thumbnail added, hidden and
    // transparent, and rests on index 0, which need not be the first on screen when favourites
    // lead.
    if (index == 0 || selectionBorder == nullptr)
    {
        if (selectionBorder == nullptr)
        {
            auto* border = new WhiteTurquoiseThickBorderComponent();
            border->setName ("borderImageComp");
            border->setInterceptsMouseClicks (false, false);
            inside->addChildComponent (border);
            border->setAlpha (0.0f);
            selectionBorder = border;
        }

        if (index == 0)
            selectionBorder->setBounds (x, y, ts, ts);
    }

    const bool iconsLive = deleteIconsShown;

    auto* remove = new juce::ImageButton (juce::String (index));
    setIconImages (*remove, deletePicture());
    remove->setSize (29, 29);
    remove->setTopLeftPosition (x + (int) (0.05 * ts), y + 2);
    // Transparency does not stop a component from taking clicks, so mouse interception is switched
    // separately from the alpha here and in toggleEditMode().
    remove->setAlpha (iconsLive ? 1.0f : 0.0f);
    remove->addListener (this);
    // A list rebuilt in edit mode (after a delete) keeps its icons working.
    remove->setInterceptsMouseClicks (iconsLive, false);
    remove->setTooltip ("Permanently deletes this preset");
    inside->addAndMakeVisible (remove);
    deleteButtons.add (remove);

    const bool favourite = favourites.contains (name);
    auto* heart = new juce::ImageButton (juce::String (index));
    setIconImages (*heart, favourite ? redHeartPicture() : outlineHeartPicture());
    heart->setSize (23, 23);
    heart->setTopLeftPosition (x + (int) (0.65 * ts), y + 5);
    // In edit mode every heart shows, and outside it just those of favourites; the hiding flag
    // overrides both. Clicks are accepted in edit mode alone.
    heart->setAlpha (! favouritesHiddenWhileEditing && (iconsLive || favourite) ? 1.0f : 0.0f);
    heart->addListener (this);
    heart->setInterceptsMouseClicks (iconsLive && ! favouritesHiddenWhileEditing, false);
    heart->setTooltip ("Moves this preset to the beginning");
    inside->addAndMakeVisible (heart);
    favouriteButtons.add (heart);

    // The marker shares the top left corner with the delete icon, so the two have opposite alphas
    // and swap when edit mode changes.
    if (file.getFileExtension().equalsIgnoreCase (PresetFolders::layerPresetExtension) || layerPresetFiles.contains (file))
    {
        auto* marker = new KvImageComponent (juce::String (index));
        marker->setImage (layerMarkerPicture(), juce::RectanglePlacement::stretchToFit);
        marker->setSize (23, 23);
        marker->setTopLeftPosition (x + (int) (0.05 * ts) + 2, y + 5);
        marker->setAlpha (iconsLive ? 0.0f : 1.0f);
        marker->setInterceptsMouseClicks (false, false);
        inside->addAndMakeVisible (marker);
        layerMarkers.add (marker);
    }

    if (iconsLive)
        editing = true;
}

//==============================================================================
void PresetImageList::buttonClicked (juce::Button* button)
{
    // A drag or long press has used up this gesture, so its release must not count as a click.
    if (gestureConsumed)
        return;

    const int index = button->getName().getIntValue();

    if (auto* remove = dynamic_cast<juce::ImageButton*> (button); remove != nullptr && deleteButtons.contains (remove))
    {
        deletePreset (index);
        return;
    }

    if (auto* heart = dynamic_cast<juce::ImageButton*> (button); heart != nullptr && favouriteButtons.contains (heart))
    {
        toggleFavourite (index, *heart);
        return;
    }

    auto* thumbnail = dynamic_cast<PresetImageListButton*> (button);

    if (thumbnail == nullptr || ! buttons.contains (thumbnail))
        return;

    // Clicking a thumbnail in edit mode ends that mode and still selects the preset.
    if (isEditing())
        toggleEditMode();

    selectedPath = thumbnail->presetPath;

    if (auto* border = selectionBorder.getComponent())
    {
        border->setTopLeftPosition (thumbnail->getPosition());
        border->toFront (false);
        fade (*border, true);
    }

    // The callback runs last, when the path and border already reflect the new selection.
    if (callback != nullptr)
        callback->presetClicked (selectedPath);
}

bool PresetImageList::isInsideListedFolder (const juce::File& file)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // Links are resolved before the comparison: one that lies in a preset folder but points
    // elsewhere takes on its target's parent and fails the test.
    const auto target = fs::weakly_canonical (fs::path (file.getFullPathName().toStdString()), error);

    if (error)
        return false;

    for (const auto& folderPath : { getPresetFolder ({}), getLayerPresetFolder ({}) })
    {
        // Going through juce::File drops the trailing slash that getPresetFolder() adds; with it,
        // the root would not equal a parent path.
        const auto root = fs::weakly_canonical (fs::path (juce::File (folderPath).getFullPathName().toStdString()), error);

        // Directly inside the folder: presets are listed from one level only.
        if (! error && target.parent_path() == root)
            return true;
    }

    return false;
}

void PresetImageList::deletePreset (int index)
{
    if (! hasDocumentImage() || index < 0 || index >= presetFiles.size())
        return;

    // A copy is needed, since rebuild() below replaces the array while the path and name are still
    // in use.
    const auto file = presetFiles[index];

    // Only a file that really lies in a listed folder; a link out of it is not followed.
    if (! isInsideListedFolder (file) || ! file.existsAsFile() || ! file.deleteFile())
        return;

    const auto name = file.getFileNameWithoutExtension();
    favourites.removeString (name);

    if (callback != nullptr)
        callback->presetDeleted (file.getFullPathName());

    for (const auto& picture : thumbnailFiles)
        if (picture.getFileNameWithoutExtension() == name && isInsideListedFolder (picture))
            picture.deleteFile();

    // The flag makes rebuild() create the icons live, so edit mode carries on. The rebuild also
    // destroys the viewport that forwards mouse events, so the release may not arrive; clearing
    // pressPending keeps the running long-press timer from toggling the mode.
    deleteIconsShown = true;
    pressPending = false;
    rebuild();

    // With no buttons left toggleEditMode() returns at once, so the mode and its modal state have
    // to be ended here.
    if (buttons.isEmpty())
    {
        deleteIconsShown = false;
        editing = false;
        leaveBusyState();
    }
}

void PresetImageList::toggleFavourite (int index, juce::ImageButton& heart)
{
    if (! hasDocumentImage() || ! isEditing() || index < 0 || index >= presetFiles.size())
        return;

    const auto name = presetFiles[index].getFileNameWithoutExtension();

    if (! favourites.contains (name))
    {
        favourites.add (name);
        setIconImages (heart, redHeartPicture());
    }
    else
    {
        favourites.removeString (name);
        setIconImages (heart, outlineHeartPicture());
    }

    // The thumbnails stay where they are for now: the favourites timer started on leaving edit
    // mode moves them. The second flag tells mouseUp() that this release was for a heart and must
    // not end the mode.
    favouritesChanged = true;
    heartToggledInGesture = true;
    saveFavourites();
}

void PresetImageList::saveFavourites()
{
    if (auto* h = host())
        if (auto* settings = h->userSettings())
        {
            // The whole list is written as one joined value under the key the constructor parses.
            settings->setValue (PresetFavourites::settingsKey, PresetFavourites::join (favourites));
            h->saveUserSettings();
        }
}

//==============================================================================
bool PresetImageList::isEditing() const
{
    // The flag alone is not enough: a list without buttons does not count as editing.
    return ! buttons.isEmpty() && editing;
}

void PresetImageList::fade (juce::Component& component, bool in)
{
    // Cancelling leaves the component at its present alpha. The target bounds equal the current
    // ones, so the animation changes nothing but opacity.
    animator.cancelAnimation (&component, false);

    if (in)
    {
        // A component already fully shown is left alone to avoid a flicker; a caller that wants
        // the fade to run regardless sets the alpha to 0 first.
        if (component.isVisible() && component.getAlpha() >= 1.0f)
            return;

        component.setAlpha (0.0f);
        component.setVisible (true);
        animator.animateComponent (&component, component.getBounds(), 1.0f, fadeMs, false, 1.0, 1.0);
    }
    else
    {
        animator.animateComponent (&component, component.getBounds(), 0.0f, fadeMs, false, 1.0, 1.0);
    }
}

void PresetImageList::enterBusyState()
{
    // The modal flag pairs each entry with one exit, so repeated calls have no effect.
    if (modal)
        return;

    modal = true;

    if (auto* h = host())
        h->enterModalComponent (this, false);
}

void PresetImageList::leaveBusyState()
{
    if (! modal)
        return;

    modal = false;

    // If the host has gone since the state was entered, the component leaves its modal state
    // directly.
    if (auto* h = host())
        h->exitModalComponent (this);
    else if (isCurrentlyModal())
        exitModalState (0);
}

void PresetImageList::toggleEditMode()
{
    if (buttons.isEmpty())
        return;

    // Marks the current press as used up, so that its release neither selects a thumbnail nor
    // switches the mode straight back. mouseUp() and inputAttemptWhenModal() clear the flag again
    // after calling this.
    gestureConsumed = true;

    if (isEditing())
    {
        editing = false;
        leaveBusyState();

        for (auto* icon : deleteButtons)
        {
            fade (*icon, false);
            icon->setInterceptsMouseClicks (false, false);
        }

        for (auto* marker : layerMarkers)
        {
            marker->setAlpha (0.0f);
            fade (*marker, true);
        }

        for (auto* heart : favouriteButtons)
        {
            heart->setInterceptsMouseClicks (false, false);

            // Red hearts stay visible outside edit mode. They are recognised by shared pixel data,
            // so both sides must come from redHeartPicture().
            if (heart->getNormalImage().getPixelData() != redHeartPicture().getPixelData())
                fade (*heart, false);
        }

        favouritesHiddenWhileEditing = false;
        // The delay lets the fades be seen before a changed set of favourites causes a rebuild.
        startTimer (favouritesTimer, favouritesDelayMs);
    }
    else
    {
        editing = true;
        // While the list is modal, a press elsewhere arrives in inputAttemptWhenModal(), which
        // ends the mode.
        enterBusyState();

        for (auto* icon : deleteButtons)
        {
            icon->setAlpha (0.0f);
            fade (*icon, true);
            icon->setInterceptsMouseClicks (true, false);
        }

        for (auto* marker : layerMarkers)
            fade (*marker, false);

        if (! favouritesHiddenWhileEditing)
            for (auto* heart : favouriteButtons)
            {
                heart->setAlpha (0.0f);
                fade (*heart, true);
                heart->setInterceptsMouseClicks (true, false);
            }
    }
}

void PresetImageList::resetSelection()
{
    if (isEditing())
        toggleEditMode();

    // The path is cleared along with the border, so a later showSelection() finds nothing to show.
    selectedPath = {};

    if (auto* border = selectionBorder.getComponent())
        fade (*border, false);
}

// Puts the border back without a fade and scrolls the preset into view. It is useful after
// rebuild(), which keeps selectedPath but creates a new hidden border; a path not in the list
// changes nothing.
void PresetImageList::showSelection()
{
    if (selectedPath.isEmpty() || selectionBorder == nullptr || viewport == nullptr)
        return;

    for (auto* button : buttons)
    {
        if (! button->presetPath.equalsIgnoreCase (selectedPath))
            continue;

        auto* border = selectionBorder.getComponent();
        animator.cancelAnimation (border, false);
        border->setTopLeftPosition (button->getPosition());
        border->setVisible (true);
        border->setAlpha (1.0f);
        border->toFront (false);

        auto* content = viewport->getViewedComponent();

        if (gridMode)
        {
            // Aims to centre the thumbnail but stays within the content. With content 500 high, a
            // view of 200 and a button 40 high at 400, the aim is 400 - 100 + 20 = 320, cut to the
            // limit of 300. Content smaller than the view gives a limit of 0.
            const int limit = juce::jmax (0, content->getHeight() - viewport->getViewHeight());
            viewport->setViewPosition (0, juce::jlimit (0, limit, button->getY() - viewport->getViewHeight() / 2 + button->getHeight() / 2));
        }
        else
        {
            const int limit = juce::jmax (0, content->getWidth() - viewport->getViewWidth());
            viewport->setViewPosition (juce::jlimit (0, limit, button->getX() - viewport->getViewWidth() / 2 + button->getWidth() / 2), 0);
        }

        return;
    }
}

int PresetImageList::gridRowHeight (int cellSize)
{
    // Must match rowHeight in rebuild(): a cell of 120 gives 107, and 92 or less gives 79.
    return juce::jmax (cellSize, 92) - 13;
}

void PresetImageList::setRenderedPicture (const juce::String& presetPath, const KvImageRgbaBytes* picture)
{
    if (picture == nullptr)
        return;

    const auto image = picture->toImage();
    bool stored = false;

    // The picture is stored even when no button has this path, since a later rebuild() looks it up
    // through renderedFor(). Paths match without regard to case, and an existing entry is
    // replaced.
    for (auto& entry : renderedPictures)
        if (entry.presetPath.equalsIgnoreCase (presetPath))
        {
            entry.picture = image;
            stored = true;
        }

    if (! stored)
        renderedPictures.push_back ({ presetPath, image });

    for (auto* button : buttons)
        if (button->presetPath.equalsIgnoreCase (presetPath))
            button->setThumbnail (image);
}

//==============================================================================
void PresetImageList::mouseDown (const juce::MouseEvent&)
{
    // Each press starts a fresh gesture, whatever flags the last one left behind.
    gestureConsumed = false;
    pressPending = true;
    startTimer (longPressTimer, longPressMs);
}

void PresetImageList::mouseDrag (const juce::MouseEvent& event)
{
    // Beyond the threshold the press is a scroll. The timer may still fire, but without
    // pressPending it does nothing.
    if (event.getDistanceFromDragStart() > dragThreshold)
    {
        gestureConsumed = true;
        pressPending = false;
    }
}

void PresetImageList::mouseUp (const juce::MouseEvent&)
{
    // Checked first, so that clicking a heart keeps edit mode open for further changes.
    if (heartToggledInGesture)
    {
        stopTimer (longPressTimer);
        heartToggledInGesture = false;
        return;
    }

    if (gestureConsumed)
    {
        gestureConsumed = false;
        pressPending = false;
        return;
    }

    pressPending = false;

    // A plain click in edit mode that did not scroll ends the mode.
    if (hasDocumentImage() && isEditing() && (viewport == nullptr || ! viewport->dragging))
        toggleEditMode();

    // The toggle above consumes a gesture that has already ended.
    gestureConsumed = false;
}

void PresetImageList::inputAttemptWhenModal()
{
    toggleEditMode();
    // This press lies outside the list, so there is no release here that would clear the flag.
    gestureConsumed = false;
}

void PresetImageList::timerCallback (int timerId)
{
    stopTimer (timerId);

    if (timerId == longPressTimer)
    {
        // A press still pending has been neither released nor dragged, so it counts as a long
        // press.
        if (hasDocumentImage() && pressPending)
        {
            gestureConsumed = true;
            pressPending = false;
            toggleEditMode();
        }
    }
    else if (timerId == favouritesTimer)
    {
        // Rebuilding moves the favourites to the front; without a change the thumbnails are left
        // as they are.
        if (favouritesChanged)
            rebuild();
    }
}

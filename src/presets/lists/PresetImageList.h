#pragma once

#include "presets/lists/PresetThumbnailLoader.h"
#include "widgets/base/KvColorComponent.h"
#include "widgets/buttons/KvScaleToFillImageButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class KvImageComponent;
class KvImageRgbaBytes;
class KvScroller;
class PresetImageList;
class WhiteTurquoiseThickBorderComponent;

/** The owner of a preset list (the preset bar). */
class PresetImageListCallback
{
public:
    virtual void presetClicked (const juce::String& presetPath) = 0;
    virtual void presetDeleted (const juce::String& presetPath) = 0;

protected:
    ~PresetImageListCallback() = default;
};

/** A rendered picture the list holds for one preset. */
struct PresetRenderedCacheImage
{
    juce::String presetPath;
    juce::Image picture;
};

/** The enlarged preview of a thumbnail, with the preset's name above it. */
class PresetImageButtonHoverOverComponent : public KvColorComponent
{
public:
    PresetImageButtonHoverOverComponent (const juce::String& name, juce::ImageButton& thumbnail, const juce::String& presetName);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetImageButtonHoverOverComponent)
};

/** One thumbnail of the list. */
class PresetImageListButton : public KvScaleToFillImageButton,
                              public juce::MultiTimer
{
public:
    PresetImageListButton (PresetImageList& owner, const juce::String& name, const juce::String& presetPath);
    ~PresetImageListButton() override;

    PresetImageList& owner;
    juce::String presetPath;
    juce::Label* label = nullptr;       // owned by the list's inside component

    /** Shows a picture in all three states (null for none). */
    void setThumbnail (const juce::Image& picture);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback (int timerId) override;

    juce::Component* getHoverComponent() const noexcept { return hoverComponent.get(); }

private:
    std::unique_ptr<PresetImageButtonHoverOverComponent> hoverComponent;

    void closePreview();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetImageListButton)
};

/**
    The scrolling strip (or, expanded, the grid) of preset thumbnails of one folder, plus
    the layer presets. Favourites come first; in edit mode every thumbnail carries a
    delete icon and a heart. Pictures are decoded in the background and appear as they
    arrive; the names show at once.
*/
class PresetImageList : public juce::Component,
                        public juce::Button::Listener,
                        public juce::MultiTimer
{
public:
    explicit PresetImageList (const juce::String& folder);
    ~PresetImageList() override;

    juce::String folder;
    PresetImageListCallback* callback = nullptr;

    bool gridMode = false;
    int gridCellSize = 128;
    bool deleteIconsShown = false;
    bool favouritesHiddenWhileEditing = false;

    virtual juce::Array<juce::File> listPresetFiles (const juce::String& category);
    virtual juce::Array<juce::File> listThumbnailFiles (const juce::String& category);
    virtual juce::Array<juce::File> listLayerPresetFiles (const juce::String& category);
    virtual juce::Array<juce::File> listLayerThumbnailFiles (const juce::String& category);
    virtual void toggleEditMode();
    virtual void rebuild();
    virtual void addThumbnail (int index, int x, int y);
    void buttonClicked (juce::Button* button) override;
    virtual juce::String getPresetFolder (const juce::String& category);
    virtual juce::String getLayerPresetFolder (const juce::String& category);
    void timerCallback (int timerId) override;

    void resetSelection();
    bool isEditing() const;
    void showSelection();
    static int gridRowHeight (int cellSize);
    void saveFavourites();

    /** The full paths of the listed presets, in list order. */
    juce::StringArray getPresetPaths() const;

    /** The rendered pictures the list holds. */
    std::vector<PresetRenderedCacheImage> getRenderedPictures() const { return renderedPictures; }

    /** Stores a rendered picture for a preset and shows it on its thumbnail. */
    void setRenderedPicture (const juce::String& presetPath, const KvImageRgbaBytes* picture);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}
    void resized() override;
    void inputAttemptWhenModal() override;

    //==============================================================================
    const juce::Array<juce::File>& getPresetFiles() const noexcept  { return presetFiles; }
    const juce::StringArray& getFavourites() const noexcept         { return favourites; }
    const juce::Array<PresetImageListButton*>& getButtons() const noexcept { return buttons; }
    const juce::Array<juce::ImageButton*>& getDeleteButtons() const noexcept    { return deleteButtons; }
    const juce::Array<juce::ImageButton*>& getFavouriteButtons() const noexcept { return favouriteButtons; }
    const juce::Array<KvImageComponent*>& getLayerMarkers() const noexcept      { return layerMarkers; }
    KvScroller* getViewport() const noexcept                        { return viewport.get(); }
    juce::Component* getInsideComponent() const noexcept            { return insideComponent; }
    juce::Component* getSelectionBorder() const noexcept;
    const juce::String& getSelectedPath() const noexcept            { return selectedPath; }
    float getThumbnailSize() const noexcept                         { return thumbnailSize; }
    bool isGestureConsumed() const noexcept                         { return gestureConsumed; }
    bool arePicturesLoading() const                                 { return loader.isBusy(); }
    bool isModalForEditing() const noexcept                         { return modal; }

    static constexpr int longPressTimer = 100;
    static constexpr int favouritesTimer = 200;
    static constexpr int longPressMs = 1000;
    static constexpr int favouritesDelayMs = 350;
    static constexpr int fadeMs = 300;
    static constexpr int dragThreshold = 8;
    static constexpr int labelHeightPx = 39;

    /** The red heart: the picture of a favourite's heart. */
    static juce::Image redHeartPicture();

private:
    std::unique_ptr<KvScroller> viewport;
    juce::Component* insideComponent = nullptr;         // owned by the viewport
    juce::ComponentAnimator animator;
    juce::Component::SafePointer<juce::Component> selectionBorder;
    juce::String selectedPath;
    juce::Array<juce::File> presetFiles, thumbnailFiles, layerPresetFiles, layerThumbnailFiles;
    juce::Array<PresetImageListButton*> buttons;
    juce::Array<juce::ImageButton*> deleteButtons;
    juce::Array<juce::ImageButton*> favouriteButtons;
    juce::Array<KvImageComponent*> layerMarkers;
    juce::StringArray favourites;
    float thumbnailSize = 100.0f;
    int labelHeight = 10;
    bool favouritesChanged = false;
    bool heartToggledInGesture = false;
    bool gestureConsumed = false;
    bool pressPending = false;
    bool editing = false;
    bool modal = false;

    std::vector<PresetRenderedCacheImage> renderedPictures;
    PresetThumbnailLoader loader;

    void clearThumbnails();
    void centreStrip (bool fullWidthRule);
    juce::File sidecarFor (const juce::String& presetName) const;
    const PresetRenderedCacheImage* renderedFor (const juce::String& path) const;
    bool isInsideListedFolder (const juce::File& file);
    void fade (juce::Component& component, bool in);
    void enterBusyState();
    void leaveBusyState();
    void deletePreset (int index);
    void toggleFavourite (int index, juce::ImageButton& heart);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetImageList)
};

/** The list of one category folder below the effect presets. */
class PresetImageListCategory : public PresetImageList
{
public:
    explicit PresetImageListCategory (const juce::String& folderText) : PresetImageList (folderText) {}

    juce::String getPresetFolder (const juce::String& category) override;
    juce::Array<juce::File> listPresetFiles (const juce::String& category) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetImageListCategory)
};

#pragma once

#include "presets/lists/GenericImageList.h"
#include "widgets/base/KvComponent.h"
#include "widgets/base/KvControlChangedCallback.h"
#include "widgets/segments/KvLabelSegmentController.h"

#include <array>
#include <cstdint>
#include <functional>

struct VeltraDesign;
class KvColorChipSelectionSlider;
class KvLabelColorPicker;
class KvLabelImageList;
class KvLabelSlider;

/** A wood texture's name as people read it: "light_oak_t" becomes "Light Oak". */
juce::String materialDisplayName (const juce::String& textureName);

/**
    What a sheet is made of: plain colour or wood, the wood, its grain, a tint toward the
    sheet colour, the colour itself and the depth of the surface texture. Edits one design
    in place and tells its owner through four function objects; the owner loads textures.
*/
class VeltraMaterialControls : public KvComponent,
                               public KvControlChangedCallback,
                               public juce::Slider::Listener,
                               public GenericImageListCallback
{
public:
    VeltraMaterialControls (const juce::String& name, VeltraDesign* designToEdit);
    ~VeltraMaterialControls() override;

    /** Colour, tint, grain or a slider changed the design; true while a slider is dragged. */
    std::function<void (bool whileDragging)> onMaterialChanged;
    /** A wood was chosen (group "WoodTextures", its name) or plain colour (an empty item). */
    std::function<void (const juce::String& group, const juce::String& item)> onTextureChosen;
    std::function<void()> onDragEnded;
    /** The section's height changed: 108 in colour mode, 222 in wood mode. */
    std::function<void()> onLayoutChanged;

    VeltraDesign* design;
    bool useWood = false;
    std::uint32_t colour = 0;
    std::uint32_t tintColour = 0;

    KvLabelSegmentController style, grain;
    KvLabelColorPicker* colourPicker = nullptr;
    KvLabelImageList* woodList = nullptr;
    KvColorChipSelectionSlider* tint = nullptr;
    KvLabelSlider* surface = nullptr;

    static constexpr const char* woodGroup = "WoodTextures";
    static constexpr int colourModeHeight = 108;
    static constexpr int woodModeHeight = 222;

    /** The height of the section in a mode. */
    static int heightFor (bool wood) noexcept   { return wood ? woodModeHeight : colourModeHeight; }

    /** Reloads every control from the design; group "WoodTextures" with an item previews
        that wood before the design holds it. */
    void syncFromSettings (const juce::String& group, const juce::String& item);

    /** The wood list's list (owned by the section). */
    GenericImageList* woodImageList() const noexcept;

    /** The icon on segment i of a row (0, 1 style; 2, 3 grain). */
    juce::ImageComponent* icon (int index) const noexcept   { return icons[(size_t) index]; }

    void resized() override;
    void controlChanged (juce::Component* control) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void imageSelected (GenericImageList* list, int index) override;

private:
    std::array<juce::ImageComponent*, 4> icons {};

    void refreshColourControls();
    void closeWoodList();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraMaterialControls)
};

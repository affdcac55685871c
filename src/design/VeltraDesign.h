#pragma once

#include "design/VeltraDesignItem.h"
#include "design/VeltraTextSheet.h"

#include <juce_graphics/juce_graphics.h>
#include <array>
#include <functional>
#include <vector>

class KvPropertySet;

/** One physical sheet of material and everything placed on it. A plain value: copies share
    nothing but the framework's reference-counted images and strings. */
struct VeltraDesign
{
    /** Loads the wood texture of the given name into the design; false when it cannot. */
    using WoodLoader = std::function<bool (VeltraDesign&, const juce::String& woodName)>;

    double widthMM = 297.0;         // 1..10000
    double heightMM = 210.0;        // 1..10000
    bool fullSheet = true;          // the items cut into the whole sheet, rather than join a frame
    bool paperFlipX = false, paperFlipY = false;
    VeltraTextSheet textSheet;
    juce::String woodName;
    bool useWood = false;           // only while a wood image is loaded
    bool woodAwaited = false;       // wood was in use when saved, but its texture could not be loaded
    juce::Image woodImage;          // never stored: reloaded from woodName
    bool grainHorizontal = false;
    juce::int32 surfaceSeed = 0;
    float surfaceStrength = 0.0f;   // 0..1
    float tintStrength = 0.0f;      // 0..1
    juce::Colour colour { defaultColour };
    std::vector<VeltraDesignItem> items;
    juce::Path boundary;            // sheet millimetres; when set, cuts the sheet rectangle

    // Surface caches: derived from the material settings, never stored or compared.
    juce::Image surfaceImage, surfaceWoodSource, reliefImage;
    juce::String reliefKey;
    juce::Image tileSource, tileImage;
    std::array<juce::int32, 4> tileSize {};
    juce::Image rotationSource, rotatedWood, brightnessSource;
    double meanBrightness = 382.5;
    juce::String surfaceKey;

    static constexpr juce::uint32 defaultColour = 0xffad824e;

    /** A design holds at most this many items; the editor and the background layer enforce it. */
    static constexpr int maxItems = 256;

    bool operator== (const VeltraDesign& other) const;
    bool operator!= (const VeltraDesign& other) const   { return ! operator== (other); }

    /** Empties the surface caches; the brightness of the last texture is kept. */
    void clearSurfaceCache();

    /** Writes the text-sheet keys, then the sheet keys. Items, the boundary and the sheet
        result are the design layer's to write. */
    void saveToPropertySet (KvPropertySet& set) const;

    /** Reads what saveToPropertySet writes and empties the items. The wood is loaded by name
        through loadWood; without one, or when it fails, no wood is in use after loading
        but the stored name is kept. */
    void loadFromPropertySet (const KvPropertySet& set, const WoodLoader& loadWood = {});
};

/** Whether a scene operation added any item to the design, so restoring it changes something. */
bool hasGeneratedItems (const VeltraDesign& design);

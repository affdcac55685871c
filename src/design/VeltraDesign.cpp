/*
 * Compares, stores and reloads the sheet-wide state of a design. Saving writes the text sheet's
 * keys first and loading reads them first; items are only emptied here, so a caller adds them
 * after the load. Wood needs a loaded texture to be in use, and woodAwaited carries the stored
 * wish through a load where the texture is absent, so that the next save repeats it. Tint has two
 * stored forms, told apart by which key is present.
 */
#include "design/VeltraDesign.h"
#include "design/VeltraDesignKeys.h"
#include <algorithm>

using namespace VeltraDesignKeys;

namespace
{
    // The same numbers as minSheetSide and maxSheetSide in VeltraDesignGeometry, so a size that
    // resize accepts also fits the limits used on loading. Change them together.
    constexpr double minSheetMM = 1.0, maxSheetMM = 10000.0;

    // Needs lists of equal length, since b is indexed by a's size; operator== compares the sizes
    // before it gets here.
    bool sameBridges (const std::vector<VeltraSheetBridge>& a, const std::vector<VeltraSheetBridge>& b)
    {
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i])
                return false;

        return true;
    }
}

bool VeltraDesign::operator== (const VeltraDesign& other) const
{
    auto& sheet = textSheet;
    auto& otherSheet = other.textSheet;

    // Plain values and list sizes come first: they are cheap, and the equal sizes make the indexed
    // loops below valid.
    if (! (widthMM == other.widthMM
            && heightMM == other.heightMM
            && fullSheet == other.fullSheet
            && woodName == other.woodName
            && colour == other.colour
            && items.size() == other.items.size()
            && paperFlipX == other.paperFlipX
            && paperFlipY == other.paperFlipY
            && useWood == other.useWood
            && grainHorizontal == other.grainHorizontal
            && surfaceSeed == other.surfaceSeed
            && surfaceStrength == other.surfaceStrength
            && tintStrength == other.tintStrength
            && sheet.autoSupports == otherSheet.autoSupports
            && sheet.supportPattern == otherSheet.supportPattern
            && sheet.borderLeftMM == otherSheet.borderLeftMM
            && sheet.borderTopMM == otherSheet.borderTopMM
            && sheet.borderRightMM == otherSheet.borderRightMM
            && sheet.borderBottomMM == otherSheet.borderBottomMM
            && sheet.bridgeMM == otherSheet.bridgeMM
            && sheet.bridges.size() == otherSheet.bridges.size()
            && sheet.setAsideBridges.size() == otherSheet.setAsideBridges.size()
            && boundary == other.boundary))
        return false;

    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] != other.items[i])
            return false;

    return sameBridges (sheet.bridges, otherSheet.bridges)
        && sameBridges (sheet.setAsideBridges, otherSheet.setAsideBridges);
}

void VeltraDesign::clearSurfaceCache()
{
    // An empty image drops only this design's reference; the pixels live on while another copy of
    // the design still holds them.
    surfaceImage = {};
    surfaceWoodSource = {};
    reliefImage = {};
    reliefKey.clear();
    tileSource = {};
    tileImage = {};
    tileSize = {};
    rotationSource = {};
    rotatedWood = {};
    surfaceKey.clear();
}

void VeltraDesign::saveToPropertySet (KvPropertySet& set) const
{
    textSheet.saveToPropertySet (set);

    set.setString ("DesignWidthMM", numberText (widthMM, 15));
    set.setString ("DesignHeightMM", numberText (heightMM, 15));
    set.setBool ("DesignFullSheet", fullSheet);
    set.setString ("DesignColor", colourText (colour));
    set.setString ("DesignWood", woodName);
    set.setBool ("DesignPaperFlipX", paperFlipX);
    set.setBool ("DesignPaperFlipY", paperFlipY);
    // With wood stored as in use but its texture not loaded, useWood is false and woodAwaited
    // true, so true is written again.
    set.setBool ("DesignUseWood", useWood || (woodAwaited && woodName.isNotEmpty()));
    set.setBool ("DesignGrainHorizontal", grainHorizontal);
    set.setInt ("DesignSurfaceSeed", surfaceSeed);
    set.setDouble ("DesignSurfaceStrength", surfaceStrength);
    set.setDouble ("DesignTintStrength", tintStrength);
}

void VeltraDesign::loadFromPropertySet (const KvPropertySet& set, const WoodLoader& loadWood)
{
    textSheet.loadFromPropertySet (set);
    // Set after the text sheet is read, whatever the set held for it.
    textSheet.sheet = true;

    widthMM = readClamped (set, "DesignWidthMM", 297.0, minSheetMM, maxSheetMM);
    heightMM = readClamped (set, "DesignHeightMM", 210.0, minSheetMM, maxSheetMM);

    // The stored name stays even when its texture cannot be loaded now, so the next save
    // keeps the user's material and the wood returns once the texture is there again.
    woodName = set.getValue ("DesignWood");
    // Cleared first, so that the validity test below speaks for this load and not for an earlier
    // texture.
    woodImage = {};
    useWood = false;
    bool woodLoaded = false;

    // Success takes both a true return and a valid image: the loader has to fill woodImage in the
    // design it is given.
    if (woodName.isNotEmpty() && loadWood)
        woodLoaded = loadWood (*this, woodName) && woodImage.isValid();

    useWood = woodLoaded && set.getBoolValue ("DesignUseWood", false);
    woodAwaited = ! woodLoaded && woodName.isNotEmpty() && set.getBoolValue ("DesignUseWood", false);
    grainHorizontal = set.getBoolValue ("DesignGrainHorizontal", false);
    surfaceStrength = (float) readClamped (set, "DesignSurfaceStrength", 0.0, 0.0, 1.0);
    surfaceSeed = set.getIntValue ("DesignSurfaceSeed", 0);
    paperFlipX = set.getBoolValue ("DesignPaperFlipX", false);
    paperFlipY = set.getBoolValue ("DesignPaperFlipY", false);
    fullSheet = set.getBoolValue ("DesignFullSheet", true);
    colour = readColour (set, "DesignColor", juce::Colour (defaultColour));
    items.clear();

    // Saving writes this key every time, even for a strength of 0, so its presence marks the newer
    // form.
    if (set.containsKey ("DesignTintStrength"))
    {
        tintStrength = (float) readClamped (set, "DesignTintStrength", 0.0, 0.0, 1.0);
    }
    else
    {
        // Older files kept a separate paper tint colour that coloured the wood.
        tintStrength = (float) readClamped (set, "DesignPaperTintStrength", 0.0, 0.0, 1.0);

        // Relies on useWood and colour being set above. Without wood in use, or at strength 0, the
        // colour from DesignColor stays.
        if (useWood && tintStrength > 0.0f)
            colour = readColour (set, "DesignPaperTintColor", juce::Colour (0xffffffff)).withAlpha ((juce::uint8) 255);
    }
}

bool hasGeneratedItems (const VeltraDesign& design)
{
    return std::any_of (design.items.begin(), design.items.end(),
                        [] (const VeltraDesignItem& item) { return item.generated != VeltraDesignItem::userMade; });
}

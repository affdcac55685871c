/*
 * Compares one design item and carries it to and from a property set without drift. Loading keeps
 * the text of each path next to the path it was parsed into, and saving encodes again only if the
 * two no longer match. The orientation is stored both as a number and as its bit pattern, and the
 * bits count only while they agree with the number. Values that take part in a default, such as
 * the shape, are read before the fields that depend on them, and the corners are rebuilt last.
 */
#include "design/VeltraDesignItem.h"
#include "design/VeltraDesignKeys.h"
#include "design/VeltraPathText.h"
#include "design/VeltraTextSheet.h"

#include <cmath>
#include <cstring>

using namespace VeltraDesignKeys;

namespace
{
    // Lower limit passed for the stored width and height, so a size of 0 in a file does not load
    // as an item without extent.
    constexpr float minItemSize = 0.00001f;
    constexpr double minOpening = 0.05, maxOpening = 0.95;
    constexpr double rotationBitsTolerance = 0.000001;

    // Writes the bits of the double as hex, so reading them back involves no decimal rounding: 1.0
    // gives 3ff0000000000000. Leading zeros are not written, so 0.0 gives a single 0. The copy by
    // memcpy avoids reading a double through an integer pointer, which C++ does not allow.
    juce::String doubleBitsText (double value)
    {
        juce::uint64 bits = 0;
        std::memcpy (&bits, &value, sizeof (bits));
        return juce::String::toHexString ((juce::int64) bits);
    }

    /** The orientation from its number and, when present and sane, its exact bit pattern. */
    double readOrientation (const KvPropertySet& set)
    {
        // The number is the reference and the answer in each case where the bits are missing or
        // refused.
        auto orientation = readNumber (set, "DesignRotation", 0.0);

        if (! set.containsKey ("DesignRotationBits"))
            return orientation;

        auto text = set.getValue ("DesignRotationBits").trim();

        // The hex conversion reports no errors, so the text is checked first: 1 to 16 hex digits,
        // as more would not fit 64 bits.
        if (text.isEmpty() || text.length() > 16 || ! text.containsOnly ("0123456789abcdefABCDEF"))
            return orientation;

        auto bits = (juce::uint64) text.getHexValue64();
        double exact = 0.0;
        std::memcpy (&exact, &bits, sizeof (exact));

        // If DesignRotation is changed by hand from 0.5 to 0.7 and the bits are left alone, they
        // are 0.2 off and the number wins. Bits that differ only by decimal rounding are taken.
        if (std::isfinite (exact) && std::abs (exact - orientation) < rotationBitsTolerance)
            return exact;

        return orientation;
    }

    /** Re-encodes a path only when it changed since its text was made, so an item that was
        not edited is written back with the very text it was read from. */
    void refreshPathText (const juce::Path& path, juce::Path& source, juce::String& text, bool emptyAsNothing)
    {
        if (path == source)
            return;

        // An empty engraving is stored as an empty string, while an empty outline goes through
        // pathToText like any other.
        text = (emptyAsNothing && path.isEmpty()) ? juce::String() : pathToText (path);
        // Remembers what the text now stands for; without it, each later save would encode the
        // path again.
        source = path;
    }
}

VeltraDesignItem::VeltraDesignItem()
    : id (newId()),
      placement (VeltraTextDesign::unitPlacement())
{
}

// A random UUID as 32 hex digits without dashes, in lower case.
juce::String VeltraDesignItem::newId()
{
    return juce::Uuid().toString().toLowerCase();
}

// Floating-point fields are compared exactly, so the smallest edit counts as a change. The corners
// are left out because they follow from centre, scale and orientation, and the cached path texts
// because they follow from the paths. The id takes part, so two items alike in all else still
// differ. Of the text design, only the fields that are also saved are compared.
bool VeltraDesignItem::operator== (const VeltraDesignItem& other) const
{
    return id == other.id
        && name == other.name
        && kind == other.kind
        && subtract == other.subtract
        && engraveLayer == other.engraveLayer
        && visible == other.visible
        && flipX == other.flipX
        && flipY == other.flipY
        && lockAspect == other.lockAspect
        && silhouette == other.silhouette
        && generated == other.generated
        && previousSupportPattern == other.previousSupportPattern
        && shapeAsset == other.shapeAsset
        && shape == other.shape
        && outline == other.outline
        && engrave == other.engrave
        && frameEnabled == other.frameEnabled
        && separateOpeningSize == other.separateOpeningSize
        && openingWidth == other.openingWidth
        && openingHeight == other.openingHeight
        && openingOffsetX == other.openingOffsetX
        && openingOffsetY == other.openingOffsetY
        && cornerRoundness == other.cornerRoundness
        && placement.center.x == other.placement.center.x
        && placement.center.y == other.placement.center.y
        && placement.scale.x == other.placement.scale.x
        && placement.scale.y == other.placement.scale.y
        && placement.orientation == other.placement.orientation
        && text.text == other.text.text
        && text.fontName == other.text.fontName
        && text.style == other.text.style
        && text.alignment == other.text.alignment
        && text.tracking == other.text.tracking
        && text.sheet.lineSpacing == other.text.sheet.lineSpacing;
}

void VeltraDesignItem::saveToPropertySet (KvPropertySet& set)
{
    // Has to run before the two path texts are written below. It updates cached members, which is
    // why saving is not const.
    refreshPathText (outline, outlineTextSource, outlineText, false);
    refreshPathText (engrave, engraveTextSource, engraveText, true);

    set.setInt ("DesignItemType", kind);
    set.setString ("DesignItemID", id);
    set.setString ("DesignItemName", name);
    set.setBool ("DesignSubtract", subtract);
    set.setBool ("DesignVisible", visible);
    set.setBool ("DesignFlipX", flipX);
    set.setBool ("DesignFlipY", flipY);
    set.setBool ("DesignLockAspect", lockAspect);
    set.setBool ("DesignSilhouette", silhouette);

    // Written only when set, since loading takes a missing key as false. The same holds for the
    // next two keys, whose absence means userMade and -1. A set that still holds them from an
    // earlier save would keep the old values, so start from one without them.
    if (engraveLayer)
        set.setBool ("DesignEngraveLayer", true);

    if (generated != userMade)
        set.setInt ("DesignGenerated", generated);

    if (previousSupportPattern >= 0)
        set.setInt ("DesignPreviousSupportPattern", previousSupportPattern);

    set.setString ("DesignShapeAsset", shapeAsset);
    set.setInt ("DesignShape", shape);
    set.setString ("DesignOutline", outlineText);
    set.setString ("DesignEngrave", engraveText);
    set.setBool ("DesignFrameEnabled", frameEnabled);
    set.setBool ("DesignSeparateOpeningSize", separateOpeningSize);
    set.setString ("DesignOpeningWidth", numberText (openingWidth, 15));
    set.setString ("DesignOpeningHeight", numberText (openingHeight, 15));
    set.setString ("DesignOpeningOffsetX", numberText (openingOffsetX, 15));
    set.setString ("DesignOpeningOffsetY", numberText (openingOffsetY, 15));
    set.setString ("DesignCornerRoundness", numberText (cornerRoundness, 15));
    set.setString ("DesignX", numberText (placement.center.x, 15));
    set.setString ("DesignY", numberText (placement.center.y, 15));
    set.setString ("DesignW", numberText (placement.scale.x, 15));
    set.setString ("DesignH", numberText (placement.scale.y, 15));
    set.setString ("DesignRotation", numberText (placement.orientation, 17));
    // Taken from the same value as the number above, so that loading finds the two in agreement.
    set.setString ("DesignRotationBits", doubleBitsText (placement.orientation));
    set.setString ("DesignText", text.text);
    set.setString ("DesignFont", text.fontName);
    set.setInt ("DesignStyle", text.style);
    set.setInt ("DesignAlignment", text.alignment);
    set.setString ("DesignTracking", numberText (text.tracking, 15));
    set.setString ("DesignLines", numberText (text.sheet.lineSpacing, 15));
}

void VeltraDesignItem::loadFromPropertySet (const KvPropertySet& set, bool freshId)
{
    // A type beyond the known kinds is pulled to the nearest one, so kind stays within the
    // enumeration: 99 becomes kindImagePlaceholder.
    kind = juce::jlimit ((int) kindText, (int) kindImagePlaceholder, set.getIntValue ("DesignItemType", kindText));
    // With freshId the stored id is ignored, so a second item read from the same set does not
    // share the first one's identity.
    id = (freshId || ! set.containsKey ("DesignItemID")) ? newId() : set.getValue ("DesignItemID");
    name = set.getValue ("DesignItemName", "Item");
    subtract = set.getBoolValue ("DesignSubtract", false);
    visible = set.getBoolValue ("DesignVisible", true);
    flipX = set.getBoolValue ("DesignFlipX", false);
    flipY = set.getBoolValue ("DesignFlipY", false);
    lockAspect = set.getBoolValue ("DesignLockAspect", true);
    silhouette = set.getBoolValue ("DesignSilhouette", false);
    // An item that subtracts cannot also be an engrave layer; subtract wins, and has to be read
    // before this line.
    engraveLayer = set.getBoolValue ("DesignEngraveLayer", false) && ! subtract;
    generated = juce::jlimit ((int) userMade, (int) layerInFront, set.getIntValue ("DesignGenerated", userMade));

    // Older files have no pattern to restore.
    const auto previous = set.getIntValue ("DesignPreviousSupportPattern", -1);
    // Any negative value becomes -1, which saving leaves out; the others pass through the mapping
    // of stored patterns.
    previousSupportPattern = previous < 0 ? -1 : VeltraTextSheet::mapStoredSupportPattern (previous);
    shapeAsset = set.getValue ("DesignShapeAsset");
    shape = set.getIntValue ("DesignShape", 2);

    outlineText = set.getValue ("DesignOutline");
    outline = pathFromText (outlineText);
    // Text and parsed path now count as a pair. As long as the outline is not edited, the text
    // goes back as it was read, even if encoding the path again would spell it differently.
    outlineTextSource = outline;
    engraveText = set.getValue ("DesignEngrave");
    engrave = pathFromText (engraveText);
    engraveTextSource = engrave;

    // Frames (shape 4) and rounded rectangles (shape 1) were saved without these keys
    // when they still had their shape's own defaults.
    const bool isFrame = shape == 4;
    // Without the keys, shape 4 loads with its frame on and an opening of 0.625, and shape 2 with
    // it off and 0.65.
    const double openingDefault = isFrame ? 0.625 : 0.65;
    frameEnabled = set.getBoolValue ("DesignFrameEnabled", isFrame);
    separateOpeningSize = set.getBoolValue ("DesignSeparateOpeningSize", false);
    openingWidth = (float) readClamped (set, "DesignOpeningWidth", openingDefault, minOpening, maxOpening);
    openingHeight = (float) readClamped (set, "DesignOpeningHeight", openingDefault, minOpening, maxOpening);
    openingOffsetX = (float) readClamped (set, "DesignOpeningOffsetX", 0.0, -1.0, 1.0);
    openingOffsetY = (float) readClamped (set, "DesignOpeningOffsetY", 0.0, -1.0, 1.0);
    // The default depends on the shape read above: 0.1875 for shape 1 and 0 for the rest.
    cornerRoundness = (float) readClamped (set, "DesignCornerRoundness", shape == 1 ? 0.1875 : 0.0, 0.0, 1.0);

    placement.center.x = readFloat (set, "DesignX", 0.5f);
    placement.center.y = readFloat (set, "DesignY", 0.5f);
    placement.scale.x = readAtLeast (set, "DesignW", 0.3f, minItemSize);
    placement.scale.y = readAtLeast (set, "DesignH", 0.3f, minItemSize);
    placement.orientation = readOrientation (set);

    text.text = set.getValue ("DesignText");
    text.fontName = set.getValue ("DesignFont");
    text.style = juce::jlimit (0, 3, set.getIntValue ("DesignStyle", 1));
    text.alignment = juce::jlimit (0, 2, set.getIntValue ("DesignAlignment", 1));
    text.tracking = readFloat (set, "DesignTracking", 0.0f);
    text.sheet.lineSpacing = readClamped (set, "DesignLines", 1.15, VeltraTextSheet::minLineSpacing, VeltraTextSheet::maxLineSpacing);

    // The corners are not stored. They are computed here, once centre, scale and orientation all
    // have their loaded values.
    placement.recomputeCorners();
}

#pragma once

#include "design/VeltraTextDesign.h"
#include "foundation/KvPlacement.h"

#include <juce_graphics/juce_graphics.h>

class KvPropertySet;

/** One item on a design sheet: text, a shape, clip art or a placeholder. */
struct VeltraDesignItem
{
    enum Kind
    {
        kindText = 1,
        kindShape = 2,
        kindClipArt = 3,
        kindBezierPlaceholder = 4,
        kindImagePlaceholder = 5
    };

    /** Items that the scene operations add to a sheet; 0 is the user's own item. */
    enum Generated
    {
        userMade = 0,
        hiddenMaterial = 1,
        closedHiddenCuts = 2,
        layerInFront = 3
    };

    /** A Text item in the middle of nowhere: centre (0, 0), size (1, 1), a fresh id. */
    VeltraDesignItem();

    /** 32 lower-case hexadecimal digits of a fresh random UUID. */
    static juce::String newId();

    juce::int32 kind = kindText;
    juce::String id;
    juce::String name { "Text" };
    bool subtract = false;
    bool visible = true;
    bool flipX = false, flipY = false;
    bool engraveLayer = false;      // never together with subtract
    bool lockAspect = true;
    bool silhouette = false;
    juce::String shapeAsset;
    juce::int32 shape = 2;          // 99: an outline imported from SVG
    bool frameEnabled = false;
    bool separateOpeningSize = false;
    float openingWidth = 0.65f, openingHeight = 0.65f;
    float openingOffsetX = 0.0f, openingOffsetY = 0.0f;
    float cornerRoundness = 0.0f;
    VeltraTextDesign text;          // text settings and laid-out outline of Text items
    juce::Path outline;             // in the unit box
    juce::Path engrave;             // in the unit box
    KvPlacement placement;          // centre and size as sheet fractions
    juce::int32 generated = userMade;
    juce::int32 previousSupportPattern = -1;    // the sheet's pattern before the scene switched it; -1 none
    juce::Path outlineTextSource, engraveTextSource;
    juce::String outlineText, engraveText;
    juce::Path silhouetteSource, silhouetteOutline;

    bool operator== (const VeltraDesignItem& other) const;
    bool operator!= (const VeltraDesignItem& other) const   { return ! operator== (other); }

    /** Writes the item's keys; the text forms of outline and engrave are remade only when
        those paths changed since they were last encoded. */
    void saveToPropertySet (KvPropertySet& set);

    /** Reads the item's keys; with freshId the stored id is replaced by a new one. */
    void loadFromPropertySet (const KvPropertySet& set, bool freshId);
};

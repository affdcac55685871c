#pragma once

#include <juce_core/juce_core.h>

/**
    The settings of the photo-like picture of the assembled piece: its lights, shadows,
    table glow and reflection, spacers, room, view, backdrop and woods. Two sets live in the
    settings file, one for the digital box and one for the papercut lightbox.
*/
struct VeltraBoxPictureOptions
{
    bool lights = true;
    /** 0 smooth strip, 1 pucks. */
    int lightStyle = 0;
    /** 0 above, 1 below, 2 all round. */
    int lightFrom = 0;
    bool lightEachLayer = false;
    double layerLightStrength = 1.0;
    double lightSpread = 0.5;
    double lightBrightness = 1.0;
    double innerShadowSoftness = 0.7;
    double shadowStrength = 1.0;
    double seenShadowDistance = 0.3;
    double tableGlow = 1.0;
    double tableShadowStrength = 0.5;
    double frontShadowSoftness = 0.3;
    double tableReflection = 0.6;
    bool spacers = true;
    /** Spacer thickness (box, 0: one material thickness) or foam depth (papercut), mm. */
    double spacerMM = 0.0;
    /** 0 dark, 1 bright. */
    int studio = 0;
    /** 0 front, 1 angled. */
    int view = 1;
    /** 0 studio, 1 workbench, 2 leftover wood or paper. */
    int backdrop = 0;
    /** Seeds the leftovers and the table dressing; never stored. */
    int seed = 0;
    /** Empty: the front layer's wood (box) or a black frame (papercut); "White" a white papercut frame. */
    juce::String frameWood;
    juce::String tableWood { "white_oak_t" };

    /**
        Reads every key under the prefix, each missing or unreadable one at the defaults' value,
        and holds each to its range; the seed is the defaults'. A wood that is not a known wood
        texture reads as the defaults' wood.
    */
    static VeltraBoxPictureOptions loadFromPropertySet (const juce::PropertySet& settings, const juce::String& prefix,
                                                        const VeltraBoxPictureOptions& defaults, double maxShadowDistance);

    /** Writes every field but the seed under the prefix, as it stands. */
    void saveToPropertySet (juce::PropertySet& settings, const juce::String& prefix) const;

    bool operator== (const VeltraBoxPictureOptions& other) const;
    bool operator!= (const VeltraBoxPictureOptions& other) const   { return ! operator== (other); }
};

namespace VeltraBoxPictureKeys
{
    constexpr const char* box = "VeltraBox";
    constexpr const char* papercut = "VeltraPapercutBox";
    /** The papercut frame's colour that is not a wood. */
    constexpr const char* whiteFrame = "White";
}

/** The papercut lightbox's defaults: unlit, softer and darker shadows seen further, 5 mm foam. */
VeltraBoxPictureOptions papercutBoxPictureDefaults();

VeltraBoxPictureOptions loadBoxPictureOptions (const juce::PropertySet& settings);
VeltraBoxPictureOptions loadPapercutBoxPictureOptions (const juce::PropertySet& settings);
void saveBoxPictureOptions (const VeltraBoxPictureOptions& options, juce::PropertySet& settings);
void savePapercutBoxPictureOptions (const VeltraBoxPictureOptions& options, juce::PropertySet& settings);

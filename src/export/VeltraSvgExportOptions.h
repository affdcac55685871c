#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Every choice of the Export Project dialog, loaded from the settings file for each command. */
struct VeltraSvgExportOptions
{
    int style = 0;
    double borderMM = 3.0;
    bool mirrorCling = false;
    bool knockOut = true;
    double baseTabMM = 8.0;
    bool edgeLitBase = false;
    double edgeLitBaseWoodMM = 3.0;
    int engraving = 0;
    int colours = 0;
    bool box = false;
    bool lightHole = true;
    int spacers = 0;
    bool backdrop = false;
    bool bottomAsBack = false;
    bool jig = false;
    double materialMM = 3.0;
    double lightSpaceMM = 20.0;
    int materialPreset = 0;
    double materialWidthMM = 300.0;
    double materialHeightMM = 300.0;

    enum Style
    {
        styleLightbox = 0,
        styleEdgeLit = 2,
        stylePapercut = 3,
        styleSticker = 4,
        styleMagnet = 5,
        styleWindowCling = 6,
        styleImageTransfer = 7
    };

    /** Reads every key, missing ones at their defaults, then holds each to its range. */
    void loadFromPropertySet (const juce::PropertySet& settings);

    /** Writes every key as it stands; nothing is clamped. */
    void saveToPropertySet (juce::PropertySet& settings) const;

    bool operator== (const VeltraSvgExportOptions& other) const;
    bool operator!= (const VeltraSvgExportOptions& other) const { return ! operator== (other); }
};

juce::String projectStyleName (int style);
juce::String spacerKindName (int kind);
juce::String materialPresetName (int preset);

/** The styles a chooser lists, in its order. */
std::vector<int> offeredProjectStyles();

/** The presets in the order a chooser lists them. */
std::vector<int> offeredMaterialPresets();

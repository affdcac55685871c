#pragma once

#include "design/VeltraSheetBridge.h"
#include "design/VeltraSheetOpening.h"

#include <juce_core/juce_core.h>
#include <vector>

class KvPropertySet;

/** The sheet settings that a design and a text design share: border, bridges, supports
    and openings. */
struct VeltraTextSheet
{
    using Bridge = VeltraSheetBridge;
    using Opening = VeltraSheetOpening;

    /** The line spacing a stored sheet or text may ask for. */
    static constexpr double minLineSpacing = 0.5, maxLineSpacing = 3.0;

    bool sheet = true;
    bool cutout = false;
    bool autoSupports = true;
    juce::int32 supportPattern = 0;
    double borderLeftMM = 4.0, borderTopMM = 4.0, borderRightMM = 4.0, borderBottomMM = 4.0;
    double bridgeMM = 1.5;
    double lineSpacing = 1.15;
    double unitScale = 1.0;                         // never stored: follows resizes of the design
    std::vector<VeltraSheetOpening> openings;
    std::vector<VeltraSheetBridge> bridges;
    std::vector<VeltraSheetBridge> setAsideBridges; // kept and compared, never built

    void saveToPropertySet (KvPropertySet& set) const;
    void loadFromPropertySet (const KvPropertySet& set);

    /** The stored pattern as the patterns we still build: retired values fall back to the
        nearest pattern or to the shortest joins. */
    static juce::int32 mapStoredSupportPattern (int stored) noexcept;

    /** Writes and reads the "<prefix><i><ending>" keys of one bridge; bridge ends are fractions. */
    static void saveBridge (KvPropertySet& set, const char* prefix, int index,
                            const VeltraSheetBridge& bridge, bool withAutomatic);
    static VeltraSheetBridge loadBridge (const KvPropertySet& set, const char* prefix, int index,
                                         bool withAutomatic);
};

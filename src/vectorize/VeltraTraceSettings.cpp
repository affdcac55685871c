/*
 * Stores trace settings in a property set and reads them back. Both directions walk the same two
 * tables, which pair a key with a pointer to its field, so one row here is enough to have a
 * setting both saved and loaded.
 */
#include "vectorize/VeltraTraceSettings.h"

#include "foundation/KvPropertySet.h"

namespace
{
    struct IntegerKey
    {
        // This is the stored name: after renaming it, values saved under the old key are no longer
        // found and the default applies.
        const char* key;
        juce::int32 VeltraTraceSettings::* field;
        juce::int32 minimum, maximum;
    };

    struct FlagKey
    {
        const char* key;
        bool VeltraTraceSettings::* field;
    };

    using S = VeltraTraceSettings;

    // In the order they are written.
    const IntegerKey integerKeys[] = {
        { "TraceMode",                 &S::mode,                 S::minMode,                 S::maxMode },
        { "TraceColors",               &S::colors,               S::minColors,               S::maxColors },
        { "TraceThreshold",            &S::threshold,            S::minThreshold,            S::maxThreshold },
        { "TraceDetail",               &S::detail,               S::minDetail,               S::maxDetail },
        { "TraceSpeckles",             &S::speckles,             S::minSpeckles,             S::maxSpeckles },
        { "TraceSmoothing",            &S::smoothing,            S::minSmoothing,            S::maxSmoothing },
        { "TraceSimplification",       &S::simplification,       S::minSimplification,       S::maxSimplification },
        { "TraceRegionSimplification", &S::regionSimplification, S::minRegionSimplification, S::maxRegionSimplification },
    };

    const FlagKey flagKeys[] = {
        { "TraceRemoveLightest", &S::removeLightest },
        { "TraceInvert",         &S::invert },
        { "TraceShapeCleanup",   &S::shapeCleanup },
    };
}

void VeltraTraceSettings::saveToPropertySet (KvPropertySet& set) const
{
    // Values go out without a range check and are clamped on loading, so a detail of 5000 is
    // written as 5000 and comes back as 1600.
    for (auto& k : integerKeys)
        set.setValue (k.key, juce::var ((int) (this->*k.field)));

    for (auto& k : flagKeys)
        set.setValue (k.key, juce::var (this->*k.field));
}

void VeltraTraceSettings::loadFromPropertySet (const KvPropertySet& set)
{
    // Fallbacks come from a fresh object, not from the current fields, so loading over used
    // settings resets each key the set lacks.
    const VeltraTraceSettings defaults;

    for (auto& k : integerKeys)
        this->*k.field = juce::jlimit (k.minimum, k.maximum, (juce::int32) set.getIntValue (k.key, defaults.*k.field));

    for (auto& k : flagKeys)
        this->*k.field = set.getBoolValue (k.key, defaults.*k.field);
}

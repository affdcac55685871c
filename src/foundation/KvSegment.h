#pragma once

#include "foundation/KvPoint.h"

#include <juce_core/juce_core.h>

class KvPropertySet;

/** Two points, with the integer intersection test of two segments. */
class KvSegment
{
public:
    KvSegment() = default;
    KvSegment (const KvPoint& first, const KvPoint& second) : mPt1 (first), mPt2 (second) {}
    virtual ~KvSegment() = default;
    KvSegment (const KvSegment&) = default;
    KvSegment& operator= (const KvSegment&) = default;

    /** Stores "mPt1.x", "mPt1.y", "mPt2.x" and "mPt2.y" as a set's XML text under the key. */
    virtual void save (KvPropertySet& set, const juce::String& key) const;
    /** Reads what save() stored; leaves the segment as it is when the key holds no XML. */
    virtual void load (const KvPropertySet& set, const juce::String& key);

    /** Whether the segments cross or touch, on coordinates truncated to integers; the
        crossing is rounded to the nearest integer point. Parallel segments never meet. */
    bool intersect (const KvSegment& other, KvPoint& crossing) const;

    KvPoint mPt1, mPt2;
};

/** The Euclidean distance of two points. */
float pointDistance (const KvPoint& a, const KvPoint& b);

/** 0 when the segments meet, else the smallest distance from an end of one to the other. */
float segmentDistance (const KvSegment& a, const KvSegment& b);

/** Fills the point with the midpoint of a and b (w = 1, the further components 0). */
void segmentMidpointTransform (KvPoint& midpoint, const KvPoint& a, const KvPoint& b);

#pragma once

#include "foundation/KvTransform.h"

#include <juce_core/juce_core.h>

class KvPropertySet;

/** A transform that can be selected, follow a moving frame and be stored in a set.

    Stored under the "transform.*" and "origImageSize.*" keys of a nested set kept as
    XML text; in mode 1 centre and size are thousandths of the frame, so a placement
    saved on one canvas size loads onto another. */
class KvPlacement : public KvTransform
{
public:
    KvPlacement() = default;
    ~KvPlacement() override = default;
    KvPlacement (const KvPlacement&) = default;
    KvPlacement& operator= (const KvPlacement&) = default;

    void recomputeCorners() override;
    void fitTo (const KvPoint& newFrame, const KvPoint& oldFrame, int mode) override;

    /** Keeps this placement at the same place relative to a frame that moved or resized
        from oldFrame to newFrame (both with their corners current). */
    virtual void followQuad (const KvTransform& newFrame, const KvTransform& oldFrame);

    /** Stores the placement under the key, for a frame of the given size. */
    virtual void save (KvPropertySet& set, const juce::String& key, const KvPoint& frameSize, int mode) const;

    /** Reads a placement saved by save() and fits it to a frame of the given size; a
        missing or unreadable value gives an empty placement at the origin. */
    virtual void load (const KvPropertySet& set, const juce::String& key, const KvPoint& frameSize, int mode);

    bool isSelected = false;
};

/** Rebuilds a placement whose corners were carried from the old frame into the new,
    possibly sheared, one: centre from the diagonal, size from the distances of
    opposite edges, orientation from an edge. */
void placementFromSegments (KvPlacement& placement, const KvTransform& newFrame, const KvTransform& oldFrame);

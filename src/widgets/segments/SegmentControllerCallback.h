#pragma once

class SegmentController;

/** Told which segment of a row the user chose. */
class SegmentControllerCallback
{
public:
    virtual ~SegmentControllerCallback() = default;

    virtual void segmentChanged (int index, SegmentController* controller) = 0;
};

#pragma once

#include "foundation/KvPoint.h"

/**
    How a component that shows the document maps document pixels to its own: the main
    document view answers it, so that widgets below the view can point at placed items.
*/
class KvDocumentViewMapping
{
public:
    virtual ~KvDocumentViewMapping() = default;

    virtual KvPoint documentToView (const KvPoint& point) const = 0;
};

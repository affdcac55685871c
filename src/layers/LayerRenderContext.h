#pragma once

#include "foundation/KvUtilities.h"

class KvImageRgbaBytes;

/** What the layer manager hands to every layer while it renders the stack. */
struct LayerRenderContext
{
    /** Resolution factor of the document. */
    float scale = 1.0f;

    /** Composite of the layers below the one being rendered; not owned. */
    KvImageRgbaBytes* composite = nullptr;

    bool fullSize = false;
    bool requestFlag = false;
    bool presetPreview = false;

    /** Pixel rectangle to render; the unset rectangle when no area was given. */
    KvPixelRect rect = unsetPixelRect;
};

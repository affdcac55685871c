#pragma once

#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvPropertySet.h"
#include "foundation/KvSmartPtr.h"

#include <juce_core/juce_core.h>

#include <functional>

/** Reads a project file as far as can be done before the open document is touched: the
    container and its payload, the version, the canvas picture and the document size it
    must fit. The main component opens what comes back; the fuzz target reads files the
    same way without building one. */
namespace VeltraProjectReader
{
    enum class Outcome
    {
        notAContainer,  // not a project at all: the caller gives its own message
        refused,        // a project that cannot be opened: problem says why
        ready
    };

    struct Result
    {
        KvPropertySet payload;
        KvRetained<KvImageRgbaBytes> canvas;
        const char* problem = nullptr;
    };

    using CanvasDecoder = std::function<KvRetained<KvImageRgbaBytes> (const KvPropertySet& payload)>;

    /** The canvas picture stored under "ORIG_IMAGE", or none. */
    KvRetained<KvImageRgbaBytes> decodeStoredCanvas (const KvPropertySet& payload);

    /** Reads the file; the decoder makes the canvas picture (running out of memory there
        refuses the project as too large). */
    Outcome read (const juce::File& file, Result& result, const CanvasDecoder& decodeCanvas = decodeStoredCanvas);
}

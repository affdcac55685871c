#pragma once

#include <juce_core/juce_core.h>

class KvImageRgbaBytes;
class LayerManager;
class VeltraEffect;

/**
    What the export reads of an open project: the layer stack, the document and its unit,
    the working image and the settings file. The main component hands one out, so plans and
    files can be made without a window.
*/
class VeltraExportView
{
public:
    virtual ~VeltraExportView() = default;

    /** The layer stack, bottom to top; null when no project is open. */
    virtual LayerManager* layerStack() const = 0;

    /** The document size in millimetres. */
    virtual double documentWidthMM() const = 0;
    virtual double documentHeightMM() const = 0;

    /** 1 for inches, any other value millimetres. */
    virtual int displayUnit() const = 0;

    /** The working copy of the source image; null when there is none. */
    virtual const KvImageRgbaBytes* workingImage() const = 0;

    /** The user settings the export options are kept in; null when there are none. */
    virtual juce::PropertySet* settings() const = 0;
};

/** The first Background design layer above the source image, or null. */
VeltraEffect* backgroundLayer (const VeltraExportView& view);

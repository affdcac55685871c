#pragma once

#include "design/layer/VeltraEffect.h"
#include "export/VeltraExportView.h"
#include "foundation/KvImageRgbaBytes.h"
#include "layers/LayerCallback.h"
#include "layers/LayerManager.h"

#include <memory>

/** A project built in code: a layer stack on a document of a given size, without a window. */
class ExportTestProject : public VeltraExportView
{
public:
    explicit ExportTestProject (double widthMM = 300.0, double heightMM = 200.0);
    ~ExportTestProject() override;

    LayerManager* layerStack() const override                  { return stack.get(); }
    double documentWidthMM() const override                    { return host.size.x; }
    double documentHeightMM() const override                   { return host.size.y; }
    int displayUnit() const override                           { return unit; }
    const KvImageRgbaBytes* workingImage() const override      { return host.working.get(); }
    juce::PropertySet* settings() const override               { return &settingsFile; }

    /** A Design layer whose stored sheet is the given cut (and engraving) over the whole
        document, in its own millimetres; added to the top of the stack or into a group. */
    VeltraEffect& addSheet (const juce::String& name, const juce::Path& cut, const juce::Path& engraving = {},
                            VeltraEffect* group = nullptr);

    /** A plain rectangular sheet inset from the document edge. */
    VeltraEffect& addPlainSheet (const juce::String& name, VeltraEffect* group = nullptr);

    VeltraEffect& addImageGroup (const juce::String& name);
    VeltraEffect& addTextSheet (const juce::String& name);

    /** A Background layer; with a rounded shape item its outline misses the document's corners. */
    VeltraEffect& addBackground (bool roundedShape);

    /** Stores an error text on a sheet, as a project saved after a failed build holds it. */
    static void storeSheetError (VeltraEffect& sheet, const juce::String& error);

    int unit = 0;

private:
    struct Host : public LayerCallback
    {
        KvImageRgbaBytes* workingImage() override   { return working.get(); }
        juce::Point<double> canvasSizeMM() override { return size; }

        KvRetained<KvImageRgbaBytes> working;
        juce::Point<double> size;
    };

    VeltraEffect& attach (std::unique_ptr<VeltraEffect> layer, VeltraEffect* group);

    Host host;
    std::unique_ptr<LayerManager> stack;
    mutable juce::PropertySet settingsFile;
};

namespace ExportTest
{
    juce::Path rectangle (double x, double y, double w, double h);
}

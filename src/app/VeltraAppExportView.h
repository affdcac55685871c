#pragma once

#include "export/VeltraExportView.h"

class VeltraStudioAppComponent;

/** What the export reads of the main component's open project; valid while the component is. */
class VeltraAppExportView final : public VeltraExportView
{
public:
    explicit VeltraAppExportView (VeltraStudioAppComponent& component) : app (component) {}

    LayerManager* layerStack() const override;
    double documentWidthMM() const override;
    double documentHeightMM() const override;
    int displayUnit() const override;
    const KvImageRgbaBytes* workingImage() const override;
    juce::PropertySet* settings() const override;

private:
    VeltraStudioAppComponent& app;
};

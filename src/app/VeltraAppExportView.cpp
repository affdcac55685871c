/*
 * Answers what the export asks about the open project by passing each question to the live main
 * component, held by reference. Nothing is cached, so an answer follows the component's state at
 * the time of the call.
 */
#include "app/VeltraAppExportView.h"

#include "app/VeltraStudioAppComponent.h"

LayerManager* VeltraAppExportView::layerStack() const
{
    return &app.getLayerManager();
}

double VeltraAppExportView::documentWidthMM() const
{
    return app.getDocument().widthMM;
}

double VeltraAppExportView::documentHeightMM() const
{
    return app.getDocument().heightMM;
}

// The unit flag becomes a number, 1 for inches and otherwise 0.
int VeltraAppExportView::displayUnit() const
{
    return app.getDocument().displayUnitIsInches ? 1 : 0;
}

const KvImageRgbaBytes* VeltraAppExportView::workingImage() const
{
    return app.workingImage();
}

juce::PropertySet* VeltraAppExportView::settings() const
{
    return &app.getSettings();
}

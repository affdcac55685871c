#include "export/VeltraExportSurface.h"

#include "design/VeltraDesign.h"
#include "design/VeltraSheetSurface.h"

juce::FillType sheetSurfaceFill (const VeltraDesign& design, const juce::AffineTransform& sheetToTarget)
{
    // The surface keeps its caches in the design; the export draws from a copy.
    auto copy = design;
    return renderSheetSurface (copy, sheetToTarget);
}

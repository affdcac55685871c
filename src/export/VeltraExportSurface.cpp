#include "export/VeltraExportSurface.h"

#include "design/VeltraDesign.h"

juce::FillType sheetSurfaceFill (const VeltraDesign& design, const juce::AffineTransform& sheetToTarget)
{
    const auto& picture = design.useWood && design.woodImage.isValid() ? design.woodImage : design.surfaceImage;

    if (! picture.isValid() || ! (design.widthMM > 0.0) || ! (design.heightMM > 0.0))
        return juce::FillType (design.colour);

    auto toSheet = juce::AffineTransform::scale ((float) (design.widthMM / picture.getWidth()),
                                                 (float) (design.heightMM / picture.getHeight()));

    if (design.paperFlipX)
        toSheet = toSheet.followedBy (juce::AffineTransform (-1.0f, 0.0f, (float) design.widthMM, 0.0f, 1.0f, 0.0f));

    if (design.paperFlipY)
        toSheet = toSheet.followedBy (juce::AffineTransform (1.0f, 0.0f, 0.0f, 0.0f, -1.0f, (float) design.heightMM));

    return juce::FillType (picture, toSheet.followedBy (sheetToTarget));
}

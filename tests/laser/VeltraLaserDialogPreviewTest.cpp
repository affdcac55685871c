// The laser dialog's bed preview, painted into an image and read back pixel by pixel.

#include "laser/dialog/VeltraLaserDialog.h"

#include <gtest/gtest.h>

namespace
{
/** A 300 x 300 preview of a 150 x 150 bed: drawing area 256 px, 256 / 150 px per mm,
    the bed from 22 to 278 and the 100 x 50 sheet centred on it. */
struct PreviewPicture
{
    PreviewPicture()
    {
        preview.setSize (300, 300);
        preview.bedSizeMM = { 150.0, 150.0 };
        preview.sheetSizeMM = { 100.0, 50.0 };
        preview.sheetPath.addRectangle (0.0f, 0.0f, 100.0f, 50.0f);
        juce::Path engraving;
        engraving.addRectangle (80.0f, 10.0f, 60.0f, 20.0f);     // runs 40 mm past the sheet
        preview.engraveRegions.push_back (engraving);
        preview.frameBoundsMM = { 10.0, 10.0, 20.0, 20.0 };
    }

    juce::Image paint()
    {
        juce::Image image (juce::Image::RGB, 300, 300, true);
        juce::Graphics g (image);
        preview.paintEntireComponent (g, false);
        return image;
    }

    static constexpr double scale = 256.0 / 150.0;
    static int bedX (double mm)   { return (int) (22.0 + mm * scale); }
    static int sheetX (double mm) { return (int) (150.0 - 50.0 * scale + mm * scale); }
    static int sheetY (double mm) { return (int) (150.0 - 25.0 * scale + mm * scale); }

    VeltraLaserDialog::Preview preview;
};

bool isOrange (juce::Colour c)  { return c.getRed() > 150 && c.getBlue() < 120 && c.getRed() > c.getGreen(); }
bool isCyan (juce::Colour c)    { return c.getRed() < 80 && c.getGreen() > 120 && c.getBlue() > 120; }
bool isLight (juce::Colour c)   { return c.getRed() > 120 && c.getGreen() > 120 && c.getBlue() > 120; }

/** Columns with a light pixel in the three rows around y: a 1 px line falls between rows. */
int whitePixelsAlongRow (const juce::Image& image, int y, int fromX, int toX)
{
    int count = 0;
    for (int x = fromX; x <= toX; ++x)
        count += (isLight (image.getPixelAt (x, y - 1)) || isLight (image.getPixelAt (x, y))
                   || isLight (image.getPixelAt (x, y + 1))) ? 1 : 0;
    return count;
}
}

TEST (LaserDialogPreview, DrawsTheBedTheSheetItsEngravingAndTheDashedFrame)
{
    PreviewPicture picture;
    const auto image = picture.paint();

    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colour (0xff292929)) << "outside the bed";
    EXPECT_EQ (image.getPixelAt (30, 30), juce::Colour (0xff333333)) << "the bed between grid lines";
    const auto grid = image.getPixelAt (PreviewPicture::bedX (15.0), 30);
    EXPECT_GT (grid.getRed(), 0x33) << "a grid line, lighter than the bed";
    EXPECT_LE (grid.getRed(), 0x45);

    // The engraving shows on the sheet and is cut off at its edge.
    EXPECT_TRUE (isOrange (image.getPixelAt (PreviewPicture::sheetX (90.0), PreviewPicture::sheetY (15.0))));
    const auto pastTheSheet = image.getPixelAt (PreviewPicture::sheetX (120.0), PreviewPicture::sheetY (15.0));
    EXPECT_FALSE (isOrange (pastTheSheet)) << pastTheSheet.toDisplayString (true);

    // The cut outline in cyan along the sheet's left edge.
    bool cyan = false;
    for (int dx = -1; dx <= 1; ++dx)
        cyan = cyan || isCyan (image.getPixelAt (PreviewPicture::sheetX (0.0) + dx, PreviewPicture::sheetY (20.0)));
    EXPECT_TRUE (cyan);

    // The frame's top edge, 10 mm into the bed: dashed, so some pixels white and some not.
    const int frameTop = PreviewPicture::bedX (10.0);
    const int white = whitePixelsAlongRow (image, frameTop, PreviewPicture::bedX (10.0) + 1, PreviewPicture::bedX (30.0) - 1);
    EXPECT_GT (white, 8);
    EXPECT_LT (white, PreviewPicture::bedX (30.0) - PreviewPicture::bedX (10.0) - 8);
}

TEST (LaserDialogPreview, HidesTheFrameWhileUpdatingOrWhenEmptyAndGreysAnUncutOutline)
{
    const int frameTop = PreviewPicture::bedX (10.0);
    const struct { bool updating; double frameWidth; bool frameShown; } cases[] = {
        { false, 20.0, true },
        { true, 20.0, false },
        { false, 0.0, false },
    };
    for (const auto& c : cases)
    {
        PreviewPicture picture;
        picture.preview.updating = c.updating;
        picture.preview.frameBoundsMM.setWidth (c.frameWidth);
        const auto image = picture.paint();
        const int white = whitePixelsAlongRow (image, frameTop, PreviewPicture::bedX (10.0) + 1, PreviewPicture::bedX (30.0) - 1);
        EXPECT_EQ (white > 0, c.frameShown) << c.updating << " " << c.frameWidth;
    }

    PreviewPicture uncut;
    uncut.preview.cutEnabled = false;
    const auto image = uncut.paint();
    for (int dx = -1; dx <= 1; ++dx)
        EXPECT_FALSE (isCyan (image.getPixelAt (PreviewPicture::sheetX (0.0) + dx, PreviewPicture::sheetY (20.0))));
}

TEST (LaserDialogPreview, ASheetLargerThanTheBedIsDrawnWholeAroundASmallerBed)
{
    PreviewPicture picture;
    picture.preview.sheetSizeMM = { 300.0, 150.0 };
    picture.preview.sheetPath.clear();
    picture.preview.sheetPath.addRectangle (0.0f, 0.0f, 300.0f, 150.0f);
    picture.preview.frameBoundsMM = {};
    const auto image = picture.paint();
    // 256 px for 300 mm: the sheet spans the drawing area, the bed its middle half.
    EXPECT_TRUE (isCyan (image.getPixelAt (22, 150)) || isCyan (image.getPixelAt (23, 150)));
    EXPECT_NE (image.getPixelAt (30, 150), juce::Colour (0xff333333)) << "sheet, not bed, at the left";

    // Too small to draw in: the background alone, and no failure.
    picture.preview.setSize (40, 40);
    juce::Image tiny (juce::Image::RGB, 40, 40, true);
    juce::Graphics g (tiny);
    picture.preview.paintEntireComponent (g, false);
    EXPECT_EQ (tiny.getPixelAt (20, 2), juce::Colour (0xff292929));
}

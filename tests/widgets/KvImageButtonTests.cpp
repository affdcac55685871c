/*
 * Checks where several JUCE picture widgets place, stretch and choose their images, by painting a
 * widget into an image and probing its pixels. Test pictures are flat colours, so a single pixel
 * tells which picture was drawn there, and the painted extent shows how far it reaches. Image
 * bounds are read after a paint, since painting is what brings them up to date with the newest
 * pictures. Apart from that, one test checks the embedded pictures by name and size, and the last
 * two follow files dragged over or dropped on a button until a listener receives a path.
 */
#include "WidgetTestSupport.h"

#include "foundation/KvNamedResources.h"
#include "widgets/base/KvWidgetImages.h"
#include "widgets/buttons/HorizontalTileComponent.h"
#include "widgets/buttons/KvCheckboxImageButton.h"
#include "widgets/buttons/KvRoundRectangleButton.h"
#include "widgets/buttons/KvScaleToFillImageButton.h"
#include "widgets/buttons/KvThreeImageButton.h"

#include "support/VeltraTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    juce::Image solid (int w, int h, juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        // The temporary Graphics ends with this statement, so the drawing is complete before the
        // image is returned.
        juce::Graphics (image).fillAll (colour);
        return image;
    }

    /** The smallest rectangle holding every pixel with some alpha. */
    juce::Rectangle<int> paintedArea (const juce::Image& image)
    {
        // Starts empty and stays so when no pixel has any alpha, which the check for a button
        // without an image relies on. The first painted pixel replaces it and later ones widen it:
        // pixels at (7, 7) and (32, 32) give (7, 7, 26, 26).
        juce::Rectangle<int> area;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });
        return area;
    }
}

// Looks up each picture by its resource name and compares its size in pixels. The button and panel
// code can then count on these sizes, so a picture exported at another scale fails here by name.
TEST (KvWidgetImages, EveryWidgetPictureIsEmbeddedAtItsPixelSize)
{
    using namespace KvResourceNames;
    struct Case { const char* name; int width; int height; };
    const Case cases[] = {
        { panelTitleLeft, 52, 54 }, { panelTitleMiddle, 118, 54 }, { panelTitleRight, 52, 54 },
        { panelBodyLeft, 52, 54 }, { panelBodyMiddle, 118, 54 }, { panelBodyRight, 52, 54 },
        { panelBottomLeft, 52, 54 }, { panelBottomMiddle, 118, 54 }, { panelBottomRight, 52, 54 },
        { panelTopInset, 446, 54 }, { panelCentreInset, 446, 54 },
        { checkboxUnchecked, 32, 32 }, { checkboxChecked, 32, 32 },
        { menuButtonHover, 102, 60 }, { menuButtonPressed, 102, 60 },
        { activityBackground, 472, 338 }, { activityTurning, 130, 130 }, { activityStill, 130, 130 },
        { capsuleLeftOutline54, 12, 54 }, { capsuleLeftFilled54, 12, 54 }, { capsuleLines54, 12, 54 },
        { capsuleLinesDivider54, 12, 54 }, { capsuleFilled54, 12, 54 }, { capsuleRightOutline54, 12, 54 },
        { capsuleRightFilled54, 12, 54 },
        { capsuleLeftOutline44, 12, 44 }, { capsuleLeftFilled44, 12, 44 }, { capsuleLines44, 12, 44 },
        { capsuleLinesDivider44, 12, 44 }, { capsuleFilled44, 12, 44 }, { capsuleRightOutline44, 12, 44 },
        { capsuleRightFilled44, 12, 44 },
    };
    for (const auto& c : cases)
    {
        const auto image = KvWidgetImages::get (c.name);
        // Stops at a picture that is not found, because the size checks below would only add noise
        // for a null image.
        ASSERT_TRUE (image.isValid()) << c.name;
        EXPECT_EQ (image.getWidth(), c.width) << c.name;
        EXPECT_EQ (image.getHeight(), c.height) << c.name;
    }

    // An unknown name and a null name both have to give a null image, so a lookup may be tried
    // without checking the name first.
    EXPECT_TRUE (KvWidgetImages::get ("no_such_picture_png").isNull());
    EXPECT_TRUE (KvWidgetImages::get (nullptr).isNull());
}

// The picture is first fitted into the button and then shrunk to 65 percent about its centre. A 40
// by 40 picture becomes 40 * 0.65 = 26 on each side, and (40 - 26) / 2 leaves 7 pixels around it.
TEST (KvCheckboxImageButton, DrawsItsImageAtSixtyFivePercentCentred)
{
    KvCheckboxImageButton button ("box");
    button.setSize (40, 40);
    const auto red = solid (40, 40, juce::Colours::red);
    // The three flags are resize the button to the image, rescale the image to the button, and
    // keep its proportions. After them come the normal, over and down pictures, each with an
    // opacity and an overlay colour.
    button.setImages (false, true, true, red, 1.0f, {}, red, 1.0f, {}, red, 1.0f, {});

    const auto image = WidgetTest::paint (button);
    EXPECT_EQ (button.getImageBounds(), juce::Rectangle<int> (7, 7, 26, 26));
    EXPECT_EQ (paintedArea (image), juce::Rectangle<int> (7, 7, 26, 26));

    // A wide image keeps its proportions inside the framework's place (0, 10, 40, 20) first;
    // half of the 7-pixel difference rounds up.
    button.setImages (false, true, true, solid (80, 40, juce::Colours::red), 1.0f, {}, {}, 1.0f, {}, {}, 1.0f, {});
    WidgetTest::paint (button);
    // The fitted place is 20 high and shrinks to 13. Half of the difference is 3.5, taken as 4, so
    // the top is 10 + 4 = 14.
    EXPECT_EQ (button.getImageBounds(), juce::Rectangle<int> (7, 14, 26, 13));

    // No image: nothing drawn.
    button.setImages (false, true, true, {}, 1.0f, {}, {}, 1.0f, {}, {}, 1.0f, {});
    EXPECT_TRUE (paintedArea (WidgetTest::paint (button)).isEmpty());
}

// The normal, over and down pictures have different colours, so the centre pixel names the one in
// use. Only the normal one is half transparent, which shows that the opacity belongs to the state.
TEST (KvCheckboxImageButton, ShowsTheDownImageWhileToggledAndTheStateOpacity)
{
    KvCheckboxImageButton button ("box");
    button.setSize (40, 40);
    button.setImages (false, true, true, solid (40, 40, juce::Colours::red), 0.5f, {},
                      solid (40, 40, juce::Colours::green), 1.0f, {},
                      solid (40, 40, juce::Colours::blue), 1.0f, {});

    auto normal = WidgetTest::paint (button).getPixelAt (20, 20);
    // An opacity of 0.5 gives 127.5 out of 255, so either rounding is accepted.
    EXPECT_NEAR (normal.getAlpha(), 128, 1);
    // A pixel is read back without its alpha multiplied in, so half-transparent red still has a
    // high red value.
    EXPECT_GT (normal.getRed(), 200);

    // The mouse is not involved: the toggle state alone has to bring up the down picture, here at
    // full opacity and therefore exactly blue.
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (WidgetTest::paint (button).getPixelAt (20, 20), juce::Colours::blue);
}

// The caps keep their 6 pixels and the middle takes what is left: 100 - 6 - 6 = 88, with the right
// cap starting at 94.
TEST (KvThreeImageButton, StretchesItsMiddleBetweenSixPixelCaps)
{
    KvThreeImageButton button ("canvasSizeButton", "Canvas Size", false);
    button.setSize (100, 27);
    EXPECT_EQ (button.leftCapBounds(), juce::Rectangle<int> (0, 0, 6, 27));
    EXPECT_EQ (button.middleBounds(), juce::Rectangle<int> (6, 0, 88, 27));
    EXPECT_EQ (button.rightCapBounds(), juce::Rectangle<int> (94, 0, 6, 27));

    // Highlighted, the filled capsule covers the whole button.
    button.highlighted = true;
    const auto image = WidgetTest::paint (button);
    // The probes fall inside the left cap, on the first, a central and the last column of the
    // middle, and inside the right cap. A gap at either seam would show at 6 or 93.
    for (int x : { 3, 6, 50, 93, 96 })
        EXPECT_GT (image.getPixelAt (x, 13).getAlpha(), 200) << x;

    // The label pointer is dereferenced next, so a missing label has to end the test here.
    ASSERT_NE (button.getLabel(), nullptr);
    // The label's name is the button's name with "label" added directly, without a separator.
    EXPECT_EQ (button.getLabel()->getName(), "canvasSizeButtonlabel");
    EXPECT_EQ (button.getLabel()->getBounds(), button.getLocalBounds());

    // Empty text means that no label is created at all, rather than an empty one.
    KvThreeImageButton noText ("plain", {}, false);
    EXPECT_EQ (noText.getLabel(), nullptr);
    EXPECT_EQ (noText.getNumChildComponents(), 0);
}

// The third constructor argument makes the button an alternate one. Being filled at rest takes
// both that flag and the enabled state, so the test switches the state off and on again, and then
// tries a button without the flag.
TEST (KvThreeImageButton, AnAlternateButtonIsFilledOnlyWhileEnabled)
{
    KvThreeImageButton button ("sendButton", "Send", true);
    button.setSize (100, 27);
    EXPECT_TRUE (button.showsFilledWhenNormal());
    // Probed left of the centred label text.
    EXPECT_GT (WidgetTest::paint (button).getPixelAt (15, 13).getAlpha(), 200);

    button.setEnabled (false);
    EXPECT_FALSE (button.showsFilledWhenNormal());
    // Row 13 is halfway down the 27-pixel height, clear of the lines along the top and bottom
    // edges, so an unfilled middle is fully transparent here.
    EXPECT_EQ (WidgetTest::paint (button).getPixelAt (15, 13).getAlpha(), 0) << "only the outline lines";

    button.setEnabled (true);
    EXPECT_TRUE (button.showsFilledWhenNormal());

    KvThreeImageButton plain ("plain", "Plain", false);
    EXPECT_FALSE (plain.showsFilledWhenNormal());
}

TEST (KvRoundRectangleButton, FillsAndOutlinesInItsFourColours)
{
    // Packs a colour as four bytes in memory order alpha, red, green, blue. The number that
    // results depends on the machine's byte order: opaque red, bytes 255, 255, 0, 0, reads as
    // 0x0000FFFF on a little-endian machine.
    const auto word = [] (juce::uint8 a, juce::uint8 r, juce::uint8 g, juce::uint8 b)
    {
        const juce::uint8 bytes[4] { a, r, g, b };
        std::uint32_t w;
        std::memcpy (&w, bytes, 4);
        return w;
    };
    // Each of the four words has its own colour, so the pixel probed below tells which one was
    // used for the body at rest: the third, blue.
    KvRoundRectangleButton button ("okButton", "OK", "Accept", 4, word (255, 255, 0, 0), word (255, 0, 255, 0),
                                   word (255, 0, 0, 255), word (255, 255, 255, 0));
    button.setSize (60, 24);
    EXPECT_EQ (button.getComponentID(), "okButton");
    EXPECT_EQ (button.getTooltip(), "Accept");
    ASSERT_NE (button.getLabel(), nullptr);

    EXPECT_EQ (WidgetTest::paint (button).getPixelAt (8, 12), juce::Colours::blue);

    // With empty text there is no label and no other child, even though the colours are all zero.
    KvRoundRectangleButton noLabel ("x", {}, {}, 4, 0, 0, 0, 0);
    EXPECT_EQ (noLabel.getLabel(), nullptr);
    EXPECT_EQ (noLabel.getNumChildComponents(), 0);
}

// The end pictures are drawn at half their pixel width: 20 becomes 10 and 30 becomes 15. On a
// width of 100 that leaves columns 10 to 84 for the stretched middle.
TEST (HorizontalTileComponent, DrawsTheEndsAtHalfTheirWidthAndStretchesTheMiddle)
{
    HorizontalTileComponent tile (solid (20, 10, juce::Colours::red), solid (4, 10, juce::Colours::green),
                                  solid (30, 10, juce::Colours::blue));
    tile.setSize (100, 12);
    const auto image = WidgetTest::paint (tile);
    EXPECT_EQ (image.getPixelAt (5, 6), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (50, 6), juce::Colours::green);
    EXPECT_EQ (image.getPixelAt (90, 6), juce::Colours::blue);
    // These three probes sit close to the seams: 11 is just past the left end, 84 is the last
    // middle column and 86 lies just inside the right end, which starts at 85.
    EXPECT_EQ (image.getPixelAt (11, 6), juce::Colours::green);
    EXPECT_EQ (image.getPixelAt (84, 6), juce::Colours::green);
    EXPECT_EQ (image.getPixelAt (86, 6), juce::Colours::blue);
}

// The picture is scaled by the larger of the two ratios, so that it covers the button, and is
// centred. A 200 by 100 picture has ratios 0.5 and 1, keeps its size and hangs over by 50 on the
// left and right; a 50 by 50 one is doubled.
TEST (KvScaleToFillImageButton, CoversTheWholeButtonCroppingTheLongerSide)
{
    KvScaleToFillImageButton button ("thumb");
    button.setSize (100, 100);

    struct Case { int iw, ih; juce::Rectangle<int> expected; };
    const Case cases[] = {
        { 200, 100, { -50, 0, 200, 100 } },
        { 100, 200, { 0, -50, 100, 200 } },
        { 50, 50,   { 0, 0, 100, 100 } },
    };
    for (const auto& c : cases)
    {
        const auto picture = solid (c.iw, c.ih, juce::Colours::red);
        button.setImages (false, true, true, picture, 1.0f, {}, {}, 1.0f, {}, {}, 1.0f, {});
        const auto image = WidgetTest::paint (button);
        EXPECT_EQ (button.getImageBounds(), c.expected) << c.iw << "x" << c.ih;
        // However far the picture hangs over, the painted pixels have to fill the button exactly,
        // with no bare strip.
        EXPECT_EQ (paintedArea (image), button.getLocalBounds());
    }

    const auto picture = solid (200, 100, juce::Colours::red);
    // With the proportions flag off, the picture is stretched to the button's own rectangle and
    // nothing is cropped.
    button.setImages (false, true, false, picture, 1.0f, {}, {}, 1.0f, {}, {}, 1.0f, {});
    WidgetTest::paint (button);
    EXPECT_EQ (button.getImageBounds(), juce::Rectangle<int> (0, 0, 100, 100));

    button.setImages (false, false, false, picture, 1.0f, {}, {}, 1.0f, {}, {}, 1.0f, {});
    WidgetTest::paint (button);
    // With rescaling off, x is half of 100 - 200, which is -50, while the expected width and
    // height are the button's 100 by 100 and not the picture's.
    EXPECT_EQ (button.getImageBounds(), juce::Rectangle<int> (-50, 0, 100, 100));
}

// The text after the last dot has to match a known extension as a whole and in any case. So
// "photo.png.zip" fails on "zip", "photopng" has no dot, "photo." has nothing after it, and ".png"
// passes without a base name.
TEST (KvScaleToFillImageButton, TakesOnlyImageFilesWithARealExtension)
{
    struct Case { const char* name; bool accepted; };
    const Case cases[] = {
        { "photo.jpg", true }, { "photo.TIFF", true }, { "scan.tiff", true }, { "raw.Cr2", true },
        { "a.b.png", true }, { "photopng", false }, { "photo.png.zip", false }, { "photo.", false },
        { "photo.pngx", false }, { ".png", true }, { "", false }, { "notes.txt", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (KvScaleToFillImageButton::hasAcceptedExtension (c.name), c.accepted) << c.name;

    KvScaleToFillImageButton button ("thumb");
    // The test creates none of these paths, so the answer during a drag has to come from the
    // names.
    const juce::StringArray images { "/tmp/x/photo.jpg" };
    EXPECT_FALSE (button.isInterestedInFileDrag (images)) << "drops are off by default";
    button.acceptsFileDrops = true;
    EXPECT_TRUE (button.isInterestedInFileDrag (images));
    EXPECT_FALSE (button.isInterestedInFileDrag ({}));
    EXPECT_FALSE (button.isInterestedInFileDrag ({ "/tmp/photo.png.zip", "/tmp/photopng" }));
    // One acceptable file among several is enough to show interest; picking it out is left to the
    // drop.
    EXPECT_TRUE (button.isInterestedInFileDrag ({ "/tmp/notes.txt", "/tmp/photo.PNG" }));
}

// Each drop hands on at most one path: the first entry that has an image extension and is an
// existing file, not a folder.
TEST (KvScaleToFillImageButton, HandsOnTheFirstImageFileOfADrop)
{
    // Records every path in order, so both the number of calls and their contents can be checked.
    // It is declared before the button that points to it and so outlives it.
    struct Listener : public KvScaleToFillImageButtonDropListener
    {
        void imageFileDropped (const juce::String& path) override { paths.add (path); }
        juce::StringArray paths;
    } listener;

    const auto folder = VeltraTest::freshFolder ("drops");
    const auto first = folder.getChildFile ("first.png");
    const auto second = folder.getChildFile ("second.jpg");
    const auto text = folder.getChildFile ("notes.txt");
    // The files hold just the letter x, so being handed on cannot depend on their being readable
    // pictures.
    for (auto f : { first, second, text })
        ASSERT_TRUE (f.replaceWithText ("x"));
    // A folder whose name looks like an image file, to be passed over in the second drop.
    const auto lookalikeFolder = folder.getChildFile ("album.png");
    ASSERT_TRUE (lookalikeFolder.createDirectory());

    KvScaleToFillImageButton button ("thumb");
    button.acceptsFileDrops = true;
    button.dropListener = &listener;

    // Two images arrive and only the first is handed on. The next drop skips the text file and the
    // folder and reaches second.jpg; the last one finds a text file and a path that does not
    // exist, and reports nothing.
    button.filesDropped ({ first.getFullPathName(), second.getFullPathName(), text.getFullPathName() }, 3, 4);
    button.filesDropped ({ text.getFullPathName(), lookalikeFolder.getFullPathName(), second.getFullPathName() }, 0, 0);
    button.filesDropped ({ text.getFullPathName(), folder.getChildFile ("gone.png").getFullPathName() }, 0, 0);

    ASSERT_EQ (listener.paths.size(), 2);
    EXPECT_EQ (listener.paths[0], first.getFullPathName());
    EXPECT_EQ (listener.paths[1], second.getFullPathName());

    button.acceptsFileDrops = false;
    // The switch is checked again at the drop itself, so the count stays at 2.
    button.filesDropped ({ first.getFullPathName() }, 0, 0);
    EXPECT_EQ (listener.paths.size(), 2);
}

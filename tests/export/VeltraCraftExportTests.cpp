/*
 * Runs whole craft exports into a scratch folder and inspects the files they leave. Each test
 * fills the project with sheets, sets the style and its measures in the options, calls exportTo
 * and then reads back the folder's listing, SVG text and pictures. The design picture comes from a
 * preview callback, which hands an image to the writer it is given and returns whether that
 * worked. Sizes and sample pixels are worked out from the page in millimetres, so they depend on
 * the page and border set beforehand. Other tests cover failed writes, empty projects and changes
 * of style in an existing folder.
 */
#include "CraftTestProjects.h"
#include "ExportFolderTestSupport.h"
#include "SvgTestSupport.h"

#include "export/VeltraCraftExport.h"
#include "export/VeltraCraftPictures.h"
#include "export/VeltraExportStaging.h"

namespace
{
    // Adds a 100 x 150 mm project, a two-coloured preview and readers for the exported folder to
    // the shared export fixture. Tests change its members freely, because GoogleTest builds a new
    // fixture for each one.
    class CraftExportTest : public ExportFolderTest
    {
    public:
        void SetUp() override
        {
            ExportFolderTest::SetUp();
            // The project is destroyed and built again in the same storage to give it another page
            // size. The destructor has to come first, or whatever the old object owns would be
            // leaked.
            project.~ExportTestProject();
            new (&project) ExportTestProject (100.0, 150.0);
            pictureSize = 96;

            // A design with a left and a right half, so a mirror shows.
            preview = [this] (const VeltraPictureWriter& writer)
            {
                // The callback keeps this pointer to the fixture, so it must not be called after
                // the test object is gone.
                ++previewRuns;
                // 40 x 60 pixels has the 2:3 shape of the 100 x 150 mm page, so the halves meet at
                // the middle of the page.
                juce::Image image (juce::Image::ARGB, 40, 60, true);
                image.clear ({ 0, 0, 20, 60 }, juce::Colours::crimson);
                image.clear ({ 20, 0, 20, 60 }, juce::Colours::gold);
                // Passing on the writer's result lets a failed picture reach the export as a
                // failure.
                return writer (image);
            };
        }

        juce::File folder() const               { return scratch.getChildFile ("Fox"); }
        // A file that is missing reads as an empty string, so the text checks fail on it instead
        // of stopping the run.
        juce::String text (const juce::String& path) const { return folder().getChildFile (path).loadFileAsString(); }

        juce::Image picture (const juce::String& path) const
        {
            // A missing or unreadable picture gives an invalid image; expectSize reports that
            // before comparing any size.
            return juce::ImageFileFormat::loadFrom (folder().getChildFile (path));
        }

        /** Every SVG of the folder is well-formed and renders. */
        void expectSvgsRender()
        {
            // The listing holds paths relative to the folder, subfolders included, so single layer
            // files are checked as well.
            for (const auto& path : listing (folder()))
                if (path.endsWith (".svg"))
                {
                    const auto svg = text (path);
                    EXPECT_EQ (SvgTest::xmllintComplaints (svg), "") << path;
                    EXPECT_TRUE (SvgTest::render (svg, 1.0).isValid()) << path;
                }
        }
    };

    void expectSize (const juce::Image& image, int width, int height, const juce::String& what)
    {
        // ASSERT leaves only this helper, so the calling test carries on after an invalid image.
        ASSERT_TRUE (image.isValid()) << what;
        EXPECT_EQ (image.getWidth(), width) << what;
        EXPECT_EQ (image.getHeight(), height) << what;
    }
}

TEST_F (CraftExportTest, PrintStylesWriteACutLineAPrintAndAPhoto)
{
    CraftTest::addTwoSheets (project);

    // All three styles write to the same folder, so each export after the first also has to
    // replace the one before it.
    for (int style : { 4, 5, 6 })
    {
        options.style = style;
        options.borderMM = 3.0;
        const auto result = exportTo ("Fox");
        ASSERT_TRUE (result.written) << style << ": " << result.message;

        // The comparison is exact and in order, so an extra file fails just like a missing one.
        EXPECT_EQ (listing (folder()), juce::StringArray ({ "Fox Assembly Instructions.txt", "Fox Photo.jpg", "Fox Preview.png",
                                                            "Fox Print.png", "SVG Files/Fox Cut Line.svg" })) << style;

        const auto svg = text ("SVG Files/Fox Cut Line.svg");
        EXPECT_TRUE (svg.contains ("\"Cut line\"")) << svg;
        EXPECT_TRUE (svg.containsIgnoreCase ("#FF0000")) << svg;
        EXPECT_TRUE (svg.contains ("\"cut-line\"")) << svg;
        expectSvgsRender();

        // The cut line renders at its true size: 106 x 156 mm with the border.
        const auto drawn = SvgTest::render (svg, 2.0);
        expectSize (drawn, 212, 312, "cut line at 2 px/mm");

        // The print is 106 x 156 mm at 300 DPI, transparent outside the cut line.
        const auto print = picture ("Fox Print.png");
        // 106 mm at 300 DPI is 1251.97 pixels and 156 mm is 1842.5; both expected sizes are
        // rounded up.
        expectSize (print, 1252, 1843, "print");
        // This pixel lies about 0.2 mm in from the corner of the picture. It can only be clear if
        // the border does not fill the corner square.
        EXPECT_EQ (print.getPixelAt (2, 2).getAlpha(), 0);
        // 20 pixels are 1.7 mm, inside the 3 mm border, which is about 35 pixels wide. The next
        // sample, at 200 pixels or 17 mm, is well within the design.
        EXPECT_EQ (print.getPixelAt (20, print.getHeight() / 2).getARGB(), 0xffffffff) << "the white border";
        EXPECT_GT (print.getPixelAt (200, 900).getRed(), 150);

        // The photo's own height is passed as the expected one, so this checks that it loads and
        // is pictureSize wide.
        expectSize (picture ("Fox Photo.jpg"), pictureSize, picture ("Fox Photo.jpg").getHeight(), "photo");
        expectSize (picture ("Fox Preview.png"), 40, 60, "preview");
    }
}

TEST_F (CraftExportTest, AMirroredClingMirrorsItsPrintAndCutLine)
{
    project.addBackground (false);
    project.addSheet ("Tree", ExportTest::rectangle (10, 10, 30, 100));
    options.style = VeltraSvgExportOptions::styleWindowCling;
    // Without a border the cut line is the page rectangle itself, which gives the round
    // coordinates compared below.
    options.borderMM = 0.0;

    options.mirrorCling = false;
    ASSERT_TRUE (exportTo ("Fox").written);
    // Both results are read into memory now, because the second export writes to the same paths.
    const auto plainPrint = picture ("Fox Print.png");
    const auto plainCut = text ("SVG Files/Fox Cut Line.svg");

    options.mirrorCling = true;
    ASSERT_TRUE (exportTo ("Fox").written);
    const auto mirroredPrint = picture ("Fox Print.png");

    ASSERT_EQ (plainPrint.getBounds(), mirroredPrint.getBounds());
    // Column x lands on w - 1 - x: with 1182 columns, 5 pairs with 1176. The samples keep away
    // from the middle, where the two colours meet.
    const int w = plainPrint.getWidth();
    for (int y : { 10, 900, 1700 })
        for (int x : { 5, 300, 700, 1100 })
            EXPECT_EQ (plainPrint.getPixelAt (x, y).getARGB(), mirroredPrint.getPixelAt (w - 1 - x, y).getARGB()) << x << ", " << y;

    // Shows which of the two is the unmirrored print: the left half is crimson with red 220, where
    // gold would have 255.
    EXPECT_EQ (plainPrint.getPixelAt (100, 900).getRed(), juce::Colours::crimson.getRed());
    // The rectangle's corners trade sides: x becomes 100 - x.
    EXPECT_TRUE (plainCut.contains ("d=\"M 0.000000 150.000000 L 0.000000 0.000000 L 100.000000")) << plainCut;
    // The start point (0, 150) is now (100, 150); y stays, so the flip is only from left to right.
    EXPECT_TRUE (text ("SVG Files/Fox Cut Line.svg").contains ("d=\"M 100.000000 150.000000 L 100.000000 0.000000 L 0.000000"));
}

TEST_F (CraftExportTest, PapercutWritesItsLayersWithTheBackground)
{
    // SetUp has already built the larger page, so it is replaced here before any sheet is added.
    project.~ExportTestProject();
    new (&project) ExportTestProject (20.0, 30.0);
    project.addBackground (false);
    project.addPlainSheet ("Sky");
    project.addSheet ("Tree", ExportTest::rectangle (6, 8, 8, 14), ExportTest::rectangle (8, 12, 2, 2));
    options.style = VeltraSvgExportOptions::stylePapercut;
    pictureSize = 64;

    const auto result = exportTo ("Fox");
    ASSERT_TRUE (result.written) << result.message;

    // The background counts as sheet 1, which makes Sky 2 and Tree 3. Further files are allowed,
    // as only the presence of these is checked.
    const auto files = listing (folder());
    for (const auto* path : { "SVG Files/Fox Papercut.svg", "SVG Files/Single Layers/Fox Sheet 1 - Background.svg",
                              "SVG Files/Single Layers/Fox Sheet 2 - Sky.svg", "SVG Files/Single Layers/Fox Sheet 3 - Tree.svg",
                              "Fox Photo.jpg", "Fox Pieces - Layers.jpg", "Fox Preview.png", "Fox Assembly Instructions.txt" })
        EXPECT_TRUE (files.contains (path)) << path << " in " << files.joinIntoString (", ");

    EXPECT_FALSE (files.contains ("Fox Print.png"));
    EXPECT_TRUE (text ("Fox Assembly Instructions.txt").contains ("\"Fox Pieces - Layers.jpg\""));

    // Every layer file is the whole page, so they register.
    const auto single = SvgTest::render (text ("SVG Files/Single Layers/Fox Sheet 3 - Tree.svg"), 1.0);
    // The tree covers just 8 x 14 mm, yet its file measures the full 20 x 30 mm.
    expectSize (single, 20, 30, "single layer at 1 px/mm");
    expectSvgsRender();
}

TEST_F (CraftExportTest, IronOnLayersAndSublimationPrintAreMirrored)
{
    project.addSheet ("Tree", ExportTest::rectangle (10, 10, 30, 100));
    options.style = VeltraSvgExportOptions::styleImageTransfer;

    const auto result = exportTo ("Fox");
    ASSERT_TRUE (result.written) << result.message;

    const auto files = listing (folder());
    for (const auto* path : { "SVG Files/Fox Iron-on Layers.svg", "SVG Files/Single Layers/Fox Sheet 1 - Tree.svg",
                              "Fox Sublimation Print.png", "Fox Photo.jpg", "Fox Preview.png" })
        EXPECT_TRUE (files.contains (path)) << path << " in " << files.joinIntoString (", ");

    // The tree stands on the left of the page; its iron-on layer is cut on the right.
    const auto layer = SvgTest::render (text ("SVG Files/Single Layers/Fox Sheet 1 - Tree.svg"), 1.0);
    expectSize (layer, 100, 150, "iron-on layer");
    // The tree spans x 10 to 40 mm, which mirrors to 60 to 90. So 75 must be filled and 25, inside
    // the unmirrored tree, must be empty.
    EXPECT_GT (layer.getPixelAt (75, 75).getAlpha(), 200);
    EXPECT_EQ (layer.getPixelAt (25, 75).getAlpha(), 0);

    // The print's left half is the design's right half.
    const auto print = picture ("Fox Sublimation Print.png");
    // 100 mm at 300 DPI is 1181.1 pixels, rounded up to 1182; 150 mm gives 1771.7 and so 1772.
    expectSize (print, 1182, 1772, "sublimation print");
    EXPECT_EQ (print.getPixelAt (100, 800).getARGB(), juce::Colours::gold.getARGB());
    EXPECT_EQ (print.getPixelAt (1100, 800).getARGB(), juce::Colours::crimson.getARGB());
    expectSvgsRender();
}

TEST_F (CraftExportTest, EdgeLitPanelsStandSideBySideAndTheBaseOnlyWhenAsked)
{
    CraftTest::addTwoSheets (project);
    options.style = VeltraSvgExportOptions::styleEdgeLit;
    options.baseTabMM = 8.0;

    // The run without the base comes first, while the folder is still new, so the missing base
    // file cannot be the result of a clean-up.
    options.edgeLitBase = false;
    ASSERT_TRUE (exportTo ("Fox").written);
    auto files = listing (folder());
    EXPECT_TRUE (files.contains ("SVG Files/Fox Panels.svg"));
    EXPECT_TRUE (files.contains ("SVG Files/Single Layers/Fox Sheet 1 - Sky.svg"));
    EXPECT_TRUE (files.contains ("SVG Files/Single Layers/Fox Sheet 2 - Tree.svg"));
    EXPECT_FALSE (files.contains ("SVG Files/Fox LED Base.svg"));
    EXPECT_TRUE (files.contains ("Fox Photo.jpg"));

    // Two 100 x 158 mm panels (with their tab), 5 mm apart.
    const auto panels = SvgTest::render (text ("SVG Files/Fox Panels.svg"), 1.0);
    // Two widths of 100 plus the gap of 5 make 205, and the 8 mm tab lengthens 150 to 158.
    expectSize (panels, 205, 158, "panels at 1 px/mm");
    const auto root = SvgTest::parse (text ("SVG Files/Fox Panels.svg"));
    ASSERT_NE (root, nullptr);
    EXPECT_TRUE (text ("SVG Files/Fox Panels.svg").contains ("Panel 1 - Sky"));
    EXPECT_TRUE (text ("SVG Files/Fox Panels.svg").contains ("Panel 2 - Tree"));

    const auto photo = picture ("Fox Photo.jpg");
    // This photo is landscape although the page is portrait: 96 wide and two thirds of that high.
    expectSize (photo, 96, 64, "edge-lit photo");

    options.edgeLitBase = true;
    ASSERT_TRUE (exportTo ("Fox").written);
    files = listing (folder());
    EXPECT_TRUE (files.contains ("SVG Files/Fox LED Base.svg"));
    expectSvgsRender();
}

// Lets an export over an existing folder fail at its first write, at its last write and in its
// preview. Each time the folder must match the snapshot taken before.
TEST_F (CraftExportTest, AFailedWriteKeepsTheEarlierCraftExport)
{
    CraftTest::addTwoSheets (project);

    for (int style : { 2, 4 })
    {
        options.style = style;
        options.borderMM = 3.0;
        ASSERT_TRUE (exportTo ("Fox").written) << style;
        const auto before = snapshot (folder());
        // Changed measures make the new files differ from the old ones, so a file replaced by
        // mistake would alter the snapshot.
        options.borderMM = 5.0;
        options.baseTabMM = 12.0;

        // Counts the writes of one complete export so that the last one can be made to fail. The
        // trial runs on a copy, which leaves the snapshotted folder alone.
        int writes = 0;
        {
            const auto copy = scratch.getChildFile ("Copy");
            ASSERT_TRUE (folder().copyDirectoryTo (copy));
            ASSERT_TRUE (exportTo ("Copy", [&] (VeltraExportStaging& s) { s.beforeWrite = [&] (const juce::String&) { ++writes; return true; }; }).written);
            copy.deleteRecursively();
        }

        for (int fail : { 1, writes })
        {
            int write = 0;
            const auto result = exportTo ("Fox", [&] (VeltraExportStaging& s)
            {
                // The hook returns true to let a write go ahead, and here false just for the write
                // numbered fail.
                s.beforeWrite = [&] (const juce::String&) { return ++write != fail; };
            });

            EXPECT_FALSE (result.written) << style << " write " << fail;
            EXPECT_TRUE (snapshot (folder()) == before) << style << " write " << fail;
            // A failed run must also remove its staging files, not merely leave the target
            // untouched.
            EXPECT_TRUE (leftoverStaging().isEmpty());
        }

        // A picture that cannot be written fails the same way.
        const auto keptPreview = preview;
        // The writer is still called, with an empty image, but the callback reports failure
        // whatever it returns.
        preview = [] (const VeltraPictureWriter& writer) { return writer ({}) && false; };
        EXPECT_FALSE (exportTo ("Fox").written) << style;
        preview = keptPreview;
        EXPECT_TRUE (snapshot (folder()) == before) << style;

        // The next style starts from the same measures. The loop sets borderMM again at its top,
        // but baseTabMM is put back only here.
        options.borderMM = 3.0;
        options.baseTabMM = 8.0;
    }
}

// The project has no sheets, so these styles have nothing to cut. The refusal must give its
// message and come before the folder is created, which also leaves a clean start for the next
// case.
TEST_F (CraftExportTest, NothingToCutIsRefused)
{
    struct Case { int style; const char* message; };
    const Case cases[] { { 2, VeltraCraftExport::noLayersMessage }, { 3, VeltraCraftExport::noLayersMessage },
                         { 7, VeltraCraftExport::noLayersMessage } };

    for (const auto& c : cases)
    {
        options.style = c.style;
        const auto result = exportTo ("Fox");
        EXPECT_FALSE (result.written) << c.style;
        EXPECT_EQ (result.message, c.message) << c.style;
        EXPECT_FALSE (folder().exists()) << c.style;
    }
}

// The outline spans x 10 to 110 and y 20 to 70, so an 8 mm tab ends at 78 and is centred on x =
// 60. The samples at y = 75 meet only the tab: its left edge lies between 24 and 26 and its right
// edge stops short of 96, which fits a tab from 25 to 95.
TEST_F (CraftExportTest, PanelTabIsCentredBelowTheOutline)
{
    VeltraExportStack stack;
    stack.backgroundShape = ExportTest::rectangle (10, 20, 100, 50);
    const auto panel = panelWithTab (stack, 8.0);
    const auto b = panel.getBounds();
    EXPECT_NEAR (b.getX(), 10.0f, 1e-3f);
    EXPECT_NEAR (b.getWidth(), 100.0f, 1e-3f);
    EXPECT_NEAR (b.getBottom(), 78.0f, 1e-3f);
    EXPECT_TRUE (panel.contains (60.0f, 75.0f));
    EXPECT_TRUE (panel.contains (26.0f, 75.0f));
    EXPECT_FALSE (panel.contains (24.0f, 75.0f));
    EXPECT_FALSE (panel.contains (96.0f, 75.0f));
}

// For review: the photos of a sticker and of an edge-lit sign as the export writes them.
TEST_F (CraftExportTest, PhotosForReview)
{
    const auto shots = juce::SystemStats::getEnvironmentVariable ("VELTRA_SHOTS_DIR", {});
    // GTEST_SKIP returns from the test, so ordinary runs draw and write nothing.
    if (shots.isEmpty())
        GTEST_SKIP() << "VELTRA_SHOTS_DIR names no folder";

    juce::Path star;
    star.addStar ({ 50.0f, 60.0f }, 5, 14.0f, 34.0f);
    juce::Path moon;
    moon.addEllipse (62.0f, 96.0f, 26.0f, 26.0f);
    juce::Path bite;
    bite.addEllipse (70.0f, 92.0f, 24.0f, 24.0f);
    project.addPlainSheet ("Sky");
    project.addSheet ("Star", star, moon);
    project.addSheet ("Moon", moon, bite);
    pictureSize = 720;

    preview = [] (const VeltraPictureWriter& writer)
    {
        juce::Image image (juce::Image::ARGB, 400, 600, true);
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1f4e8c), 0, 0, juce::Colour (0xfff0a860), 0, 600, false));
        g.fillAll();
        g.setColour (juce::Colour (0xfffff2c4));
        juce::Path s;
        // The star of the sheet at 4 pixels per millimetre: centre (50, 60) becomes (200, 240),
        // radii 14 and 34 become 56 and 136. Changing one means changing the other.
        s.addStar ({ 200.0f, 240.0f }, 5, 56.0f, 136.0f);
        g.fillPath (s);
        g.setColour (juce::Colours::white);
        g.setFont (48.0f);
        g.drawText ("Fox", 0, 440, 400, 80, juce::Justification::centred);
        return writer (image);
    };

    const struct { int style; const char* shot; } cases[] { { 4, "i70-sticker-photo.jpg" }, { 2, "i70-edge-lit-photo.jpg" } };
    for (const auto& c : cases)
    {
        options.style = c.style;
        options.edgeLitBase = true;
        ASSERT_TRUE (exportTo ("Fox").written) << c.style;
        const auto target = juce::File (shots).getChildFile (c.shot);
        target.deleteFile();
        EXPECT_TRUE (folder().getChildFile ("Fox Photo.jpg").copyFileTo (target)) << c.shot;

        // A PNG beside it for viewers without JPEG.
        const auto png = target.withFileExtension ("png");
        // A juce::FileOutputStream appends to an existing file, so an old picture has to go first.
        png.deleteFile();
        juce::FileOutputStream out (png);
        juce::PNGImageFormat format;
        // The stream is tested before it is written to. The picture is read back from the exported
        // JPEG, so the PNG shows that file's own quality.
        EXPECT_TRUE (out.openedOk() && format.writeImageToStream (picture ("Fox Photo.jpg"), out)) << c.shot;
    }
}

TEST_F (CraftExportTest, ANewStyleClearsTheFilesOfTheOldOneButNotTheUsers)
{
    CraftTest::addTwoSheets (project);
    options.style = VeltraSvgExportOptions::styleEdgeLit;
    options.edgeLitBase = true;
    ASSERT_TRUE (exportTo ("Fox").written);
    // This name starts like the export's own files and sits in their folder, so clearing by prefix
    // or extension would delete it.
    writeFile (folder().getChildFile ("SVG Files/Fox Notes.svg"), "mine");
    // A file literally named * must survive too; it would also expose a clean-up that treats names
    // as wildcards.
    writeFile (folder().getChildFile ("*"), "mine too");

    options.style = VeltraSvgExportOptions::styleSticker;
    ASSERT_TRUE (exportTo ("Fox").written);
    // The panels, single layers and LED base are gone, while both files written by hand remain
    // beside the new sticker files.
    EXPECT_EQ (listing (folder()), juce::StringArray ({ "*", "Fox Assembly Instructions.txt", "Fox Photo.jpg", "Fox Preview.png",
                                                        "Fox Print.png", "SVG Files/Fox Cut Line.svg", "SVG Files/Fox Notes.svg" }));
}

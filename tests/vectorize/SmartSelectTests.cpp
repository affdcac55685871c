/*
 * Tests Smart Select, which cuts a subject out of an image from a box, brush strokes, an optional
 * earlier mask and an optional subject model, and returns a mask with an error, a note or a
 * cancelled flag. Most tests go through one helper that fixes the crop and a size setting, then
 * sample the mask at normalised points. Two kinds of state outlive a call and are watched closely:
 * OpenCV's random generator, which must be left as found, and the caller's analysis cache, which
 * is replaced only when a new analysis is complete. The label, guess and mask size rules are also
 * tested directly.
 */
#include "vectorize/SmartSelectRules.h"
#include "vectorize/VeltraVectorizer.h"

#include "SubjectModelFixtures.h"
#include "TraceTestImages.h"

#include <gtest/gtest.h>

using namespace TraceTestImages;
using Stroke = VeltraVectorizer::SmartStroke;
using Analysis = VeltraVectorizer::SmartAnalysis;

namespace
{
    const auto never = [] { return false; };
    // Boxes, crops and stroke points are fractions of the image, so this rectangle serves both as
    // the full crop and as a box over everything.
    const juce::Rectangle<float> whole (0.0f, 0.0f, 1.0f, 1.0f);

    constexpr const char* boxTooSmall = "Draw a larger Smart Select box around the subject.";
    constexpr const char* hintsNeeded = "Add a Keep hint on the subject and a Remove hint on the background.";

    /** A red disc of radius 40 at (100, 90) on a speckled green ground, 200 x 180. */
    juce::Image discOnSpeckles()
    {
        // The fixed seed makes every call paint the same speckles, so masks from separate runs and
        // tests can be compared.
        juce::Random random (99);
        return draw (200, 180, [&random] (int x, int y)
        {
            // The noise runs from 0 to 29. It moves the disc's red only between 200 and 209 but
            // the ground's green between 150 and 179, so the two colour ranges stay far apart.
            const int n = random.nextInt (30);
            return insideDisc (x, y, 100.0f, 90.0f, 40.0f) ? juce::Colour ((juce::uint8) (200 + n / 3), 30, 40)
                                                           : juce::Colour ((juce::uint8) (40 + n), (juce::uint8) (150 + n), 60);
        });
    }

    // With smart set, the stroke is a hint about colour that the cut may learn from; without it,
    // the stroke is a cleanup brush that settles its own pixels.
    Stroke stroke (std::vector<juce::Point<float>> points, bool keep, bool smart, float size = 0.03f)
    {
        Stroke s;
        s.points = std::move (points);
        s.keep = keep;
        s.smart = smart;
        s.size = size;
        return s;
    }

    /** The mask's value at a normalised point. */
    int at (const juce::Image& mask, float u, float v)
    {
        // Reads one byte, so the mask must be valid and single-channel. The clamp lets a
        // coordinate of 1.0 hit the last pixel: on a width of 200 it gives 200, reduced to 199.
        // Negative coordinates are not caught.
        const juce::Image::BitmapData data (mask, juce::Image::BitmapData::readOnly);
        return *data.getPixelPointer (juce::jmin (data.width - 1, (int) (u * data.width)),
                                      juce::jmin (data.height - 1, (int) (v * data.height)));
    }

    juce::MemoryBlock bytesOf (const juce::Image& mask)
    {
        // Copies pixel by pixel because image rows may be padded, and padding bytes could differ
        // between two equal masks.
        juce::MemoryBlock bytes;
        const juce::Image::BitmapData data (mask, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < data.height; ++y)
            for (int x = 0; x < data.width; ++x)
                bytes.append (data.getPixelPointer (x, y), 1);
        return bytes;
    }

    // The crop is always the whole image here, so a test that needs another crop calls smartSelect
    // directly. Without a cache pointer no analysis is carried from one call to the next.
    VeltraVectorizer::SmartSelectResult run (const juce::Image& image, juce::Rectangle<float> box,
                                             const std::vector<Stroke>& strokes = {}, bool findSubject = false,
                                             const juce::Image& previous = {}, std::shared_ptr<Analysis>* cache = nullptr,
                                             const VeltraVectorizer::CancelCallback& cancel = never)
    {
        return VeltraVectorizer::smartSelect (image, box, whole, previous, strokes, findSubject, 512, cancel, cache);
    }

    // On the 200 x 180 picture this box covers x 50 to 150 and y 45 to 135. The disc spans 60 to
    // 140 and 50 to 130, so it fits with a thin strip of green around it.
    const juce::Rectangle<float> discBox (0.25f, 0.25f, 0.5f, 0.5f);
    // The Keep hint sits on the disc's centre at (100, 90); the Remove hint runs along y = 18, on
    // green outside the box.
    const std::vector<Stroke> discHints { stroke ({ { 0.5f, 0.5f } }, true, true),
                                          stroke ({ { 0.1f, 0.1f }, { 0.2f, 0.1f } }, false, true) };
}

TEST (SmartSelect, GivesTheSameMaskWhateverTheRandomStateAndLeavesItAsFound)
{
    const auto image = discOnSpeckles();
    juce::MemoryBlock first;

    for (const std::uint64_t state : { (std::uint64_t) 1, (std::uint64_t) 0xdeadbeef12345ULL })
    {
        cv::theRNG().state = state;
        const auto result = run (image, discBox, discHints);
        // The call must put the generator back to the exact state it found, or other OpenCV code
        // on this thread would get different random numbers after a selection.
        EXPECT_EQ (state, cv::theRNG().state);

        ASSERT_TRUE (result.mask.isValid()) << result.error;
        EXPECT_EQ (juce::Image::SingleChannel, result.mask.getFormat());
        EXPECT_EQ (255, at (result.mask, 0.5f, 0.5f));
        // This point is pixel (60, 54), inside the box but about 54 pixels from the centre of a
        // disc of radius 40, so the cut itself has to reject it.
        EXPECT_EQ (0, at (result.mask, 0.3f, 0.3f)) << "the green corner of the box";

        // The first pass stores its mask and the second, started from another random state, must
        // match it byte for byte.
        if (first.isEmpty())
            first = bytesOf (result.mask);
        else
            EXPECT_TRUE (first == bytesOf (result.mask));
    }
}

TEST (SmartSelect, RefusesABoxUnderFourImagePixels)
{
    // Sides that are powers of two make 3 / 256 and 4 / 128 exact as floats, so the cases fall on
    // the limit of four pixels without rounding.
    const auto image = filled (256, 128, juce::Colours::grey);

    struct Case { juce::Rectangle<float> box, crop; bool refused; };
    const Case cases[] = {
        { { 0.25f, 0.25f, 3.0f / 256, 0.25f }, whole, true },
        { { 0.25f, 0.25f, 4.0f / 256, 0.25f }, whole, false },
        { { 0.25f, 0.25f, 0.25f, 3.0f / 128 }, whole, true },
        { { 0.25f, 0.25f, 0.25f, 4.0f / 128 }, whole, false },
        { { 0.6f, 0.6f, 0.3f, 0.3f }, { 0.0f, 0.0f, 0.5f, 0.5f }, true },   // wholly outside the crop
        { { -0.5f, -0.5f, 0.4f, 0.4f }, whole, true },                       // wholly outside the image
    };

    for (const auto& c : cases)
    {
        const auto result = VeltraVectorizer::smartSelect (image, c.box, c.crop, {}, {}, false, 512, never, nullptr);
        EXPECT_EQ (c.refused, result.error == juce::String (boxTooSmall)) << c.box.toString() << ": " << result.error;
        // An accepted box must also yield a mask, although the picture is flat grey and there are
        // no strokes.
        EXPECT_EQ (c.refused, result.mask.isNull());
    }

    // A null image has no pixels for a box to cover, so it gets the same message.
    EXPECT_EQ (boxTooSmall, run ({}, discBox).error.toStdString());
}

TEST (SmartSelect, SubjectScoresGiveTheFirstLabels)
{
    struct Case { int score; std::uint8_t label; };
    // The scores come in pairs on either side of each boundary: 200, 128 and 31 are the lowest
    // values of their labels, and anything under 31 is certain background.
    const Case cases[] = {
        { 255, cv::GC_FGD }, { 200, cv::GC_FGD }, { 199, cv::GC_PR_FGD }, { 128, cv::GC_PR_FGD },
        { 127, cv::GC_PR_BGD }, { 31, cv::GC_PR_BGD }, { 30, cv::GC_BGD }, { 0, cv::GC_BGD },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.label, SmartSelectRules::labelForSubjectScore (c.score)) << c.score;
}

TEST (SmartSelect, KeepsASubjectGuessBetweenAFewPixelsAndAlmostAll)
{
    struct Case { std::int64_t subject, grid; bool kept; };
    // The larger lower limit wins. For 10000 cells 10000 / 200 = 50 decides, but for 400 cells the
    // division gives only 2, so the minimum of 5 refuses a guess of 4. The upper limit is
    // exclusive: exactly 98 % is refused.
    const Case cases[] = {
        { 49, 10000, false }, { 50, 10000, true },       // N / 200
        { 4, 400, false }, { 5, 400, true },             // at least 5
        { 9799, 10000, true }, { 9800, 10000, false },   // under 98 %
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.kept, SmartSelectRules::acceptSubjectGuess (c.subject, c.grid)) << c.subject << " of " << c.grid;
}

TEST (SmartSelect, TheNoteSaysWhatTheSubjectModelDid)
{
    SubjectModelFixtures::CleanLookup lookup;
    const auto image = discOnSpeckles();
    const std::string noModel ("No subject model installed (u2netp.onnx). Smart Select uses your box and hints.");

    // A missing model is not an error: the note says so and the box alone still produces a mask.
    const auto without = run (image, whole, {}, true);
    EXPECT_EQ (noModel, without.note.toStdString());
    EXPECT_TRUE (without.mask.isValid()) << without.error;

    VELTRA_NEED_SUBJECT_MODELS();

    // A constant map marks nothing: the guess is refused.
    KvSubjectModelFile::setChosenFile (SubjectModelFixtures::file ("constant.onnx"));
    EXPECT_EQ ("No automatic subject found. Refine the box with Smart Keep and Smart Remove.", run (image, whole, {}, true).note.toStdString());

    KvSubjectModelFile::setChosenFile (SubjectModelFixtures::file ("corrupt.onnx"));
    ::testing::internal::CaptureStdout();
    // A model that cannot be used ends in the same note as one that finds nothing. Standard output
    // is captured around the call and dropped, which keeps messages from the load out of the test
    // log.
    EXPECT_EQ ("No automatic subject found. Refine the box with Smart Keep and Smart Remove.", run (image, whole, {}, true).note.toStdString());
    ::testing::internal::GetCapturedStdout();

    // The red disc is the subject of the red model.
    KvSubjectModelFile::setChosenFile (SubjectModelFixtures::file ("red.onnx"));
    std::shared_ptr<Analysis> cache;
    const auto found = run (image, whole, {}, true, {}, &cache);
    EXPECT_EQ ("Subject selected. Refine with Smart Keep / Smart Remove or the cleanup brushes.", found.note.toStdString());
    ASSERT_TRUE (found.mask.isValid()) << found.error;
    EXPECT_EQ (255, at (found.mask, 0.5f, 0.5f));
    EXPECT_EQ (0, at (found.mask, 0.1f, 0.1f));
    ASSERT_NE (nullptr, cache);
    // The guess is kept in the cache next to the analysis, so the next call can check that it is
    // ignored when no subject is asked for.
    EXPECT_TRUE (cache->subject.isValid());

    // Without findSubject the cached guess is not used, and nothing is said about it.
    EXPECT_EQ ("", run (image, whole, discHints, false, found.mask, &cache).note.toStdString());
}

TEST (SmartSelect, AsksForHintsWhenFewerThanFiveOfEitherLabel)
{
    const auto image = discOnSpeckles();
    const auto nothingKept = filled (20, 18, juce::Colours::transparentBlack);

    // The previous mask keeps nothing: no subject label at all.
    EXPECT_EQ (hintsNeeded, run (image, discBox, {}, false, nothingKept).error.toStdString());

    // A tiny box where the margin gives too little background and the hint fills the rest.
    const auto tiny = filled (64, 64, juce::Colours::grey);
    // The size of 3.0 is a hundred times the helper's default, so a single Keep point floods the
    // picture and leaves too few background labels.
    const auto result = VeltraVectorizer::smartSelect (tiny, whole, whole, {}, { stroke ({ { 0.5f, 0.5f } }, true, true, 3.0f) },
                                                       false, 512, never, nullptr);
    EXPECT_EQ (hintsNeeded, result.error.toStdString());
    EXPECT_TRUE (result.mask.isNull());
}

TEST (SmartSelect, ABoxOverTheWholeImageUsesTheGridsRimAsBackground)
{
    const auto image = discOnSpeckles();
    // No strokes and no area outside the box are available here, so background samples can come
    // only from the edge of the picture.
    const auto result = run (image, whole);

    ASSERT_TRUE (result.mask.isValid()) << result.error;
    EXPECT_EQ (255, at (result.mask, 0.5f, 0.5f));
    EXPECT_EQ (0, at (result.mask, 0.02f, 0.02f));
    EXPECT_EQ (0, at (result.mask, 0.98f, 0.5f));
}

TEST (SmartSelect, AColourMarkedBothWaysSplitsAtTheNearerMark)
{
    // One grey bar across a white page; Keep at its left end, Remove at its right end.
    const auto image = draw (400, 100, [] (int x, int y)
    {
        return insideBox (x, y, 20, 40, 360, 20) ? juce::Colour (90, 90, 90) : juce::Colours::white;
    });

    // Both marks lie on the same grey, so colour cannot tell them apart and distance has to
    // decide. They fall at x = 32 and x = 368, which puts the midpoint at 200, or u = 0.5; the
    // samples stop at 0.45 and 0.55 to stay clear of it.
    const std::vector<Stroke> strokes { stroke ({ { 0.08f, 0.5f } }, true, true, 0.01f),
                                        stroke ({ { 0.92f, 0.5f } }, false, true, 0.01f) };
    const auto result = run (image, whole, strokes);

    ASSERT_TRUE (result.mask.isValid()) << result.error;
    for (const float u : { 0.1f, 0.3f, 0.45f })
        EXPECT_EQ (255, at (result.mask, u, 0.5f)) << u;
    for (const float u : { 0.55f, 0.7f, 0.9f })
        EXPECT_EQ (0, at (result.mask, u, 0.5f)) << u;
}

TEST (SmartSelect, ACleanupBrushForcesItsPixelsOut)
{
    const auto image = discOnSpeckles();
    auto strokes = discHints;
    // The brush crosses the very point that the Keep hint marks, so the result shows that cleanup
    // overrides hints. The second sample, 18 pixels higher on the disc, shows that the brush
    // removes only what it covers.
    strokes.push_back (stroke ({ { 0.45f, 0.5f }, { 0.55f, 0.5f } }, false, false, 0.04f));

    const auto result = run (image, discBox, strokes);
    ASSERT_TRUE (result.mask.isValid()) << result.error;
    EXPECT_EQ (0, at (result.mask, 0.5f, 0.5f));
    EXPECT_EQ (255, at (result.mask, 0.5f, 0.4f));
}

TEST (SmartSelect, TheMaskIsAtMost2048PixelsAndEmptyOutsideTheBox)
{
    struct Case { int side; int maskSide; };
    const Case cases[] = { { 2048, 2048 }, { 2049, 2048 }, { 100, 100 } };
    for (const auto& c : cases)
        EXPECT_EQ (c.maskSide, SmartSelectRules::maskSide (c.side, c.side)) << c.side;

    juce::Image image (juce::Image::ARGB, 3000, 1000, true);
    {
        // The inner scope destroys the graphics context before the image is read, so all drawing
        // has finished by then.
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        g.setColour (juce::Colours::red);
        g.fillEllipse (1200.0f, 200.0f, 600.0f, 600.0f);
    }
    // The box covers y 250 to 750 while the disc runs from 200 to 800. Red therefore continues
    // above and below the box, and the loop at the end proves that it is still left out.
    const juce::Rectangle<float> box (0.4f, 0.25f, 0.2f, 0.5f);
    const auto result = run (image, box, { stroke ({ { 0.5f, 0.5f } }, true, true) });

    ASSERT_TRUE (result.mask.isValid()) << result.error;
    EXPECT_EQ (2048, result.mask.getWidth());
    // The longer side shrinks from 3000 to 2048 and the shorter keeps the proportion: 1000 * 2048
    // / 3000 = 682.67, rounded to 683.
    EXPECT_EQ (683, result.mask.getHeight());
    EXPECT_EQ (255, at (result.mask, 0.5f, 0.5f));

    const juce::Image::BitmapData data (result.mask, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < data.height; y += 3)
        for (int x = 0; x < data.width; x += 3)
        {
            // Takes the pixel's centre, since its corner could fall on the other side of the box
            // edge. The step of 3 samples about a ninth of the mask.
            const float u = (x + 0.5f) / data.width, v = (y + 0.5f) / data.height;
            if (! box.contains (u, v))
                ASSERT_EQ (0, *data.getPixelPointer (x, y)) << x << ", " << y;
        }
}

TEST (SmartSelect, NothingSelectedWithoutStrokesSelectsTheWholeBox)
{
    // On a flat picture the cut finds nothing that sets the box apart from its margin.
    const auto image = filled (120, 120, juce::Colours::white);
    const auto result = run (image, discBox);

    ASSERT_TRUE (result.mask.isValid()) << result.error;
    EXPECT_EQ ("Add Smart Keep on the subject and Smart Remove on the background to refine this box.", result.note.toStdString());
    EXPECT_EQ (255, at (result.mask, 0.3f, 0.3f));
    EXPECT_EQ (255, at (result.mask, 0.7f, 0.7f));
    EXPECT_EQ (0, at (result.mask, 0.1f, 0.1f));
}

TEST (SmartSelect, ACancelLeavesTheCacheAndTheRandomStateAsTheyWere)
{
    const auto image = discOnSpeckles();

    // Count the polls of a whole run, then stop at a spread of them.
    int polls = 0;
    // Relies on identical runs polling equally often, so the total found here tells the later runs
    // where their last poll is.
    run (image, discBox, discHints, false, {}, nullptr, [&polls] { ++polls; return false; });
    ASSERT_GT (polls, 100);

    // The analysis of this box (112 rows) is stored after its last row's poll.
    struct Case { int stopAt; bool stored; };
    // These numbers depend on the box and on the order of polls. Stopping at poll 113 still stores
    // nothing, while polls / 2 must fall after the analysis is stored; a change to either needs
    // new values.
    const Case cases[] = { { 1, false }, { 2, false }, { 60, false }, { 113, false },
                           { polls / 2, true }, { polls - 5, true }, { polls, true } };

    for (const auto& [stopAt, stored] : cases)
    {
        // The cache starts as a second pointer to the same object, so a stored analysis shows up
        // as a changed pointer. Holding the sentinel keeps its address in use, so a new analysis
        // can never be mistaken for it.
        auto sentinel = std::make_shared<Analysis>();
        auto cache = sentinel;
        cv::theRNG().state = 777;
        int seen = 0;

        // Using >= keeps the answer at true on any later poll, as a real cancel would. A stop at
        // the very last poll must still drop the mask.
        const auto result = run (image, discBox, discHints, false, {}, &cache, [&] { return ++seen >= stopAt; });

        EXPECT_TRUE (result.cancelled) << stopAt;
        EXPECT_TRUE (result.mask.isNull());
        EXPECT_EQ ("", result.error.toStdString());
        EXPECT_EQ (777u, cv::theRNG().state);
        EXPECT_EQ (stored, sentinel != cache) << stopAt;
    }
}

TEST (SmartSelect, ReusesTheAnalysisForTheSameImageBoxAndDetail)
{
    const auto image = discOnSpeckles();
    std::shared_ptr<Analysis> cache;

    const auto first = run (image, discBox, discHints, false, {}, &cache);
    // This extra reference keeps the first analysis alive, so a replacement cannot reappear at the
    // same address and pass as the old one.
    const auto kept = cache;
    ASSERT_NE (nullptr, kept);
    EXPECT_EQ (CV_8UC3, kept->colours.type());

    // Fewer strokes and a previous mask change the cut but not the analysis, so the same object
    // must stay in the cache.
    const auto second = run (image, discBox, { discHints[0] }, false, first.mask, &cache);
    EXPECT_EQ (kept, cache);

    // The copy has equal pixels in separate storage. The cache goes by which pixel data the image
    // holds, not by its content, so the analysis is made anew.
    run (image.createCopy(), discBox, discHints, false, {}, &cache);
    EXPECT_NE (kept, cache) << "another image's pixels";
}

/*
 * Checks the background half of the vectorize wizard: which picture files are accepted, how a crop
 * and a mask become the image to trace, and how queued jobs turn into results. Loading and
 * cropping are tested by calling the worker's functions directly. The other tests submit jobs and
 * poll for results while the message loop runs, because the work happens on another thread. Jobs
 * and worker both carry a generation number, and a result is expected only for a job whose number
 * matches the worker's.
 */
#include "vectorize/wizard/WizardTestSupport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

using namespace WizardTest;
using Worker = VeltraVectorizeWizard::Worker;

namespace
{
    std::unique_ptr<PreviewJob> jobFor (const juce::Image& image, juce::int32 generation, const juce::String& name = "job")
    {
        auto job = std::make_unique<PreviewJob>();
        job->image = image;
        job->name = name;
        job->generation = generation;
        return job;
    }

    std::unique_ptr<PreviewJob> loadJob (const juce::File& file, juce::int32 generation, int suggestMode)
    {
        auto job = std::make_unique<PreviewJob>();
        job->pendingFile = file.getFullPathName();
        job->generation = generation;
        job->suggestMode = suggestMode;
        return job;
    }

    std::unique_ptr<PreviewResult> waitForResult (Worker& worker, int timeoutMs = 30000)
    {
        std::unique_ptr<PreviewResult> result;
        runUntil ([&]
        {
            // The guard keeps a result once it has been taken. runUntil calls this condition again
            // after its loop, and a second takeResult would replace the pointer just filled.
            if (result == nullptr)
                result = worker.takeResult();
            return result != nullptr;
        }, timeoutMs);
        return result;
    }

    juce::MemoryBlock jpegBytes (const juce::Image& image)
    {
        juce::MemoryOutputStream out;
        juce::JPEGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    /** A valid PNG padded with zeros after its end to exactly the given size. */
    juce::File paddedPng (const juce::String& name, juce::int64 size)
    {
        auto bytes = pngBytes (blackSquares (2, 40));
        const auto used = bytes.getSize();
        // The second argument zeroes the added bytes. The check after it proves that the block
        // grew, since a size below that of the PNG would cut it short instead.
        bytes.setSize ((size_t) size, true);
        EXPECT_LT ((juce::int64) used, size);
        return writeFile (name, bytes);
    }
}

TEST (VectorizeWorker, LoadingRefusesByFileSizeHeaderAndContent)
{
    // 64 * 1024 * 1024 = 67108864. The literal pins the limit, because the cases below are built
    // from the constant and would follow it if it changed.
    const auto limit = Worker::maxFileBytes;
    ASSERT_EQ (limit, 67108864);

    // A plain 8000 x 4000 picture compresses to little: the full 32,000,000 pixels decode.
    const auto atPixelLimit = writePng ("limit.png", [] { juce::Image i (juce::Image::RGB, 8000, 4000, true); return i; }());

    // Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
    // here does. The load has to turn it down without waiting, or the test would hang instead of
    // failing.
    const auto fifo = VeltraTest::freshFolder ("wizard-fifo").getChildFile ("pipe.png");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    struct Case { const char* what; juce::File file; juce::String error; int width, height; };
    // 57041 x 561 is 32,000,001, one pixel past what 8000 x 4000 reaches. The two files with
    // oversized claims hold no pixels, so their message can come only from the header. The 20 x 20
    // one is just as empty but claims small sides, so it passes the pixel limit and fails in
    // decoding, with the other message.
    const Case cases[] {
        { "exactly 64 MiB", paddedPng ("exact.png", limit), {}, 40, 40 },
        { "one byte more", paddedPng ("over.png", limit + 1), "Choose an image smaller than 64 MB.", 0, 0 },
        { "32,000,000 pixels", atPixelLimit, {}, 8000, 4000 },
        { "a JPEG named png", writeFile ("photo.png", jpegBytes (photo (64, 48))), {}, 64, 48 },
        { "32,000,001 pixels, by the header alone", writeFile ("wide.png", pngHeaderOnly (57041, 561)),
          "Choose an image with fewer than 32 million pixels.", 0, 0 },
        { "16000 x 16000 claimed", writeFile ("huge.png", pngHeaderOnly (16000, 16000)),
          "Choose an image with fewer than 32 million pixels.", 0, 0 },
        { "text named png", writeFile ("text.png", juce::MemoryBlock ("not a picture at all", 20)),
          "This file could not be opened. Choose a PNG, JPEG, or GIF image.", 0, 0 },
        { "damaged png", writeFile ("damaged.png", pngHeaderOnly (20, 20)),
          "This file could not be opened. Choose a PNG, JPEG, or GIF image.", 0, 0 },
        { "a FIFO", fifo, "This file could not be opened. Choose a PNG, JPEG, or GIF image.", 0, 0 },
        { "missing", VeltraTest::freshFolder ("wizard-none").getChildFile ("gone.png"),
          "This file could not be opened. Choose a PNG, JPEG, or GIF image.", 0, 0 },
    };

    for (const auto& c : cases)
    {
        juce::Image image;
        juce::String name;
        EXPECT_EQ (Worker::loadSourceFile (c.file.getFullPathName(), image, name), c.error) << c.what;
        EXPECT_EQ (image.isValid(), c.error.isEmpty()) << c.what;
        if (c.error.isEmpty())
        {
            EXPECT_EQ (image.getWidth(), c.width) << c.what;
            EXPECT_EQ (image.getHeight(), c.height) << c.what;
            EXPECT_EQ (name, c.file.getFileNameWithoutExtension()) << c.what;
        }
    }
}

// A load error arrives like a trace error, as text in the trace of an ordinary result. The job
// asks for suggestions with mode 1, yet none can come without a picture.
TEST (VectorizeWorker, AFailedLoadComesBackAsTheTraceMessageWithoutAnImage)
{
    Worker worker;
    worker.setGeneration (3);
    worker.submitJob (loadJob (writeFile ("bad.png", juce::MemoryBlock ("nope", 4)), 3, 1));
    const auto result = waitForResult (worker);
    ASSERT_NE (result, nullptr);
    EXPECT_EQ (result->generation, 3);
    EXPECT_FALSE (result->image.isValid());
    EXPECT_EQ (result->trace->error, "This file could not be opened. Choose a PNG, JPEG, or GIF image.");
    EXPECT_FALSE (result->hasSuggestion);
}

// suggestMode decides how much of the suggestion is applied: 0 nothing, 1 everything, 2 only
// threshold and invert. The description is filled in each time, even when the settings stay as
// they were.
TEST (VectorizeWorker, SuggestionModesTakeAllOnlyThresholdAndInvertOrNothing)
{
    const auto dark = writePng ("dark.png", blackSquares (3));
    const auto light = writePng ("light.png", blackSquares (3, 200, true));

    // Chosen so that each field shows where it came from: colors must still be 7 in mode 2, and a
    // threshold other than 10 must be the suggested one.
    VeltraTraceSettings start;
    start.mode = 0;
    start.colors = 7;
    start.threshold = 10;

    struct Case { int mode; juce::File file; bool hasSuggestion; const char* description; bool settingsKept; };
    const Case cases[] {
        { 0, dark, false, "Dark Shapes", true },
        { 0, light, false, "Light Shapes", true },
        { 1, dark, true, "Black & White", false },
        { 2, dark, true, "Dark Shapes", false },
        { 2, light, true, "Light Shapes", false },
    };

    Worker worker;
    juce::int32 generation = 0;
    for (const auto& c : cases)
    {
        auto job = loadJob (c.file, ++generation, c.mode);
        job->settings = start;
        worker.setGeneration (generation);
        worker.submitJob (std::move (job));
        const auto result = waitForResult (worker);
        ASSERT_NE (result, nullptr) << c.mode;
        EXPECT_TRUE (result->image.isValid());
        EXPECT_TRUE (result->transparencyKnown);
        EXPECT_FALSE (result->hasTransparency);
        EXPECT_TRUE (result->suggestionConfident) << c.mode;
        EXPECT_EQ (result->hasSuggestion, c.hasSuggestion) << c.mode;
        EXPECT_EQ (result->description, c.description) << c.mode;
        EXPECT_EQ (result->traceArea, juce::Rectangle<float> (0.0f, 0.0f, 1.0f, 1.0f));

        const auto& used = result->settings;
        if (c.settingsKept)
        {
            EXPECT_EQ (used.mode, 0);
            EXPECT_EQ (used.threshold, 10);
        }
        else if (c.mode == 1)
        {
            EXPECT_EQ (used.mode, 2);                      // everything taken
            EXPECT_NE (used.threshold, 10);
        }
        else
        {
            EXPECT_EQ (used.mode, 0);                      // only threshold and invert taken
            EXPECT_EQ (used.colors, 7);
            EXPECT_NE (used.threshold, 10);
            EXPECT_EQ (used.invert, juce::String (c.description) == "Light Shapes");
        }
    }
}

TEST (VectorizeWorker, ANewerJobReplacesTheWaitingOneAndStaleWorkNeverPublishes)
{
    Worker worker;
    // A long first job keeps the thread busy while two more arrive.
    const auto big = photo (1600, 1200);
    auto first = jobFor (big, 1, "first");
    first->settings.detail = 1600;
    first->settings.colors = 12;
    worker.setGeneration (1);
    worker.submitJob (std::move (first));
    // Without this wait the second job could replace the first before the thread picked it up, and
    // the count of started jobs below would be wrong.
    ASSERT_TRUE (runUntil ([&] { return worker.getJobsStarted() == 1; }));

    // The thread is busy with the first job, so the second has to wait and the third takes its
    // place. Raising the generation to 3 then makes the running job stale as well.
    worker.submitJob (jobFor (blackSquares (1), 2, "second"));
    worker.submitJob (jobFor (blackSquares (2), 3, "third"));
    worker.setGeneration (3);

    const auto result = waitForResult (worker);
    ASSERT_NE (result, nullptr);
    EXPECT_EQ (result->name, "third");
    EXPECT_EQ (result->generation, 3);
    EXPECT_TRUE (result->trace->hasPieces());
    EXPECT_EQ (worker.getJobsStarted(), 2);   // the first and the third; the second never ran

    // A job the worker's generation has moved past is dropped untouched.
    worker.submitJob (jobFor (blackSquares (2), 2, "stale"));
    // Timing decides whether the stale job is replaced while waiting or picked up and dropped.
    // Both ways the current one arrives next, so only the name is checked.
    worker.submitJob (jobFor (blackSquares (3), 3, "current"));
    const auto next = waitForResult (worker);
    ASSERT_NE (next, nullptr);
    EXPECT_EQ (next->name, "current");
}

TEST (VectorizeWorker, TheAnalysisIsKeptBetweenJobsUntilDiscardAll)
{
    Worker worker;
    const auto image = photo (300, 200);
    worker.setGeneration (1);
    worker.submitJob (jobFor (image, 1));
    ASSERT_NE (waitForResult (worker), nullptr);
    EXPECT_EQ (worker.getAnalysisBuilds(), 1);

    auto fewerColours = jobFor (image, 1);
    // The colour count does not enter the analysis, so changing it alone leaves both counters at
    // 1.
    fewerColours->settings.colors = 3;
    worker.submitJob (std::move (fewerColours));
    ASSERT_NE (waitForResult (worker), nullptr);
    EXPECT_EQ (worker.getAnalysisBuilds(), 1);
    EXPECT_EQ (worker.getInputPreparations(), 1);

    worker.discardAll();
    worker.submitJob (jobFor (image, 1));
    ASSERT_NE (waitForResult (worker), nullptr);
    EXPECT_EQ (worker.getAnalysisBuilds(), 2);
    EXPECT_EQ (worker.getInputPreparations(), 2);
}

TEST (VectorizeWorker, TraceInputIsTheSourceWithoutSelectionElseCroppedScaledAndMasked)
{
    const auto image = photo (400, 200);
    const auto never = [] { return false; };

    const auto whole = Worker::prepareTraceInput (image, {}, { 0.0f, 0.0f, 1.0f, 1.0f }, 1024, never);
    // Comparing juce::Image objects tests for shared pixel data, not for equal colours, so this
    // proves that no copy was made.
    EXPECT_TRUE (whole == image);   // the very same pixels

    // The right half at detail 256 (the lowest): 200 x 200 becomes 200 x 200 (under the target).
    const auto half = Worker::prepareTraceInput (image, {}, { 0.5f, 0.0f, 0.5f, 1.0f }, 100, never);
    EXPECT_EQ (half.getWidth(), 200);
    EXPECT_EQ (half.getHeight(), 200);
    // The crop begins at x = 0.5 * 400 = 200, so output pixel (100, 100) is source pixel (300,
    // 100).
    EXPECT_EQ (half.getPixelAt (100, 100).getARGB(), image.getPixelAt (300, 100).getARGB());

    // A mask of half size, its left half removed and its right half faded to 128.
    juce::Image mask (juce::Image::SingleChannel, 200, 100, true);
    {
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 128));
        g.fillRect (100, 0, 100, 100);
    }
    // The mask is stretched over the whole source, here by 2. Output (50, 50) reads mask (25, 25)
    // in the cleared half, and (350, 50) reads (175, 25) in the faded half.
    const auto masked = Worker::prepareTraceInput (image, mask, { 0.0f, 0.0f, 1.0f, 1.0f }, 1024, never);
    ASSERT_EQ (masked.getWidth(), 400);
    EXPECT_EQ (masked.getPixelAt (50, 50).getAlpha(), 0);
    EXPECT_NEAR (masked.getPixelAt (350, 50).getAlpha(), 128, 1);

    // Cancelled while masking: nothing.
    EXPECT_FALSE (Worker::prepareTraceInput (image, mask, { 0.0f, 0.0f, 1.0f, 1.0f }, 1024, [] { return true; }).isValid());
}

TEST (VectorizeWorker, ACroppedInputsLongSideFollowsTheDetailUpToItsMostAndNoFurther)
{
    // The crop is 0.9 * 2000 = 1800 wide, more than each detail tried, so the detail and its upper
    // bound of 1600 set the width, not the picture.
    const auto image = photo (2000, 40);
    struct Case { int detail, longSide; };
    const Case cases[] = { { 1599, 1599 }, { 1600, 1600 }, { 1601, 1600 } };

    for (const auto& c : cases)
    {
        const auto out = Worker::prepareTraceInput (image, {}, { 0.05f, 0.0f, 0.9f, 1.0f }, c.detail, [] { return false; });
        EXPECT_EQ (out.getWidth(), c.longSide) << c.detail;
    }
}

namespace
{
    /** 400 x 200 in flat 40 x 40 blocks, each its own colour. */
    juce::Image blockPicture()
    {
        // Not cleared, because the 10 x 5 blocks cover all of it. Red runs from 20 to 218 with the
        // column and green from 30 to 210 with the row, so a colour tells its place.
        juce::Image image (juce::Image::ARGB, 400, 200, false);
        juce::Graphics g (image);
        for (int by = 0; by < 5; ++by)
            for (int bx = 0; bx < 10; ++bx)
            {
                g.setColour (juce::Colour ((juce::uint8) (20 + bx * 22), (juce::uint8) (30 + by * 45), (juce::uint8) 120));
                g.fillRect (bx * 40, by * 40, 40, 40);
            }
        return image;
    }

    /** A mask of 8 x 4 blocks, each its own opacity, so a sample tells where in the mask it came from. */
    juce::Image blockMask (int width, int height)
    {
        juce::Image mask (juce::Image::SingleChannel, width, height, true);
        juce::Image::BitmapData data (mask, juce::Image::BitmapData::writeOnly);
        // Values run from 10 to 10 + 7 * 31 = 227, which fits a byte. Neighbouring columns differ
        // by 7 and rows by 56, well past the tolerance of 1 in the test.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                *data.getPixelPointer (x, y) = (juce::uint8) (10 + 7 * (x * 8 / width + 8 * (y * 4 / height)));
        return mask;
    }
}

TEST (VectorizeWorker, CroppedMaskedInputTakesEachPixelAndItsOpacityFromTheSamePlaceOfTheSource)
{
    const auto image = blockPicture();
    const auto never = [] { return false; };

    struct Case { const char* name; juce::Rectangle<float> crop; int detail, maskWidth, maskHeight; };
    // The 100 x 100 mask is stretched by 4 across and 2 down, so using one factor for both axes
    // would fail. Details 255 and 257 lie on either side of the lower bound of 256.
    const Case cases[] = {
        { "whole", { 0.0f, 0.0f, 1.0f, 1.0f }, 1024, 200, 100 },
        { "offset square", { 0.3f, 0.35f, 0.25f, 0.5f }, 1024, 200, 100 },
        { "offset tall", { 0.6f, 0.05f, 0.15f, 0.9f }, 1024, 200, 100 },
        { "wide, scaled to the least detail", { 0.05f, 0.2f, 0.9f, 0.7f }, 256, 200, 100 },
        { "wide, one under the least detail", { 0.05f, 0.2f, 0.9f, 0.7f }, 255, 200, 100 },
        { "wide, one over the least detail", { 0.05f, 0.2f, 0.9f, 0.7f }, 257, 200, 100 },
        { "square mask, offset", { 0.2f, 0.3f, 0.6f, 0.5f }, 1024, 100, 100 },
        { "square mask, whole", { 0.0f, 0.0f, 1.0f, 1.0f }, 1024, 100, 100 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto mask = blockMask (c.maskWidth, c.maskHeight);
        const auto out = Worker::prepareTraceInput (image, mask, c.crop, c.detail, never);
        ASSERT_TRUE (out.isValid());

        const double cw = 400.0 * c.crop.getWidth(), ch = 200.0 * c.crop.getHeight();
        // The detail counts as at least 256, and the factor stops at 1 so a small crop is not
        // enlarged. The wide crop is 360 x 140: details 255 and 256 give a long side of 256, and
        // 257 gives 257.
        const double f = std::min (1.0, std::max ((double) c.detail, 256.0) / std::max (cw, ch));
        EXPECT_NEAR (out.getWidth(), cw * f, 1.0);
        EXPECT_NEAR (out.getHeight(), ch * f, 1.0);
        EXPECT_EQ (std::max (out.getWidth(), out.getHeight()), (int) std::lround (std::max (cw, ch) * f)) << "the long side";

        const double mbw = c.maskWidth / 8.0, mbh = c.maskHeight / 4.0;
        int checked = 0;
        for (int y = 2; y < out.getHeight() - 2; ++y)
            for (int x = 2; x < out.getWidth() - 2; ++x)
            {
                // The source point under this output pixel's centre, in picture and in mask pixels.
                const double sx = 400.0 * c.crop.getX() + (x + 0.5) * cw / out.getWidth();
                const double sy = 200.0 * c.crop.getY() + (y + 0.5) * ch / out.getHeight();
                const double mx = sx * c.maskWidth / 400.0, my = sy * c.maskHeight / 200.0;

                // Tells whether a point is close to either side of its block. Scaling blends
                // neighbouring blocks there, so no single value can be expected; the margin is 1
                // mask pixel or 3 source pixels.
                const auto nearEdge = [] (double v, double block, double margin)
                {
                    const double r = std::fmod (v, block);
                    return r < margin || block - r < margin;
                };
                if (nearEdge (mx, mbw, 1.0) || nearEdge (my, mbh, 1.0) || nearEdge (sx, 40.0, 3.0) || nearEdge (sy, 40.0, 3.0))
                    continue;

                const int alpha = 10 + 7 * ((int) (mx / mbw) + 8 * (int) (my / mbh));
                const auto pixel = out.getPixelAt (x, y);
                ASSERT_NEAR (pixel.getAlpha(), alpha, 1) << x << "," << y;

                // ARGB images store colours multiplied by alpha in 8 bits. At alpha 10 one step is
                // about 25 levels of the original colour, at 100 about 2.5, so only the more
                // opaque pixels can meet a tolerance of 4.
                if (alpha >= 100)
                {
                    const auto source = image.getPixelAt ((int) sx, (int) sy);
                    ASSERT_NEAR (pixel.getRed(), source.getRed(), 4) << x << "," << y;
                    ASSERT_NEAR (pixel.getGreen(), source.getGreen(), 4) << x << "," << y;
                }
                ++checked;
            }
        // Makes sure that skipping the block edges left enough pixels to test.
        EXPECT_GT (checked, out.getWidth() * out.getHeight() / 4);
    }
}

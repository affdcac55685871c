/*
 * Checks how a subject mask is made by an ONNX network: which model file is found, what lands in
 * the mask, and what is printed and counted when loading fails. The usual path is to choose a
 * model file, run autoSegmentSubject on a synthetic ramp, then compare the mask with the red
 * channel or with its starting fill. The chosen file, the loaded network and the read counter
 * outlive a single call, so the counting tests compare with a value taken shortly before, not with
 * an absolute one.
 */
#include "vectorize/SubjectModel.h"

#include "SubjectModelFixtures.h"
#include "support/VeltraFuzzReplay.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    using Rgba = KvRetained<KvImageRgbaBytes>;
    using Mask = KvRetained<KvImageAlphaByte>;

    /** Red rises from left to right, green falls: a model that follows red shows it. */
    Rgba ramps (int width, int height)
    {
        auto image = Rgba::adopt (new KvImageRgbaBytes (width, height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Four bytes a pixel: byte 0 stays 255, red is byte 1 and green byte 2.
                // expectFollowsRed reads byte 1, so the two must change together.
                auto* p = image->rowPointer (y) + 4 * x;
                // The last column reaches exactly 255: with width 64, x = 63 gives 63 * 255 / 63.
                // A single column would divide by zero, so it gets 128 instead.
                const int red = width > 1 ? x * 255 / (width - 1) : 128;
                p[0] = 255;
                p[1] = (std::uint8_t) red;
                p[2] = (std::uint8_t) (255 - red);
                p[3] = 40;
            }
        return image;
    }

    // The fill is a marker: a test that starts with 77 can tell a byte that was written from one
    // that was left alone.
    Mask filledMask (int width, int height, std::uint8_t value)
    {
        auto mask = Mask::adopt (new KvImageAlphaByte (width, height));
        std::memset (mask->getData(), value, mask->getNumBytes());
        return mask;
    }

    bool allBytes (const KvImageAlphaByte& mask, std::uint8_t value)
    {
        for (size_t i = 0; i < mask.getNumBytes(); ++i)
            if (mask.getData()[i] != value)
                return false;
        return true;
    }

    /** The mask follows the red channel: it rises from 0 to 255 across each row. */
    void expectFollowsRed (const KvImageRgbaBytes& image, const KvImageAlphaByte& mask)
    {
        // Checks rows 0, 7, 14 and so on, but all columns. The slack of 4 allows for rounding
        // while the picture is scaled to the network and back. A failed ASSERT leaves just this
        // helper, and the calling test goes on.
        for (int y = 0; y < mask.getHeight(); y += 7)
            for (int x = 0; x < mask.getWidth(); ++x)
                ASSERT_NEAR ((int) image.rowPointer (y)[4 * x + 1], (int) mask.rowPointer (y)[x], 4) << x << ", " << y;
    }

    // Gives the test a path of its own, so a network already loaded from the fixture's path is not
    // mistaken for this one. ASSERT macros need a void function, hence EXPECT here.
    juce::File copyOf (const char* fixture, const juce::String& name)
    {
        auto file = VeltraTest::freshFolder ("subjectModelCopies").getChildFile (name);
        EXPECT_TRUE (SubjectModelFixtures::file (fixture).copyFileTo (file));
        return file;
    }

    // GoogleTest builds a new fixture for each test, so lookup redirects the config folder before
    // the body runs and restores the environment after it.
    struct SubjectModelTest : ::testing::Test
    {
        SubjectModelFixtures::CleanLookup lookup;
    };
}

// The second call shows that a failed search leaves nothing behind that would make the next one
// print or succeed.
TEST_F (SubjectModelTest, WithoutAModelEveryCallFailsSilently)
{
    auto image = ramps (16, 8);
    auto mask = filledMask (16, 8, 77);

    ::testing::internal::CaptureStdout();
    EXPECT_FALSE (autoSegmentSubject (image.get(), mask.get(), "u2netp"));
    EXPECT_FALSE (autoSegmentSubject (image.get(), mask.get(), "u2netp"));
    EXPECT_EQ ("", ::testing::internal::GetCapturedStdout());
    EXPECT_TRUE (allBytes (*mask, 77));
    EXPECT_EQ (juce::File(), findModelFile ("u2netp"));
    EXPECT_FALSE (autoSegmentSubject (nullptr, mask.get(), "u2netp"));
    EXPECT_FALSE (autoSegmentSubject (image.get(), nullptr, "u2netp"));
}

TEST_F (SubjectModelTest, ScoresFollowTheNetworksFirstOutput)
{
    VELTRA_NEED_SUBJECT_MODELS();

    auto image = ramps (64, 40);

    KvSubjectModelFile::setChosenFile (SubjectModelFixtures::file ("constant.onnx"));
    auto flat = filledMask (64, 40, 77);
    ASSERT_TRUE (autoSegmentSubject (image.get(), flat.get(), "u2netp"));
    EXPECT_TRUE (allBytes (*flat, 0)) << "a constant map normalises to zero";

    KvSubjectModelFile::setChosenFile (SubjectModelFixtures::file ("red.onnx"));
    auto red = filledMask (64, 40, 77);
    ASSERT_TRUE (autoSegmentSubject (image.get(), red.get(), "u2netp"));
    expectFollowsRed (*image, *red);

    // The constant output comes last: forwarding the default output would give zeros.
    KvSubjectModelFile::setChosenFile (SubjectModelFixtures::file ("two_outputs.onnx"));
    auto first = filledMask (64, 40, 77);
    ASSERT_TRUE (autoSegmentSubject (image.get(), first.get(), "u2netp"));
    expectFollowsRed (*image, *first);
}

TEST_F (SubjectModelTest, FindsTheModelInTheSupportFolder)
{
    VELTRA_NEED_SUBJECT_MODELS();

    // supportFolder() just builds a path, so the directory is made before the copy.
    lookup.supportFolder().createDirectory();
    const auto installed = lookup.supportFolder().getChildFile ("u2netp.onnx");
    ASSERT_TRUE (SubjectModelFixtures::file ("red.onnx").copyFileTo (installed));
    EXPECT_EQ (installed, findModelFile ("u2netp"));

    auto image = ramps (32, 32);
    auto mask = filledMask (32, 32, 0);
    ASSERT_TRUE (autoSegmentSubject (image.get(), mask.get(), "u2netp"));
    expectFollowsRed (*image, *mask);
}

TEST_F (SubjectModelTest, AOnePixelImageIsScaledUpAndBack)
{
    VELTRA_NEED_SUBJECT_MODELS();
    KvSubjectModelFile::setChosenFile (SubjectModelFixtures::file ("constant.onnx"));

    auto image = ramps (1, 1);
    auto mask = filledMask (1, 1, 77);
    ASSERT_TRUE (autoSegmentSubject (image.get(), mask.get(), "u2netp"));
    EXPECT_EQ (0, mask->getData()[0]) << "the byte was written";
}

TEST_F (SubjectModelTest, ACorruptFileIsReportedAndReadAgainOnEveryCall)
{
    VELTRA_NEED_SUBJECT_MODELS();
    KvSubjectModelFile::setChosenFile (SubjectModelFixtures::file ("corrupt.onnx"));

    auto image = ramps (16, 16);
    auto mask = filledMask (16, 16, 77);
    const int readsBefore = SubjectModel::fileReadCount();

    for (int call = 1; call <= 2; ++call)
    {
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE (autoSegmentSubject (image.get(), mask.get(), "u2netp"));
        const juce::String output (::testing::internal::GetCapturedStdout());

        // trimEnd drops the final newline, which fromLines would otherwise turn into an extra
        // empty line and a count of 2.
        const auto lines = juce::StringArray::fromLines (output.trimEnd());
        ASSERT_EQ (1, lines.size()) << output;
        EXPECT_TRUE (lines[0].startsWith ("AutoSegment exception: ")) << output;
        // The counter is up by 1 after the first call and by 2 after the second: a failed load is
        // not remembered.
        EXPECT_EQ (readsBefore + call, SubjectModel::fileReadCount());
    }

    EXPECT_TRUE (allBytes (*mask, 77));
}

TEST_F (SubjectModelTest, FilesThatCrashedTheReaderAreRefusedWithOneLine)
{
    const auto found = juce::File (VELTRA_TEST_DATA_DIR).getChildFile ("fuzz/vectorize_subject_model");
    auto image = ramps (16, 16);
    auto mask = filledMask (16, 16, 77);

    for (const auto* name : { "tensor-shorter-than-its-shape.onnx", "node-input-named-nowhere.onnx",
                              "length-error-from-the-reader.onnx" })
    {
        KvSubjectModelFile::setChosenFile (found.getChildFile (name));
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE (autoSegmentSubject (image.get(), mask.get(), "u2netp")) << name;
        const auto lines = juce::StringArray::fromLines (juce::String (::testing::internal::GetCapturedStdout()).trimEnd());
        ASSERT_EQ (1, lines.size()) << name;
        EXPECT_TRUE (lines[0].startsWith ("AutoSegment exception: ")) << name;
    }
    EXPECT_TRUE (allBytes (*mask, 77));
}

// The order matters: load a good file, fail on a corrupt one, then return to the good one. The
// counter is sampled after the failure, so it isolates the last call.
TEST_F (SubjectModelTest, AFailedReadKeepsTheNetworkInUse)
{
    VELTRA_NEED_SUBJECT_MODELS();

    auto image = ramps (48, 20);
    const auto good = copyOf ("red.onnx", "good.onnx");

    KvSubjectModelFile::setChosenFile (good);
    auto mask = filledMask (48, 20, 0);
    ASSERT_TRUE (autoSegmentSubject (image.get(), mask.get(), "u2netp"));

    ::testing::internal::CaptureStdout();
    KvSubjectModelFile::setChosenFile (SubjectModelFixtures::file ("corrupt.onnx"));
    EXPECT_FALSE (autoSegmentSubject (image.get(), mask.get(), "u2netp"));
    ::testing::internal::GetCapturedStdout();

    // Back to the file in use: it is not read again, and its network still answers.
    const int reads = SubjectModel::fileReadCount();
    KvSubjectModelFile::setChosenFile (good);
    auto again = filledMask (48, 20, 77);
    ASSERT_TRUE (autoSegmentSubject (image.get(), again.get(), "u2netp"));
    expectFollowsRed (*image, *again);
    EXPECT_EQ (reads, SubjectModel::fileReadCount());
}

TEST_F (SubjectModelTest, TwoThreadsReadTheFileOnceAndAgree)
{
    VELTRA_NEED_SUBJECT_MODELS();
    KvSubjectModelFile::setChosenFile (copyOf ("red.onnx", "shared.onnx"));

    auto image = ramps (40, 30);
    // The fills differ, so two untouched masks could not pass as equal.
    auto first = filledMask (40, 30, 1), second = filledMask (40, 30, 2);
    bool firstDone = false, secondDone = false;
    const int readsBefore = SubjectModel::fileReadCount();

    std::thread a ([&] { firstDone = autoSegmentSubject (image.get(), first.get(), "u2netp"); });
    std::thread b ([&] { secondDone = autoSegmentSubject (image.get(), second.get(), "u2netp"); });
    // Both joins come before the first ASSERT: leaving the test with a joinable thread would end
    // the program, and the flags may be read only once the threads have finished.
    a.join();
    b.join();

    ASSERT_TRUE (firstDone);
    ASSERT_TRUE (secondDone);
    EXPECT_EQ (readsBefore + 1, SubjectModel::fileReadCount());
    EXPECT_EQ (0, std::memcmp (first->getData(), second->getData(), first->getNumBytes()));
    expectFollowsRed (*image, *first);
}

int veltraFuzzVectorizeSubjectModel (const std::uint8_t* data, std::size_t size);

// A plain TEST, since the models are handed over as bytes in memory and no file lookup takes part.
TEST (SubjectModelFuzzSeeds, FixtureModels)
{
    VELTRA_NEED_SUBJECT_MODELS();

    for (const auto* name : { "constant.onnx", "red.onnx", "two_outputs.onnx", "vector.onnx", "corrupt.onnx" })
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (SubjectModelFixtures::file (name).loadFileAsData (bytes));
        VeltraTest::offerFuzzSeed ("vectorize_subject_model", &veltraFuzzVectorizeSubjectModel, name, bytes);
    }
}

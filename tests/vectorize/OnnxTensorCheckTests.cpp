#include "vectorize/OnnxTensorCheck.h"

#include "SubjectModelFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    /** A little protobuf writer for hand-made model files. */
    struct Proto
    {
        std::string bytes;

        static std::string varint (std::uint64_t v)
        {
            std::string out;
            do
            {
                auto byte = (char) (v & 0x7f);
                v >>= 7;
                if (v != 0)
                    byte = (char) (byte | 0x80);
                out += byte;
            } while (v != 0);
            return out;
        }

        Proto& number (int field, std::uint64_t v)         { bytes += varint ((std::uint64_t) field << 3) + varint (v); return *this; }
        Proto& message (int field, const std::string& m)   { bytes += varint (((std::uint64_t) field << 3) | 2) + varint (m.size()) + m; return *this; }
        Proto& message (int field, const Proto& m)         { return message (field, m.bytes); }
    };

    Proto floatTensor (std::vector<std::int64_t> dims, int floats, bool raw)
    {
        Proto t;
        for (auto d : dims)
            t.number (1, (std::uint64_t) d);
        t.number (2, 1);
        const std::string values ((size_t) floats * 4, '\0');
        t.message (raw ? 9 : 4, values);
        return t;
    }

    /** A model whose graph holds the tensor as an initializer. */
    std::string modelWith (const Proto& tensor)
    {
        return Proto().number (1, 7).message (7, Proto().message (5, tensor)).bytes;
    }

    bool whole (const std::string& model)   { return OnnxTensorCheck::tensorsAreWhole (model.data(), model.size()); }
}

TEST (OnnxTensorCheck, ATensorMustHoldTheValuesItsShapeDeclares)
{
    struct Case { const char* what; std::string model; bool whole; };
    const Case cases[] = {
        { "packed floats, as many as the shape", modelWith (floatTensor ({ 1, 3, 1, 1 }, 3, false)), true },
        { "packed floats, one short", modelWith (floatTensor ({ 3 }, 2, false)), false },
        { "packed floats, one more", modelWith (floatTensor ({ 3 }, 4, false)), false },
        { "raw bytes, as many as the shape", modelWith (floatTensor ({ 2, 2 }, 4, true)), true },
        { "raw bytes, one value short", modelWith (floatTensor ({ 2, 2 }, 3, true)), false },
        { "no values for a shape of 5", modelWith (Proto().number (1, 5).number (2, 1)), false },
        { "a scalar without a shape", modelWith (floatTensor ({}, 1, true)), true },
        { "a negative dimension", modelWith (floatTensor ({ -1 }, 0, true)), false },
        { "a shape of 2^40 values", modelWith (floatTensor ({ 1 << 20, 1 << 20 }, 1, true)), false },
        { "values in another file", modelWith (floatTensor ({ 1 }, 1, true).number (14, 1)), false },
        { "a string tensor", modelWith (Proto().number (1, 1).number (2, 8).message (6, "x")), false },
        { "an empty file", std::string(), true },
        { "a cut length", Proto().message (7, std::string (10, '\0')).bytes.substr (0, 5), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.whole, whole (c.model)) << c.what;
}

TEST (OnnxTensorCheck, LooksIntoConstantsAndNestedGraphs)
{
    // A node whose attribute holds a short tensor, and a graph inside an attribute.
    const auto shortTensor = floatTensor ({ 4 }, 1, true);
    const auto constant = Proto().message (5, Proto().message (5, shortTensor));
    EXPECT_FALSE (whole (Proto().message (7, Proto().message (1, constant)).bytes));

    const auto inner = Proto().message (5, shortTensor);
    const auto branch = Proto().message (5, Proto().message (6, inner));
    EXPECT_FALSE (whole (Proto().message (7, Proto().message (1, branch)).bytes));

    const auto good = Proto().message (5, Proto().message (6, Proto().message (5, floatTensor ({ 4 }, 4, true))));
    EXPECT_TRUE (whole (Proto().message (7, Proto().message (1, good)).bytes));

    // Graphs nested without end are refused, not followed.
    Proto deep = Proto().message (5, floatTensor ({ 1 }, 1, true));
    for (int i = 0; i < 40; ++i)
        deep = Proto().message (1, Proto().message (5, Proto().message (6, deep)));
    EXPECT_FALSE (whole (Proto().message (7, deep).bytes));
}

TEST (OnnxTensorCheck, ANodeReadsOnlyNamesDefinedBeforeIt)
{
    auto node = [] (std::vector<std::string> inputs, std::string output)
    {
        Proto n;
        for (const auto& i : inputs)
            n.message (1, i);
        n.message (2, output);
        return n;
    };
    auto graph = [] (std::vector<Proto> nodes, bool withInitializer)
    {
        Proto g;
        for (const auto& n : nodes)
            g.message (1, n);
        if (withInitializer)
            g.message (5, floatTensor ({ 1 }, 1, true).message (8, "w"));
        g.message (11, Proto().message (1, "input"));
        return Proto().message (7, g).bytes;
    };

    struct Case { const char* what; std::string model; bool whole; };
    const Case cases[] = {
        { "the graph input and an initializer", graph ({ node ({ "input", "w" }, "a") }, true), true },
        { "an earlier node's output, and a left-out input", graph ({ node ({ "input" }, "a"), node ({ "a", "" }, "b") }, false), true },
        { "a name defined nowhere", graph ({ node ({ "input", "w" }, "a") }, false), false },
        { "a later node's output", graph ({ node ({ "b" }, "a"), node ({ "input" }, "b") }, false), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.whole, whole (c.model)) << c.what;
}

TEST (OnnxTensorCheck, TheFixtureModelsAreWholeAndTheDamagedOnesAreNot)
{
    VELTRA_NEED_SUBJECT_MODELS();

    struct Case { const char* name; bool whole; };
    const Case cases[] = { { "constant.onnx", true }, { "red.onnx", true }, { "two_outputs.onnx", true },
                           { "vector.onnx", true }, { "corrupt.onnx", false } };
    for (const auto& c : cases)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (SubjectModelFixtures::file (c.name).loadFileAsData (bytes));
        EXPECT_EQ (c.whole, OnnxTensorCheck::tensorsAreWhole (bytes.getData(), bytes.getSize())) << c.name;
    }

    // What the fuzzer found crashing OpenCV's reader.
    for (const auto* name : { "tensor-shorter-than-its-shape.onnx", "node-input-named-nowhere.onnx" })
    {
        juce::MemoryBlock found;
        ASSERT_TRUE (juce::File (VELTRA_TEST_DATA_DIR).getChildFile ("fuzz/vectorize_subject_model").getChildFile (name)
                         .loadFileAsData (found));
        EXPECT_FALSE (OnnxTensorCheck::tensorsAreWhole (found.getData(), found.getSize())) << name;
    }
}

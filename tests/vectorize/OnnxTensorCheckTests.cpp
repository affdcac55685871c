/*
 * Checks how ONNX model bytes are judged before a reader loads them: whether stored tensors hold
 * what their shapes declare, whether nodes read names that are already defined, and whether
 * constant shapes ask for too much memory. Most models are assembled in memory by a small protobuf
 * writer, from the innermost message outwards, because each outer message stores the length of the
 * finished inner one. The rest are loaded from fixture and fuzz files. Some tests ask for a plain
 * yes or no, others for the verdict that tells damaged from too large.
 */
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

        // Writes seven bits a byte, lowest group first, with the top bit set on each byte that has
        // a successor. 300 becomes 0xAC 0x02: its low seven bits are 0x2C, plus 0x80, and 2 is
        // left over.
        static std::string varint (std::uint64_t v)
        {
            std::string out;
            // The body runs at least once, so that zero still gives one byte.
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

        // The key is the field number shifted left by three, with the wire type in the low bits: 0
        // for a varint here, 2 for a length-delimited value in the message overloads. Both return
        // the object itself, so calls can be chained.
        Proto& number (int field, std::uint64_t v)         { bytes += varint ((std::uint64_t) field << 3) + varint (v); return *this; }
        Proto& message (int field, const std::string& m)   { bytes += varint (((std::uint64_t) field << 3) | 2) + varint (m.size()) + m; return *this; }
        Proto& message (int field, const Proto& m)         { return message (field, m.bytes); }
    };

    // The float count is independent of the shape, which is how the tests make tensors that hold
    // too few or too many values.
    Proto floatTensor (std::vector<std::int64_t> dims, int floats, bool raw)
    {
        Proto t;
        // Dimensions are written unpacked, one key for each. A negative one is cast to unsigned
        // and becomes a ten-byte varint, as protobuf stores negative int64 values.
        for (auto d : dims)
            t.number (1, (std::uint64_t) d);
        // Element type 1 is float in ONNX, four bytes a value.
        t.number (2, 1);
        const std::string values ((size_t) floats * 4, '\0');
        // Field 9 is the tensor's raw bytes and field 4 its packed floats. For floats both have
        // the same payload, so one string serves either way.
        t.message (raw ? 9 : 4, values);
        return t;
    }

    /** A model whose graph holds the tensor as an initializer. */
    std::string modelWith (const Proto& tensor)
    {
        // Field 7 of the model is the graph, and field 5 of the graph an initializer.
        return Proto().number (1, 7).message (7, Proto().message (5, tensor)).bytes;
    }

    bool whole (const std::string& model)   { return OnnxTensorCheck::tensorsAreWhole (model.data(), model.size()); }
}

TEST (OnnxTensorCheck, ATensorMustHoldTheValuesItsShapeDeclares)
{
    struct Case { const char* what; std::string model; bool whole; };
    // A shape without dimensions has a product of 1, so a scalar needs one value. The empty file
    // passes because it has no tensor that could be short. The cut one announces 10 bytes, but
    // after the key and length bytes only 3 of the 5 kept bytes are left.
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
    // The outer field 5 is the node's attribute, the inner one the tensor within that attribute.
    const auto constant = Proto().message (5, Proto().message (5, shortTensor));
    EXPECT_FALSE (whole (Proto().message (7, Proto().message (1, constant)).bytes));

    const auto inner = Proto().message (5, shortTensor);
    // Field 6 of an attribute is a graph, so the short tensor sits one graph deeper, as in the
    // branch of a conditional node.
    const auto branch = Proto().message (5, Proto().message (6, inner));
    EXPECT_FALSE (whole (Proto().message (7, Proto().message (1, branch)).bytes));

    // The same nesting with a full tensor passes, so the refusal above comes from the tensor and
    // not from the nesting.
    const auto good = Proto().message (5, Proto().message (6, Proto().message (5, floatTensor ({ 4 }, 4, true))));
    EXPECT_TRUE (whole (Proto().message (7, Proto().message (1, good)).bytes));

    // Graphs nested without end are refused, not followed.
    Proto deep = Proto().message (5, floatTensor ({ 1 }, 1, true));
    // Each turn wraps the graph in an attribute, a node and a new graph. The tensor at the core is
    // whole, so the depth alone has to cause the refusal.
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
        // Without the initializer the name w is defined nowhere, which lets the same node serve as
        // both a good and a bad case.
        if (withInitializer)
            g.message (5, floatTensor ({ 1 }, 1, true).message (8, "w"));
        g.message (11, Proto().message (1, "input"));
        return Proto().message (7, g).bytes;
    };

    struct Case { const char* what; std::string model; bool whole; };
    // An empty input name is ONNX's mark for an optional input left out, so it must not be looked
    // up. In the last case b does get defined, but by a node stored after its reader, so order
    // counts and not mere presence.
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

namespace
{
    /** A model whose one node of the operator takes its shape input from a constant of the
        values, stored as an initializer (packed or raw) or made by a Constant node. */
    enum class ShapeSource { packedInitializer, rawInitializer, constantNode };

    // The shape input is the position at which the operator reads its shape: 0 for
    // ConstantOfShape, 1 for Expand, Tile and Reshape, whose first input is the data.
    std::string shapeModel (const char* opType, int shapeInput, std::vector<std::int64_t> shape, ShapeSource source)
    {
        Proto values;
        // The constant is a one-dimensional tensor with as many int64 values, element type 7, as
        // the shape has sides.
        values.number (1, shape.size()).number (2, 7);

        if (source == ShapeSource::rawInitializer)
        {
            std::string raw;
            // Raw tensor data is little-endian, eight bytes a value: 25000 is 0x61A8 and starts
            // with A8 61, followed by six zero bytes.
            for (auto v : shape)
                for (int i = 0; i < 8; ++i)
                    raw += (char) (((std::uint64_t) v >> (8 * i)) & 0xff);
            values.message (9, raw);
        }
        else
        {
            std::string packed;
            for (auto v : shape)
                packed += Proto::varint ((std::uint64_t) v);
            values.message (7, packed);
        }

        Proto graph;

        // The Constant node has to come before the node that reads its output, since names must be
        // defined before use.
        if (source == ShapeSource::constantNode)
            graph.message (1, Proto().message (2, "shape").message (4, "Constant")
                                     .message (5, Proto().message (1, "value").message (5, values)));

        Proto node;
        for (int i = 0; i < shapeInput; ++i)
            node.message (1, "input");
        node.message (1, "shape").message (2, "made").message (4, opType);
        graph.message (1, node);

        // Names a copy of the tensor, because an initializer is found by its own name, while a
        // Constant node's value is found by the node's output name.
        if (source != ShapeSource::constantNode)
            graph.message (5, Proto (values).message (8, "shape"));

        graph.message (11, Proto().message (1, "input"));
        return Proto().number (1, 7).message (7, graph).bytes;
    }

    OnnxTensorCheck::Verdict verdictOf (const std::string& model)   { return OnnxTensorCheck::examine (model.data(), model.size()); }
}

TEST (OnnxTensorCheck, TensorsMadeFromAConstantShapeAreBounded)
{
    using V = OnnxTensorCheck::Verdict;
    // 4096 x 4096 floats are exactly the 64 MB a tensor may take.
    struct Case { const char* what; const char* op; int input; std::vector<std::int64_t> shape; ShapeSource source; V verdict; };
    // 4096 x 4096 x 4 bytes is 67108864, exactly the bound, and one more row adds 16384 bytes. A
    // side of -1 adds nothing to the product, so that case stays at the bound. The largest int64
    // times four bytes does not fit in 64 bits, so the size must not be allowed to wrap round to a
    // small or negative one.
    const Case cases[] = {
        { "at the bound", "ConstantOfShape", 0, { 4096, 4096 }, ShapeSource::packedInitializer, V::usable },
        { "one row past it", "ConstantOfShape", 0, { 4096, 4097 }, ShapeSource::packedInitializer, V::tooLarge },
        { "25000 squared", "ConstantOfShape", 0, { 25000, 25000 }, ShapeSource::packedInitializer, V::tooLarge },
        { "25000 squared, raw", "ConstantOfShape", 0, { 25000, 25000 }, ShapeSource::rawInitializer, V::tooLarge },
        { "25000 squared, from a Constant node", "ConstantOfShape", 0, { 25000, 25000 }, ShapeSource::constantNode, V::tooLarge },
        { "expanded to 40000 squared", "Expand", 1, { 1, 40000, 40000 }, ShapeSource::packedInitializer, V::tooLarge },
        { "tiled 25000 squared times", "Tile", 1, { 25000, 25000 }, ShapeSource::rawInitializer, V::tooLarge },
        { "an inferred side", "Expand", 1, { -1, 4096, 4096 }, ShapeSource::packedInitializer, V::usable },
        { "a shape the reader only reshapes by", "Reshape", 1, { 25000, 25000 }, ShapeSource::packedInitializer, V::usable },
        { "the largest int64 as a side", "ConstantOfShape", 0, { 9223372036854775807, 1 }, ShapeSource::rawInitializer, V::tooLarge },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.verdict, verdictOf (shapeModel (c.op, c.input, c.shape, c.source))) << c.what;
}

TEST (OnnxTensorCheck, StoredTensorsAreBoundedBeforeTheirValuesAreCounted)
{
    using V = OnnxTensorCheck::Verdict;
    EXPECT_EQ (V::usable, verdictOf (modelWith (floatTensor ({ 2, 2 }, 4, true))));
    // One value is far too few for this shape as well, yet the answer is too large: the bound
    // comes first. The next shape is exactly at the bound, passes it, and then fails on its count.
    EXPECT_EQ (V::tooLarge, verdictOf (modelWith (floatTensor ({ 4096, 4097 }, 1, true))));
    EXPECT_EQ (V::damaged, verdictOf (modelWith (floatTensor ({ 4096, 4096 }, 1, true))));
}

TEST (OnnxTensorCheck, TheModelAskingFor25000SquaredIsTooLarge)
{
    // 153 bytes that made the reader allocate 2.5 GB while it loaded.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (juce::File (VELTRA_TEST_DATA_DIR).getChildFile ("fuzz/vectorize_subject_model/constant-of-shape-25000-squared.onnx")
                     .loadFileAsData (bytes));
    EXPECT_EQ (OnnxTensorCheck::Verdict::tooLarge, OnnxTensorCheck::examine (bytes.getData(), bytes.getSize()));
    // The plain yes or no also refuses models that are too large, not just damaged ones.
    EXPECT_FALSE (OnnxTensorCheck::tensorsAreWhole (bytes.getData(), bytes.getSize()));
}

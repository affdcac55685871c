/*
 * Tests the jig mesh as binary STL bytes: its shape and size, its equality with the embedded
 * resource, and its reading by admesh where that tool is installed. checkStl parses the bytes
 * without help from the model code and stops at the first failure; only when failure is empty do
 * facets, volume, low and high describe the complete mesh. One test breaks good bytes on purpose,
 * to show that a clean result from checkStl means something.
 */
#include <gtest/gtest.h>

#include "foundation/KvNamedResources.h"
#include "foundation/VeltraJigModel.h"

#include <array>
#include <cmath>
#include <map>

namespace
{
    using Vec = std::array<double, 3>;

    Vec minus (Vec a, Vec b)   { return { a[0] - b[0], a[1] - b[1], a[2] - b[2] }; }
    Vec cross (Vec a, Vec b)   { return { a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0] }; }
    double dot (Vec a, Vec b)  { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

    /** What a binary STL holds, read strictly; failure says why. */
    struct StlCheck
    {
        juce::String failure;
        int facets = 0;
        double volume = 0.0;
        Vec low { 1e30, 1e30, 1e30 }, high { -1e30, -1e30, -1e30 };
    };

    // Works in two passes: the facet loop checks numbers and winding while it gathers bounds,
    // volume and directed edges, and the edge loop then judges closure, which can't be known until
    // the last facet is read.
    StlCheck checkStl (const void* bytes, size_t size)
    {
        StlCheck check;
        const auto* data = static_cast<const char*> (bytes);

        // This comes first because the facet count is read from bytes 80 to 83.
        if (size < 84)
            return check.failure = "shorter than a header", check;

        check.facets = (int) juce::ByteOrder::littleEndianInt (data + 80);
        // Once the size matches the count, the loop can read 50 bytes per facet without running
        // past the end. Two facets, for example, need exactly 184 bytes.
        if (size != 84 + 50 * (size_t) check.facets)
            return check.failure = "size is not 84 + 50 x count", check;

        // Every directed edge must appear once and its reverse once: then each edge lies in
        // exactly two facets of opposite winding, and the surface is closed and oriented.
        std::map<std::pair<std::array<float, 3>, std::array<float, 3>>, int> edges;

        for (int f = 0; f < check.facets; ++f)
        {
            const char* facet = data + 84 + 50 * f;
            // Entry 0 is the normal and entries 1 to 3 are the corners, hence the + 1 wherever a
            // corner is looked up. The last 2 bytes of a facet's 50 are not read.
            std::array<std::array<float, 3>, 4> v {};

            for (int i = 0; i < 4; ++i)
                for (int c = 0; c < 3; ++c)
                {
                    const auto bits = juce::ByteOrder::littleEndianInt (facet + 12 * i + 4 * c);
                    float value;
                    std::memcpy (&value, &bits, sizeof value);

                    if (! std::isfinite (value))
                        return check.failure = "a value is not finite", check;

                    v[(size_t) i][(size_t) c] = value;
                }

            Vec p[3];
            for (int i = 0; i < 3; ++i)
            {
                p[i] = { v[(size_t) i + 1][0], v[(size_t) i + 1][1], v[(size_t) i + 1][2] };
                for (int c = 0; c < 3; ++c)
                {
                    check.low[(size_t) c] = std::min (check.low[(size_t) c], p[i][(size_t) c]);
                    check.high[(size_t) c] = std::max (check.high[(size_t) c], p[i][(size_t) c]);
                }
            }

            const auto wound = cross (minus (p[1], p[0]), minus (p[2], p[0]));
            const Vec normal { v[0][0], v[0][1], v[0][2] };
            // The cross product points along the facet's normal by the right-hand rule, so
            // opposite directions give a negative result. A facet without area gives zero and is
            // refused too.
            if (dot (wound, normal) <= 0.0)
                return check.failure = "facet " + juce::String (f) + "'s normal disagrees with its winding", check;

            // Adds the signed volume of the tetrahedron between the origin and the facet. On a
            // closed surface the parts outside the solid cancel, and the sum is positive when the
            // facets wind counter-clockwise seen from outside.
            check.volume += dot (p[0], cross (p[1], p[2])) / 6.0;

            for (int i = 0; i < 3; ++i)
                ++edges[{ v[(size_t) i + 1], v[(size_t) (i + 1) % 3 + 1] }];
        }

        for (const auto& [edge, count] : edges)
        {
            const auto reverse = edges.find ({ edge.second, edge.first });
            if (count != 1 || reverse == edges.end() || reverse->second != 1)
                return check.failure = "an edge is not shared by exactly two opposite facets", check;
        }

        return check;
    }
}

TEST (VeltraJigModel, IsOneClosedSolidOfTheJigsSize)
{
    const auto stl = VeltraJigModel::stlBytes();
    const auto check = checkStl (stl.getData(), stl.getSize());

    ASSERT_TRUE (check.failure.isEmpty()) << check.failure;
    // A plain box takes 12 triangles, so an L-shaped solid with a step must have more.
    EXPECT_GT (check.facets, 12);
    EXPECT_GT (check.volume, 0.0);

    const Vec expected { 150.0, 150.0, 43.5 };
    for (size_t c = 0; c < 3; ++c)
    {
        EXPECT_NEAR (check.low[c], 0.0, 1e-4);
        EXPECT_NEAR (check.high[c], expected[c], 1e-4);
    }

    // Two arms of 20 mm below the step, two of 16.9 mm in the 3.1 mm step.
    const double lower = (2 * 150.0 * 20.0 - 20.0 * 20.0) * 40.4;
    // Both levels are an L whose arms share a corner square, subtracted once. The lower is 5600 x
    // 40.4 = 226240 and the step 4784.39 x 3.1 = about 14831.6, together about 241071.6 cubic mm;
    // the heights add up to the expected 43.5.
    const double step = (2 * 150.0 * 16.9 - 16.9 * 16.9) * 3.1;
    EXPECT_NEAR (check.volume, lower + step, 1.0);
}

TEST (VeltraJigModel, TheCheckerRefusesBrokenMeshes)
{
    auto stl = VeltraJigModel::stlBytes();
    auto* bytes = static_cast<char*> (stl.getData());

    // A facet turned inside out: its normal no longer matches, and its edges run the same way as a neighbour's.
    {
        juce::MemoryBlock flipped (stl);
        auto* facet = static_cast<char*> (flipped.getData()) + 84;
        char corner[12];
        // Corners two and three, at offsets 24 and 36 of the facet, trade places while the normal
        // at offset 0 stays.
        std::memcpy (corner, facet + 24, 12);
        std::memmove (facet + 24, facet + 36, 12);
        std::memcpy (facet + 36, corner, 12);
        EXPECT_TRUE (checkStl (flipped.getData(), flipped.getSize()).failure.isNotEmpty());
    }

    // The last facet missing leaves an open edge.
    {
        juce::MemoryBlock shortened (bytes, stl.getSize() - 50);
        // The header's count must drop with the data, or the size check would answer before the
        // edges are looked at.
        const auto count = (juce::uint32) (juce::ByteOrder::littleEndianInt (bytes + 80) - 1);
        std::memcpy (static_cast<char*> (shortened.getData()) + 80, &count, 4);
        EXPECT_EQ (checkStl (shortened.getData(), shortened.getSize()).failure,
                   "an edge is not shared by exactly two opposite facets");
    }

    EXPECT_EQ (checkStl (bytes, 83).failure, "shorter than a header");
    EXPECT_EQ (checkStl (bytes, stl.getSize() - 1).failure, "size is not 84 + 50 x count");
}

TEST (VeltraJigModel, TheEmbeddedStlIsTheModelByteForByte)
{
    int size = 0;
    const auto* embedded = getNamedResource ("Assembly_Jig_3D_Print_stl", size);
    ASSERT_NE (embedded, nullptr);

    const auto stl = VeltraJigModel::stlBytes();
    // Equal sizes are required before memcmp, which reads the same number of bytes from both
    // blocks.
    ASSERT_EQ ((size_t) size, stl.getSize());
    EXPECT_EQ (std::memcmp (embedded, stl.getData(), stl.getSize()), 0)
        << "regenerate resources/embedded/Assembly_Jig_3D_Print.stl with: veltra_pack_tool jig <file>";
}

TEST (VeltraJigModel, AdmeshFindsOnePartWithoutOpenOrBackwardsEdges)
{
    if (! juce::File ("/usr/bin/admesh").existsAsFile())
        GTEST_SKIP() << "admesh is not installed (scripts/install-deps)";

    const juce::TemporaryFile temporary (".stl");
    const auto stl = VeltraJigModel::stlBytes();
    ASSERT_TRUE (temporary.getFile().replaceWithData (stl.getData(), stl.getSize()));

    juce::ChildProcess admesh;
    ASSERT_TRUE (admesh.start (juce::StringArray { "/usr/bin/admesh", temporary.getFile().getFullPathName() }));
    // Reads until admesh closes its output, so the report is complete before it is parsed.
    const auto report = admesh.readAllProcessOutput();

    // Takes the number after the first colon that follows the field's name: "Number of parts : 1
    // Volume" gives 1. An absent field reads as 0, so the report is first checked for its part
    // count.
    const auto value = [&report] (const juce::String& field)
    {
        return report.fromFirstOccurrenceOf (field, false, false).fromFirstOccurrenceOf (":", false, false)
                     .trimStart().upToFirstOccurrenceOf (" ", false, false).getIntValue();
    };

    ASSERT_TRUE (report.contains ("Number of parts")) << report;
    EXPECT_EQ (value ("Number of parts"), 1);
    EXPECT_EQ (value ("Total disconnected facets"), 0);
    EXPECT_EQ (value ("Backwards edges"), 0);
    EXPECT_EQ (value ("Facets reversed"), 0);
}

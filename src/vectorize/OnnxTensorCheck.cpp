#include "vectorize/OnnxTensorCheck.h"

#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
    // Field numbers of the ONNX protobuf messages that hold tensors.
    constexpr std::uint64_t modelGraph = 7;
    constexpr std::uint64_t graphNode = 1, graphInitializer = 5, graphInput = 11;
    constexpr std::uint64_t nodeInput = 1, nodeOutput = 2, nodeOpType = 4, nodeAttribute = 5;
    constexpr std::uint64_t attributeName = 1, attributeInts = 8;
    constexpr std::uint64_t tensorName = 8, valueInfoName = 1;
    constexpr std::uint64_t attributeTensor = 5, attributeGraph = 6, attributeTensors = 10, attributeGraphs = 11;
    constexpr std::uint64_t tensorDims = 1, tensorDataType = 2, tensorFloats = 4, tensorInt32s = 5, tensorStrings = 6,
                            tensorInt64s = 7, tensorRaw = 9, tensorDoubles = 10, tensorUint64s = 11, tensorLocation = 14;

    constexpr int maxDepth = 24;

    /** Values read of a constant integer tensor that may say a shape: a shape has few sides. */
    constexpr size_t maxShapeValues = 16;

    enum Wire { varint = 0, fixed64 = 1, delimited = 2, fixed32 = 5 };

    struct Reader
    {
        const std::uint8_t* at;
        const std::uint8_t* end;

        bool done() const noexcept { return at == end; }

        bool readVarint (std::uint64_t& value) noexcept
        {
            value = 0;
            for (int shift = 0; shift < 64; shift += 7)
            {
                if (at == end)
                    return false;
                const auto byte = *at++;
                value |= (std::uint64_t) (byte & 0x7f) << shift;
                if ((byte & 0x80) == 0)
                    return true;
            }
            return false;
        }

        /** The next field: its number, wire type and, for a delimited one, its payload. */
        bool next (std::uint64_t& field, int& wire, Reader& payload, std::uint64_t& value) noexcept
        {
            std::uint64_t key = 0;
            if (! readVarint (key))
                return false;

            field = key >> 3;
            wire = (int) (key & 7);

            switch (wire)
            {
                case varint:
                    return readVarint (value);
                case fixed64:
                case fixed32:
                {
                    const size_t bytes = wire == fixed64 ? 8 : 4;
                    if ((size_t) (end - at) < bytes)
                        return false;
                    at += bytes;
                    return true;
                }
                case delimited:
                {
                    std::uint64_t length = 0;
                    if (! readVarint (length) || length > (std::uint64_t) (end - at))
                        return false;
                    payload = { at, at + length };
                    value = length;
                    at += length;
                    return true;
                }
                default:
                    return false;   // groups are not used by ONNX
            }
        }
    };

    /** A field as the walk hands it on: its number, wire type, and its payload (delimited)
        or value (varint). */
    struct Field
    {
        std::uint64_t number = 0, value = 0;
        int wire = 0;
        Reader payload { nullptr, nullptr };
    };

    /** Calls visit for every field of the message in order; false when the message is
        malformed or visit answers false. */
    template <typename Visit>
    bool forEachField (Reader reader, Visit&& visit)
    {
        Field f;
        while (! reader.done())
            if (! reader.next (f.number, f.wire, f.payload, f.value) || ! visit (f))
                return false;
        return true;
    }

    /** How many values a packed (or single) repeated field adds. */
    bool countValues (int wire, Reader payload, std::uint64_t fixedSize, std::uint64_t& count) noexcept
    {
        if (wire == delimited)
        {
            if (fixedSize > 0)
            {
                const auto length = (std::uint64_t) (payload.end - payload.at);
                if (length % fixedSize != 0)
                    return false;
                count += length / fixedSize;
                return true;
            }

            std::uint64_t ignored = 0;
            while (! payload.done())
            {
                if (! payload.readVarint (ignored))
                    return false;
                ++count;
            }
            return true;
        }

        ++count;
        return true;
    }

    /** The bytes of one element, and the typed field that holds it when not raw; 0 for a type OpenCV does not read. */
    std::uint64_t elementBytes (std::uint64_t type, std::uint64_t& typedField, std::uint64_t& perElement) noexcept
    {
        perElement = 1;
        switch (type)
        {
            case 1:  typedField = tensorFloats;  return 4;                      // float
            case 2: case 3: case 9: typedField = tensorInt32s; return 1;        // uint8, int8, bool
            case 4: case 5: case 10: case 16: typedField = tensorInt32s; return 2;   // 16-bit kinds
            case 6:  typedField = tensorInt32s;  return 4;                      // int32
            case 7:  typedField = tensorInt64s;  return 8;                      // int64
            case 11: typedField = tensorDoubles; return 8;                      // double
            case 12: case 13: typedField = tensorUint64s; return type == 12 ? 4 : 8;
            case 14: typedField = tensorFloats; perElement = 2; return 8;       // complex64
            case 15: typedField = tensorDoubles; perElement = 2; return 16;     // complex128
            default: return 0;
        }
    }

    /** What the walk found beyond damage: a tensor past the size bound, and the values of
        the small integer constants by name, which say the shapes of made tensors. */
    struct Findings
    {
        bool tooLarge = false;
    };

    using Constants = std::map<std::string, std::vector<std::int64_t>>;

    /** Appends the values of a varint field (packed or single) as signed integers. */
    void appendIntegers (const Field& f, std::vector<std::int64_t>& values)
    {
        if (f.wire == varint)
        {
            values.push_back ((std::int64_t) f.value);
            return;
        }

        auto payload = f.payload;
        std::uint64_t value = 0;

        while (values.size() <= maxShapeValues && ! payload.done() && payload.readVarint (value))
            values.push_back ((std::int64_t) value);
    }

    /** The values of a whole 32- or 64-bit integer tensor of at most maxShapeValues values;
        empty for any other tensor. */
    std::vector<std::int64_t> integersOf (Reader reader)
    {
        std::uint64_t dataType = 0;
        std::vector<std::int64_t> values;
        Reader raw { nullptr, nullptr };

        forEachField (reader, [&] (Field& f)
        {
            if (f.number == tensorDataType && f.wire == varint)
                dataType = f.value;
            else if (f.number == tensorRaw && f.wire == delimited)
                raw = f.payload;
            else if (f.number == tensorInt32s || f.number == tensorInt64s)
                appendIntegers (f, values);
            return true;
        });

        const size_t width = dataType == 7 ? 8 : dataType == 6 ? 4 : 0;

        if (width == 0)
            return {};

        if (raw.at != nullptr)
        {
            values.clear();

            for (auto* at = raw.at; at + width <= raw.end && values.size() <= maxShapeValues; at += width)
            {
                std::uint64_t value = 0;

                for (size_t i = 0; i < width; ++i)
                    value |= (std::uint64_t) at[i] << (8 * i);

                values.push_back (width == 8 ? (std::int64_t) value : (std::int64_t) (std::int32_t) (std::uint32_t) value);
            }
        }
        else if (width == 4)
        {
            for (auto& value : values)
                value = (std::int32_t) (std::uint32_t) (std::uint64_t) value;
        }

        if (values.size() > maxShapeValues)
            return {};

        return values;
    }

    /** False when the elements of a tensor of the shape would take more than the bound. */
    bool shapeFits (const std::vector<std::int64_t>& shape, std::uint64_t bytesPerElement)
    {
        auto bytes = bytesPerElement;

        for (const auto side : shape)
        {
            // Negative and zero sides (inferred, or empty) make nothing large by themselves.
            if (side <= 0)
                continue;

            if ((std::uint64_t) side > OnnxTensorCheck::maxTensorBytes / bytes)
                return false;

            bytes *= (std::uint64_t) side;
        }

        return true;
    }

    bool tensorIsWhole (Reader reader, Findings& findings)
    {
        std::uint64_t elements = 1, dataType = 0, rawBytes = 0;
        std::uint64_t floats = 0, int32s = 0, int64s = 0, doubles = 0, uint64s = 0;
        bool raw = false;

        auto multiply = [&elements] (std::uint64_t dim)
        {
            // Dimensions are signed; a negative one reads as a huge unsigned number.
            if (dim > (std::uint64_t) std::numeric_limits<std::int32_t>::max())
                return false;
            if (dim != 0 && elements > std::numeric_limits<std::uint32_t>::max() / dim)
                return false;
            elements *= dim;
            return true;
        };

        const bool readable = forEachField (reader, [&] (Field& f)
        {
            switch (f.number)
            {
                case tensorDims:
                    if (f.wire == varint)
                        return multiply (f.value);
                    if (f.wire != delimited)
                        return false;
                    while (! f.payload.done())
                        if (! f.payload.readVarint (f.value) || ! multiply (f.value))
                            return false;
                    return true;
                case tensorDataType:  if (f.wire == varint) dataType = f.value; return true;
                case tensorRaw:       if (f.wire == delimited) { raw = true; rawBytes = f.value; } return true;
                case tensorLocation:  return f.wire != varint || f.value == 0;   // values kept in another file
                case tensorStrings:   return false;
                case tensorFloats:    return countValues (f.wire, f.payload, 4, floats);
                case tensorInt32s:    return countValues (f.wire, f.payload, 0, int32s);
                case tensorInt64s:    return countValues (f.wire, f.payload, 0, int64s);
                case tensorDoubles:   return countValues (f.wire, f.payload, 8, doubles);
                case tensorUint64s:   return countValues (f.wire, f.payload, 0, uint64s);
                default:              return true;
            }
        });

        std::uint64_t typedField = 0, perElement = 1;
        const auto bytes = elementBytes (dataType, typedField, perElement);
        if (! readable || bytes == 0)
            return false;

        if (elements * bytes > OnnxTensorCheck::maxTensorBytes)
        {
            findings.tooLarge = true;
            return false;
        }

        if (raw)
            return rawBytes == elements * bytes;

        const auto stored = typedField == tensorFloats ? floats : typedField == tensorInt32s ? int32s
                          : typedField == tensorInt64s ? int64s : typedField == tensorDoubles ? doubles : uint64s;
        return stored == elements * perElement;
    }

    using Names = std::set<std::string>;

    struct Scope
    {
        Names names;            // every name defined so far
        Constants constants;    // the small integer constants among them
    };

    bool graphIsWhole (Reader reader, int depth, const Scope& outer, Findings& findings);

    std::string textOf (Reader r)     { return std::string (reinterpret_cast<const char*> (r.at), (size_t) (r.end - r.at)); }

    /** The string field of a message (a tensor's or a value's name); empty when it has none. */
    std::string nameIn (Reader reader, std::uint64_t nameField)
    {
        std::string name;
        forEachField (reader, [&] (Field& f)
        {
            if (f.number == nameField && f.wire == delimited)
                name = textOf (f.payload);
            return true;
        });
        return name;
    }

    bool attributeIsWhole (Reader reader, int depth, const Scope& known, Findings& findings)
    {
        return forEachField (reader, [&] (Field& f)
        {
            if (f.wire != delimited)
                return true;
            if (f.number == attributeTensor || f.number == attributeTensors)
                return tensorIsWhole (f.payload, findings);
            if (f.number == attributeGraph || f.number == attributeGraphs)
                return graphIsWhole (f.payload, depth + 1, known, findings);
            return true;
        });
    }

    /** The integer values a Constant node's attribute gives its output, when they are few. */
    std::vector<std::int64_t> constantValues (Reader node)
    {
        std::vector<std::int64_t> values;

        forEachField (node, [&] (Field& f)
        {
            if (f.number != nodeAttribute || f.wire != delimited)
                return true;

            const auto name = nameIn (f.payload, attributeName);

            forEachField (f.payload, [&] (Field& a)
            {
                if (name == "value" && a.number == attributeTensor && a.wire == delimited)
                    values = integersOf (a.payload);
                else if (name == "value_ints" && a.number == attributeInts)
                    appendIntegers (a, values);
                return true;
            });
            return true;
        });

        return values.size() <= maxShapeValues ? values : std::vector<std::int64_t>();
    }

    /** The input of each operator that says the shape of the tensor it makes. */
    int shapeInputOf (const std::string& opType)
    {
        if (opType == "ConstantOfShape")          return 0;
        if (opType == "Expand" || opType == "Tile") return 1;
        return -1;
    }

    /** Every tensor is whole and within the size bound, every tensor made from a constant
        shape is within it too, and every node reads only names that exist before it: the
        reader dereferences a name it cannot find. Names of the enclosing graphs count. */
    bool graphIsWhole (Reader reader, int depth, const Scope& outer, Findings& findings)
    {
        if (depth > maxDepth)
            return false;

        Scope known = outer;
        const bool definitions = forEachField (reader, [&] (Field& f)
        {
            if (f.wire != delimited)
                return true;
            if (f.number == graphInitializer)
            {
                const auto name = nameIn (f.payload, tensorName);
                known.names.insert (name);

                if (! tensorIsWhole (f.payload, findings))
                    return false;

                if (auto values = integersOf (f.payload); ! values.empty())
                    known.constants[name] = std::move (values);

                return true;
            }
            if (f.number == graphInput)
                known.names.insert (nameIn (f.payload, valueInfoName));
            return true;
        });

        return definitions && forEachField (reader, [&] (Field& graphField)
        {
            if (graphField.number != graphNode || graphField.wire != delimited)
                return true;

            std::vector<std::string> inputs, outputs;
            std::string opType;
            const bool nodeWhole = forEachField (graphField.payload, [&] (Field& f)
            {
                if (f.wire != delimited)
                    return true;
                if (f.number == nodeInput)
                {
                    // An empty name is an input left out on purpose.
                    inputs.push_back (textOf (f.payload));
                    return inputs.back().empty() || known.names.count (inputs.back()) > 0;
                }
                if (f.number == nodeOutput)
                    outputs.push_back (textOf (f.payload));
                else if (f.number == nodeOpType)
                    opType = textOf (f.payload);
                else if (f.number == nodeAttribute)
                    return attributeIsWhole (f.payload, depth, known, findings);
                return true;
            });

            if (! nodeWhole)
                return false;

            // The reader makes these tensors while it loads, at the size their constant says.
            const auto shapeInput = shapeInputOf (opType);

            if (shapeInput >= 0 && (size_t) shapeInput < inputs.size())
            {
                const auto found = known.constants.find (inputs[(size_t) shapeInput]);

                if (found != known.constants.end() && ! shapeFits (found->second, 4))
                {
                    findings.tooLarge = true;
                    return false;
                }
            }

            if (opType == "Constant" && outputs.size() == 1)
                if (auto values = constantValues (graphField.payload); ! values.empty())
                    known.constants[outputs[0]] = std::move (values);

            known.names.insert (outputs.begin(), outputs.end());
            return true;
        });
    }
}

OnnxTensorCheck::Verdict OnnxTensorCheck::examine (const void* bytes, size_t size)
{
    if (bytes == nullptr && size > 0)
        return Verdict::damaged;

    Findings findings;
    const auto* start = static_cast<const std::uint8_t*> (bytes);
    const bool whole = forEachField ({ start, start + size }, [&] (Field& f)
    {
        return f.number != modelGraph || f.wire != delimited || graphIsWhole (f.payload, 0, {}, findings);
    });

    if (findings.tooLarge)
        return Verdict::tooLarge;

    return whole ? Verdict::usable : Verdict::damaged;
}

bool OnnxTensorCheck::tensorsAreWhole (const void* bytes, size_t size)
{
    return examine (bytes, size) == Verdict::usable;
}

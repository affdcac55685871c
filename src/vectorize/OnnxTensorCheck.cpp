#include "vectorize/OnnxTensorCheck.h"

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace
{
    // Field numbers of the ONNX protobuf messages that hold tensors.
    constexpr std::uint64_t modelGraph = 7;
    constexpr std::uint64_t graphNode = 1, graphInitializer = 5, graphInput = 11;
    constexpr std::uint64_t nodeInput = 1, nodeOutput = 2, nodeAttribute = 5;
    constexpr std::uint64_t tensorName = 8, valueInfoName = 1;
    constexpr std::uint64_t attributeTensor = 5, attributeGraph = 6, attributeTensors = 10, attributeGraphs = 11;
    constexpr std::uint64_t tensorDims = 1, tensorDataType = 2, tensorFloats = 4, tensorInt32s = 5, tensorStrings = 6,
                            tensorInt64s = 7, tensorRaw = 9, tensorDoubles = 10, tensorUint64s = 11, tensorLocation = 14;

    constexpr int maxDepth = 24;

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

    bool tensorIsWhole (Reader reader)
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

        if (raw)
            return rawBytes == elements * bytes;

        const auto stored = typedField == tensorFloats ? floats : typedField == tensorInt32s ? int32s
                          : typedField == tensorInt64s ? int64s : typedField == tensorDoubles ? doubles : uint64s;
        return stored == elements * perElement;
    }

    using Names = std::set<std::string>;

    bool graphIsWhole (Reader reader, int depth, const Names& outer);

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

    bool attributeIsWhole (Reader reader, int depth, const Names& known)
    {
        return forEachField (reader, [&] (Field& f)
        {
            if (f.wire != delimited)
                return true;
            if (f.number == attributeTensor || f.number == attributeTensors)
                return tensorIsWhole (f.payload);
            if (f.number == attributeGraph || f.number == attributeGraphs)
                return graphIsWhole (f.payload, depth + 1, known);
            return true;
        });
    }

    /** Every tensor is whole, and every node reads only names that exist before it: the
        reader dereferences a name it cannot find. Names of the enclosing graphs count. */
    bool graphIsWhole (Reader reader, int depth, const Names& outer)
    {
        if (depth > maxDepth)
            return false;

        Names known = outer;
        const bool definitions = forEachField (reader, [&] (Field& f)
        {
            if (f.wire != delimited)
                return true;
            if (f.number == graphInitializer)
            {
                known.insert (nameIn (f.payload, tensorName));
                return tensorIsWhole (f.payload);
            }
            if (f.number == graphInput)
                known.insert (nameIn (f.payload, valueInfoName));
            return true;
        });

        return definitions && forEachField (reader, [&] (Field& graphField)
        {
            if (graphField.number != graphNode || graphField.wire != delimited)
                return true;

            std::vector<std::string> outputs;
            const bool nodeWhole = forEachField (graphField.payload, [&] (Field& f)
            {
                if (f.wire != delimited)
                    return true;
                if (f.number == nodeInput)
                {
                    // An empty name is an input left out on purpose.
                    const auto name = textOf (f.payload);
                    return name.empty() || known.count (name) > 0;
                }
                if (f.number == nodeOutput)
                    outputs.push_back (textOf (f.payload));
                else if (f.number == nodeAttribute)
                    return attributeIsWhole (f.payload, depth, known);
                return true;
            });

            known.insert (outputs.begin(), outputs.end());
            return nodeWhole;
        });
    }
}

bool OnnxTensorCheck::tensorsAreWhole (const void* bytes, size_t size)
{
    if (bytes == nullptr && size > 0)
        return false;

    const auto* start = static_cast<const std::uint8_t*> (bytes);
    return forEachField ({ start, start + size }, [] (Field& f)
    {
        return f.number != modelGraph || f.wire != delimited || graphIsWhole (f.payload, 0, {});
    });
}

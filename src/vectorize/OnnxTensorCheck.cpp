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

    bool tensorIsWhole (Reader reader) noexcept
    {
        std::uint64_t elements = 1, dataType = 0, rawBytes = 0;
        std::uint64_t floats = 0, int32s = 0, int64s = 0, doubles = 0, uint64s = 0;
        bool raw = false;

        std::uint64_t field = 0, value = 0;
        int wire = 0;
        Reader payload { nullptr, nullptr };

        while (! reader.done())
        {
            if (! reader.next (field, wire, payload, value))
                return false;

            if (field == tensorDims)
            {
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

                if (wire == varint)
                {
                    if (! multiply (value))
                        return false;
                }
                else if (wire == delimited)
                {
                    while (! payload.done())
                        if (! payload.readVarint (value) || ! multiply (value))
                            return false;
                }
                else
                {
                    return false;
                }
            }
            else if (field == tensorDataType && wire == varint)  dataType = value;
            else if (field == tensorRaw && wire == delimited)    { raw = true; rawBytes = value; }
            else if (field == tensorLocation && wire == varint && value != 0) return false;   // data in another file
            else if (field == tensorStrings)                     return false;
            else if (field == tensorFloats)   { if (! countValues (wire, payload, 4, floats)) return false; }
            else if (field == tensorInt32s)   { if (! countValues (wire, payload, 0, int32s)) return false; }
            else if (field == tensorInt64s)   { if (! countValues (wire, payload, 0, int64s)) return false; }
            else if (field == tensorDoubles)  { if (! countValues (wire, payload, 8, doubles)) return false; }
            else if (field == tensorUint64s)  { if (! countValues (wire, payload, 0, uint64s)) return false; }
        }

        std::uint64_t typedField = 0, perElement = 1;
        const auto bytes = elementBytes (dataType, typedField, perElement);
        if (bytes == 0)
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
        std::uint64_t field = 0, value = 0;
        int wire = 0;
        Reader payload { nullptr, nullptr };
        std::string name;
        while (! reader.done() && reader.next (field, wire, payload, value))
            if (field == nameField && wire == delimited)
                name = textOf (payload);
        return name;
    }

    bool attributeIsWhole (Reader reader, int depth, const Names& known)
    {
        std::uint64_t field = 0, value = 0;
        int wire = 0;
        Reader payload { nullptr, nullptr };

        while (! reader.done())
        {
            if (! reader.next (field, wire, payload, value))
                return false;
            if (wire != delimited)
                continue;
            if ((field == attributeTensor || field == attributeTensors) && ! tensorIsWhole (payload))
                return false;
            if ((field == attributeGraph || field == attributeGraphs) && ! graphIsWhole (payload, depth + 1, known))
                return false;
        }
        return true;
    }

    /** Every tensor is whole, and every node reads only names that exist before it: the
        reader dereferences a name it cannot find. Names of the enclosing graphs count. */
    bool graphIsWhole (Reader reader, int depth, const Names& outer)
    {
        if (depth > maxDepth)
            return false;

        std::uint64_t field = 0, value = 0;
        int wire = 0;
        Reader payload { nullptr, nullptr };
        Names known = outer;

        for (Reader first = reader; ! first.done();)
        {
            if (! first.next (field, wire, payload, value))
                return false;
            if (wire != delimited)
                continue;
            if (field == graphInitializer)
            {
                if (! tensorIsWhole (payload))
                    return false;
                known.insert (nameIn (payload, tensorName));
            }
            else if (field == graphInput)
            {
                known.insert (nameIn (payload, valueInfoName));
            }
        }

        while (! reader.done())
        {
            if (! reader.next (field, wire, payload, value))
                return false;
            if (field != graphNode || wire != delimited)
                continue;

            Reader node = payload;
            std::uint64_t nodeField = 0, nodeValue = 0;
            int nodeWire = 0;
            Reader part { nullptr, nullptr };
            std::vector<std::string> outputs;

            while (! node.done())
            {
                if (! node.next (nodeField, nodeWire, part, nodeValue))
                    return false;
                if (nodeWire != delimited)
                    continue;

                if (nodeField == nodeInput)
                {
                    // An empty name is an input left out on purpose.
                    const auto name = textOf (part);
                    if (! name.empty() && known.count (name) == 0)
                        return false;
                }
                else if (nodeField == nodeOutput)
                {
                    outputs.push_back (textOf (part));
                }
                else if (nodeField == nodeAttribute && ! attributeIsWhole (part, depth, known))
                {
                    return false;
                }
            }

            known.insert (outputs.begin(), outputs.end());
        }
        return true;
    }
}

bool OnnxTensorCheck::tensorsAreWhole (const void* bytes, size_t size)
{
    if (bytes == nullptr && size > 0)
        return false;

    const auto* start = static_cast<const std::uint8_t*> (bytes);
    Reader model { start, start + size };
    std::uint64_t field = 0, value = 0;
    int wire = 0;
    Reader payload { nullptr, nullptr };

    while (! model.done())
    {
        if (! model.next (field, wire, payload, value))
            return false;
        if (field == modelGraph && wire == delimited && ! graphIsWhole (payload, 0, {}))
            return false;
    }
    return true;
}

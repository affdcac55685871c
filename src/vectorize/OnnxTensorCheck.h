#pragma once

#include <cstddef>
#include <cstdint>

/** OpenCV's ONNX reader copies a tensor's values by the size its shape declares, whatever
    the file holds, and follows a node's input name without checking that it exists, so a
    damaged model file makes it read past its buffers or through a null pointer. This walk
    of the file's protobuf form checks, before OpenCV sees it, that every stored tensor
    (initializers, constants, and those of nested graphs) holds exactly the values its
    shape declares, and that every node reads only names defined before it.

    The reader also makes the tensors of shape-making operators (ConstantOfShape, Expand,
    Tile) while it loads, at the size a constant in the file says: a few bytes can ask for
    gigabytes. Stored tensors and those made from a constant shape are bounded. */
namespace OnnxTensorCheck
{
    /** The most bytes one tensor of a model may take, stored or made while loading. */
    constexpr std::uint64_t maxTensorBytes = 64ull * 1024 * 1024;

    enum class Verdict
    {
        usable,
        damaged,    // not well-formed, a tensor not whole, or a node reading a name that does not exist
        tooLarge    // a tensor past maxTensorBytes
    };

    Verdict examine (const void* bytes, size_t size);

    /** True when the bytes are well-formed protobuf, every tensor in them is whole and
        within the bound, and every node's inputs exist. */
    bool tensorsAreWhole (const void* bytes, size_t size);
}

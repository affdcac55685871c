#pragma once

#include <cstddef>

/** OpenCV's ONNX reader copies a tensor's values by the size its shape declares, whatever
    the file holds, and follows a node's input name without checking that it exists, so a
    damaged model file makes it read past its buffers or through a null pointer. This walk
    of the file's protobuf form checks, before OpenCV sees it, that every stored tensor
    (initializers, constants, and those of nested graphs) holds exactly the values its
    shape declares, and that every node reads only names defined before it. */
namespace OnnxTensorCheck
{
    /** True when the bytes are well-formed protobuf, every tensor in them is whole and
        every node's inputs exist. */
    bool tensorsAreWhole (const void* bytes, size_t size);
}

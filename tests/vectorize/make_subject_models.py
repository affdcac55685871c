#!/usr/bin/env python3
"""Writes tiny subject networks with the real model's shapes (input 1x3x320x320,
output 1x1x320x320) for the subject model tests:

  constant.onnx    every output value 0.5
  red.onnx         a 1x1 convolution that passes the red channel
  two_outputs.onnx the red channel as its first output, a constant as its last
  vector.onnx      the red channel flattened into one long vector
  corrupt.onnx     the red model cut short

usage: make_subject_models.py <output folder>
"""
import os
import sys

import onnx
from onnx import TensorProto, helper

SIDE = 320


def conv(name, weights, bias, output):
    w = helper.make_tensor(name + "_w", TensorProto.FLOAT, [1, 3, 1, 1], weights)
    b = helper.make_tensor(name + "_b", TensorProto.FLOAT, [1], [bias])
    node = helper.make_node("Conv", ["input", name + "_w", name + "_b"], [output], name=name,
                            kernel_shape=[1, 1])
    return node, [w, b]


def flatten(source, output):
    shape = helper.make_tensor(output + "_shape", TensorProto.INT64, [1], [-1])
    node = helper.make_node("Reshape", [source, output + "_shape"], [output], name=output)
    return node, [shape]


def model(nodes_and_inits, outputs, output_shapes=None):
    nodes, inits = [], []
    for node, tensors in nodes_and_inits:
        nodes.append(node)
        inits.extend(tensors)
    graph = helper.make_graph(
        nodes, "subject",
        [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, 3, SIDE, SIDE])],
        [helper.make_tensor_value_info(o, TensorProto.FLOAT, (output_shapes or {}).get(o, [1, 1, SIDE, SIDE]))
         for o in outputs],
        inits)
    m = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 11)])
    m.ir_version = 7
    onnx.checker.check_model(m)
    return m.SerializeToString()


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    red = model([conv("red", [1.0, 0.0, 0.0], 0.0, "d0")], ["d0"])
    files = {
        "constant.onnx": model([conv("flat", [0.0, 0.0, 0.0], 0.5, "d0")], ["d0"]),
        "red.onnx": red,
        "two_outputs.onnx": model([conv("red", [1.0, 0.0, 0.0], 0.0, "d0"),
                                   conv("flat", [0.0, 0.0, 0.0], 0.5, "d1")], ["d0", "d1"]),
        "vector.onnx": model([conv("red", [1.0, 0.0, 0.0], 0.0, "d0"), flatten("d0", "flat")], ["flat"],
                             {"flat": [SIDE * SIDE]}),
        "corrupt.onnx": red[: len(red) // 2],
    }
    for name, data in files.items():
        path = os.path.join(folder, name)
        with open(path + ".part", "wb") as f:
            f.write(data)
        os.replace(path + ".part", path)


if __name__ == "__main__":
    main()

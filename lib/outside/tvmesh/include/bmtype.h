// BMType, an element type of the mesh library, made from its name.
#pragma once

#include <string>

#include "tvmesh_export.h"

// One element type: its name, element dimension, node and vertex (corner) counts, order and
// shape flags. A plain value. Corners come first in the node list; the corners of "quad" and
// "hex" are in tensor order (quad: (0,0), (1,0), (0,1), (1,1)); second-order types add their
// edge midpoints after the corners.
class TVMESH_API BMType {
public:
    // The types in the mesh's order of types: "vtx", "edg", "edg2", "tri", "tri2", "quad",
    // "quad2", "tet", "tet2", "pyr", "pyr2", "prism", "prism2", "hex", "hex2". An unknown name
    // throws "Invalid_element_type" (detail: the name).
    static BMType make(const std::string& name);
    // The number of known types and the position of this type among them.
    static int numKnown();
    static BMType known(int index);

    const std::string& getName() const { return name_; }
    int getIndex() const { return index_; }
    int getEDim() const { return edim_; }
    int getNumNodes() const { return nodes_; }
    int getNumVertices() const { return vertices_; }
    int getElemOrder() const { return order_; }
    bool isSimplex() const { return simplex_; }
    bool isBlock() const { return block_; }
    bool isPrism() const { return prism_; }
    // The linear type of the same shape ("tri" for "tri2"; itself when linear).
    BMType linear() const;

private:
    BMType() = default;

    std::string name_;
    int index_ = 0;
    int edim_ = 0;
    int nodes_ = 0;
    int vertices_ = 0;
    int order_ = 1;
    bool simplex_ = false;
    bool block_ = false;
    bool prism_ = false;
};

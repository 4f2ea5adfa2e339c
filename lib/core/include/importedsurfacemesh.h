// ImportedSurfaceMesh, the view of a partitioned surface mesh that the kernel's mesh import reads.
#pragma once

#include "qnvecalloc.h"

// A non-owning view of the arrays from which the native kernel builds a 3-D geometry: the
// pointers address the caller's vectors, which outlive the kernel call, and nothing is
// copied. Point indices address the coordinate lists x, y and z. The kernel reads every array
// and may write the vertex map (one entry per vertex of elemVtx) and the edge map (one entry
// per edge element); those two are reached through non-const pointers because the kernel
// receives the view by const reference. An empty parTri (six empty lists) means faces
// without surface parameters. faces lists the face numbers the kernel builds.
class ImportedSurfaceMesh {
public:
    using IntList = qnvec::Vector<int>;
    using IntLists = qnvec::Vector<IntList>;
    using DoubleList = qnvec::Vector<double>;
    using DoubleLists = qnvec::Vector<DoubleList>;

    const DoubleList* x = nullptr;
    const DoubleList* y = nullptr;
    const DoubleList* z = nullptr;
    // One list: the points of the geometry vertices.
    const IntLists* elemVtx = nullptr;
    IntList* vertexMap = nullptr;
    // Two lists: start and end point of each edge element.
    const IntLists* elemEdg = nullptr;
    // Two lists: arc-length parameters at the start and the end of each edge element.
    const DoubleLists* parEdg = nullptr;
    // The curve number of each edge element, from 0.
    const IntList* domEdg = nullptr;
    IntList* edgeMap = nullptr;
    // Three lists: the corner points of each triangle.
    const IntLists* elemTri = nullptr;
    // Six lists (u, v of corners 0, 1, 2), each empty or with one entry per triangle.
    const DoubleLists* parTri = nullptr;
    // The face number of each triangle, from 0.
    const IntList* domTri = nullptr;
    // Two lists: up and down domain of each triangle.
    const IntLists* udTri = nullptr;
    // The kernel's record list; empty.
    const IntList* records = nullptr;
    const IntList* faces = nullptr;
};

// qngeom::RenderData: the render mesh of a geometry in index-list form, and its merge of
// several render meshes into one.
#pragma once

#include <memory>
#include <vector>

#include "qnvecalloc.h"
#include "tvgeom_export.h"

namespace qngeom {

// A plain record read and written by name by outside libraries: points, triangles with normals
// and face numbers, edge segments with edge numbers, vertices with vertex numbers. Rows of one
// member have equal length; point, normal and triangle indices are 0-based. Copies are deep; a
// move leaves the source's members empty.
class TVGEOM_API RenderData {
public:
    using DoubleRows = qnvec::Vector<qnvec::Vector<double>>;
    using IntRows = qnvec::Vector<qnvec::Vector<int>>;
    using IntList = qnvec::Vector<int>;
    // maps[0][k], maps[1][k] and maps[2][k]: the vertex, edge and face numbers of input k of a
    // merge to those of the merged geometry, indexed by the input's number.
    using EntityMaps = std::vector<std::vector<std::vector<int>>>;

    RenderData();
    // The nine members in the order of the fields below, copied.
    RenderData(const DoubleRows& p, const IntRows& tri, const DoubleRows& n, const IntRows& triN,
               const IntList& triDom, const IntRows& edgP, const IntList& edgDom, const IntList& vtxP,
               const IntList& vtxDom);
    // The inputs concatenated in list order: the points, normals, triangles, segments and
    // vertices of input k follow those of input k - 1, indices shifted by the earlier inputs'
    // point and normal counts, entity numbers mapped through maps[d][k]. Coincident points of
    // different inputs stay apart; the inputs are not changed. The result always has three rows
    // in p, tri, n and triN and two in edgP. Every input is checked before anything is built:
    // a null input, a member with the wrong number of rows (none is allowed for an empty
    // member), rows or parallel lists of unequal length, an index outside its own list, a
    // missing map or an entity number outside its map throw "Tavrel_assertion_failure".
    RenderData(const std::vector<std::shared_ptr<RenderData>>& inputs, const EntityMaps& maps);
    RenderData(const RenderData& other);
    RenderData(RenderData&& other) noexcept;
    RenderData& operator=(const RenderData& other);
    RenderData& operator=(RenderData&& other) noexcept;
    ~RenderData();

    const IntRows& getEdgP() const { return edgP; }
    const IntList& getTriDom() const { return triDom; }
    const IntRows& getTriN() const { return triN; }

    DoubleRows p;     // x, y and z of every point
    IntRows tri;      // the three corner points of every triangle
    DoubleRows n;     // x, y and z of every normal
    IntRows triN;     // the normal of every triangle corner
    IntList triDom;   // the face number of every triangle
    IntRows edgP;     // the two end points of every edge segment
    IntList edgDom;   // the edge number of every edge segment
    IntList vtxP;     // the point of every vertex
    IntList vtxDom;   // the vertex number of every vertex

private:
    void clearAll() noexcept;
};

}  // namespace qngeom

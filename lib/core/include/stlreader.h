// qngeom::StlReader, the reader of ASCII and binary stereolithography (STL) files into a welded,
// repaired triangle mesh for the mesh import.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "array.h"
#include "dvec.h"
#include "geommeshimport.h"
#include "tvgeom_export.h"

namespace qnbase {
class Prop;
}  // namespace qnbase
namespace qnutil {
class RunInfo;
class RunLog;
}  // namespace qnutil
class Geom3;

namespace qngeom {

// Reads an STL file whole on construction: ASCII first, then little-endian binary, then
// big-endian binary; the failure of the last attempt reaches the caller. The reader holds a
// triangle soup (three points per triangle) with one solid number per triangle until a
// conversion welds it (bit-identical corners merged, cracks snapped, short edges collapsed)
// and removes slivers. Welding and repair work on copies that replace the reader's mesh only
// when both succeed; a second conversion works on the welded mesh. Copies are independent.
// One thread at a time. Failures are qnbase::Exception of file "stlreader":
// "Internal_geometry_error" (empty path), "Cannot_open_STL_file" (detail: the path),
// "Error_parsing_file" (no detail: malformed file; detail "STL file is empty.": nothing to
// weld), "Too_large_repair_tolerance", "Internal_error" (inconsistent adjacency met by the
// snapping or repair), and the keys of the option checks and of the mesh import.
class TVGEOM_API StlReader : public GeomMeshImport {
public:
    // One triangle: the index of its solid in the selection labels and its three point
    // indices (0-based), in file order.
    struct Tri {
        int32_t solid;
        int32_t v[3];
    };

    StlReader();
    explicit StlReader(const std::u16string& path);
    StlReader(const StlReader& other);
    StlReader& operator=(const StlReader& other);
    ~StlReader() override;

    // Welds and repairs with the relative tolerance 1e-8 and makes one Geom3 of the mesh
    // (appended to getGeoms after clearing it). Replaces the caller's "stltolrel" (1e-8) and
    // "stltolabs" (0) and leaves "creategeom" 1 in options, so that a later
    // convertToMeshData with the same list partitions the mesh into faces. A failure of the
    // geometry creation leaves the repaired mesh in the reader.
    void convertToGeoms(qnbase::Prop& options, qnutil::RunInfo& info);
    // Welds and repairs with the caller's "stltolabs" and "stltolrel", fills the base's
    // element arrays (partitioned into faces when options holds "creategeom" 1) with one
    // domain number per remaining solid (domain i is getSelectionLabels()[i]), returns the
    // welded points as a 3 x n array and stores the tolerances used in result.
    void convertToMeshData(qnbase::Prop& options, qnbase::Prop& result, qnutil::RunInfo& info,
                           Array<double, 2>& points);

    const std::vector<std::shared_ptr<Geom3>>& getGeoms() const { return geoms_; }
    // The solid names in file order ("unnamed" for a binary file).
    void getSelectionLabels(std::vector<std::string>& labels) const;

    const std::vector<qnvec::DVec3>& getPoints() const { return points_; }
    const std::vector<Tri>& getTriangles() const { return triangles_; }

    // Removes every triangle whose area is below min(tolerance, 1e-12) and splits the healthy
    // triangles along whose edges such slivers lie at the sliver corners on that edge.
    // coords holds the x, y and z vectors, triangles the vectors of corners 0, 1 and 2; both
    // are rewritten (coordinates unchanged, triangles compacted, split ones last) only when
    // the repair succeeds, and left untouched when either outer vector is empty. Vectors of
    // unequal lengths or indices outside the points throw "Internal_error".
    static void removeDegeneratedTriangles(std::vector<std::vector<double>>& coords,
                                           std::vector<std::vector<int>>& triangles, double tolerance);

private:
    static void removeDegeneratedTriangles(const std::vector<qnvec::DVec3>& points, std::vector<Tri>& triangles,
                                           double tolerance);
    void readAscii(const std::u16string& path);
    void readBinary(const std::u16string& path, bool littleEndian);
    static void checkProp(qnbase::Prop& options);
    // Welds the corners of triangles (indices into soup) into points and snaps them (see
    // the class comment) with the tolerances of options; stores the ones used in result.
    static void snapVertices(const qnbase::Prop& options, qnbase::Prop& result, qnutil::RunLog& log,
                             const std::vector<qnvec::DVec3>& soup, std::vector<qnvec::DVec3>& points,
                             std::vector<Tri>& triangles);
    // Welds, snaps and repairs copies of the mesh and keeps them when all of it succeeded.
    void weldAndRepair(const qnbase::Prop& options, qnbase::Prop& result, qnutil::RunLog& log);
    void getArrays(Array<double, 2>& points, Array<int, 2>& triangles) const;

    std::vector<qnvec::DVec3> points_;
    std::vector<Tri> triangles_;
    std::vector<std::string> solidNames_;
    std::vector<std::shared_ptr<Geom3>> geoms_;
};

}  // namespace qngeom

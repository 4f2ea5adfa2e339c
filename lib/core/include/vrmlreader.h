// qngeom::VrmlReader, the reader of the triangle meshes of VRML 1.0 files for the mesh import.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "array.h"
#include "geommeshimport.h"
#include "tvgeom_export.h"

namespace qnbase {
class Prop;
}  // namespace qnbase
namespace qnutil {
class RunInfo;
}  // namespace qnutil
class Geom3;

namespace qngeom {

// Reads the points and triangles of a VRML 1.0 file on construction (readVrmlFile: the
// scene's world-space points, faces indexing the coordinates in force). Faces must be
// triangles; nothing is welded or repaired. Copies are independent; one thread at a time,
// several readers in several threads at once. Failures are qnbase::Exception of file
// "vrmlreader": "Internal_geometry_error" (empty path), "Cannot_open_VRML_file" (detail: the
// path), "VRML_version_2.0_is_not_supported" (a failed parse of a file whose first line
// begins "#VRML V2.0 utf8"), "Error_parsing_file" (any other failed parse, no coordinates,
// faces that are not triangles of valid indices); the conversions pass the mesh import's on.
class TVGEOM_API VrmlReader : public GeomMeshImport {
public:
    VrmlReader();
    explicit VrmlReader(const std::u16string& path);
    VrmlReader(const VrmlReader& other);
    VrmlReader& operator=(const VrmlReader& other);
    ~VrmlReader() override;

    // Makes one Geom3 of the mesh (the list cleared first) and leaves "creategeom" 1 in
    // options; a mesh without triangles only warns "VRML file is empty.".
    void convertToGeoms(qnbase::Prop& options, qnutil::RunInfo& info);
    // Fills the base's element arrays (partitioned when options holds "creategeom" 1); a
    // mesh without triangles only warns.
    void convertToMeshData(qnbase::Prop& options, qnutil::RunInfo& info);

    const std::vector<std::shared_ptr<Geom3>>& getGeoms() const { return geoms_; }
    // 3 x n, one column per point.
    const Array<double, 2>& getPtCoord() const { return points_; }
    // 3 x m, one column per triangle: 0-based point indices in file order.
    const Array<int, 2>& getTriangles() const { return triangles_; }

private:
    Array<double, 2> points_;
    Array<int, 2> triangles_;
    std::vector<std::shared_ptr<Geom3>> geoms_;
};

}  // namespace qngeom

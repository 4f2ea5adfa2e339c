// qnmesh::StlWriter and qnmesh::PlyWriter, the mesh library's writers of STL and PLY files
// (stand-in).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qnvecalloc.h"
#include "tvmesh_export.h"

class Mesh;
namespace qnbase {
class Prop;
}  // namespace qnbase
namespace qndatacarrier {
class RenderDraw3D;
}  // namespace qndatacarrier

namespace qnmesh {

// Writes STL files: one solid per object, named by names[i] in UTF-8 when there is one (control
// characters "_"), "stlformat" "binary" (default) or "ascii" from the options. Mesh facets are
// the elements of dimension 2 ("quad" as (0, 1, 2), (1, 3, 2); second-order ones by their
// corners; z 0 for a 2-D mesh); render-data facets are the triangles of every sheet. Normals are
// the unit (p1 - p0) x (p2 - p0), zero when degenerate. ASCII numbers are the shortest
// round-trip form in the "C" locale; binary is little-endian floats after an 80-byte header and
// the facet count. The options are checked with their defaults and must all be known
// ("Unknown_or_unsupported_property", "Invalid_property_value"). An empty object, a mesh of
// space dimension below 2 or a render-data corner outside its sheet is refused with
// "Internal_error_mesh_processing" naming its position before the file is created; a file that
// cannot be created is "Cannot_open_file", a failed write "Error_writing_file" (detail: the
// path; the part written stays). File "meshwriters".
class TVMESH_API StlWriter {
public:
    static void write(const std::u16string& path, const std::vector<std::shared_ptr<qndatacarrier::RenderDraw3D>>& objects,
                      const qnvec::Vector<std::u16string>& names, qnbase::Prop& options);
    static void write(const std::u16string& path, const std::vector<std::shared_ptr<Mesh>>& meshes,
                      const qnvec::Vector<std::u16string>& names, qnbase::Prop& options);
};

// Writes one mesh as a PLY file: "filename" (wide string) from the options, "plyformat"
// "binary" (binary_little_endian, default) or "ascii"; double x, y, z per vertex (z 0 below
// three dimensions) and the elements of dimension 2 as faces (uchar count, int indices;
// "quad" in cyclic order). The mesh is referenced until write returns. Failures as StlWriter's,
// and "Property_not_given" without a file name.
class TVMESH_API PlyWriter {
public:
    PlyWriter(qnbase::Prop& options, const Mesh& mesh);
    void write();

private:
    qnbase::Prop& options_;
    const Mesh& mesh_;
};

}  // namespace qnmesh

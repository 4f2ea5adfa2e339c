// Geom3: extrusion and revolution of planar faces through the native kernel, optionally united
// with the input, and the partitioning of faces by tool objects.
#include "geom3.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "assochistory.h"
#include "domadj.h"
#include "geom3part.h"
#include "geom3real.h"
#include "geom3virtual.h"
#include "geomassoc.h"
#include "itavrelgeomutil.h"
#include "prop.h"
#include "runinfo.h"

#include "geom3source.h"

namespace {

using qnvec::DVec3;

// The frame of a face at the middle of its parameter box: origin, the steps to the box's upper
// end in u and in v, and the unit normal of the two.
struct FaceFrame {
    DVec3 origin, a, b, normal;
};

FaceFrame middleFrame(const Geom3& g, int face) {
    Array<double, 2> box;
    g.getFacParBox(box, face);
    const double uc = 0.5 * (box(0, 0) + box(1, 0)), vc = 0.5 * (box(0, 1) + box(1, 1));
    FaceFrame f;
    DVec3 pu, pv;
    g.faceEval0(face, uc, vc, f.origin);
    g.faceEval0(face, box(1, 0), vc, pu);
    g.faceEval0(face, uc, box(1, 1), pv);
    f.a = pu - f.origin;
    f.b = pv - f.origin;
    const DVec3 n = qnvec::cross(f.a, f.b);
    f.normal = n / n.norm();
    return f;
}

// With more than one face: every face's frame points lie in face 0's plane within the part's
// resolution (a degenerate frame counts as off the plane).
void requireCoplanar(const Geom3Part& part) {
    const int n = part.getNumFac();
    if (n < 2) return;
    const double tol = part.getGScale(GeomMesh::BOX0) * part.getResTol();
    const FaceFrame f0 = middleFrame(part, 0);
    const auto inPlane = [&](const DVec3& q) { return std::fabs(f0.normal * (q - f0.origin)) <= tol; };
    for (int face = 1; face < n; ++face) {
        const FaceFrame f = middleFrame(part, face);
        if (!inPlane(f.origin) || !inPlane(f.origin + f.a) || !inPlane(f.origin + f.b))
            QN_THROW("Input_faces_must_lie_in_a_plane");
    }
}

// Every edge and vertex of the selected faces of a virtual geometry must be a real one.
void requirePlainBoundary(const Geom3Virtual& g, const std::vector<int>& faces) {
    const std::shared_ptr<qngeom::DomAdj> adj = g.getDomAdj();
    const qngeom::AdjList& facEdg = adj->getAdjForDimPair(2, 1, qngeom::MergeVoids);
    const qngeom::AdjList& facVtx = adj->getAdjForDimPair(2, 0, qngeom::MergeVoids);
    for (int face : faces) {
        for (const qngeom::AdjItem& item : facEdg[static_cast<std::size_t>(face)])
            if (g.isVirtual(1, item.first))
                QN_THROW("Unsupported_operation_on_face_with_virtual_edge", "Edge", item.first);
        for (const qngeom::AdjItem& item : facVtx[static_cast<std::size_t>(face)])
            if (g.isVirtual(0, item.first))
                QN_THROW("Unsupported_operation_on_face_with_virtual_point", "Point", item.first);
    }
}

// The faces of prop's "faces" as a new plain kernel part, each face of sense +1 on its surface,
// with a history from geometry (through the real geometry when it is virtual). geometry is
// only read.
std::shared_ptr<Geom3> extractFaces(const std::shared_ptr<Geom3>& geometry, const qnbase::Prop& prop) {
    TAVREL_ASSERT(geometry);
    const qnbase::VecInt listed = prop.getVectorInt("faces");
    std::vector<int> faces(listed.begin(), listed.end());
    const int nFac = geometry->getNumFac();
    for (int face : faces)
        if (face < 0 || face >= nFac) QN_THROW("Face_index_not_valid", "Face", face);

    std::shared_ptr<Geom3Real> real;
    std::shared_ptr<qngeom::GeomAssoc> virtToReal;
    if (geometry->isVirtual()) {
        const std::shared_ptr<Geom3Virtual> virt = geom3virtual_cast(std::shared_ptr<Geom>(geometry));
        std::vector<int> realFaces;
        realFaces.reserve(faces.size());
        for (int face : faces) realFaces.push_back(virt->getRealFacIx(face));
        requirePlainBoundary(*virt, faces);
        faces.swap(realFaces);
        virtToReal = std::make_shared<qngeom::GeomAssoc>(*virt->getRealToVirtAssoc());
        virtToReal->transpose();
        real = geom3real_cast(virt->geomRealPtr());
    } else {
        real = geom3real_cast(geometry);
    }
    const std::shared_ptr<Geom3Part> source = geom3part_cast(std::shared_ptr<Geom>(real));

    std::shared_ptr<qngeom::GeomAssoc> assoc;
    std::shared_ptr<Geom3Part> part = source->extractEntities3D(2, faces, false, assoc);
    if (part->hasCadRep()) part = geom3part_cast(std::shared_ptr<Geom>(part->convertToTavrel()));

    auto history = std::make_shared<AssocHistory>(assoc);
    std::vector<int> reversed(static_cast<std::size_t>(part->getNumFac()), 0);
    bool anyReversed = false;
    for (int face = 0; face < part->getNumFac(); ++face)
        if (part->getBndMfdSense(face) < 0) {
            part->swapFacOrient(face);
            reversed[static_cast<std::size_t>(face)] = 1;
            anyReversed = true;
        }
    // A reversed face keeps its history with the orientation it now has.
    if (anyReversed) history->swapOutEntities(2, reversed);
    requireCoplanar(*part);

    if (virtToReal) history->preCompose(AssocHistory(virtToReal));
    part->setAssocHistory(history);
    return part;
}

// The union of the input with the swept part; the result's history runs from the input.
std::shared_ptr<Geom3> uniteWithInput(const std::shared_ptr<Geom3>& input, const std::shared_ptr<Geom3>& swept,
                                      int baseIndex, const char* failureKey) {
    try {
        std::vector<std::shared_ptr<Geom>> inputs{input, swept};
        qnbase::Prop in, out;
        if (input->hasCadRep()) in.setString("geomrep", "cadps");
        qnutil::RunInfo runInfo;
        const std::shared_ptr<Geom> united = Geom::comp(inputs, 3, in, out, runInfo);
        const std::shared_ptr<AssocHistory> unionHistory = united->getAssocHistory();
        const std::shared_ptr<AssocHistory> sweptHistory = swept->getAssocHistory();
        TAVREL_ASSERT(unionHistory && sweptHistory);
        auto history = std::make_shared<AssocHistory>(*unionHistory);
        history->extrudeCompose(*sweptHistory, baseIndex);
        united->setAssocHistory(history);
        return geom3_cast(united);
    } catch (qnbase::Exception& e) {
        e.add(QN_SRC, __LINE__, failureKey);
        throw;
    }
}

// "inputhandling" is "unite"; a value that is no text throws the list's type error.
bool uniteAsked(const qnbase::Prop& prop) {
    return prop.got("inputhandling") && prop.getString("inputhandling") == "unite";
}

}  // namespace

std::shared_ptr<Geom3> Geom3::extrudeFaces(std::shared_ptr<Geom3> geometry, qnbase::Prop& prop) {
    const bool unite = uniteAsked(prop);
    std::shared_ptr<Geom3> part = extractFaces(geometry, prop);
    const int k = tavrelGeomUtil().extrude(part, prop, true);
    TAVREL_ASSERT(part);
    if (!unite) return part;
    return uniteWithInput(geometry, part, k, "The_union_between_input_and_extruded_geometry_failed");
}

std::shared_ptr<Geom3> Geom3::revolveFaces(std::shared_ptr<Geom3> geometry, qnbase::Prop& in, qnbase::Prop& out) {
    const bool unite = uniteAsked(in);
    std::shared_ptr<Geom3> part = extractFaces(geometry, in);
    tavrelGeomUtil().revolve(part, in, out, true);
    TAVREL_ASSERT(part);
    if (!unite) return part;
    return uniteWithInput(geometry, part, 0, "The_union_between_input_and_revolved_geometry_failed");
}

std::shared_ptr<Geom> Geom3::partitionFaces(std::shared_ptr<Geom> geometry, const std::vector<int>& faces,
                                            const std::vector<std::vector<std::shared_ptr<Geom>>>& tools,
                                            qnbase::Prop& in, qnbase::Prop& out, qnutil::RunInfo& runInfo) {
    std::vector<int> failed;
    return partitionEntities(geometry, 2, faces, tools, false, failed, in, out, runInfo);
}

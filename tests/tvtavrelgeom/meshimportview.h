// The arrays of a mesh partitioned into faces, as the kernel's mesh import reads them, for the
// import and render tests of the kernel.
#pragma once

#include <algorithm>

#include "formats/meshimporttables.h"
#include "importedsurfacemesh.h"

namespace meshview {

// The arrays of a partitioned mesh, owned, and the view of them the kernel reads.
struct View {
    using IntVec = ImportedSurfaceMesh::IntList;
    using IntVec2 = ImportedSurfaceMesh::IntLists;
    using DoubleVec = ImportedSurfaceMesh::DoubleList;
    using DoubleVec2 = ImportedSurfaceMesh::DoubleLists;

    DoubleVec x, y, z;
    IntVec2 elemVtx, elemEdg, elemTri, udTri;
    DoubleVec2 parEdg, parTri;
    IntVec domEdg, domTri, vertexMap, edgeMap, records, faces;

    View(const meshtables::Mesh& m, bool faceParam) {
        meshtables::Importer imp;
        imp.meshData(m, meshtables::importOptions(faceParam));
        for (const auto& p : m.pts) {
            x.push_back(p[0]);
            y.push_back(p[1]);
            z.push_back(p[2]);
        }
        elemVtx = imp.getElemVtx();
        elemEdg = imp.getElemEdg();
        parEdg = imp.getParEdg();
        domEdg = imp.getDomEdg();
        elemTri = imp.getElemTri();
        parTri = imp.getParTri();
        domTri = imp.getDomTri();
        udTri = imp.getUdTri();
        vertexMap.assign(elemVtx[0].size(), -1);
        edgeMap.assign(domEdg.size(), -1);
        if (!domTri.empty())
            for (int f = 0; f <= *std::max_element(domTri.begin(), domTri.end()); ++f) faces.push_back(f);
    }
    ImportedSurfaceMesh mesh() {
        ImportedSurfaceMesh v;
        v.x = &x, v.y = &y, v.z = &z, v.elemVtx = &elemVtx, v.vertexMap = &vertexMap, v.elemEdg = &elemEdg;
        v.parEdg = &parEdg, v.domEdg = &domEdg, v.edgeMap = &edgeMap, v.elemTri = &elemTri, v.parTri = &parTri;
        v.domTri = &domTri, v.udTri = &udTri, v.records = &records, v.faces = &faces;
        return v;
    }
};

}  // namespace meshview

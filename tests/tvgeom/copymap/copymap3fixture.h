// Fixtures of the 3-D copy-mapping tests: prisms with n-gon ends as table parts of the kernel
// stand-in (side faces stacked in levels, bottom edges split), the option list of a face copy,
// a peer that reaches the fast face path, and an independent check of a mapping's result.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "array.h"
#include "copymap/copyrequest.h"
#include "copymap/prismtable.h"
#include "copymapping3.h"
#include "edgepolygon.h"
#include "geommesh.h"
#include "prop.h"
#include "real/parttables.h"
#include "tavrelmanifolds.h"
#include "tnvncopydata.h"

// Reaches the fast face path of the 3-D driver.
class GeomMeshCopyTestPeer {
public:
    static std::shared_ptr<qngeom::CopyMapping3> aux(const GeomMesh& destination, const GeomMesh& source,
                                                     qnbase::Prop& in, qnbase::Prop& out) {
        std::shared_ptr<qnutil::SimpleProgress> progress;
        TnVnCopyData data;
        return destination.getCopyMapping3dAux(source, in, out, progress, data);
    }
};

namespace copymap3test {

using prismtable::DVec3;
using prismtable::prismTable;
using prismtable::similarity3;
using qntavrel::Part3Table;
using qntavrel::Tavrel3Part;

inline std::shared_ptr<Tavrel3Part> prism(int n, int levels = 1, int split = 1) {
    return parttest::part(prismTable(n, levels, split));
}

// The part of t moved by h.
inline std::shared_ptr<Tavrel3Part> image(const Part3Table& t, const Array<double, 2>& h) {
    auto p = parttest::part(t);
    qnbase::Prop in, out;
    p->transform(h, in, out);
    return p;
}

// The option list of a face copy (dimension 2) from source faces onto one target face.
inline qnbase::Prop faceCopyOptions(const std::vector<int>& source, const std::vector<int>& target,
                                    const std::string& direction = "auto") {
    return copyRequest(2, source, target, 2, direction);
}

// The result of a face mapping checked from the geometries alone: every destination vertex of
// the target face within tol of its transformed source vertex, and every edge of the target
// face covered by a chain of source edges whose transformed samples lie on it. Empty when
// sound, else what is wrong.
inline std::string checkResult(const GeomMesh& src, const GeomMesh& dst, int dstFace, const qnbase::Prop& out,
                               double tol) {
    const qnbase::Vec2Double m = out.getVector2Double("transfMatr");
    const qnbase::VecDouble t = out.getVectorDouble("translVect");
    const qnbase::VecInt vtx = out.getVectorInt("vtxmap");
    const qnbase::Vec2Int edg = out.getVector2Int("edgmap");
    if (m.size() != 3 || t.size() != 3) return "no transformation";
    Array<double, 2> sc, dc;
    src.getVtxCoord(sc);
    dst.getVtxCoord(dc);
    auto apply = [&](const DVec3& p) {
        double q[3];
        for (int i = 0; i < 3; ++i) q[i] = m[i][0] * p.x + m[i][1] * p.y + m[i][2] * p.z + t[i];
        return DVec3(q[0], q[1], q[2]);
    };
    const auto adj = dst.getDomAdj();
    const auto& facVtx = adj->getAdjForDimPair(2, 0, qngeom::MergeVoids)[static_cast<std::size_t>(dstFace)];
    const auto& facEdg = adj->getAdjForDimPair(2, 1, qngeom::MergeVoids)[static_cast<std::size_t>(dstFace)];
    for (const auto& [v, side] : facVtx) {
        const int s = vtx.at(static_cast<std::size_t>(v));
        if (s < 0) return "vertex " + std::to_string(v) + " unmapped";
        const DVec3 q = apply(DVec3(sc(0, s), sc(1, s), sc(2, s)));
        if ((q - DVec3(dc(0, v), dc(1, v), dc(2, v))).norm() > tol) return "vertex " + std::to_string(v) + " off";
    }
    std::set<int> used;
    for (const auto& [e, side] : facEdg) {
        const auto& chain = edg.at(static_cast<std::size_t>(e));
        if (chain.empty() || chain.size() % 2) return "edge " + std::to_string(e) + " without chain";
        const auto dp = dst.getEdgePolygon(e, false);
        for (std::size_t k = 0; k < chain.size(); k += 2) {
            if (!used.insert(chain[k]).second) return "source edge used twice";
            const auto sp = src.getEdgePolygon(chain[k], false);
            for (double f : {0.25, 0.5, 0.75}) {
                const double s = f * sp->getTotArcLen();
                qnvec::DVec3 p;
                sp->edgeChainEval(1, &s, 0, &p, nullptr, nullptr, nullptr);
                const DVec3 q = apply(DVec3(p.x, p.y, p.z));
                // Distance to the destination edge by dense sampling.
                double best = 1e300;
                for (int j = 0; j <= 400; ++j) {
                    const double u = dp->getTotArcLen() * j / 400.0;
                    qnvec::DVec3 r;
                    dp->edgeChainEval(1, &u, 0, &r, nullptr, nullptr, nullptr);
                    best = std::min(best, (DVec3(r.x, r.y, r.z) - q).norm());
                }
                if (best > tol + dp->getTotArcLen() / 400.0) return "edge " + std::to_string(e) + " sample off";
            }
        }
    }
    return {};
}

}  // namespace copymap3test

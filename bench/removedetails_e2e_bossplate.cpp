// RemoveDetailsBossPlate16, rows of removedetails_e2e_bench: the whole automatic detail removal
// on the plate with 16 chamfered and filleted bosses, rendering included (the kernel's render and
// the virtual render update before every call that needs render data, calls until the run is
// finished), against the Open CASCADE route a user would take: BRepAlgoAPI_Defeaturing of the
// same 32 feature faces followed by ShapeUpgrade_UnifySameDomain, parallel mode off. Reported
// beside them, with no ratio: Gmsh's shape healing of the same plate (tolerance 0.5, small edges
// and faces fixed), which a Gmsh user would try first, with the faces it leaves.

#include <benchmark/benchmark.h>

#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Defeaturing.hxx>
#include <BRepTools.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include <gmsh.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <memory>
#include <stdexcept>
#include <vector>

#include <unistd.h>

#include "detail/occtmodels.h"
#include "detail/removedetailse2e.h"
#include "initializegeom.h"
#include "utilserialfactory.h"
#include "prop.h"

namespace removedetailsbossplate {

struct Plate {
    occtmodels::Model model;
    std::vector<TopoDS_Face> features;
};

// The faces of the shape on no plane parallel to a coordinate plane: the chamfers and fillets.
std::vector<TopoDS_Face> featureFaces(const TopoDS_Shape& shape) {
    std::vector<TopoDS_Face> out;
    for (TopExp_Explorer x(shape, TopAbs_FACE); x.More(); x.Next()) {
        const TopoDS_Face f = TopoDS::Face(x.Current());
        BRepAdaptor_Surface a(f);
        if (a.GetType() == GeomAbs_Plane) {
            const gp_Dir n = a.Plane().Axis().Direction();
            if (std::max({std::abs(n.X()), std::abs(n.Y()), std::abs(n.Z())}) > 1 - 1e-9) continue;
        }
        out.push_back(f);
    }
    return out;
}

const Plate& plate() {
    static const Plate p = [] {
        qnutil::initializeUtil();
        qngeom::initializeGeom();
        Plate out{occtmodels::bossPlate(16), {}};
        out.features = featureFaces(out.model.shape);
        if (out.features.size() != 32) throw std::runtime_error("bossPlate(16) has no 32 feature faces");
        return out;
    }();
    return p;
}

qnbase::Prop options() {
    qnbase::Prop p;
    p.setDouble("maxrelsize", 0);
    p.setDouble("maxabssize", 0.5);
    p.setDouble("contangletol", 0.2);
    return p;
}

void RemoveDetailsBossPlate16_ours(benchmark::State& state) {
    const Plate& p = plate();
    int faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_shared<Geom3Virtual>();
        g->initVirtual(p.model.real);
        g->computeEdgePolygons();
        state.ResumeTiming();
        try {
            const e2etest::RunRecord run = e2etest::runRemoveDetails(
                g, options(),
                std::make_shared<detailtest::GeomRenderer>(detailtest::GeomRenderer::Kind::Full));
            benchmark::DoNotOptimize(run.calls.size());
        } catch (const qnbase::Exception& e) {
            state.SkipWithError(("the removal failed: " + e.toString()).c_str());
            break;
        }
        faces = g->getNumFac();
    }
    state.counters["faces"] = faces;
}
BENCHMARK(RemoveDetailsBossPlate16_ours)->Name("RemoveDetailsBossPlate16/ours")->Unit(benchmark::kMillisecond);

void RemoveDetailsBossPlate16_peer(benchmark::State& state) {
    const Plate& p = plate();
    int faces = 0;
    for (auto _ : state) {
        BRepAlgoAPI_Defeaturing defeature;
        defeature.SetShape(p.model.shape);
        for (const TopoDS_Face& f : p.features) defeature.AddFaceToRemove(f);
        defeature.SetRunParallel(false);
        defeature.Build();
        if (!defeature.IsDone()) {
            state.SkipWithError("defeaturing failed");
            break;
        }
        ShapeUpgrade_UnifySameDomain unify(defeature.Shape(), true, true, false);
        unify.Build();
        faces = 0;
        for (TopExp_Explorer x(unify.Shape(), TopAbs_FACE); x.More(); x.Next()) ++faces;
        benchmark::DoNotOptimize(faces);
    }
    state.counters["faces"] = faces;
}
BENCHMARK(RemoveDetailsBossPlate16_peer)->Name("RemoveDetailsBossPlate16/peer")->Unit(benchmark::kMillisecond);

// The plate goes to Gmsh as a BREP file (its own Open CASCADE reads it), imported into a fresh
// model before each timed healing.
void RemoveDetailsBossPlate16_gmshHeal(benchmark::State& state) {
    const Plate& p = plate();
    const std::string file = "/tmp/tv_bossplate16_" + std::to_string(::getpid()) + ".brep";
    if (!BRepTools::Write(p.model.shape, file.c_str())) {
        state.SkipWithError("cannot write the plate");
        return;
    }
    gmsh::initialize();
    gmsh::option::setNumber("General.Terminal", 0);
    std::size_t faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gmsh::clear();
        gmsh::vectorpair in, out;
        gmsh::model::occ::importShapes(file, in);
        state.ResumeTiming();
        gmsh::model::occ::healShapes(out, in, 0.5, true, true, true, true, true);
        gmsh::model::occ::synchronize();
        // The faces of the healed solids (the entities healing left aside are not counted).
        gmsh::vectorpair solids, surfaces;
        for (const auto& dt : out)
            if (dt.first == 3) solids.push_back(dt);
        gmsh::model::getBoundary(solids, surfaces, true, false, false);
        faces = surfaces.size();
        benchmark::DoNotOptimize(faces);
    }
    gmsh::finalize();
    std::remove(file.c_str());
    state.counters["faces"] = static_cast<double>(faces);
    state.counters["input_faces"] = p.model.real->getNumFac();
}
BENCHMARK(RemoveDetailsBossPlate16_gmshHeal)->Name("RemoveDetailsBossPlate16/gmshheal")->Unit(benchmark::kMillisecond);

}  // namespace removedetailsbossplate

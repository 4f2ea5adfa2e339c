// GeomRenderer, the "meshrender" object of the virtualize and detail-removal tests: it renders a
// Geom3Virtual through its current real geometry's kernel render and updateRenderVirtual.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "exception.h"
#include "geom3real.h"
#include "geom3virtual.h"
#include "geommesh.h"
#include "renderdrawgeom.h"

namespace detailtest {

// Kind::Curves asks the kernel for the curves alone and updates into a drawing carrier, as the
// narrow-region step's later iterations need; Kind::Full renders everything into a geometry
// carrier, as the Java side does before every detail-removal call. Counts its renders; onRender
// runs first with the level. It is no geometry: the rest of its interface fails.
class GeomRenderer final : public GeomMesh {
public:
    enum class Kind { Curves, Full };
    explicit GeomRenderer(Kind kind = Kind::Curves) : kind_(kind) {}

    std::shared_ptr<qndatacarrier::RenderDrawGeom> generateRenderDraw(const std::shared_ptr<GeomMesh>& geom,
                                                                      int level) const override {
        const auto g = std::dynamic_pointer_cast<Geom3Virtual>(geom);
        if (!g) throw qnbase::Exception("geomrenderer", __LINE__, "Internal_geometry_error");
        return render(*g, level);
    }
    std::shared_ptr<qndatacarrier::RenderDrawGeom3D> render(const Geom3Virtual& g, int level) const {
        ++calls;
        if (onRender) onRender(level);
        std::shared_ptr<qndatacarrier::RenderDrawGeom3D> real;
        std::shared_ptr<qndatacarrier::RenderDrawGeom3D> out;
        if (kind_ == Kind::Curves) {
            g.getGeomReal()->generateRenderDrawGeom(real, true, {{}, {}, {}}, level);
            out = std::make_shared<qndatacarrier::RenderDraw3D>();
        } else {
            g.getGeomReal()->generateRenderDrawGeom(real, false, {}, level);
            out = std::make_shared<qndatacarrier::RenderGeom3D>();
        }
        g.updateRenderVirtual(*real, false, *out);
        return out;
    }
    mutable int calls = 0;
    std::function<void(int level)> onRender;

    int getSdim() const override { return 3; }
    void getBounds(double*, bool) const override { unsupported(); }
    bool isEntityLinear(int, int) const override { return unsupported(), false; }
    void getLinearEntityData(int, int, LinearEntityData&) const override { unsupported(); }
    const std::shared_ptr<EdgePolygon>& getEdgePolygon(int, bool) const override {
        unsupported();
        static const std::shared_ptr<EdgePolygon> none;
        return none;
    }
    void computeEdgePolygons() const override { unsupported(); }
    void getVtxCoord(Array<double, 2>&) const override { unsupported(); }
    int getNumEnt(int) const override { return unsupported(), 0; }
    std::shared_ptr<qngeom::DomAdj> getDomAdj() const override { return unsupported(), nullptr; }
    double getGScale(BoxType) const override { return unsupported(), 1.0; }
    void getCurvaturePropertiesStartGuess(int, int, double, bool, Array<double, 2>&, Array<double, 1>&) const override {
        unsupported();
    }
    void serializeRaw(OSerialStream&, qnbase::Prop&) const override { unsupported(); }
    void deserializeRaw(ISerialStream&) override { unsupported(); }
    std::string getClassID() const override { return "detailtest.GeomRenderer"; }

private:
    [[noreturn]] static void unsupported() {
        throw qnbase::Exception("geomrenderer", __LINE__, "Unsupported_operation_on_this_type_of_object");
    }
    Kind kind_;
};

}  // namespace detailtest

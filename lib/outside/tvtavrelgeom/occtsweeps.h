// The kernel's extrusion and revolution slots for 3-D table parts, and the pieces that every sweep
// over Open CASCADE shares (options, profiles, histories). Private to the kernel.
#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <gp_GTrsf.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>
#include <gp_XYZ.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shape.hxx>

#include "dvec.h"
#include "occtbridge.h"

class AssocHistory;
class Geom3;
namespace qnbase {
class Prop;
}

namespace qntavrel {

namespace sweep {

using qnvec::DVec3;

constexpr double c_twoPi = 2 * M_PI;

// A work plane's orthonormal frame: origin, first and second axis, normal.
struct Frame {
    DVec3 origin = DVec3(0, 0, 0);
    DVec3 e1 = DVec3(1, 0, 0);
    DVec3 e2 = DVec3(0, 1, 0);
    DVec3 n = DVec3(0, 0, 1);
};

// The section's state at the end of one extrusion layer relative to the start: its distance along
// the work plane's normal, its scales along the work plane's axes and its turn about the normal.
struct Layer {
    double distance = 0.0;
    double sx = 1.0, sy = 1.0;
    double twist = 0.0;
};

// How the profile sweeps: along vector, or about the axis through point from start by span. An
// extrusion in several layers, or one whose section scales or turns, has its layers in the frame.
struct Sweep {
    bool revolution = false;
    std::vector<Layer> layers;
    DVec3 vector;
    DVec3 point;
    DVec3 axis;
    double start = 0.0;
    double span = c_twoPi;
    Frame frame;
    bool fullTurn() const { return revolution && span == c_twoPi; }
    bool layered() const { return !layers.empty(); }
};

// The sweep of a checked table and the history from it.
struct SweepResult {
    Part3Table table;
    occt::EntityHistory history;
};

// The swept table of a part and its history.
struct Swept {
    Part3Table table;
    std::shared_ptr<AssocHistory> history;
};

// A function giving the copy of an input sub-shape in the swept shape (null for none).
using CopyOf = std::function<TopoDS_Shape(const TopoDS_Shape&)>;

// "Internal_geometry_error" naming the option, and "Unsupported_operation_on_this_type_of_object"
// naming it for what the sweeps do not offer.
[[noreturn]] void badOption(const char* name, const char* detail);
[[noreturn]] void unsupportedOption(const char* name, const char* detail);

// "revaxis" and "angles" as the revolution reads them, refusing an axis with points strictly on
// both sides of it (tolerance tol) first. With screw the span may exceed a full turn (a helix).
Sweep readRevolution(const Part3Table& t, const qnbase::Prop& in, double tol, bool screw = false);

// The vertices and points along every edge (16 intervals of a curve, the polyline's points).
std::vector<DVec3> samplePoints(const Part3Table& t);

// The scale of a part's coordinate box, 1 for an empty one.
double scaleOf(const Tavrel3Part& part);

inline gp_Pnt pnt(const DVec3& p) { return gp_Pnt(p.x, p.y, p.z); }
inline gp_Vec vec(const DVec3& p) { return gp_Vec(p.x, p.y, p.z); }
inline DVec3 ours(const gp_XYZ& p) { return DVec3(p.X(), p.Y(), p.Z()); }

// The profile of a table's shape: its solids' faces in place of the solids, the free entities.
TopoDS_Compound profileOf(const occt::TableShape& in);

// The type a sweep gives: 3 with faces, 2 with edges, 1 otherwise.
int sweptType(const Part3Table& t);

// A history sized for the table's entities and domains, with no images yet.
SweepResult unswept(const Part3Table& table);

// The history of a sweep: every input vertex, edge and face to the copies of its shape
// (copyOf[k], placed by maps[k]) that the result holds, once each, signs from the mapped edge
// directions and face normals against the result's at the mapped points. shapes are the
// result's sub-shapes behind its table rows; history is sized for the input.
void sweptHistory(const Part3Table& table, const occt::TableShape& in, const Part3Table& result,
                  const std::array<std::vector<TopoDS_Shape>, 3>& shapes, const std::vector<CopyOf>& copyOf,
                  const std::vector<gp_GTrsf>& maps, double scale, occt::EntityHistory& history);

// The swept table with its history as an association from part, the part's own one-parent
// history composed before it when composeBefore.
Swept sweptFrom(const Tavrel3Part& part, SweepResult r, bool composeBefore);

}  // namespace sweep

// Slot extrude of ITavrelGeomUtil: geom must be a Tavrel3Part ("Internal_geometry_error",
// "Tavrel3Part object expected") and is replaced by a new part, its extrusion as
// Tavrel3Part::extrude makes it; the part given is not changed. Returns 0, the history entry
// of the part before the call. The flag is not read.
int extrude(std::shared_ptr<Geom3>& geom, qnbase::Prop& opts, bool flag);

// Slot revolve of ITavrelGeomUtil: the same for the revolution of Tavrel3Part::revolve. out is
// not written, the flag not read.
void revolve(std::shared_ptr<Geom3>& geom, qnbase::Prop& in, qnbase::Prop& out, bool flag);

}  // namespace qntavrel

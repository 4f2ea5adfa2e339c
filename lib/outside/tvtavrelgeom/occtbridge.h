// The bridge between the kernel's 3-D table and Open CASCADE shapes, with the one catch that
// turns Open CASCADE failures into the project's exceptions. Private to the kernel: no public
// header includes it.
#pragma once

#include <new>
#include <string>
#include <vector>

#include <Standard_Failure.hxx>
#include <Standard_OutOfMemory.hxx>
#include <TopTools_DataMapOfShapeInteger.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Vertex.hxx>

#include "exception.h"
#include "tavrel3part.h"

namespace qntavrel::occt {

// Runs f, turning Open CASCADE's failures into the project's: Standard_OutOfMemory and
// std::bad_alloc "Out_of_memory_geometry_processing", any other Standard_Failure
// "Internal_error_geometry_decomposition" with the detail "<type name>: <message>". The
// project's own exceptions pass unchanged.
template <class F> decltype(auto) guarded(F&& f) {
    try {
        return f();
    } catch (const Standard_OutOfMemory&) {
        QN_THROW("Out_of_memory_geometry_processing");
    } catch (const std::bad_alloc&) {
        QN_THROW("Out_of_memory_geometry_processing");
    } catch (const Standard_Failure& failure) {
        const char* message = failure.GetMessageString();
        QN_THROW("Internal_error_geometry_decomposition",
                 std::string(failure.DynamicType()->Name()) + ": " + (message ? message : ""));
    }
}

// The shape of a table and the table entity behind each of its sub-shapes.
//
// vertices, edges and faces hold the shape made for table entity i (faces as built, FORWARD on
// their surface; edges FORWARD along their curve's parameter); solids[d - 1] is domain d. The
// shape is a compound of the solids and the free entities. entityOf maps every vertex, edge and
// face (orientation ignored) to its table index; vertices made for closed edges without a vertex
// and the degenerated edges at collapsed sides of faces are not in it.
struct TableShape {
    TopoDS_Compound shape;
    std::vector<TopoDS_Vertex> vertices;
    std::vector<TopoDS_Edge> edges;
    std::vector<TopoDS_Face> faces;
    std::vector<TopoDS_Solid> solids;
    TopTools_DataMapOfShapeInteger entityOf;
};

// The shape of a checked table at the given scale (tolerances gtol x scale at least). Manifolds
// that Open CASCADE cannot hold (mesh surfaces, curves of other kernels) throw
// "Unsupported_operation_on_this_type_of_object"; a shape that BRepCheck_Analyzer refuses
// throws "Internal_error_geometry_decomposition" naming the entity. Open CASCADE failures as
// guarded.
TVTAVRELGEOM_API TableShape tableToShape(const Part3Table& table, double scale);

}  // namespace qntavrel::occt

// RenderDrawGeom2DAlgo: the algorithms over the render data of 2-D geometries that the Java
// render-data bindings and detail removal call. Static members only: they read the carrier,
// keep no state and may run on one carrier from several threads.
#pragma once

#include <vector>

#include "tvgeom_export.h"

namespace qndatacarrier {
class RenderDrawGeom1D;
class RenderDrawGeom2D;
class RenderDrawGeom3D;
class RenderDrawProj2D;
}  // namespace qndatacarrier

class TVGEOM_API RenderDrawGeom2DAlgo {
public:
    RenderDrawGeom2DAlgo() = delete;

    // --- Measures and picking ---

    // The total measure of the listed entities: the length of curves (dimension 1) or the
    // signed area of faces (2); 0 when a listed entity is not valid, and for any other
    // dimension. A listed number outside 0 ... count - 1 throws "Tavrel_assertion_failure" when
    // it is reached.
    static double getMeasure(const qndatacarrier::RenderDrawGeom2D& rd, int dim, const std::vector<int>& entities);
    // Dimension 2: the length of the curves that bound exactly one of the listed faces (curves
    // with the same face on both sides do not count); 0 when such a curve is not valid, and for
    // any other dimension. Numbers are checked as by getMeasure.
    static double getBndMeasure(const qndatacarrier::RenderDrawGeom2D& rd, int dim,
                                const std::vector<int>& entities);

    // Picking of curves (dimension 1) or faces (2) among the listed numbers: with inside set
    // those lying wholly in the shape, otherwise those touching it. The find members append the
    // passing numbers to out in list order, duplicates kept; isIn is true when all pass (inside
    // set, true for an empty list) or when one passes (inside clear). In touch mode a box is
    // first clamped to the carrier's box widened by 10 % of its larger side. Throws "Invalid
    // entity dimension" for another dimension before any list entry is read (isInBox in touch
    // mode: "Invalid_entity_dimension"), "Invalid_function_argument" for a centre shorter than
    // 2 or a box shorter than 4 values (longer ones are cut), and "Tavrel_assertion_failure" for
    // a listed number outside 0 ... count - 1 when it is reached (hits before it stay in out).
    static void findEntitiesInBall(const qndatacarrier::RenderDrawGeom2D& rd, const std::vector<double>& centre,
                                   double radius, int dim, bool inside, const std::vector<int>& entities,
                                   std::vector<int>& out);
    // box = (xmin, xmax, ymin, ymax).
    static void findEntitiesInBox(const qndatacarrier::RenderDrawGeom2D& rd, const std::vector<double>& box,
                                  int dim, bool inside, const std::vector<int>& entities, std::vector<int>& out);
    // The annular sector about centre between the two radii, counter-clockwise from the start to
    // the end angle (radians from the x axis; a span above 2 pi is the full ring). Not clamped.
    static void findEntitiesInDisk(const qndatacarrier::RenderDrawGeom2D& rd, const std::vector<double>& centre,
                                   double outerRadius, double innerRadius, double startAngle, double endAngle,
                                   int dim, bool inside, const std::vector<int>& entities, std::vector<int>& out);
    static bool isInBall(const qndatacarrier::RenderDrawGeom2D& rd, const std::vector<double>& centre, double radius,
                         int dim, bool inside, const std::vector<int>& entities);
    static bool isInBox(const qndatacarrier::RenderDrawGeom2D& rd, const std::vector<double>& box, int dim,
                        bool inside, const std::vector<int>& entities);
    static bool isInDisk(const qndatacarrier::RenderDrawGeom2D& rd, const std::vector<double>& centre,
                         double outerRadius, double innerRadius, double startAngle, double endAngle, int dim,
                         bool inside, const std::vector<int>& entities);

    // --- Closest points, line hits, plane sections and point-in-solid ---

    // --- Flat arrays for Java ---
};

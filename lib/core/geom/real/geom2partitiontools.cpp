// Geom2: the partitioning curves made from selected edges of 2-D tool objects.
#include "geom2.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "assochistory.h"
#include "exception.h"
#include "geomassoc.h"
#include "geomcurve3.h"
#include "geomutil.h"
#include "partitiontools.h"
#include "prop.h"

// Split off geom2.cpp: failures name the source unit geom2.
#undef QN_SRC
#define QN_SRC (std::string("geom2"))

namespace {

// A straight tool edge waiting for the duplicate test, with the association that becomes its
// curve's history if it is kept.
struct LineCandidate {
    LinearEntityData line;
    std::shared_ptr<qngeom::GeomAssoc> assoc;
};

struct CircleCandidate {
    qnvec::DVec3 center;
    double radius = 0;
    qngeom::Direction direction = qngeom::Forward;
    std::shared_ptr<qngeom::GeomAssoc> assoc;
};

// The lists are parallel: entry i of the second belongs to entry i of the first. The caller relies
// on this when it indexes edges by tool number.
void checkLists(std::size_t objects, std::size_t domains, std::size_t tools, std::size_t edges) {
    if (objects != domains)
        QN_THROW("Internal_geometry_error",
                 qnbase::IntParams{{"Objects", static_cast<int>(objects)}, {"Domain lists", static_cast<int>(domains)}},
                 "One domain list per object to partition expected");
    if (tools != edges)
        QN_THROW("Internal_geometry_error",
                 qnbase::IntParams{{"Tool objects", static_cast<int>(tools)}, {"Edge lists", static_cast<int>(edges)}},
                 "One edge list per tool object expected");
}

}  // namespace

// Works in two modes. With "edges", the selected edges of a tool are extracted into one object.
// Otherwise they are replaced by lines and full circles, one for each distinct line or circle
// within a tool.
void Geom2::createPartitioningCurvesFromEdg(const std::vector<std::shared_ptr<Geom>>& objects,
                                            const std::vector<std::vector<int>>& domains,
                                            const std::vector<std::shared_ptr<Geom2>>& tools,
                                            const std::vector<std::vector<int>>& edges,
                                            std::vector<std::shared_ptr<Geom2>>& out, const qnbase::Prop& prop) {
    const std::string with = prop.getString("partitionwith");
    checkLists(objects.size(), domains.size(), tools.size(), edges.size());
    // Tools and edge indices are checked in full before the output is touched. An empty edge list
    // passes.
    for (std::size_t i = 0; i < tools.size(); ++i) {
        if (!tools[i]) QN_THROW("Internal_geometry_error", "Tool object", static_cast<int>(i), "No tool object");
        const int nEdg = tools[i]->getNumEdg();
        for (int g : edges[i])
            if (g < 0 || g >= nEdg) QN_THROW("Edge_index_not_valid", "Edge", g);
    }

    if (with == "edges") {
        // Here out[i] belongs to tools[i]. The other mode appends to what out already holds, since
        // the number of curves per tool varies.
        out.resize(tools.size());
        for (std::size_t i = 0; i < tools.size(); ++i) {
            std::shared_ptr<qngeom::GeomAssoc> assoc;
            std::shared_ptr<Geom2> curves = geom2_cast(static_cast<const Geom&>(*tools[i]).extractEntities(1, edges[i], assoc));
            curves->setAssocHistory(partitiontools::oneParent(static_cast<int>(i), assoc));
            out[i] = curves;
        }
        return;
    }

    Array<double, 2> box;
    // Found once for the selected domains of the objects, then used for the line tools of every
    // tool object.
    getDomBoundingBox(objects, domains, box, 1.2);
    for (std::size_t i = 0; i < tools.size(); ++i) {
        const Geom2& tool = *tools[i];
        const int parent = static_cast<int>(i);
        std::vector<LineCandidate> lines;
        std::vector<CircleCandidate> circles;
        for (int g : edges[i]) {
            // Straight edges are taken out first; an edge that then yields no circular data either
            // ends the whole call with an error.
            if (tool.isEntityLinear(1, g)) {
                LineCandidate c;
                tool.getLinearEntityData(1, g, c.line);
                static_cast<const Geom&>(tool).extractEntities(1, {g}, c.assoc);
                lines.push_back(c);
                continue;
            }
            CircleCandidate c;
            std::shared_ptr<CircularEdgeData> data = tool.getCircularData(g, c.direction, qngeom::getCircularEdgeRelTol());
            if (!data) QN_THROW("Internal_geometry_error", "Edge neither straight nor circular.");
            c.center = data->center;
            c.radius = data->radius;
            // Edge g is named twice in the middle list, so two edges of the new circle trace back
            // to the one tool edge; the outer lists stay empty.
            c.assoc = partitiontools::toolAssoc(tool, {2, 2, 1}, {{}, {g, g}, {}});
            circles.push_back(c);
        }

        std::vector<std::array<double, 4>> lineKeys;
        for (const LineCandidate& c : lines)
            lineKeys.push_back({c.line.direction.x, c.line.direction.y, c.line.point.x, c.line.point.y});
        // Candidates are gathered anew for each tool, so duplicates are dropped only within one
        // tool. Flags of true, false, true for three edges give two curves, while the same line in
        // another tool gives a further curve with that tool as parent.
        const std::vector<bool> freshLines = partitiontools::firstOccurrences(lineKeys, 4, 1e-4, 0.01);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            if (!freshLines[k]) continue;
            std::shared_ptr<Geom2> curve = geom2_cast(partitiontools::lineTool(box, lines[k].line));
            curve->setAssocHistory(partitiontools::oneParent(parent, lines[k].assoc));
            out.push_back(curve);
        }

        std::vector<std::array<double, 3>> circleKeys;
        // The key leaves out the direction, so two arcs of one circle count as duplicates and the
        // kept arc alone decides the orientation below.
        for (const CircleCandidate& c : circles) circleKeys.push_back({c.center.x, c.center.y, c.radius});
        const std::vector<bool> freshCircles =
            partitiontools::firstOccurrences(circleKeys, 3, qngeom::getCircularEdgeRelTol(), 0.1);
        for (std::size_t k = 0; k < circles.size(); ++k) {
            if (!freshCircles[k]) continue;
            const CircleCandidate& c = circles[k];
            std::shared_ptr<Geom2> circle;
            // Equal semi-axes and a full turn make the ellipse a whole circle, even where the tool
            // edge is just an arc.
            tavrelGeomUtil().createEllipse(circle, 1, "analyticmfd", c.center.x, c.center.y, c.radius, c.radius,
                                           partitiontools::kFullTurn);
            // The circle is built in one fixed orientation, so an edge that runs in reverse needs
            // the swap to keep its sense.
            if (c.direction == qngeom::Reverse) circle->swapBndOrient();
            circle->setAssocHistory(partitiontools::oneParent(parent, c.assoc));
            // Circles follow the lines of the same tool, so the order in out need not match the
            // order of the selected edges.
            out.push_back(circle);
        }
    }
}

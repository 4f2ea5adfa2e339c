// The general fuse of table parts over Open CASCADE's BRepAlgoAPI_BuilderAlgo.
#include "occtbooleans.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include <BOPAlgo_Options.hxx>
#include <BRepAlgoAPI_BuilderAlgo.hxx>
#include <BRepTools_History.hxx>
#include <Message_Alert.hxx>
#include <Message_Report.hxx>
#include <TopTools_ListOfShape.hxx>

#include "tavrelgeomutil.h"

namespace qntavrel::occt {

namespace {

// The names of the algorithm's failures.
std::string alertNames(const BRepAlgoAPI_BuilderAlgo& algo) {
    std::string out;
    const Handle(Message_Report)& report = algo.GetReport();
    for (Message_ListOfAlert::Iterator it(report->GetAlerts(Message_Fail)); it.More(); it.Next()) {
        if (!out.empty()) out += ", ";
        out += it.Value()->DynamicType()->Name();
    }
    return out;
}

}  // namespace

void setSerial() { BOPAlgo_Options::SetParallelMode(false); }

BooleanResult generalFuse(const std::vector<const Part3Table*>& inputs, double repairTol, double scale) {
    BooleanResult out;
    out.repairTol = repairTol;
    double largest = 0.0;
    for (const Part3Table* t : inputs)
        for (const Part3Table::Vertex& v : t->vertices)
            largest = std::max({largest, std::abs(v.point.x), std::abs(v.point.y), std::abs(v.point.z)});
    out.absRepairTol = repairTol * largest;
    if (inputs.empty()) return out;
    int type = inputs.front()->type;
    for (const Part3Table* t : inputs)
        if (t->type != type) type = -1;
    return guarded([&] {
        std::vector<TableShape> shapes;
        shapes.reserve(inputs.size());
        TopTools_ListOfShape arguments;
        for (const Part3Table* t : inputs) {
            shapes.push_back(tableToShape(*t, scale));
            arguments.Append(shapes.back().shape);
        }
        BRepAlgoAPI_BuilderAlgo algo;
        algo.SetArguments(arguments);
        algo.SetRunParallel(false);
        algo.SetNonDestructive(true);
        algo.SetToFillHistory(true);
        algo.SetFuzzyValue(out.absRepairTol);
        algo.Build();
        if (algo.HasErrors()) QN_THROW("Internal_error_geometry_decomposition", "General fuse: " + alertNames(algo));
        const Handle(BRepTools_History) history = algo.History();
        std::vector<ShapeInput> in;
        for (std::size_t i = 0; i < inputs.size(); ++i)
            in.push_back({inputs[i], &shapes[i], [history](const TopoDS_Shape& s) {
                              std::vector<TopoDS_Shape> images;
                              for (TopTools_ListOfShape::Iterator it(history->Modified(s)); it.More(); it.Next())
                                  images.push_back(it.Value());
                              return images;
                          }});
        out.table = shapeToTable(algo.Shape(), in, type, inputs.front()->gtol, scale, nullptr, &out.history);
        return std::move(out);
    });
}

}  // namespace qntavrel::occt

// qndatacarrier::RenderDrawEdit2D, the render carrier of a 2-D sketch: its vertices and its
// edges as weighted control polygons, with the flags that tell what changed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "renderdrawgeom.h"
#include "tvdatacarrier_export.h"

namespace qndatacarrier {

// A 2-D carrier (its points, curves and faces empty unless written) with sketch vertices and
// edges. Copies are deep. Vertex, edge and control-point numbers outside their range throw
// "Invalid_data_carrier_index" (file "renderdrawedit2d").
class TVDATACARRIER_API RenderDrawEdit2D : public RenderDrawGeom2D {
public:
    // A sketch vertex, read directly.
    struct Vertex {
        bool modified = false;
        double x = 0.0;
        double y = 0.0;
    };
    // One control point of an edge: position and weight.
    struct CtrlPoint {
        double x = 0.0;
        double y = 0.0;
        double weight = 1.0;
    };

    // A sketch edge: its control polygon (possibly empty), degree and flags.
    class TVDATACARRIER_API Edge {
    public:
        Edge() = default;
        Edge(std::vector<CtrlPoint> points, int degree, bool modified, bool deleted);

        int getNumCtrlPoints() const { return static_cast<int>(points_.size()); }
        double getCtrlXCoord(int i) const { return at(i).x; }
        double getCtrlYCoord(int i) const { return at(i).y; }
        double getCtrlWeight(int i) const { return at(i).weight; }
        int getDegree() const { return degree_; }
        bool isModified() const { return modified_; }
        bool isDeleted() const { return deleted_; }
        const std::vector<CtrlPoint>& getCtrlPoints() const { return points_; }

    private:
        const CtrlPoint& at(int i) const;

        std::vector<CtrlPoint> points_;
        int degree_ = 1;
        bool modified_ = false;
        bool deleted_ = false;
    };

    RenderDrawEdit2D();
    // An empty carrier; flags is kept as given.
    explicit RenderDrawEdit2D(int flags);
    RenderDrawEdit2D(const RenderDrawEdit2D&) = default;
    RenderDrawEdit2D& operator=(const RenderDrawEdit2D&) = default;
    ~RenderDrawEdit2D() override;

    std::string getClassID() const override { return "RenderDrawEdit2D"; }
    // The record: a version, the base fields, the 2-D contents, flags, vertices and edges.
    // Another version throws "Incompatible_native_file_version", contents that disagree
    // "Invalid_render_data_record"; a failed read changes nothing.
    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    int getDataCarrierType() const override;
    std::shared_ptr<RenderDrawGeom> clone() const override;
    std::uint64_t getSizeInMemory() const override;

    int getFlags() const { return flags_; }
    int getNumVtx() const { return static_cast<int>(vertices_.size()); }
    int getNumEdg() const { return static_cast<int>(edges_.size()); }
    const Vertex& getVertex(int i) const;
    const Edge& getEdge(int i) const;
    // Each returns the new element's number.
    int addVertex(const Vertex& v);
    int addEdge(const Edge& e);
    // Removes every vertex and edge; the 2-D contents stay.
    void clear();

private:
    int flags_ = 0;
    std::vector<Vertex> vertices_;
    std::vector<Edge> edges_;
};

}  // namespace qndatacarrier

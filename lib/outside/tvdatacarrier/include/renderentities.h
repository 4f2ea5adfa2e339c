// The entities of the render carriers: boxes in one, two and three dimensions, vertices, the
// 1-D, 2-D and 3-D curves, 2-D faces, 3-D sheets and the adjacency lists between them.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "smallset.h"
#include "tvdatacarrier_export.h"

namespace qndatacarrier {

struct Vertex1D {
    float x;
};
struct Vertex2D {
    float x, y;
};
struct Vertex3D {
    float x, y, z;
};
// Position and normal.
struct VertexN3D {
    float x, y, z, nx, ny, nz;
};
struct Point3D {
    double x = 0.0, y = 0.0, z = 0.0;
};

// Boxes keep their bounds in single precision. A default box is empty: every minimum is
// +FLT_MAX and every maximum -FLT_MAX. intersects is true when two boxes overlap or touch on
// every axis, so an empty box meets nothing.
class TVDATACARRIER_API BoundingBox1D {
public:
    BoundingBox1D();
    BoundingBox1D(float minX, float maxX);
    BoundingBox1D(double minX, double maxX);
    float getMinX() const { return b_[0]; }
    float getMaxX() const { return b_[1]; }
    bool intersects(const BoundingBox1D& other) const;

private:
    float b_[2];
};

class TVDATACARRIER_API BoundingBox2D {
public:
    BoundingBox2D();
    BoundingBox2D(float minX, float maxX, float minY, float maxY);
    BoundingBox2D(double minX, double maxX, double minY, double maxY);
    float getMinX() const { return b_[0]; }
    float getMaxX() const { return b_[1]; }
    float getMinY() const { return b_[2]; }
    float getMaxY() const { return b_[3]; }
    bool intersects(const BoundingBox2D& other) const;

private:
    float b_[4];
};

class TVDATACARRIER_API BoundingBox3D {
public:
    BoundingBox3D();
    BoundingBox3D(float minX, float maxX, float minY, float maxY, float minZ, float maxZ);
    BoundingBox3D(double minX, double maxX, double minY, double maxY, double minZ, double maxZ);
    float getMinX() const { return b_[0]; }
    float getMaxX() const { return b_[1]; }
    float getMinY() const { return b_[2]; }
    float getMaxY() const { return b_[3]; }
    float getMinZ() const { return b_[4]; }
    float getMaxZ() const { return b_[5]; }
    bool intersects(const BoundingBox3D& other) const;
    bool operator==(const BoundingBox3D& other) const;

private:
    float b_[6];
};

// A polyline of D-dimensional float vertices with a valid flag and a box. getVertex does not
// check its index (0 <= i < getNumberOfVertices()).
template <class V, class Box>
class Polyline {
public:
    int getNumberOfVertices() const { return static_cast<int>(vertices_.size()); }
    const V& getVertex(int i) const { return vertices_[static_cast<std::size_t>(i)]; }
    const float* getVertexArray() const { return reinterpret_cast<const float*>(vertices_.data()); }
    void reserve(int n) { vertices_.reserve(n > 0 ? static_cast<std::size_t>(n) : 0); }
    void appendVertex(const V& v) { vertices_.push_back(v); }
    void clear() { vertices_.clear(); }
    bool isValid() const { return valid_; }
    void setValid(bool on) { valid_ = on; }
    const Box& getBoundingBox() const { return box_; }
    void setBoundingBox(const Box& box) { box_ = box; }

private:
    std::vector<V> vertices_;
    bool valid_ = false;
    Box box_;
};

class TVDATACARRIER_API Curve1D : public Polyline<Vertex1D, BoundingBox1D> {
public:
    void appendVertex(float x) { Polyline::appendVertex({x}); }
};
// A 2-D polyline with the faces on its up and down sides (-1 for none).
class TVDATACARRIER_API Curve2D : public Polyline<Vertex2D, BoundingBox2D> {
public:
    void appendVertex(float x, float y) { Polyline::appendVertex({x, y}); }
    int getUpFace() const { return up_; }
    int getDownFace() const { return down_; }
    void setUpFace(int f) { up_ = f; }
    void setDownFace(int f) { down_ = f; }

private:
    int up_ = -1;
    int down_ = -1;
};
class TVDATACARRIER_API Curve3D : public Polyline<Vertex3D, BoundingBox3D> {
public:
    void appendVertex(float x, float y, float z) { Polyline::appendVertex({x, y, z}); }
};

// A triangulation of float vertices: allocate sizes both arrays (vertices and corners zero),
// setVertex and setTriangle write one entry and ignore an index outside them. Three ints per
// triangle in getTriangleArray. Accessors do not check their index.
template <class V, class Box>
class Triangulation {
public:
    int getNumberOfVertices() const { return static_cast<int>(vertices_.size()); }
    const V& getVertex(int i) const { return vertices_[static_cast<std::size_t>(i)]; }
    const float* getVertexArray() const { return reinterpret_cast<const float*>(vertices_.data()); }
    int getNumberOfTriangles() const { return static_cast<int>(corners_.size() / 3); }
    const int* getTriangleArray() const { return corners_.data(); }
    void allocate(int vertices, int triangles) {
        vertices_.assign(vertices > 0 ? static_cast<std::size_t>(vertices) : 0, V{});
        corners_.assign(triangles > 0 ? 3 * static_cast<std::size_t>(triangles) : 0, 0);
    }
    void setTriangle(int i, int a, int b, int c) {
        if (i < 0 || i >= getNumberOfTriangles()) return;
        int* t = &corners_[3 * static_cast<std::size_t>(i)];
        t[0] = a;
        t[1] = b;
        t[2] = c;
    }
    bool isValid() const { return valid_; }
    void setValid(bool on) { valid_ = on; }
    const Box& getBoundingBox() const { return box_; }
    void setBoundingBox(const Box& box) { box_ = box; }

protected:
    void put(int i, const V& v) {
        if (i >= 0 && i < getNumberOfVertices()) vertices_[static_cast<std::size_t>(i)] = v;
    }

private:
    std::vector<V> vertices_;
    std::vector<int> corners_;
    bool valid_ = false;
    Box box_;
};

class TVDATACARRIER_API Face2D : public Triangulation<Vertex2D, BoundingBox2D> {
public:
    void setVertex(int i, float x, float y) { put(i, {x, y}); }
};

// A triangulated face with per-vertex normals, the solids on its up and down sides (-1 for
// none) and a complete flag beside the valid flag.
class TVDATACARRIER_API Sheet3D : public Triangulation<VertexN3D, BoundingBox3D> {
public:
    void setVertex(int i, float x, float y, float z, float nx, float ny, float nz) { put(i, {x, y, z, nx, ny, nz}); }
    bool isComplete() const { return complete_; }
    void setComplete(bool on) { complete_ = on; }
    int getUpSolid() const { return up_; }
    int getDownSolid() const { return down_; }
    void setUpSolid(int s) { up_ = s; }
    void setDownSolid(int s) { down_ = s; }

private:
    bool complete_ = false;
    int up_ = -1;
    int down_ = -1;
};

// One list of (entity, orientation) per entity, kept as flat arrays. An index outside the
// entities has no adjacents (count 0, null pointers).
class TVDATACARRIER_API Adjacent {
public:
    using List = std::vector<qnvec::SmallSet<std::pair<int, int>, 4>>;

    Adjacent() = default;
    explicit Adjacent(const List& list);
    int getNumberOfEntities() const { return static_cast<int>(start_.empty() ? 0 : start_.size() - 1); }
    int getNumberOfAdjacents(int i) const;
    // That many entity numbers, and as many orientations (+1 or -1 as set).
    const int* getAdjacents(int i) const;
    const int* getAdjacentOrientations(int i) const;

private:
    std::vector<int> start_;
    std::vector<int> entities_;
    std::vector<int> orientations_;
};

}  // namespace qndatacarrier

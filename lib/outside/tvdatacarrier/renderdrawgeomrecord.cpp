// The records of the render carriers: a version, the base fields, the contents of the carrier's
// dimension, then the fields of its class. Reading fills a fresh carrier that is assigned only
// when the whole record was read and checked.
#include "renderdrawgeom.h"

#include <array>

#include "recordio.h"

#undef QN_SRC
#define QN_SRC (std::string("renderdrawgeom"))

namespace qndatacarrier {

namespace {

using record::Reader;
using record::writeList;

void writeBox(OSerialStream& os, const BoundingBox1D& b) { os << b.getMinX() << b.getMaxX(); }
void writeBox(OSerialStream& os, const BoundingBox2D& b) { os << b.getMinX() << b.getMaxX() << b.getMinY() << b.getMaxY(); }
void writeBox(OSerialStream& os, const BoundingBox3D& b) {
    os << b.getMinX() << b.getMaxX() << b.getMinY() << b.getMaxY() << b.getMinZ() << b.getMaxZ();
}

template <int N>
std::array<float, N> floats(Reader& in) {
    std::array<float, N> f{};
    in.stream().read(f.data(), N);
    return f;
}

BoundingBox1D readBox1(Reader& in) {
    const auto f = floats<2>(in);
    return BoundingBox1D(f[0], f[1]);
}
BoundingBox2D readBox2(Reader& in) {
    const auto f = floats<4>(in);
    return BoundingBox2D(f[0], f[1], f[2], f[3]);
}
BoundingBox3D readBox3(Reader& in) {
    const auto f = floats<6>(in);
    return BoundingBox3D(f[0], f[1], f[2], f[3], f[4], f[5]);
}

void writeAdjacent(OSerialStream& os, const Adjacent& a) {
    os << a.getNumberOfEntities();
    for (int i = 0; i < a.getNumberOfEntities(); ++i) {
        const int n = a.getNumberOfAdjacents(i);
        os << n;
        if (n > 0) {
            os.write(a.getAdjacents(i), static_cast<std::uint64_t>(n));
            os.write(a.getAdjacentOrientations(i), static_cast<std::uint64_t>(n));
        }
    }
}

Adjacent readAdjacent(Reader& in) {
    Adjacent::List list;
    std::vector<int> e, o;
    in.elements(list, in.count(4, "adjacency"), [&](auto& set) {
        const std::size_t n = in.count(8, "adjacents");
        in.values(e, n);
        in.values(o, n);
        for (std::size_t k = 0; k < n; ++k) set.insert({e[k], o[k]});
    });
    return Adjacent(list);
}

// Vertices as flat floats, F floats per vertex.
template <class E>
void writeVertices(OSerialStream& os, const E& e, int f) {
    os << e.getNumberOfVertices();
    if (e.getNumberOfVertices() > 0)
        os.write(e.getVertexArray(), static_cast<std::uint64_t>(e.getNumberOfVertices()) * static_cast<std::uint64_t>(f));
}

std::vector<float> readVertices(Reader& in, int f) {
    const std::size_t n = in.count(4 * static_cast<std::uint64_t>(f), "vertices");
    std::vector<float> v;
    in.values(v, n * static_cast<std::size_t>(f));
    return v;
}

template <class C>
void writeCurve(OSerialStream& os, const C& c, int f) {
    os << c.isValid();
    writeBox(os, c.getBoundingBox());
    writeVertices(os, c, f);
}

template <class T>
void writeTriangles(OSerialStream& os, const T& t) {
    os << t.getNumberOfTriangles();
    if (t.getNumberOfTriangles() > 0)
        os.write(t.getTriangleArray(), 3 * static_cast<std::uint64_t>(t.getNumberOfTriangles()));
}

std::vector<int> readTriangles(Reader& in) {
    const std::size_t n = in.count(12, "triangles");
    std::vector<int> t;
    in.values(t, 3 * n);
    return t;
}

void writeTable(OSerialStream& os, const std::vector<std::vector<int>>& t) {
    os << static_cast<int>(t.size());
    for (const auto& l : t) writeList(os, l);
}

std::vector<std::vector<int>> readTable(Reader& in, const char* what) {
    std::vector<std::vector<int>> t;
    in.elements(t, in.count(4, what), [&](std::vector<int>& l) { l = in.list<int>(what); });
    return t;
}

void writeTable2(OSerialStream& os, const std::vector<std::vector<double>>& rows) {
    os << static_cast<int>(rows.size());
    for (const auto& r : rows) writeList(os, r);
}

std::vector<std::vector<double>> readRows(record::Reader& in, const char* what) {
    std::vector<std::vector<double>> rows;
    in.elements(rows, in.count(4, what), [&](std::vector<double>& r) { r = in.list<double>(what); });
    return rows;
}

}  // namespace

void RenderDrawGeom::writeBase(OSerialStream& os) const {
    os << record::c_version << static_cast<int>(id) << label << static_cast<int>(type);
}

void RenderDrawGeom::readBase(ISerialStream& is) {
    Reader in(is, "renderdrawgeom");
    in.version();
    id = in.integer();
    label = in.text();
    type = in.integer();
}

void RenderDrawGeom3D::writeContents(OSerialStream& os) const {
    os << getNumberOfPoints();
    for (const Point3D& p : points_) os << p.x << p.y << p.z;
    os << getNumberOfCurves();
    for (const Curve3D& c : curves_) writeCurve(os, c, 3);
    os << getNumberOfSheets();
    for (const Sheet3D& s : sheets_) {
        os << s.isValid() << s.isComplete() << s.getUpSolid() << s.getDownSolid();
        writeBox(os, s.getBoundingBox());
        writeVertices(os, s, 6);
        writeTriangles(os, s);
    }
    os << getNumberOfSolids();
    for (const BoundingBox3D& b : solidBoxes_) writeBox(os, b);
    writeBox(os, box_);
    for (const auto& row : adjacent_)
        for (const Adjacent& a : row) writeAdjacent(os, a);
    writeList(os, pointVertexNumbers);
    writeTable(os, curveVertexNumbers);
    writeTable(os, sheetVertexNumbers);
}

void RenderDrawGeom3D::readContents(ISerialStream& is) {
    Reader in(is, "renderdrawgeom");
    in.elements(points_, in.count(24, "points"), [&](Point3D& p) { is >> p.x >> p.y >> p.z; });
    in.elements(curves_, in.count(1 + 24 + 4, "curves"), [&](Curve3D& c) {
        c.setValid(in.flag());
        c.setBoundingBox(readBox3(in));
        const std::vector<float> v = readVertices(in, 3);
        c.reserve(static_cast<int>(v.size() / 3));
        for (std::size_t k = 0; k < v.size(); k += 3) c.appendVertex(v[k], v[k + 1], v[k + 2]);
    });
    in.elements(sheets_, in.count(2 + 8 + 24 + 8, "sheets"), [&](Sheet3D& s) {
        s.setValid(in.flag());
        s.setComplete(in.flag());
        s.setUpSolid(in.integer());
        s.setDownSolid(in.integer());
        s.setBoundingBox(readBox3(in));
        const std::vector<float> v = readVertices(in, 6);
        const std::vector<int> t = readTriangles(in);
        const bool valid = s.isValid();
        s.allocate(static_cast<int>(v.size() / 6), static_cast<int>(t.size() / 3));
        s.setValid(valid);
        for (std::size_t k = 0; k < v.size() / 6; ++k) {
            const float* x = &v[6 * k];
            s.setVertex(static_cast<int>(k), x[0], x[1], x[2], x[3], x[4], x[5]);
        }
        for (std::size_t k = 0; k < t.size() / 3; ++k)
            s.setTriangle(static_cast<int>(k), t[3 * k], t[3 * k + 1], t[3 * k + 2]);
    });
    in.elements(solidBoxes_, in.count(24, "solids"), [&](BoundingBox3D& b) { b = readBox3(in); });
    box_ = readBox3(in);
    for (auto& row : adjacent_)
        for (Adjacent& a : row) a = readAdjacent(in);
    pointVertexNumbers = in.list<int>("point vertex numbers");
    curveVertexNumbers = readTable(in, "curve vertex numbers");
    sheetVertexNumbers = readTable(in, "sheet vertex numbers");
}

void RenderDrawGeom2D::writeContents(OSerialStream& os) const {
    writeList(os, std::vector<float>(reinterpret_cast<const float*>(points_.data()),
                                     reinterpret_cast<const float*>(points_.data()) + 2 * points_.size()));
    os << getNumberOfCurves();
    for (const Curve2D& c : curves_) {
        writeCurve(os, c, 2);
        os << c.getUpFace() << c.getDownFace();
    }
    os << getNumberOfFaces();
    for (const Face2D& f : faces_) {
        os << f.isValid();
        writeBox(os, f.getBoundingBox());
        writeVertices(os, f, 2);
        writeTriangles(os, f);
    }
    writeBox(os, box_);
    writeAdjacent(os, curveToPoint_);
    writeAdjacent(os, faceToPoint_);
    writeAdjacent(os, faceToCurve_);
}

void RenderDrawGeom2D::readContents(ISerialStream& is) {
    Reader in(is, "renderdrawgeom");
    const std::vector<float> p = in.list<float>("points");
    if (p.size() % 2 != 0) in.fail("odd number of point coordinates");
    points_.resize(p.size() / 2);
    for (std::size_t k = 0; k < points_.size(); ++k) points_[k] = {p[2 * k], p[2 * k + 1]};
    in.elements(curves_, in.count(1 + 16 + 4 + 8, "curves"), [&](Curve2D& c) {
        c.setValid(in.flag());
        c.setBoundingBox(readBox2(in));
        const std::vector<float> v = readVertices(in, 2);
        for (std::size_t k = 0; k < v.size(); k += 2) c.appendVertex(v[k], v[k + 1]);
        c.setUpFace(in.integer());
        c.setDownFace(in.integer());
    });
    in.elements(faces_, in.count(1 + 16 + 8, "faces"), [&](Face2D& f) {
        const bool valid = in.flag();
        f.setBoundingBox(readBox2(in));
        const std::vector<float> v = readVertices(in, 2);
        const std::vector<int> t = readTriangles(in);
        f.allocate(static_cast<int>(v.size() / 2), static_cast<int>(t.size() / 3));
        f.setValid(valid);
        for (std::size_t k = 0; k < v.size() / 2; ++k) f.setVertex(static_cast<int>(k), v[2 * k], v[2 * k + 1]);
        for (std::size_t k = 0; k < t.size() / 3; ++k)
            f.setTriangle(static_cast<int>(k), t[3 * k], t[3 * k + 1], t[3 * k + 2]);
    });
    box_ = readBox2(in);
    curveToPoint_ = readAdjacent(in);
    faceToPoint_ = readAdjacent(in);
    faceToCurve_ = readAdjacent(in);
}

void RenderDrawGeom1D::writeContents(OSerialStream& os) const {
    writeList(os, std::vector<float>(reinterpret_cast<const float*>(points_.data()),
                                     reinterpret_cast<const float*>(points_.data()) + points_.size()));
    os << getNumberOfCurves();
    for (const Curve1D& c : curves_) writeCurve(os, c, 1);
    writeBox(os, box_);
    writeAdjacent(os, curveToPoint_);
}

void RenderDrawGeom1D::readContents(ISerialStream& is) {
    Reader in(is, "renderdrawgeom");
    const std::vector<float> p = in.list<float>("points");
    points_.resize(p.size());
    for (std::size_t k = 0; k < p.size(); ++k) points_[k].x = p[k];
    in.elements(curves_, in.count(1 + 8 + 4, "curves"), [&](Curve1D& c) {
        c.setValid(in.flag());
        c.setBoundingBox(readBox1(in));
        for (const float x : readVertices(in, 1)) c.appendVertex(x);
    });
    box_ = readBox1(in);
    curveToPoint_ = readAdjacent(in);
}

// Write: base, contents, own fields. Read: into a fresh object, checked, then assigned; the
// record's type code must be one this class makes.
#define TV_CARRIER_RECORD(CLASS, WRITE_OWN, READ_OWN)                  \
    void CLASS::serializeRaw(OSerialStream& os, qnbase::Prop&) const { \
        writeBase(os);                                                 \
        writeContents(os);                                             \
        WRITE_OWN                                                      \
    }                                                                  \
    void CLASS::deserializeRaw(ISerialStream& is) {                    \
        CLASS fresh;                                                   \
        fresh.readBase(is);                                            \
        fresh.readContents(is);                                        \
        Reader in(is, "renderdrawgeom");                               \
        READ_OWN                                                       \
        fresh.checkRecord(in);                                         \
        *this = std::move(fresh);                                      \
    }

void RenderDrawGeom::checkRecordType(int lo, int hi) const {
    if (type < lo || type > hi)
        throw qnbase::Exception("renderdrawgeom", __LINE__, "Invalid_render_data_record",
                                getClassID() + " with type " + std::to_string(type));
}

void RenderDraw3D::checkRecord(record::Reader&) const { checkRecordType(TYPE3D_SHADED, TYPE3D_SELECTION); }
void RenderGeom3D::checkRecord(record::Reader&) const { checkRecordType(0, 0); }
void RenderDraw2D::checkRecord(record::Reader&) const { checkRecordType(TYPE2D_SHADED, TYPE2D_POINTS); }
void RenderGeom2D::checkRecord(record::Reader&) const { checkRecordType(1, 1); }
void RenderDrawProj2D::checkRecord(record::Reader& in) const {
    checkRecordType(TYPE2D_SHADED, TYPE2D_SHADED);
    if (getNumberOfFaces() != 0) in.fail("work-plane carrier with faces");
    if (pointTypes_.size() != static_cast<std::size_t>(getNumberOfPoints()) ||
        curveTypes_.size() != static_cast<std::size_t>(getNumberOfCurves()))
        in.fail("display types do not match the entities");
}
void RenderDraw1D::checkRecord(record::Reader&) const { checkRecordType(TYPE1D_LINE, TYPE1D_POINTS); }
void RenderGeom1D::checkRecord(record::Reader&) const { checkRecordType(2, 2); }

TV_CARRIER_RECORD(RenderDraw3D, os << flags_;, fresh.flags_ = in.integer();)
TV_CARRIER_RECORD(RenderGeom3D,
                  writeList(os, pointMap_);
                  writeList(os, edgeMap_); writeList(os, faceMap_); writeList(os, domainMap_);
                  , fresh.pointMap_ = in.list<int>("point map"); fresh.edgeMap_ = in.list<int>("edge map");
                  fresh.faceMap_ = in.list<int>("face map"); fresh.domainMap_ = in.list<int>("domain map");)
TV_CARRIER_RECORD(RenderDraw2D,
                  os << flags_;
                  writeTable2(os, snapCoord_); os << static_cast<int>(features_.size());
                  for (const Feature& f : features_) {
                      os << f.set;
                      writeList(os, f.ints);
                      writeList(os, f.values);
                  },
                  fresh.flags_ = in.integer();
                  fresh.snapCoord_ = readRows(in, "snap coordinates");
                  if (in.count(5, "feature data") != fresh.features_.size()) in.fail("feature data count");
                  for (Feature& f : fresh.features_) {
                      f.set = in.flag();
                      f.ints = in.list<int>("feature ints");
                      f.values = in.list<double>("feature values");
                  })
TV_CARRIER_RECORD(RenderGeom2D, , )
TV_CARRIER_RECORD(RenderDrawProj2D,
                  os << flags_;
                  writeList(os, pointTypes_); writeList(os, curveTypes_); writeTable2(os, snapCoord_);
                  , fresh.flags_ = in.integer(); fresh.pointTypes_ = in.list<int>("point types");
                  fresh.curveTypes_ = in.list<int>("curve types");
                  fresh.snapCoord_ = readRows(in, "snap coordinates");)
TV_CARRIER_RECORD(RenderDraw1D, os << flags_; writeList(os, snapCoord_);
                  , fresh.flags_ = in.integer(); fresh.snapCoord_ = in.list<double>("snap coordinates");)
TV_CARRIER_RECORD(RenderGeom1D, , )

#undef TV_CARRIER_RECORD

}  // namespace qndatacarrier

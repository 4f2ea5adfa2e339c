// PostData of the stand-in extended-mesh library.
#include "postdata.h"

#include "exception.h"
#include "standinrecorder.h"
#include "xmesh.h"

using Rec = standin::StandInRecorder;

// An int list as its values in brackets.
void recordArg(Rec::Args& a, const Array<int, 1>& v) {
    a.raw("[");
    for (std::uint64_t i = 0; i < v.extent(0); ++i) {
        if (i) a.raw(", ");
        a.add(v(i));
    }
    a.raw("]");
}

namespace {

Rec& rec() {
    return xmesh::standin::recorder();
}

}  // namespace

#define QN_RECORD(...)                                \
    do {                                              \
        if (!rec().quiet()) rec().call(__VA_ARGS__); \
    } while (false)

PostData::PostData() = default;

PostData::PostData(int a, int b) {
    QN_RECORD("PostData", false, false, a, b);
}

PostData::PostData(const PostData& other) = default;

PostData& PostData::operator=(const PostData& other) = default;

PostData::~PostData() = default;

void PostData::serializeRaw(OSerialStream&, qnbase::Prop&) const {
    QN_THROW("Unsupported_xmesh_operation", "PostData::serializeRaw");
}

void PostData::deserializeRaw(ISerialStream&) {
    QN_THROW("Unsupported_xmesh_operation", "PostData::deserializeRaw");
}

std::string PostData::getClassID() const {
    return "TvPostData";
}

void PostData::setNPoints(int n) {
    QN_RECORD("setNPoints", false, false, n);
    nPoints_ = n;
}

void PostData::setNData(int n) {
    QN_RECORD("setNData", false, false, n);
    nData_ = n;
}

void PostData::setCounts(int sdim, int nPoints, int nPointsD, int nData, int nElemsT, int nRowsT, int nGroups) {
    sdim_ = sdim;
    nPoints_ = nPoints;
    nPointsD_ = nPointsD;
    nData_ = nData;
    nElemsT_ = nElemsT;
    nRowsT_ = nRowsT;
    nGroups_ = nGroups;
}

void PostData::share(const PostData& other) {
    QN_RECORD("share", false, false, &other);
}

void PostData::clear() {
    QN_RECORD("clear", false, false);
    *this = PostData();
}

std::uint64_t PostData::getSizeInMemory() const {
    QN_RECORD("getSizeInMemory", false, false);
    return rec().result<std::uint64_t>("getSizeInMemory", 0);
}

double PostData::getElemVolume() const {
    QN_RECORD("getElemVolume", false, false);
    return rec().result("getElemVolume", 0.0);
}

bool PostData::isEqualMesh(const PostData& other, double tol) const {
    QN_RECORD("isEqualMesh", false, false, &other, tol);
    return rec().result("isEqualMesh", false);
}

void PostData::setD(const Rows& rows, const IntVec& list, bool flag) {
    QN_RECORD("setD", false, false, rows, list, flag);
}

void PostData::getPMinMaxNoNaN(const Array<int, 1>& list, DoubleVec& out) const {
    QN_RECORD("getPMinMaxNoNaN", false, false, list);
    out = rec().result("getPMinMaxNoNaN", DoubleVec());
}

void PostData::getDMinMax(int n, DoubleVec& out, bool flag) const {
    QN_RECORD("getDMinMax", false, false, n, flag);
    out = rec().result("getDMinMax", DoubleVec());
}

double PostData::maxDataNorm(const Array<int, 1>& list) const {
    QN_RECORD("maxDataNorm", false, false, list);
    return rec().result("maxDataNorm", 0.0);
}

// Masks as lists of booleans.
struct BoolList {
    const std::vector<bool>& v;
};

void recordArg(Rec::Args& a, const BoolList& b) {
    a.raw("[");
    for (std::size_t i = 0; i < b.v.size(); ++i) {
        if (i) a.raw(", ");
        a.add(static_cast<bool>(b.v[i]));
    }
    a.raw("]");
}

void recordArg(Rec::Args& a, const Array<double, 1>& v) {
    a.raw("[");
    for (std::uint64_t i = 0; i < v.extent(0); ++i) {
        if (i) a.raw(", ");
        a.add(v(i));
    }
    a.raw("]");
}

// A matrix as its rows.
void recordArg(Rec::Args& a, const Array<double, 2>& m) {
    a.raw("[");
    for (std::uint64_t i = 0; i < m.extent(0); ++i) {
        if (i) a.raw(", ");
        a.raw("[");
        for (std::uint64_t j = 0; j < m.extent(1); ++j) {
            if (j) a.raw(", ");
            a.add(m(i, j));
        }
        a.raw("]");
    }
    a.raw("]");
}

#define QN_POST_OP(op, ...) QN_RECORD(#op, false, false __VA_OPT__(, ) __VA_ARGS__)

int PostData::addPoint(const Array<double, 1>& first, const Array<double, 1>& second, int n) {
    QN_POST_OP(addPoint, first, second, n);
    return rec().result("addPoint", 0);
}

void PostData::affineTransform(const Array<double, 2>& m, const Array<double, 1>& v) {
    QN_POST_OP(affineTransform, m, v);
}

void PostData::affineTransformD(const Array<double, 2>& m, const Array<double, 1>& v, const IntVec& l1,
                                const IntVec& l2) {
    QN_POST_OP(affineTransformD, m, v, l1, l2);
}

void PostData::scalePoints(double f) { QN_POST_OP(scalePoints, f); }
void PostData::scalePoints(const Array<double, 1>& f) { QN_POST_OP(scalePoints, f); }
void PostData::scaleData(double f) { QN_POST_OP(scaleData, f); }
void PostData::scaleData(double f, const Array<int, 1>& rows) { QN_POST_OP(scaleData, f, rows); }
void PostData::scaleElems(const PostData& source, double f) { QN_POST_OP(scaleElems, &source, f); }
void PostData::shiftData(double x) { QN_POST_OP(shiftData, x); }

void PostData::cylProjection(const Array<double, 1>& first, const Array<double, 1>& second, double x1, double x2,
                             const Array<double, 2>& m) {
    QN_POST_OP(cylProjection, first, second, x1, x2, m);
}

void PostData::dataProjection(const IntVec& l1, const IntVec& l2, bool flag) {
    QN_POST_OP(dataProjection, l1, l2, flag);
}

void PostData::setDataProj(const DoubleVec& v) { QN_POST_OP(setDataProj, v); }
void PostData::embed(int n) { QN_POST_OP(embed, n); }
void PostData::copyNormalsToD(int n) { QN_POST_OP(copyNormalsToD, n); }
void PostData::copyD(const PostData& source) { QN_POST_OP(copyD, &source); }
void PostData::copyD(const PostData& source, int i1, int i2, int i3) { QN_POST_OP(copyD, &source, i1, i2, i3); }
void PostData::copyD(const PostData& source, const Array<int, 1>& l) { QN_POST_OP(copyD, &source, l); }

void PostData::copyD(const PostData& source, const Array<int, 1>& l1, const Array<int, 1>& l2) {
    QN_POST_OP(copyD, &source, l1, l2);
}

void PostData::copyD(const List& list, const PostData& source, int n) { QN_POST_OP(copyD, list, &source, n); }
void PostData::copyP(const PostData& source, int i1, int i2) { QN_POST_OP(copyP, &source, i1, i2); }
void PostData::copyT(const PostData& source) { QN_POST_OP(copyT, &source); }
void PostData::copyDtoP(const PostData& source, const Array<int, 1>& l) { QN_POST_OP(copyDtoP, &source, l); }
void PostData::copyPtoD(const PostData& source, const Array<int, 1>& l) { QN_POST_OP(copyPtoD, &source, l); }
void PostData::transposeD(const PostData& source) { QN_POST_OP(transposeD, &source); }
void PostData::concat(int n) { QN_POST_OP(concat, n); }
void PostData::concat(const List& list, bool flag) { QN_POST_OP(concat, list, flag); }

void PostData::concatSolNum(DoubleVec& v, int i1, int i2, bool flag, const Rows& rows, int i3) {
    QN_POST_OP(concatSolNum, v, i1, i2, flag, rows, i3);
    v.clear();
}

void PostData::boundary(const PostData& source, bool b1, bool b2, bool b3, bool b4) {
    QN_POST_OP(boundary, &source, b1, b2, b3, b4);
}

void PostData::delaunay() { QN_POST_OP(delaunay); }
void PostData::decomposeEdgeChains() { QN_POST_OP(decomposeEdgeChains); }
void PostData::invertElements() { QN_POST_OP(invertElements); }
void PostData::invertInvertedElements() { QN_POST_OP(invertInvertedElements); }

void PostData::filterData(int i1, int i2, double x) { QN_POST_OP(filterData, i1, i2, x); }
void PostData::filterDataRows(const Array<int, 1>& rows) { QN_POST_OP(filterDataRows, rows); }
void PostData::filterElems(int n, double x) { QN_POST_OP(filterElems, n, x); }

void PostData::filterElemsThreshold(const PostData& source, int n, const IntVec& l, double x) {
    QN_POST_OP(filterElemsThreshold, &source, n, l, x);
}

void PostData::filterPoints(const IntVec& l) { QN_POST_OP(filterPoints, l); }
void PostData::filterPoints(int n, const IntVec& l) { QN_POST_OP(filterPoints, n, l); }
void PostData::filterPoints(int n, double x1, double x2) { QN_POST_OP(filterPoints, n, x1, x2); }
void PostData::filterPoints(const std::vector<bool>& mask) { QN_POST_OP(filterPoints, BoolList{mask}); }
void PostData::filterPointsRandom(int n, double x) { QN_POST_OP(filterPointsRandom, n, x); }
void PostData::removeNaNInfElems(bool b1, bool b2) { QN_POST_OP(removeNaNInfElems, b1, b2); }
void PostData::removeOutsideBox(const Array<double, 1>& box) { QN_POST_OP(removeOutsideBox, box); }

void PostData::pack(bool b1, bool b2, bool b3, bool b4, const IntVec& l) { QN_POST_OP(pack, b1, b2, b3, b4, l); }

void PostData::generatePointPartition(const PostData& source, int n, const IntVec& l) {
    QN_POST_OP(generatePointPartition, &source, n, l);
}

void PostData::sortByCoordinate(int n) { QN_POST_OP(sortByCoordinate, n); }
void PostData::sortByData(int n) { QN_POST_OP(sortByData, n); }

void PostData::groupSplit(List& parts) const {
    QN_POST_OP(groupSplit, parts);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        PostData* part = parts[k].get();
        if (!part || part == this) continue;
        std::vector<std::size_t> columns;
        for (std::size_t j = 0; j < grouping_.size(); ++j)
            if (grouping_[j] == static_cast<int>(k)) columns.push_back(j);
        PostData out;
        for (const auto& row : p_) {
            DoubleVec r;
            for (std::size_t j : columns)
                if (j < row.size()) r.push_back(row[j]);
            out.p_.push_back(std::move(r));
        }
        for (const auto& row : d_) {
            DoubleVec r;
            for (std::size_t j : columns)
                if (j < row.size()) r.push_back(row[j]);
            out.d_.push_back(std::move(r));
        }
        out.grouping_.assign(columns.size(), static_cast<int>(k));
        out.sdim_ = sdim_;
        out.nData_ = nData_;
        out.nPoints_ = out.nPointsD_ = static_cast<int>(columns.size());
        out.nGroups_ = 1;
        *part = std::move(out);
    }
}

void PostData::smoothData(const IntVec& l1, const IntVec& l2, bool flag, double x) {
    QN_POST_OP(smoothData, l1, l2, flag, x);
}

void PostData::setDConditional(double value, int n, const IntVec& l1, const IntVec& l2, bool flag) {
    QN_POST_OP(setDConditional, value, n, l1, l2, flag);
}

void PostData::filterParticles(double x) { QN_POST_OP(filterParticles, x); }
void PostData::createRibbon(int i1, int i2) { QN_POST_OP(createRibbon, i1, i2); }

void PostData::autoFocusRays(DoubleVec& first, DoubleVec& second, int n, DoubleVec& out) {
    QN_POST_OP(autoFocusRays, first, second, n);
    first.clear();
    second.clear();
    out = rec().result("autoFocusRays", DoubleVec());
}

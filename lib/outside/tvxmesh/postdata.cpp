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

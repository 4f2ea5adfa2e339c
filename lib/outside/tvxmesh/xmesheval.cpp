// Result evaluation of the stand-in extended mesh: recorded calls, scripted extremes.
#include "xmesh.h"

#include "postdata.h"
#include "runinfo.h"
#include "standinrecorder.h"

namespace {

::standin::StandInRecorder& rec() {
    return xmesh::standin::recorder();
}

}  // namespace

#define QN_RECORD_RUN(op, info, ...) \
    if (!rec().quiet()) rec().call(op, locked(), (info).hasjRunnable(), __VA_ARGS__)

void Xmesh::postCoord(qnbase::PropPtr& p, qnbase::PropPtr& q) {
    if (!rec().quiet()) rec().call("postCoord", locked(), false, p, q);
}

void Xmesh::postEval(const StrVec& exprs, qnbase::PropPtr& p, std::shared_ptr<PostData> data,
                     qnutil::RunInfo& info) {
    QN_RECORD_RUN("postEval", info, exprs, p, data);
}

void Xmesh::postInt(const StrVec& exprs, qnbase::PropPtr& p, qnbase::PropPtr& q, qnutil::RunInfo& info) {
    QN_RECORD_RUN("postInt", info, exprs, p, q);
}

void Xmesh::postSum(const StrVec& exprs, qnbase::PropPtr& p, qnbase::PropPtr& q, qnutil::RunInfo& info) {
    QN_RECORD_RUN("postSum", info, exprs, p, q);
}

void Xmesh::postMinMax(const StrVec& exprs, const StrVec& exprs2, qnbase::PropPtr& p, DoubleVec& a, DoubleVec& b,
                       DoubleVec& c, qnutil::RunInfo& info) {
    QN_RECORD_RUN("postMinMax", info, exprs, exprs2, p, a.size(), b.size(), c.size());
    a = rec().result("postMinMax", std::move(a));
    b = rec().result("postMinMax", std::move(b));
    c = rec().result("postMinMax", std::move(c));
}

void Xmesh::postParticlePlot(qnbase::PropPtr& p, std::shared_ptr<PostData> data, qnutil::RunInfo& info) {
    QN_RECORD_RUN("postParticlePlot", info, p, data);
}

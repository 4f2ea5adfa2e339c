// PostInterp of the stand-in extended-mesh library, with the extended mesh's factory of it
// and the full solution it evaluates with.
#include "postinterp.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "exception.h"
#include "solution.h"
#include "postdata.h"
#include "runinfo.h"
#include "standinrecorder.h"
#include "xmesh.h"

namespace {

::standin::StandInRecorder& rec() {
    return xmesh::standin::recorder();
}

}  // namespace

std::shared_ptr<PostInterp> Xmesh::createPostInterp(qnbase::PropPtr& p, const Array<double, 2>& points) {
    if (!rec().quiet()) {
        std::vector<double> values(points.data(), points.data() + points.size());
        rec().call("createPostInterp", locked(), false, p, points.extent(0), points.extent(1), values);
    }
    return std::make_shared<PostInterp>(model_);
}

PostInterp::PostInterp(std::shared_ptr<const XModel> model) : model_(model.get()), modelShare_(std::move(model)) {}

PostInterp::~PostInterp() = default;

void PostInterp::setCancel(const qnutil::CancelFlag* cancel) {
    if (!rec().quiet()) rec().call("setCancel", model_->heldByThisThread(), false, cancel ? "set" : "null");
    cancel_.store(cancel);
}

void PostInterp::eval(const StrVec& exprs, qnbase::PropPtr& p, FullSol&, PostData& data, qnutil::RunInfo& info) {
    if (!rec().quiet()) rec().call("eval", model_->heldByThisThread(), info.hasjRunnable(), exprs, p, &data);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (rec().latched("eval.wait")) {
        const qnutil::CancelFlag* cancel = cancel_.load();
        // The flag is set from another thread while this one waits.
        if (cancel && cancel->load(std::memory_order_relaxed) != 0) QN_THROW("<CANCEL>");
        if (std::chrono::steady_clock::now() > deadline) QN_THROW("Stand_in_latch_timeout", "eval.wait");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void PostInterp::evalJac(const StrVec& exprs, qnbase::PropPtr& p, qnbase::PropPtr& q) {
    if (!rec().quiet()) rec().call("evalJac", model_->heldByThisThread(), false, exprs, p, q);
}

void PostInterp::evalJac2(const StrVec& exprs, qnbase::PropPtr& p, qnbase::PropPtr& q) {
    if (!rec().quiet()) rec().call("evalJac2", model_->heldByThisThread(), false, exprs, p, q);
}

void PostInterp::setPoints(PostData& data, int a, int b) {
    if (!rec().quiet()) rec().call("setPoints", model_->heldByThisThread(), false, &data, a, b);
}

void PostInterp::setVar(const std::string& name, PostData& data) {
    if (!rec().quiet()) rec().call("setVar", model_->heldByThisThread(), false, name, &data);
}

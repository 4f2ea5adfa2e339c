// PostInterp, the result interpolator of the outside extended-mesh library (stand-in).
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "cancelstophandler.h"
#include "prop.h"
#include "tvxmesh_export.h"
#include "wsbox.h"

class FullSol;
class PostData;
class XModel;
namespace qnutil {
class RunInfo;
}  // namespace qnutil

// An interpolator of one extended mesh, made by Xmesh::createPostInterp. Its first member is
// the model of its extended mesh, which it keeps alive. Every operation is recorded in
// xmesh::standin::recorder() with its arguments and whether the caller holds the model's
// lock (eval also whether the run information is bound to a Java runnable); nothing is
// computed. setCancel records "null" or "set". eval, after it is recorded, waits while the
// recorder's latch "eval.wait" is armed, polling the cancel address: a non-zero flag there
// throws "<CANCEL>" (source "postinterp"), and a wait past 10 s "Stand_in_latch_timeout".
class TVXMESH_API PostInterp {
public:
    using StrVec = qnbase::VecStr;

    explicit PostInterp(std::shared_ptr<const XModel> model);
    PostInterp(const PostInterp&) = delete;
    PostInterp& operator=(const PostInterp&) = delete;
    ~PostInterp();

    const XModel& getXModel() const { return *model_; }

    // The address of a cancel flag (non-zero: cancelled), or null for none.
    void setCancel(const qnutil::CancelFlag* cancel);
    const qnutil::CancelFlag* getCancel() const { return cancel_.load(); }

    void eval(const StrVec& exprs, qnbase::PropPtr& p, FullSol& sol, PostData& data, qnutil::RunInfo& info);
    void evalJac(const StrVec& exprs, qnbase::PropPtr& p, qnbase::PropPtr& q);
    void evalJac2(const StrVec& exprs, qnbase::PropPtr& p, qnbase::PropPtr& q);
    void setPoints(PostData& data, int a, int b);
    void setVar(const std::string& name, PostData& data);

private:
    const XModel* model_;
    std::shared_ptr<const XModel> modelShare_;
    std::atomic<const qnutil::CancelFlag*> cancel_{nullptr};
};

QN_WS_FAMILY(PostInterp);

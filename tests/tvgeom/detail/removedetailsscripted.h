// Scripted stand-ins for the tests of automatic detail removal: ScriptedOperation, a remove-details
// operation of a given render level that finds or not, may write a record and runs a hook, and
// ScriptedGeom3Virtual, whose virtualizeAux writes scripted output keys or throws. Free of
// GoogleTest.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "automaticvirtualprocess.h"
#include "exception.h"
#include "geom3virtual.h"
#include "prop.h"
#include "removedetailsoperation.h"

namespace removedetailstest {

// An operation whose answer is fixed: apply counts its calls, runs the hook (with the process
// and the geometry), and when it finds writes a record named name ("VirtOpContinue" 1,
// "VirtOpName", "hasError" 0) into out unless record is false.
class ScriptedOperation : public qngeom::RemoveDetailsOperation {
public:
    using Hook = std::function<void(qngeom::AutomaticVirtualProcess&, Geom3Virtual&)>;

    ScriptedOperation(int level, bool finds, std::string name = "Scripted", Hook hook = {}, bool record = true)
        : level_(level), finds_(finds), record_(record), name_(std::move(name)), hook_(std::move(hook)) {}

    qngeom::RenderingMesh::RenderLevel getRenderLevel() const override {
        return static_cast<qngeom::RenderingMesh::RenderLevel>(level_);
    }
    bool apply(qngeom::AutomaticVirtualProcess& process, Geom3Virtual& geom, qnbase::Prop& out) override {
        calls_.fetch_add(1);
        renderAtApply_ = process.hasRendering();
        if (hook_) hook_(process, geom);
        if (!finds_) return false;
        if (record_) {
            out.setInt("VirtOpContinue", 1);
            out.setString("VirtOpName", name_);
            out.setInt("hasError", 0);
        }
        return true;
    }

    int calls() const { return calls_.load(); }
    // Whether the process held render data when apply ran last.
    bool renderAtApply() const { return renderAtApply_; }

private:
    int level_;
    bool finds_;
    bool record_;
    std::string name_;
    Hook hook_;
    std::atomic<int> calls_{0};
    bool renderAtApply_ = false;
};

// What ScriptedGeom3Virtual::virtualizeAux does at its next calls.
struct VirtualizeScript {
    // Throw qnbase::Exception with this key (file "removedetailsscripted") before anything.
    std::string throwKey;
    // Run the real virtualizeAux first.
    bool callBase = false;
    // Output keys written after it (setVectorInt, setInt).
    std::map<std::string, std::vector<int>> vectors;
    std::map<std::string, int> ints;
};

// A virtual 3-D geometry whose virtualizeAux follows a script, so that the requests can be
// tested before the collapse and region operations of the virtual layer exist.
class ScriptedGeom3Virtual : public Geom3Virtual {
public:
    using Geom3Virtual::Geom3Virtual;

    void virtualizeAux(qnbase::Prop& in, qnbase::Prop& out, std::shared_ptr<qngeom::DomAdj>& adj) override {
        ++calls;
        if (!script.throwKey.empty()) throw qnbase::Exception("removedetailsscripted", __LINE__, script.throwKey);
        if (script.callBase) Geom3Virtual::virtualizeAux(in, out, adj);
        for (const auto& [key, v] : script.vectors) out.setVectorInt(key, qnbase::VecInt(v.begin(), v.end()));
        for (const auto& [key, v] : script.ints) out.setInt(key, v);
    }

    VirtualizeScript script;
    int calls = 0;
};

} // namespace removedetailstest

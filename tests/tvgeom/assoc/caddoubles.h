// FakeCad, a CAD-kernel double for the manager's tests: scripted import associations, the
// arguments of every call recorded, conversions to CadTestPart copies, the other slots refused.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "../../jni/cadtestpart.h"
#include "exception.h"
#include "geom.h"
#include "icadgeomutil.h"

namespace cadtest {

class FakeCad : public ICadGeomUtil {
public:
    // What one calcImportAssoc call was given.
    struct ImportCall {
        std::vector<std::shared_ptr<Geom>> inputs, outputs;
        std::vector<qnvec::Vector<int>> first, second;
    };

    // Installs a new double as the CAD kernel; clear() removes it.
    static std::shared_ptr<FakeCad> install() {
        auto fake = std::make_shared<FakeCad>();
        ICadGeomUtil::install(fake);
        return fake;
    }
    static void clear() { ICadGeomUtil::clear(); }

    // The histories the next calls answer, one list per call; a call beyond the script answers
    // none.
    std::deque<std::vector<std::shared_ptr<AssocHistory>>> script;
    std::vector<ImportCall> calls;
    // The geometries convertToCad was given, in order.
    std::vector<std::shared_ptr<Geom3Real>> converted;

    void reserved1() override { refuse(); }
    void reserved2() override { refuse(); }
    void reserved3() override { refuse(); }
    // A CadTestPart copy of a kernel part; another geometry is refused.
    void convertToCad(std::shared_ptr<Geom3Real>& out, const std::shared_ptr<Geom3Real>& geom) override {
        converted.push_back(geom);
        const auto* part = dynamic_cast<const qntavrel::Tavrel3Part*>(geom.get());
        if (!part) refuse();
        out = std::make_shared<CadTestPart>(*part);
    }
    void csg(std::shared_ptr<Geom>&, std::vector<std::shared_ptr<Geom>>&, bool, qnbase::Prop&, qnbase::Prop&,
             qnutil::RunInfo&) override {
        refuse();
    }
    void calcImportAssoc(const std::vector<std::shared_ptr<Geom>>& inputs,
                         const std::vector<std::shared_ptr<Geom>>& outputs, std::vector<qnvec::Vector<int>>& first,
                         std::vector<qnvec::Vector<int>>& second,
                         std::vector<std::shared_ptr<AssocHistory>>& histories) override {
        calls.push_back({inputs, outputs, first, second});
        histories.clear();
        if (script.empty()) return;
        histories = script.front();
        script.pop_front();
    }

private:
    [[noreturn]] static void refuse() { QN_THROW("Unsupported_operation_on_this_type_of_object", "FakeCad"); }
};

}  // namespace cadtest

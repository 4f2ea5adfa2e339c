// An operation advisor for benchmarks that ignores every call; a benchmark overrides what it
// records.
#pragma once

#include <memory>
#include <stdexcept>

#include "ideoperationadvisor.h"

namespace tvbench {

// Answers an operation's notifications, cursor changes and redraw requests with empty bodies, so
// that in a benchmark they add next to no time and leave no state behind. Two calls have to return
// something: the entity type query gives a constant, and the snap manager request throws.
class NullAdvisor : public IDEOperationAdvisor {
public:
    int getSelectableEntityTypes() override { return -1; }
    void reserved2() override {}
    void requestRedraw(bool) override {}
    void setCursor(int) override {}
    void operationCompleted() override {}
    void operationCompletedAtStart() override {}
    void reserved7() override {}
    void sendChanges(std::shared_ptr<qnutil::DrawEditManagerUpdateData>) override {}
    void handleRequest(const DEAdvisorRequest&) override {}
    void selectionChanged(const DrawEditManager&) override {}
    void setMouseCapture(bool) override {}
    void reserved12() override {}
    void reserved13() override {}
    void setSnappingActive(bool) override {}
    // The result is a reference, so there is no null to hand back; an operation that asks for the
    // manager ends in std::logic_error unless a derived class overrides this.
    SnapManager& getSnapManager() override { throw std::logic_error("no snap manager"); }
    void snapPosition(qnvec::DVec2&, bool, bool) override {}
    void snappingFinished() override {}
    void reserved18() override {}
    void setFilletPreview(const qnvec::Vector<qnvec::DVec2>&, const qnvec::Vector<double>&,
                          const qnvec::Vector<qnvec::DVec2>&, const qnvec::Vector<qnvec::DVec2>&) override {}
};

}  // namespace tvbench

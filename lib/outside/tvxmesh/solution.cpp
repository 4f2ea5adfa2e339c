// Solution of the stand-in extended-mesh library.
#include "solution.h"

#include "exception.h"

Solution::Solution(const std::string& name) : name_(name) {}

Solution::~Solution() = default;

void Solution::serializeRaw(OSerialStream&, qnbase::Prop&) const {
    QN_THROW("Unsupported_xmesh_operation", "Solution::serializeRaw");
}

void Solution::deserializeRaw(ISerialStream&) {
    QN_THROW("Unsupported_xmesh_operation", "Solution::deserializeRaw");
}

std::string Solution::getClassID() const {
    return "TvSolution";
}

const std::string& Solution::getName() const {
    return name_;
}

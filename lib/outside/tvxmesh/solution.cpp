// Solution of the stand-in extended-mesh library.
#include "solution.h"

Solution::Solution(const std::string& name) : name_(name) {}

Solution::~Solution() = default;

const std::string& Solution::getName() const {
    return name_;
}

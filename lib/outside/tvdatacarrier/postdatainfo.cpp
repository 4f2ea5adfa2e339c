// The data layout of a post-data object.
#include "postdatainfo.h"

#include "exception.h"

namespace qndatacarrier {

namespace {
// Keeps for each data type the row that holds it, -1 meaning none. Setting and looking up both
// pass the type through this check, so a number cast to DataType can't index outside rows_.
int checked(PostDataInfo::DataType type) {
    const int t = static_cast<int>(type);
    if (t < 0 || t >= PostDataInfo::c_numberOfDataTypes) QN_THROW("Invalid_data_carrier_index", "data type", t);
    return t;
}
}  // namespace

PostDataInfo::PostDataInfo() { rows_.fill(-1); }

void PostDataInfo::setIndex(DataType type, int r) {
    const int t = checked(type);
    if (r < 0) QN_THROW("Invalid_data_carrier_index", "row", r);
    rows_[static_cast<std::size_t>(t)] = r;
}

int PostDataInfo::getIndex(DataType type) const { return rows_[static_cast<std::size_t>(checked(type))]; }

std::vector<PostDataInfo::DataType> PostDataInfo::validTypes() const {
    std::vector<DataType> out;
    // The result is in ascending order of type, whatever the order of the rows.
    for (int t = 0; t < c_numberOfDataTypes; ++t)
        if (rows_[static_cast<std::size_t>(t)] >= 0) out.push_back(static_cast<DataType>(t));
    return out;
}

}  // namespace qndatacarrier

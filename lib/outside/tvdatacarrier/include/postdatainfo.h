// qndatacarrier::PostDataInfo, the data layout of a post-data object: which row of each
// group's data block holds which data type.
#pragma once

#include <array>
#include <vector>

#include "tvdatacarrier_export.h"

namespace qndatacarrier {

// A value type. Data types are numbered 0 to 23; setIndex and getIndex refuse another with
// "Invalid_data_carrier_index" (file "postdatainfo"), setIndex a negative row too.
class TVDATACARRIER_API PostDataInfo {
public:
    enum DataType : int { DATA_TYPE_FIRST = 0, DATA_TYPE_LAST = 23 };
    static constexpr int c_numberOfDataTypes = 24;

    // An empty layout.
    PostDataInfo();

    // type reads row r of each group's data block; a later call for the same type wins.
    void setIndex(DataType type, int r);
    // The row of type, -1 when the layout lacks it.
    int getIndex(DataType type) const;
    // The types the layout holds, ascending.
    std::vector<DataType> validTypes() const;

    bool operator==(const PostDataInfo& other) const { return rows_ == other.rows_; }

private:
    std::array<int, c_numberOfDataTypes> rows_;
};

}  // namespace qndatacarrier

// The consistency check of result data that the optics makers run before they read them.
#pragma once

#include <cstddef>
#include <string>

#include "postdata.h"
#include "postdatacheck.h"

namespace qnpost::optics {

// The points of data once its arrays agree (qnpost::detail::checkPostData) and it has at least
// minPRows P rows; a fault throws (file, line, "Invalid_post_data").
inline std::size_t checkPostData(const std::string& file, int line, const PostData& data, std::size_t minPRows) {
    if (data.getP().size() < minPRows)
        detail::invalidPostData(file, line, "P", data.getP().size(),
                                "P has " + std::to_string(data.getP().size()) + " rows, needs " +
                                    std::to_string(minPRows));
    return detail::checkPostData(data, file, line).points;
}

}  // namespace qnpost::optics

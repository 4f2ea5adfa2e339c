// JArray<T>, the mesh library's view of pinned caller memory: a pointer and a count, and
// JArray<JArray<T>>, a table of such row views and its row count.
#pragma once

#include <cstdint>
#include <string>

#include "exception.h"

namespace qnmesh::detail {

// Throws "Internal_error_mesh_processing" naming the view, the index and the count.
[[noreturn]] inline void viewIndexError(const char* name, std::int64_t index, std::int64_t count) {
    QN_THROW("Internal_error_mesh_processing", std::string(name ? name : "view") + " index " + std::to_string(index) +
                                                   " outside count " + std::to_string(count));
}

}  // namespace qnmesh::detail

// A view of count elements at data, owned by the caller and valid for one call. The name
// appears in the failure of an access outside the count. Copies view the same memory.
template <class T>
class JArray {
public:
    JArray() = default;
    JArray(T* data, std::int64_t count, const char* name = "view") : data_(data), count_(count < 0 ? 0 : count), name_(name) {}

    std::int64_t size() const { return count_; }
    T* data() const { return data_; }
    const char* name() const { return name_; }
    // Element i; outside 0 to size() - 1 "Internal_error_mesh_processing".
    T& operator[](std::int64_t i) const {
        if (i < 0 || i >= count_) qnmesh::detail::viewIndexError(name_, i, count_);
        return data_[i];
    }

private:
    T* data_ = nullptr;
    std::int64_t count_ = 0;
    const char* name_ = "view";
};

// A table of count row views at rows; each row carries its own length.
template <class T>
class JArray<JArray<T>> {
public:
    JArray() = default;
    JArray(JArray<T>* rows, std::int64_t count, const char* name = "rows") : rows_(rows), count_(count < 0 ? 0 : count), name_(name) {}

    std::int64_t size() const { return count_; }
    JArray<T>* data() const { return rows_; }
    const char* name() const { return name_; }
    // Row i; outside 0 to size() - 1 "Internal_error_mesh_processing".
    JArray<T>& operator[](std::int64_t i) const {
        if (i < 0 || i >= count_) qnmesh::detail::viewIndexError(name_, i, count_);
        return rows_[i];
    }

private:
    JArray<T>* rows_ = nullptr;
    std::int64_t count_ = 0;
    const char* name_ = "rows";
};

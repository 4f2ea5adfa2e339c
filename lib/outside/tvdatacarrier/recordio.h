// Reading and writing the fields of the stand-in's records: counted arrays through the serial
// streams' checked-count reader, failures keyed by the reading class's source file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "exception.h"
#include "serializable.h"
#include "serialstream.h"

namespace qndatacarrier::record {

// The version every record of this library starts with.
inline constexpr int c_version = 1;

// Reads the fields of one record; every failure carries the file given.
class Reader {
public:
    Reader(ISerialStream& is, std::string file) : is_(is), file_(std::move(file)) {}

    void version() {
        int v = 0;
        is_ >> v;
        if (v != c_version) throw qnbase::Exception(file_, __LINE__, "Incompatible_native_file_version", "version", v);
    }
    int integer() {
        int v = 0;
        is_ >> v;
        return v;
    }
    bool flag() {
        bool v = false;
        is_ >> v;
        return v;
    }
    std::string text() {
        std::string s;
        is_ >> s;
        return s;
    }
    // A count, each element taking at least bytesPerElement in the stream.
    std::size_t count(std::uint64_t bytesPerElement, const char* what) {
        const qnserial::CountRead c = qnserial::readCheckedCount(is_, bytesPerElement);
        if (c.status != qnserial::CountStatus::ok)
            fail(std::string(what) + (c.status == qnserial::CountStatus::negative ? " count negative" : " count too large"));
        return static_cast<std::size_t>(c.count);
    }
    // count values of T, read in chunks so that a count the data does not back fails early.
    template <class T>
    void values(std::vector<T>& out, std::size_t n) {
        out.clear();
        for (std::size_t done = 0; done < n;) {
            const std::size_t k = std::min<std::size_t>(n - done, static_cast<std::size_t>(qnserial::c_countChunk));
            out.resize(done + k);
            is_.read(out.data() + done, static_cast<int>(k));
            done += k;
        }
    }
    // n elements, each appended to out (emptied first) and then read by readOne. out grows with
    // what was read, so that a count the data does not back fails where the data ends rather
    // than in one allocation: a text stream cannot bound a count before it is read.
    template <class T, class A, class F>
    void elements(std::vector<T, A>& out, std::size_t n, F&& readOne) {
        out.clear();
        out.reserve(std::min<std::size_t>(n, static_cast<std::size_t>(qnserial::c_countChunk)));
        for (std::size_t k = 0; k < n; ++k) readOne(out.emplace_back());
    }
    template <class T>
    std::vector<T> list(const char* what) {
        std::vector<T> out;
        values(out, count(sizeof(T), what));
        return out;
    }
    [[noreturn]] void fail(const std::string& detail) const {
        throw qnbase::Exception(file_, __LINE__, "Invalid_render_data_record", detail);
    }
    ISerialStream& stream() { return is_; }

private:
    ISerialStream& is_;
    std::string file_;
};

template <class T>
void writeList(OSerialStream& os, const std::vector<T>& v) {
    os << static_cast<int>(v.size());
    if (!v.empty()) os.write(v.data(), v.size());
}

}  // namespace qndatacarrier::record

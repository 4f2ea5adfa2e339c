// PostDataIO of the stand-in post-processing library: result data exported as one legacy VTK
// ASCII unstructured grid.
#include "postdataio.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "exception.h"
#include "postdatacheck.h"
#include "postrecord.h"
#include "replacementfile.h"
#include "ustring.h"

namespace {

// Writes a list of result-data objects as one grid file. A first pass checks every object that is
// not null and numbers its points after those of the objects before it; the later passes write
// points, cells, cell types and D rows in that same order, so that the numbers agree. Text goes
// through a buffering Writer into a replacement file, which is committed only once everything is
// written and closed. The point and element counts are set in prop last, so a failed export does
// not set them.
std::string utf8(const std::u16string& text) {
    std::string out;
    qnbase::UString(text.c_str()).getUtf8Str(out);
    if (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

// The VTK cell type of an element of n nodes, 0 for none.
int cellType(std::size_t n) {
    // Four nodes are always taken as a tetrahedron, never as a quadrilateral. exportData refuses
    // elements for which this gives 0.
    switch (n) {
        case 1:
            return 1;   // vertex
        case 2:
            return 3;   // line
        case 3:
            return 5;   // triangle
        case 4:
            return 10;  // tetrahedron
        default:
            return 0;
    }
}

// Buffered text output to a C stream; a write failure is remembered.
class Writer {
public:
    // The stream is borrowed: the caller closes it, after a last flush.
    explicit Writer(std::FILE* f) : f_(f) { buffer_.reserve(1 << 16); }
    void text(std::string_view s) {
        buffer_.append(s);
        if (buffer_.size() >= (1 << 16)) flush();
    }
    void number(double v) {
        char b[32];
        // to_chars gives the shortest text that reads back as the same double and ignores the
        // locale, so the decimal sign is always a point.
        const auto r = std::to_chars(b, b + sizeof b, v);
        text(std::string_view(b, static_cast<std::size_t>(r.ptr - b)));
    }
    void number(std::uint64_t v) {
        char b[24];
        const auto r = std::to_chars(b, b + sizeof b, v);
        text(std::string_view(b, static_cast<std::size_t>(r.ptr - b)));
    }
    // ok_ never returns to true, so the result of the last flush covers every earlier write. The
    // buffer is emptied even after a failure, which keeps it from growing.
    bool flush() {
        if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), f_) != buffer_.size()) ok_ = false;
        buffer_.clear();
        return ok_;
    }

private:
    std::FILE* f_;
    std::string buffer_;
    bool ok_ = true;
};

// data points into an object of the exported list, so a Part is valid only while that list is.
struct Part {
    const PostData* data;
    qnpost::detail::PostShape shape;
    std::uint64_t first;  // the number of its first point in the file
};

}  // namespace

void PostDataIO::exportData(const PostData::List& list, const std::u16string& name, qnbase::Prop& prop) {
    qnpost::detail::record("exportData", list, name, &prop);

    std::vector<Part> parts;
    std::uint64_t points = 0;
    std::uint64_t cells = 0;
    std::uint64_t cellInts = 0;
    std::size_t dataRows = 0;
    for (std::size_t k = 0; k < list.size(); ++k) {
        // Null entries are skipped but still counted by k, so the "Object" in an error is the
        // position in the caller's list.
        if (!list[k]) continue;
        const PostData& data = *list[k];
        const qnpost::detail::PostShape shape = qnpost::detail::checkPostData(data, QN_SRC, __LINE__);
        // An object without elements passes whatever its number of T rows, and then adds only
        // points.
        if (shape.elements > 0 && cellType(shape.nodes) == 0)
            QN_THROW("Unsupported_post_export", "Object", static_cast<int>(k),
                     "elements of " + std::to_string(shape.nodes) + " nodes");
        if (parts.empty())
            dataRows = data.getD().size();
        else if (data.getD().size() != dataRows)
            QN_THROW("Unsupported_post_export", "Object", static_cast<int>(k),
                     std::to_string(data.getD().size()) + " D rows, the first object has " + std::to_string(dataRows));
        // With objects of 100 and 50 points, the second starts at 100 and its point 7 is written
        // as 107.
        parts.push_back({&data, shape, points});
        points += shape.points;
        cells += shape.elements;
        // Each cell line starts with its node count, hence the 1: ten triangles take 40 integers.
        cellInts += shape.elements * (shape.nodes + 1);
    }
    // Keeps the int conversions at the end in range. Like the checks above, it runs before the
    // file is created.
    if (points > INT_MAX || cells > INT_MAX || cellInts > INT_MAX)
        QN_THROW("Unsupported_post_export", "Object", static_cast<int>(list.size()), "more than 2^31 - 1 entries");

    const std::string target = utf8(name);
    qn::ReplacementFile file;
    if (!file.create(target)) QN_THROW("Failed_to_write_file", "File", target);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(file.path().c_str(), "wb"), &std::fclose);
    if (!f) QN_THROW("Failed_to_write_file", "File", target);
    Writer w(f.get());
    w.text("# vtk DataFile Version 4.2\nTavrel result data\nASCII\nDATASET UNSTRUCTURED_GRID\nPOINTS ");
    w.number(points);
    w.text(" double\n");
    for (const Part& part : parts) {
        const auto& p = part.data->getP();
        for (std::size_t i = 0; i < part.shape.points; ++i) {
            for (std::size_t r = 0; r < 3; ++r) {
                if (r) w.text(" ");
                // Missing coordinate rows are written as 0, so plane data lie at z = 0; rows after
                // the third are not written.
                w.number(r < p.size() ? p[r][i] : 0.0);
            }
            w.text("\n");
        }
    }
    w.text("CELLS ");
    w.number(cells);
    w.text(" ");
    w.number(cellInts);
    w.text("\n");
    for (const Part& part : parts) {
        const auto& t = part.data->getT();
        for (std::size_t e = 0; e < part.shape.elements; ++e) {
            w.number(static_cast<std::uint64_t>(part.shape.nodes));
            for (std::size_t r = 0; r < part.shape.nodes; ++r) {
                w.text(" ");
                w.number(part.first + static_cast<std::uint64_t>(t[r][e]));
            }
            w.text("\n");
        }
    }
    w.text("CELL_TYPES ");
    w.number(cells);
    w.text("\n");
    for (const Part& part : parts) {
        const std::string type = std::to_string(cellType(part.shape.nodes)) + "\n";
        for (std::size_t e = 0; e < part.shape.elements; ++e) w.text(type);
    }
    if (dataRows > 0) {
        w.text("POINT_DATA ");
        w.number(points);
        w.text("\n");
        for (std::size_t r = 0; r < dataRows; ++r) {
            w.text("SCALARS D");
            w.number(static_cast<std::uint64_t>(r));
            w.text(" double 1\nLOOKUP_TABLE default\n");
            for (const Part& part : parts) {
                const auto& row = part.data->getD()[r];
                for (std::size_t i = 0; i < part.shape.points; ++i) {
                    w.number(row[i]);
                    w.text("\n");
                }
            }
        }
    }
    const bool written = w.flush();
    // The order matters: flush the buffer, close the stream, then commit. fclose can still report
    // a write error, and release keeps the smart pointer from closing the stream twice. If the
    // flush failed, the pointer closes it.
    if (!written || std::fclose(f.release()) != 0 || !file.commit()) QN_THROW("Failed_to_write_file", "File", target);
    prop.setInt("exportedpoints", static_cast<int>(points));
    prop.setInt("exportedelements", static_cast<int>(cells));
}

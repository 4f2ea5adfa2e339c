// The spreadsheet-link stand-in: one workbook of text cells in memory, read through liborcus's
// XLSX import into a factory of its own and written through libxlsxwriter.
#include "tvexcel.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <deque>
#include <iterator>
#include <stdexcept>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "ustring.h"

namespace {

namespace ss = orcus::spreadsheet;

// Sparse storage: an absent key is an empty cell. The map's order is row by row, then by column.
struct Sheet {
    std::string name;                                    // UTF-8
    std::map<std::pair<int, int>, std::u16string> cells;  // (row, column) from 0
};

enum class Mode { None, Read, Write };

// Guarded by lock, which the entries take before touching it. While mode is Read or Write, sheets
// has at least one element and sheet is a valid index into it; fresh cursor and block values are
// zero.
struct State {
    std::mutex lock;
    Mode mode = Mode::None;
    std::string path;  // UTF-8, of a workbook being written
    std::vector<Sheet> sheets;
    size_t sheet = 0;
    int row = 0, col = 0;
    int blockRows = 0, blockCols = 0;
    std::u16string lastError;
};

State& state() {
    static State s;
    return s;
}

// One buffer per thread, so a returned pointer survives the release of the lock and calls made by
// other threads.
thread_local std::u16string resultBuffer;

std::string toUtf8(const std::u16string& s) {
    std::string out;
    qnbase::UString(s.c_str()).getUtf8Str(out);
    if (!out.empty()) out.pop_back();  // the NUL getUtf8Str appends
    return out;
}

std::u16string fromUtf8(std::string_view s) {
    qnbase::UString u;
    u.initUtf8(std::string(s));
    return u.utf16Str();
}

// A null pointer counts as empty text, so the entries need no null checks of their own for single
// strings.
std::u16string text(TvExcelText s) { return s ? std::u16string(s) : std::u16string(); }

TvExcelText answer(std::u16string s) {
    resultBuffer = std::move(s);
    return resultBuffer.c_str();
}

// Returns 0 so that an entry can record the reason and leave in one statement; succeed is its
// counterpart with 1.
int fail(State& st, const std::u16string& reason) {
    st.lastError = reason;
    return 0;
}

int succeed(State& st) {
    st.lastError.clear();
    return 1;
}

// "B3" to (2, 1), '$' marks allowed; false for anything else.
template <class Char>
bool parseCell(std::basic_string_view<Char> name, int& row, int& col) {
    size_t i = 0;
    if (i < name.size() && name[i] == '$') ++i;
    const size_t letters = i;
    long long c = 0;
    for (; i < name.size() && name[i] >= 'A' && name[i] <= 'Z'; ++i) {
        // Letters are base 26 digits from 1 to 26: "AB" gives 1 * 26 + 2 = 28, which is column 27
        // from 0. The limit is tested at each letter, so a long name cannot overflow c; "XFD" is
        // exactly 16384 and still passes.
        c = c * 26 + (name[i] - 'A' + 1);
        if (c > 16384) return false;
    }
    if (i == letters) return false;
    if (i < name.size() && name[i] == '$') ++i;
    // Refuses a missing row and a leading zero, such as "A", "A$", "A0" and "A01". As a result r
    // is at least 1 below and row cannot become -1.
    if (i == name.size() || name[i] == '0') return false;
    long long r = 0;
    for (; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        r = r * 10 + (name[i] - '0');
        if (r > 1048576) return false;
    }
    // The outputs are assigned only once the whole name has passed, so a refused name leaves them
    // unchanged.
    row = static_cast<int>(r - 1);
    col = static_cast<int>(c - 1);
    return true;
}

// The current sheet's used extent: (rows, columns) from A1.
std::pair<int, int> extent(const State& st) {
    // Scans the stored cells at each call: B3 and D1 alone give 3 rows and 4 columns. The early
    // return also keeps st.sheets from being indexed while it is empty.
    if (st.mode == Mode::None || st.sheets.empty()) return {0, 0};
    int rows = 0, cols = 0;
    for (const auto& [at, value] : st.sheets[st.sheet].cells) {
        rows = std::max(rows, at.first + 1);
        cols = std::max(cols, at.second + 1);
    }
    return {rows, cols};
}

// Success returns 1 without clearing lastError; the calling entry does that through succeed once
// its whole job is done.
int writeCell(State& st, int row, int col, const std::u16string& value) {
    if (st.mode != Mode::Write) return fail(st, u"No workbook open for writing");
    // setcell cannot name a cell beyond these limits, but the cursor can move past them after a
    // write in the last row or column.
    if (row >= 1048576 || col >= 16384) return fail(st, u"Cell outside the sheet");
    // Empty text removes the cell instead of storing it, so that extent counts only cells with
    // text and can shrink again.
    if (value.empty())
        st.sheets[st.sheet].cells.erase({row, col});
    else
        st.sheets[st.sheet].cells[{row, col}] = value;
    return 1;
}

// The import factory: one Sheet per sheet of the file, every cell as text.
class SharedStrings : public ss::iface::import_shared_strings {
public:
    std::vector<std::string> strings;
    std::string segments;
    // The returned index is the id that set_string later looks up, so entries must keep their
    // positions and equal strings are not merged.
    size_t append(std::string_view s) override {
        strings.emplace_back(s);
        return strings.size() - 1;
    }
    size_t add(std::string_view s) override { return append(s); }
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void append_segment(std::string_view s) override { segments += s; }
    // A string made of several formatted runs arrives piece by piece through append_segment and
    // becomes one entry here: "ab" and "cd" are stored as "abcd". Clearing the buffer keeps the
    // next string from starting with this one.
    size_t commit_segments() override {
        const size_t i = append(segments);
        segments.clear();
        return i;
    }
};

// Turns the typed values of the importer into text and stores them through put. It holds
// references only, so the Sheet and the string table must outlive it; ImportFactory owns all
// three.
class ImportSheet : public ss::iface::import_sheet {
public:
    ImportSheet(Sheet& sheet, const SharedStrings& strings) : sheet_(sheet), strings_(strings) {}
    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override { put(row, col, fromUtf8(s)); }
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t id) override {
        // An id outside the table is ignored and leaves the cell empty.
        if (id < strings_.strings.size()) put(row, col, fromUtf8(strings_.strings[id]));
    }
    void set_value(ss::row_t row, ss::col_t col, double value) override {
        char buf[32];
        // Without a precision, to_chars gives the shortest text that reads back as the same
        // double: 0.1 gives "0.1" and 3.0 gives "3". The longest such text has 24 characters, so
        // the buffer suffices.
        const auto r = std::to_chars(buf, buf + sizeof buf, value);
        put(row, col, fromUtf8(std::string_view(buf, static_cast<size_t>(r.ptr - buf))));
    }
    void set_bool(ss::row_t row, ss::col_t col, bool value) override { put(row, col, value ? u"TRUE" : u"FALSE"); }
    void set_date_time(ss::row_t row, ss::col_t col, int year, int month, int day, int hour, int minute,
                       double second) override {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02g", year, month, day, hour, minute, second);
        put(row, col, fromUtf8(buf));
    }
    void set_format(ss::row_t, ss::col_t, size_t) override {}
    void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, size_t) override {}
    void fill_down_cells(ss::row_t, ss::col_t, ss::row_t) override {}
    ss::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

private:
    void put(ss::row_t row, ss::col_t col, std::u16string value) {
        // Empty values are dropped for the same reason writeCell erases them: a stored cell has
        // text.
        if (row >= 0 && col >= 0 && !value.empty()) sheet_.cells[{row, col}] = std::move(value);
    }
    Sheet& sheet_;
    const SharedStrings& strings_;
};

// Cell addresses of the file's own references ("A1", "$B$3", "A1:C4") on the sheet being read.
class Resolver : public ss::iface::import_reference_resolver {
public:
    ss::src_address_t resolve_address(std::string_view address) override {
        ss::src_address_t a{0, 0, 0};
        // parseCell fills the row and column of the address directly, counted from 0: "$B$3" gives
        // row 2, column 1.
        if (!parseCell(address, a.row, a.column)) throw std::invalid_argument("invalid cell address");
        return a;
    }
    ss::src_range_t resolve_range(std::string_view range) override {
        const size_t colon = range.find(':');
        const ss::src_address_t first = resolve_address(range.substr(0, colon));
        // Without a colon, substr has taken the whole text and the range is that one cell. "A1:C4"
        // gives (0, 0) to (3, 2).
        return {first, colon == std::string_view::npos ? first : resolve_address(range.substr(colon + 1))};
    }
};

class ImportFactory : public ss::iface::import_factory {
public:
    std::deque<Sheet> sheets;  // stable: the importers refer to them
    ss::iface::import_shared_strings* get_shared_strings() override { return &strings_; }
    ss::iface::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override {
        return &resolver_;
    }
    ss::iface::import_sheet* append_sheet(ss::sheet_t index, std::string_view name) override {
        // Sheets are accepted only in sequence, each index being the next free one. This keeps
        // sheets[i] and importers_[i] paired, which both get_sheet lookups rely on.
        if (index != static_cast<ss::sheet_t>(sheets.size())) return nullptr;
        sheets.push_back(Sheet{std::string(name), {}});
        importers_.push_back(std::make_unique<ImportSheet>(sheets.back(), strings_));
        return importers_.back().get();
    }
    ss::iface::import_sheet* get_sheet(std::string_view name) override {
        for (size_t i = 0; i < sheets.size(); ++i)
            if (sheets[i].name == name) return importers_[i].get();
        return nullptr;
    }
    ss::iface::import_sheet* get_sheet(ss::sheet_t index) override {
        return index >= 0 && static_cast<size_t>(index) < importers_.size() ? importers_[index].get() : nullptr;
    }
    void finalize() override {}

private:
    SharedStrings strings_;
    Resolver resolver_;
    std::vector<std::unique_ptr<ImportSheet>> importers_;
};

// Builds the file from the sheets in memory; the result of workbook_close decides success, since
// libxlsxwriter assembles and writes the file there.
int writeWorkbook(State& st) {
    lxw_workbook* book = workbook_new(st.path.c_str());
    if (!book) return fail(st, u"Cannot write " + fromUtf8(st.path));
    for (const Sheet& sheet : st.sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(book, sheet.name.c_str());
        if (!ws) {
            // The workbook must be closed on this path too, as workbook_close is what frees it.
            workbook_close(book);
            return fail(st, u"Invalid sheet name " + fromUtf8(sheet.name));
        }
        for (const auto& [at, value] : sheet.cells)
            worksheet_write_string(ws, static_cast<lxw_row_t>(at.first), static_cast<lxw_col_t>(at.second),
                                   toUtf8(value).c_str(), nullptr);
    }
    const lxw_error e = workbook_close(book);
    if (e != LXW_NO_ERROR) return fail(st, u"Cannot write " + fromUtf8(st.path) + u": " + fromUtf8(lxw_strerror(e)));
    return succeed(st);
}

// Leaves lastError alone, so the reason for a failed write can still be read after tvexcelClose
// has reset everything else.
void reset(State& st) {
    st.mode = Mode::None;
    st.path.clear();
    st.sheets.clear();
    st.sheet = 0;
    st.row = st.col = 0;
    st.blockRows = st.blockCols = 0;
}

}  // namespace

TVEXCEL_API int tvexcelClose() {
    State& st = state();
    std::lock_guard<std::mutex> g(st.lock);
    const Mode mode = st.mode;
    if (mode == Mode::None) return fail(st, u"No workbook open");
    // Writing comes before reset, which clears the path and sheets it needs. The reset follows
    // even when writing fails, so the workbook is gone then and the call cannot be repeated for
    // it.
    const int result = mode == Mode::Write ? writeWorkbook(st) : succeed(st);
    reset(st);
    return result;
}

TVEXCEL_API TvExcelText getLastError() {
    State& st = state();
    std::lock_guard<std::mutex> g(st.lock);
    // Reading the reason does not clear it; it stays until another entry records a result.
    return answer(st.lastError);
}

TVEXCEL_API int getnumcols() {
    State& st = state();
    std::lock_guard<std::mutex> g(st.lock);
    return extent(st).second;
}

TVEXCEL_API int getnumrows() {
    State& st = state();
    std::lock_guard<std::mutex> g(st.lock);
    return extent(st).first;
}

TVEXCEL_API TvExcelText getrow(int r) {
    State& st = state();
    std::lock_guard<std::mutex> g(st.lock);
    const auto [rows, cols] = extent(st);
    // With nothing open rows is 0, so every r is refused here, before the sheet is indexed below.
    if (r < 1 || r > rows) {
        fail(st, u"No such row");
        return answer(u"");
    }
    std::u16string out;
    const auto& cells = st.sheets[st.sheet].cells;
    // Each row has the same number of tabs, however few of its cells are filled: with three used
    // columns and only B holding x, the result is a tab, x and a tab.
    for (int c = 0; c < cols; ++c) {
        if (c > 0) out += u'\t';
        const auto it = cells.find({r - 1, c});
        if (it != cells.end()) out += it->second;
    }
    succeed(st);
    return answer(std::move(out));
}

TVEXCEL_API TvExcelText queryFeatureType(TvExcelText feature) {
    // No lock is needed, since nothing in State is touched and the answer lies in the thread's own
    // buffer.
    return answer(text(feature) == u"format" ? u"xlsx" : u"");
}

TVEXCEL_API int openread(TvExcelText path) {
    State& st = state();
    std::lock_guard<std::mutex> g(st.lock);
    if (st.mode != Mode::None) return fail(st, u"A workbook is open");
    const std::string file = toUtf8(text(path));
    std::error_code ec;
    // The error_code overload reports a bad path by returning false instead of throwing through
    // the C interface.
    if (!std::filesystem::is_regular_file(file, ec)) return fail(st, u"Cannot open " + text(path));
    // The file is read into a local factory, and State takes the sheets only after success. A
    // failed read therefore changes nothing but lastError, and another open can follow.
    ImportFactory factory;
    try {
        orcus::orcus_xlsx reader(&factory);
        reader.read_file(file);
    } catch (const std::exception& e) {
        return fail(st, u"Cannot read " + text(path) + u": " + fromUtf8(e.what()));
    }
    if (factory.sheets.empty()) return fail(st, u"No sheet in " + text(path));
    reset(st);
    st.mode = Mode::Read;
    // Moves the cell maps out of the factory. Its importers still refer to the emptied sheets, but
    // they are not used again and end with it.
    st.sheets.assign(std::make_move_iterator(factory.sheets.begin()), std::make_move_iterator(factory.sheets.end()));
    return succeed(st);
}

TVEXCEL_API int openwrite(TvExcelText path, bool replace) {
    State& st = state();
    std::lock_guard<std::mutex> g(st.lock);
    if (st.mode != Mode::None) return fail(st, u"A workbook is open");
    const std::string file = toUtf8(text(path));
    if (file.empty()) return fail(st, u"No file name");
    std::error_code ec;
    // Only tests for the file; nothing is created on disk until tvexcelClose writes the workbook.
    if (!replace && std::filesystem::exists(file, ec)) return fail(st, u"File exists: " + text(path));
    reset(st);
    st.mode = Mode::Write;
    st.path = file;
    st.sheets.push_back(Sheet{"Sheet1", {}});
    return succeed(st);
}

TVEXCEL_API int queryFeatureVersion(TvExcelText feature) { return text(feature) == u"tvexcel" ? 1 : 0; }

TVEXCEL_API int setcell(TvExcelText cell) {
    State& st = state();
    std::lock_guard<std::mutex> g(st.lock);
    if (st.mode == Mode::None) return fail(st, u"No workbook open");
    int row = 0, col = 0;
    // The view refers to a temporary string that lives until the end of this condition, so it must
    // not be kept. Parsing into locals leaves the current cell in place when the name is refused.
    if (!parseCell(std::u16string_view(text(cell)), row, col)) return fail(st, u"Invalid cell name " + text(cell));
    st.row = row;
    st.col = col;
    return succeed(st);
}

TVEXCEL_API int setsheet(TvExcelText sheet) {
    State& st = state();
    std::lock_guard<std::mutex> g(st.lock);
    if (st.mode == Mode::None) return fail(st, u"No workbook open");
    const std::string name = toUtf8(text(sheet));
    size_t i = 0;
    while (i < st.sheets.size() && st.sheets[i].name != name) ++i;
    // The search ended without a match. After the push_back below, i is the index of the new
    // sheet, so both cases continue with the same assignment.
    if (i == st.sheets.size()) {
        if (st.mode == Mode::Read) return fail(st, u"No sheet " + text(sheet));
        // Checking here refuses a bad name at once instead of when the workbook is written.
        if (name.empty() || name.size() > 31 || name.find_first_of("[]:*?/\\") != std::string::npos)
            return fail(st, u"Invalid sheet name " + text(sheet));
        st.sheets.push_back(Sheet{name, {}});
    }
    st.sheet = i;
    st.row = st.col = 0;
    return succeed(st);
}

TVEXCEL_API int setsize(int rows, int columns) {
    State& st = state();
    std::lock_guard<std::mutex> g(st.lock);
    // No open workbook is required, but openread, openwrite and tvexcelClose set the block back to
    // 0 x 0, so the size has to be given after opening.
    if (rows < 0 || columns < 0) return fail(st, u"Negative size");
    st.blockRows = rows;
    st.blockCols = columns;
    return succeed(st);
}

TVEXCEL_API int writechar(TvExcelText value) {
    State& st = state();
    std::lock_guard<std::mutex> g(st.lock);
    // writeCell has already recorded the reason, and the cursor stays where it was.
    if (!writeCell(st, st.row, st.col, text(value))) return 0;
    ++st.col;
    return succeed(st);
}

TVEXCEL_API int writechars(TvExcelText value) {
    State& st = state();
    std::lock_guard<std::mutex> g(st.lock);
    const std::u16string row = text(value);
    int col = st.col;
    // The loop ends at the field that has no tab after it, so empty text still handles one field.
    // From column C, "a", tab, tab, "b" writes C, clears D and writes E.
    for (size_t start = 0;; ++col) {
        const size_t tab = row.find(u'\t', start);
        // For the last field tab is npos, and substr cuts the oversized length at the end of the
        // text. On failure, the fields already written stay and the cursor does not move.
        if (!writeCell(st, st.row, col, row.substr(start, tab - start))) return 0;
        if (tab == std::u16string::npos) break;
        start = tab + 1;
    }
    // Only the row advances; the loop counted in its own col, so the next row starts in the same
    // column.
    ++st.row;
    return succeed(st);
}

#ifndef TVEXCEL_NO_WRITECHARSARRAY
TVEXCEL_API int writecharsarray(int count, const TvExcelText* texts) {
    State& st = state();
    std::lock_guard<std::mutex> g(st.lock);
    if (st.mode != Mode::Write) return fail(st, u"No workbook open for writing");
    // The product is formed in 64 bits, as two large int sizes could overflow. An exact match also
    // protects the division below: with 0 columns count must be 0, and the loop does not run.
    if (count < 0 || static_cast<long long>(count) != static_cast<long long>(st.blockRows) * st.blockCols ||
        (count > 0 && !texts))
        return fail(st, u"The texts do not fill the block of setsize");
    // Texts are laid out row by row: in a block of 2 x 3, i = 4 goes one row down (4 / 3) and one
    // column right (4 % 3). A failure midway keeps the cells already written.
    for (int i = 0; i < count; ++i)
        if (!writeCell(st, st.row + i / st.blockCols, st.col + i % st.blockCols, text(texts[i]))) return 0;
    st.row += st.blockRows;
    return succeed(st);
}
#endif

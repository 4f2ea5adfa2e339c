// qnmesh::MeshErrorLog of the stand-in mesh library.
#include "mesherrorlog.h"

namespace qnmesh {

namespace {

[[noreturn]] void outside(const char* what, int index, std::size_t count) {
    QN_THROW("Internal_error_mesh_processing",
             std::string(what) + " index " + std::to_string(index) + " outside " + std::to_string(count));
}

// Accepts 0 to count - 1, so an empty list refuses 0 as well; index 2 of 2 errors throws with the
// detail "error index 2 outside 2".
void check(const char* what, int index, std::size_t count) {
    if (index < 0 || static_cast<std::size_t>(index) >= count) outside(what, index, count);
}

}  // namespace

MeshErrorLog::MeshErrorLog() = default;

MeshErrorLog::~MeshErrorLog() = default;

// The entry is made from copy(), so the log holds no reference to the argument itself.
void MeshErrorLog::addError(const qnbase::Exception& error) {
    errors_.push_back(error.copy());
}

// One warning is a whole list of levels. An empty list still counts in nWarnings and hasProblems,
// but its depth is 0, so warning() refuses any level of it.
void MeshErrorLog::addWarning(std::vector<WarningLevel> levels) {
    warnings_.push_back(std::move(levels));
}

bool MeshErrorLog::hasProblems() const {
    return !errors_.empty() || !warnings_.empty();
}

int MeshErrorLog::nErrors() const {
    return static_cast<int>(errors_.size());
}

int MeshErrorLog::nWarnings() const {
    return static_cast<int>(warnings_.size());
}

int MeshErrorLog::errorDepth(int e) const {
    check("error", e, errors_.size());
    return errors_[static_cast<std::size_t>(e)].getDepth();
}

int MeshErrorLog::warningDepth(int w) const {
    check("warning", w, warnings_.size());
    return static_cast<int>(warnings_[static_cast<std::size_t>(w)].size());
}

// The error index is checked first, because the depth that bounds level is read from that entry.
// The whole exception is returned rather than one level, so the getters have to pass the same
// level on to it.
const qnbase::Exception& MeshErrorLog::error(int e, int level) const {
    check("error", e, errors_.size());
    const qnbase::Exception& ex = errors_[static_cast<std::size_t>(e)];
    check("error level", level, static_cast<std::size_t>(ex.getDepth()));
    return ex;
}

// Unlike error(), this returns the single level, so the warning getters read its fields directly.
const MeshErrorLog::WarningLevel& MeshErrorLog::warning(int w, int level) const {
    check("warning", w, warnings_.size());
    const auto& levels = warnings_[static_cast<std::size_t>(w)];
    check("warning level", level, levels.size());
    return levels[static_cast<std::size_t>(level)];
}

std::string MeshErrorLog::getErrorMessage(int e, int level) const {
    return error(e, level).getMessage(level);
}

std::string MeshErrorLog::getErrorDetail(int e, int level) const {
    return error(e, level).getDetail(level);
}

std::string MeshErrorLog::getErrorFile(int e, int level) const {
    return error(e, level).getFile(level);
}

std::string MeshErrorLog::getErrorLine(int e, int level) const {
    return error(e, level).getLine(level);
}

// This count bounds param in getErrorParamFirst and getErrorParamSecond; it belongs to one level,
// not to the error as a whole.
int MeshErrorLog::nErrorParams(int e, int level) const {
    return error(e, level).nParams(level);
}

// error() has checked e and level before nParams(level) is asked, and param is then held against
// that level's own count: with 2 parameters, 0 and 1 are accepted.
std::string MeshErrorLog::getErrorParamFirst(int e, int level, int param) const {
    const qnbase::Exception& ex = error(e, level);
    check("error parameter", param, static_cast<std::size_t>(ex.nParams(level)));
    return ex.getParamFirst(level, param);
}

std::string MeshErrorLog::getErrorParamSecond(int e, int level, int param) const {
    const qnbase::Exception& ex = error(e, level);
    check("error parameter", param, static_cast<std::size_t>(ex.nParams(level)));
    return ex.getParamSecond(level, param);
}

std::string MeshErrorLog::getWarningMessage(int w, int level) const {
    return warning(w, level).message;
}

std::string MeshErrorLog::getWarningIdTag(int w, int level) const {
    return warning(w, level).idTag;
}

int MeshErrorLog::getWarningDim(int w, int level) const {
    return warning(w, level).dim;
}

int MeshErrorLog::getWarningEntIx(int w, int level) const {
    return warning(w, level).entIx;
}

}  // namespace qnmesh

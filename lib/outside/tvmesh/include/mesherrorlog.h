// qnmesh::MeshErrorLog, the error log of the outside mesh library's operations (stand-in).
#pragma once

#include <string>
#include <vector>

#include "exception.h"
#include "tvmesh_export.h"

namespace qnmesh {

// The errors and warnings that a mesh operation reports, empty until operations fill them.
// An error is a copy of a qnbase::Exception whose message stack gives its levels (level 0 the
// newest message, as in the exception); a warning is a list of levels, each a message, an identifier tag, an entity
// dimension and an entity index. Every error, warning, level or parameter index outside its
// range throws "Internal_error_mesh_processing" (file "mesherrorlog") with a detail naming it.
// Copies are independent values.
class TVMESH_API MeshErrorLog {
public:
    struct WarningLevel {
        std::string message;
        std::string idTag;
        int dim = 0;
        int entIx = 0;
    };

    MeshErrorLog();
    ~MeshErrorLog();

    void addError(const qnbase::Exception& error);
    void addWarning(std::vector<WarningLevel> levels);

    bool hasProblems() const;
    int nErrors() const;
    int nWarnings() const;
    int errorDepth(int error) const;
    int warningDepth(int warning) const;
    std::string getErrorMessage(int error, int level) const;
    std::string getErrorDetail(int error, int level) const;
    std::string getErrorFile(int error, int level) const;
    // The source line as text.
    std::string getErrorLine(int error, int level) const;
    int nErrorParams(int error, int level) const;
    std::string getErrorParamFirst(int error, int level, int param) const;
    std::string getErrorParamSecond(int error, int level, int param) const;
    std::string getWarningMessage(int warning, int level) const;
    std::string getWarningIdTag(int warning, int level) const;
    int getWarningDim(int warning, int level) const;
    int getWarningEntIx(int warning, int level) const;

private:
    const qnbase::Exception& error(int error, int level) const;
    const WarningLevel& warning(int warning, int level) const;

    std::vector<qnbase::Exception> errors_;
    std::vector<std::vector<WarningLevel>> warnings_;
};

}  // namespace qnmesh

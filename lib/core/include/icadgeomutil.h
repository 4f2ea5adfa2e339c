// ICadGeomUtil: the interface of the outside CAD kernel, and its accessor.
#pragma once

#include <memory>
#include <vector>

#include "qnvecalloc.h"
#include "tvgeom_export.h"

namespace qnbase {
class Prop;
}
namespace qnutil {
class RunInfo;
}
class Geom;
class Geom3Real;
class AssocHistory;

// The CAD kernel, implemented by an outside library that installs its instance when it
// initialises and clears it in its finaliser. Slots 1 to 3 are not called here.
class TVGEOM_API ICadGeomUtil {
public:
    ICadGeomUtil() = default;
    ICadGeomUtil(const ICadGeomUtil&) = default;
    ICadGeomUtil& operator=(const ICadGeomUtil&) = default;
    virtual ~ICadGeomUtil();

    virtual void reserved1() = 0;
    virtual void reserved2() = 0;
    virtual void reserved3() = 0;
    // A geometry with a CAD representation in place of one without.
    virtual void convertToCad(std::shared_ptr<Geom3Real>& out, const std::shared_ptr<Geom3Real>& geom) = 0;
    virtual void csg(std::shared_ptr<Geom>& out, std::vector<std::shared_ptr<Geom>>& inputs, bool flag,
                     qnbase::Prop& inProps, qnbase::Prop& outProps, qnutil::RunInfo& runInfo) = 0;
    // One history per input, in input order; an empty list means none could be made.
    virtual void calcImportAssoc(const std::vector<std::shared_ptr<Geom>>& inputs,
                                 const std::vector<std::shared_ptr<Geom>>& outputs,
                                 std::vector<qnvec::Vector<int>>& first, std::vector<qnvec::Vector<int>>& second,
                                 std::vector<std::shared_ptr<AssocHistory>>& histories) = 0;

protected:
    // For the implementing library only: fills and empties the held instance.
    static void install(std::shared_ptr<ICadGeomUtil> instance);
    static void clear();

private:
    friend TVGEOM_API ICadGeomUtil& cadGeomUtil();
    static std::shared_ptr<ICadGeomUtil> theCadGeomUtil;
};

// The installed CAD kernel; throws "Internal_geometry_error" with the detail "CadGeomUtil not
// available" (file icadgeomutil) when none is.
TVGEOM_API ICadGeomUtil& cadGeomUtil();

// The driver of automatic detail removal on a virtual 3-D geometry: at most one operation of the
// remove-details process per call.
#include "geom3virtual.h"

#include <memory>
#include <string>

#include "automaticvirtualprocess.h"
#include "prop.h"
#include "removedetailsoperation.h"
#include "renderdrawgeom.h"
#include "runinfo.h"
#include "runlog.h"

namespace {

// Whether the process holds render data of exactly level made from this version of the geometry
// (one sheet per face, one solid per domain).
bool renderDataFits(const qngeom::AutomaticVirtualProcess& process, int level, const Geom3Virtual& geom) {
    if (!process.hasRendering()) return false;
    const qngeom::RenderingMesh& rendering = *process.getRendering();
    const auto& rd = rendering.getRenderDrawGeom();
    return rendering.getLevel() == level && rd && rd->getNumberOfSheets() == geom.getNumFac() &&
           rd->getNumberOfSolids() == geom.getNumDom();
}

} // namespace

bool Geom3Virtual::automaticVirtualProcessing(qnbase::Prop& in, qnbase::Prop& out, qnutil::RunInfo& runInfo) {
    using qngeom::AutomaticVirtualProcess;
    in.check("virtopprocess", true);
    std::shared_ptr<AutomaticVirtualProcess> process = AutomaticVirtualProcess::getProcess(in);
    qnutil::RunLog log(runInfo, std::string(), true, true, false);
    const int entryLevel = process->hasRendering() ? process->getRendering()->getLevel() : -1;
    for (;;) {
        if (process->finished()) {
            AutomaticVirtualProcess::finishProcessing(process, out);
            return false;
        }
        if (runInfo.isCancelled()) {
            out.setInt("VirtOpContinue", -1);
            return false;
        }
        const int level = process->peekNextOperation()->getRenderLevel();
        if (level != qngeom::RenderingMesh::RenderNone && !renderDataFits(*process, level, *this)) {
            out.setInt("VirtOpContinue", runInfo.isCancelled() ? -1 : 1);
            return false;
        }
        std::shared_ptr<qngeom::RemoveDetailsOperation> op = process->getNextOperation();
        if (op->apply(*process, *this, out)) {
            process->resetRenderDrawGeom();
            if (runInfo.isCancelled()) {
                out.setInt("VirtOpContinue", -1);
                return false;
            }
            return true;
        }
        if (process->getNextRenderLevel() != entryLevel) {
            out.setInt("VirtOpContinue", runInfo.isCancelled() ? -1 : 1);
            return false;
        }
    }
}

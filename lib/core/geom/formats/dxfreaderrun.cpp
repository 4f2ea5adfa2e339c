// The conversion run of the DXF reader: options and layer selection, the entity phase, the
// composition of each layer, progress, cancel and warnings.
#include "dxfreader.h"

#include <algorithm>
#include <locale>
#include <sstream>

#include "csgopts.h"
#include "dxfreaderfail.h"
#include "exception.h"
#include "geom.h"
#include "geom2.h"
#include "geom2part.h"
#include "geommeshimport.h"
#include "itavrelgeomutil.h"
#include "prop.h"
#include "runinfo.h"
#include "runlog.h"

namespace qngeom {

namespace {

// Limits the distinct texts kept in issuedWarnings_; repeats of a text take up no place.
constexpr size_t c_maxWarnings = 30;

// The classic locale keeps the decimal point whatever the program's locale; the default six digits
// write 0.000001 as "1e-06".
std::string defaultDouble(double v) {
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os << v;
    return os.str();
}

// Lets each conversion count its entities from zero, since the flags stay on the entities between
// runs.
void resetCounted(const std::vector<std::shared_ptr<DxfEntity>>& list) {
    for (const auto& e : list)
        e->counted = false;
}

}  // namespace

void DxfReader::addWarning(const std::string& text, DxfRunner& runner) {
    // Counted before both returns, so repeats and warnings past the limit still tell
    // convertToGeoms that something was left out.
    ++runner.warningsRaised;
    if (issuedWarnings_.size() >= c_maxWarnings)
        return;
    if (!issuedWarnings_.insert(text).second)
        return;
    warnings_.push_back(text);
    runner.runLog.addWarning(text);
}

void DxfReader::getWarnings(qnbase::Prop& result) const {
    result.setVectorString("warnings", qnvec::Vector<std::string>(warnings_.begin(), warnings_.end()));
}

// Runs in order: the options, the selected layers as keys of the map, a count of what the INSERTs
// would make, the conversion of the entities into the layers' lists, and the composition of each
// layer into geoms_. The reader's tolerances and mode must be set before the entities are
// converted, as they read them through the reader.
void DxfReader::convertToGeoms(qnbase::Prop& options, qnutil::RunInfo& runInfo) {
    GeomMeshImport::checkGeomImport(options, 2, true);
    gtol_ = options.getDouble("gtol");
    repairtol_ = options.getDouble("repairtol");

    DxfLayerGeomsMap map;
    // Without the option all layers are taken. Names must be known and numbers run from 1, so 1 is
    // layerNames_[0]. A layer given twice is taken once, as emplace ignores a key already there.
    if (!options.got("layers")) {
        for (const std::string& name : layerSet_)
            map.emplace(name, std::vector<std::shared_ptr<Geom>>());
    } else if (options.isVectorString("layers")) {
        for (const std::string& name : options.getVectorString("layers")) {
            if (!layerSet_.count(name))
                dxfreader::fail("Invalid_layer_specification", name.c_str());
            map.emplace(name, std::vector<std::shared_ptr<Geom>>());
        }
    } else if (options.isVectorInt("layers")) {
        for (int k : options.getVectorInt("layers")) {
            if (k < 1 || k > static_cast<int>(layerNames_.size()))
                dxfreader::failInt("Invalid_layer_specification", "Layer", k);
            map.emplace(layerNames_[k - 1], std::vector<std::shared_ptr<Geom>>());
        }
    }

    const std::string coercion = options.getString("coercion");
    // "off" is 2, "curve" is 1 and the remaining case, 0, forms solids.
    coercionMode_ = coercion == "off" ? 2 : coercion == "curve" ? 1 : 0;

    qnutil::RunLog log(runInfo, std::string(), true, true, false);
    if (runInfo.isActive())
        runInfo.setProgressMessage("Analyzing_DXF_entities");
    DxfRunner runner(runInfo, log);
    // The entities take the first half of the progress, the layers the second.
    runner.progressStart = 0;
    runner.progressSpan = 0.5;
    // Entities of blocks are included once, however often they are inserted, to match how
    // reportProgress counts.
    size_t total = entities_.size();
    for (const DxfBlock& b : blocks_)
        total += b.entities.size();
    runner.totalEntities = static_cast<int>(std::min<size_t>(total, std::numeric_limits<int>::max()));
    processedEntities_ = 0;
    geoms_.clear();
    warnings_.clear();
    resetCounted(entities_);
    for (const DxfBlock& b : blocks_)
        resetCounted(b.entities);

    // These go straight to the log, so they neither use up the warning limit nor count as a reason
    // for an empty result.
    for (const std::string& name : unsupportedTypes_)
        log.addWarning("Ignored_unsupported_entity_X#" + name);

    // The INSERTs of the selected layers are counted before anything is made.
    int64_t objects = 0;
    // Only INSERTs outside blocks are visited; countCopies follows the nested ones and keeps its
    // results in the runner for addToLayer.
    for (const auto& e : entities_) {
        const auto* insert = dynamic_cast<const DxfInsert*>(e.get());
        if (!insert || !map.count(insert->layer))
            continue;
        const DxfBlock* block = findBlock(insert->blockName);
        if (!block)
            continue;
        const int64_t perCopy = countCopies(*block, runner, 0);
        // Widened before multiplying, since two large int counts would overflow an int.
        const int64_t cells = int64_t(std::max(insert->columnCount, 0)) * std::max(insert->rowCount, 0);
        const int64_t n = perCopy > 0 && cells > dxfreader::c_countCap / perCopy ? dxfreader::c_countCap
                                                                                  : cells * perCopy;
        // An INSERT above its own limit is left out of the sum, because addToLayer refuses it with
        // a warning and it makes nothing. With the normal limits, ten INSERTs of 1000000 copies
        // pass and an eleventh throws.
        if (n <= dxfreader::c_maxInsertCopies)
            objects = std::min(dxfreader::c_countCap, objects + n);
    }
    if (objects > dxfreader::c_maxImportObjects)
        dxfreader::failInt("DXF_import_too_large", "Objects",
                           static_cast<int>(std::min<int64_t>(objects, std::numeric_limits<int>::max())));

    for (const auto& e : entities_)
        e->addToLayer(runner, map);

    // Tests the spread and not the height: a drawing that lies wholly at Z = 5 gives no warning.
    if (maxZ_ - minZ_ > repairtol_)
        addWarning("Non-zero_Z_coordinates_ignored", runner);

    if (runInfo.isActive())
        runInfo.setProgressMessage("Creating_composite_objects");
    // Four layers get 0.125 each, so p goes from 0.5 to 1. Without layers the loop doesn't run and
    // the division is avoided.
    const double step = map.empty() ? 0.0 : 0.5 / static_cast<double>(map.size());
    double p = 0.5;
    for (auto& [name, list] : map) {
        if (list.empty()) {
            log.addMessage("Layer_'X'_is_empty#" + name);
        } else if (coercionMode_ == 2) {
            if (runInfo.isActive())
                log.setProgress(p + step / 2);
            // The layer's objects are handed over as they are, without being combined.
            geoms_.insert(geoms_.end(), list.begin(), list.end());
            log.addMessage("Successfully_imported_layer_'X'#" + name);
        } else {
            composeLayer(name, list, runner, p, step);
        }
        p += step;
        if (runInfo.isActive())
            log.setProgress(p);
    }

    // warningsRaised is tested too, since addWarning can count a warning without adding it to
    // warnings_. A result that is empty with no warning raised, as for empty layers, is returned
    // without an error.
    if (geoms_.empty() && (!warnings_.empty() || runner.warningsRaised > 0)) {
        std::vector<std::string> messages;
        messages.swap(warnings_);
        dxfreader::failWithMessages("No_geometry_was_imported", messages);
    }
}

// Combines the layer's objects with csg, cleans the result, splits it into three objects and
// composes these into one solid or curve object in geoms_. A failure becomes a warning, so the
// other layers are still imported.
void DxfReader::composeLayer(const std::string& name, std::vector<std::shared_ptr<Geom>>& list, DxfRunner& runner,
                             double progress, double step) {
    qnutil::RunInfo& runInfo = runner.runInfo;
    const bool solid = coercionMode_ == 0;
    try {
        qnbase::Prop csgIn, csgOut;
        auto opts = std::make_shared<BooleanOpts>();
        opts->kernelFlag7 = false;
        opts->kernelFlag8 = false;
        opts->kernelFlag9 = false;
        csgIn.init("csgopts", std::shared_ptr<CsgOpts>(opts));
        csgIn.initDouble("repairtol", repairtol_);
        Geom::csgPropCheck(csgIn, 2);
        const std::shared_ptr<Geom2Part> part = geom2part_cast(Geom::csg(list, 2, false, csgIn, csgOut, runInfo));
        part->setGTol(gtol_);
        part->cleanDxfImport();
        if (runInfo.isActive())
            runner.runLog.setProgress(progress + step / 2);

        std::shared_ptr<Geom2> objects[3];
        for (int k = 0; k < 3; ++k)
            tavrelGeomUtil().getDxfObject(objects[k], k);
        // splitDxfImport takes the three objects from the highest index down, while comp below
        // gets them in ascending order; mixing the two up would swap them.
        part->splitDxfImport(objects[2], objects[1], objects[0]);
        std::vector<std::shared_ptr<Geom>> inputs{objects[0], objects[1], objects[2]};

        qnbase::Prop compIn, compOut;
        if (solid)
            compIn.initString("solidify", "on");
        else
            compIn.initString("coercion", "curve");
        compIn.initDouble("gtol", gtol_);
        const std::shared_ptr<Geom2Part> result = geom2part_cast(Geom::comp(inputs, 2, compIn, compOut, runInfo));
        // Nothing is added to geoms_ for an empty result, only a warning with the layer and the
        // tolerance used.
        if (result->empty()) {
            addWarning(std::string(solid ? "No_geometry_created_when_forming_solids_for_layer_X_with_repair_tolerance_Y#"
                                         : "No_geometry_created_when_knitting_curves_for_layer_X_with_repair_tolerance_Y#") +
                           name + "#" + defaultDouble(repairtol_),
                       runner);
            return;
        }
        geoms_.push_back(result);
        static const char* const kinds[4] = {"Successfully_created_mixed_object_of_layer_'X'#",
                                             "Successfully_created_point_object_of_layer_'X'#",
                                             "Successfully_created_curve_object_of_layer_'X'#",
                                             "Successfully_created_solid_of_layer_'X'#"};
        // The type is shifted by one to index kinds: -1 gives the mixed message and 2 the solid
        // one. The clamp keeps other values inside the array.
        const int type = std::clamp(result->getType(), -1, 2);
        runner.runLog.addMessage(kinds[type + 1] + name);
    } catch (const qnbase::Exception& e) {
        // A cancel must end the whole conversion, so it is passed on and not turned into a
        // warning.
        if (e.isCancel())
            throw;
        addWarning(std::string(solid ? "Failed_to_create_solid_of_layer_X_with_repair_tolerance_Y#"
                                     : "Failed_to_create_curve_object_of_layer_X_with_repair_tolerance_Y#") +
                       name + "#" + defaultDouble(repairtol_),
                   runner);
    }
}

}  // namespace qngeom

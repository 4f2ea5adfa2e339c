// Geom1Assembly: the index maps from parts and from given maps, the queries through the parts,
// the record "Geom1Assembly" with its checks, part extraction and the cast.
#include "geom1assembly.h"

#include <algorithm>

#include "assemblycommon.h"
#include "exception.h"
#include "geomassembly.h"

namespace {

const char* const c_file = "geom1assembly";
// Version 0 records carry no void flag and no void entries in the domain maps; version 1 records
// carry both. The reader accepts just these two.
constexpr int c_oldVersion = 0;
constexpr int c_newVersion = 1;

// Returns labels in the part's own numbering; upDownExt turns them into assembly labels through
// the part's domain map.
std::pair<int, int> vertexUpDown(const Geom1Part& part, int j) {
    const std::shared_ptr<Geom1Vtx> v = part.getVtx(j);
    return {v->getUp(), v->getDown()};
}

}  // namespace

Geom1Assembly::Geom1Assembly() { initIndexMaps(); }

Geom1Assembly::Geom1Assembly(int type) : Geom1(type) { initIndexMaps(); }

// Expects a map for each part and dimension, and parts without finite voids; a breach throws out
// of the constructor. The numbering is taken from the caller instead of being built by
// initIndexMaps.
Geom1Assembly::Geom1Assembly(int type, const PartList& parts, const PartMaps& maps) : Geom1(type) {
    // Local copies are widened to the largest tolerances among the parts and stored afterwards
    // through the setters.
    double gtol = getGTol(), resTol = getResTol();
    qngeom::assembly::fromGivenMaps(*this, parts, maps, 1, parts_, partNFiniteVoids_, nFiniteVoids_, part2AssIx_,
                                    ass2PartIx_, gtol, resTol, c_file);
    setGTol(gtol);
    setResTol(resTol);
}

// Copying and assignment share the part objects through their pointers, so a transform of one
// assembly moves the other's parts as well; duplicate gives separate parts.
Geom1Assembly::Geom1Assembly(const Geom1Assembly& other) = default;
Geom1Assembly& Geom1Assembly::operator=(const Geom1Assembly& other) = default;
Geom1Assembly::~Geom1Assembly() = default;

// Derives the numbering from the current parts_, so it must run again whenever that list changes.
// Each row of counts belongs to one part and holds its vertices, then its domains.
void Geom1Assembly::initIndexMaps() {
    std::vector<std::vector<int>> counts;
    std::vector<int> voids;
    for (const auto& part : parts_) {
        counts.push_back({part->getNumVtx(), part->getNumDom()});
        voids.push_back(part->getNumFiniteVoids());
    }
    qngeom::buildAssemblyIndexMaps(1, counts, voids, partNFiniteVoids_, nFiniteVoids_, part2AssIx_, ass2PartIx_);
}

void Geom1Assembly::initFromParts(int type, bool voidsLabeled, double gtol, const PartList& parts) {
    // Comes first so that a missing part throws before this assembly has changed.
    qngeom::assembly::requireParts(parts, c_file);
    Geom::init(type, gtol, getResTol());
    setVoidsLabeled(voidsLabeled);
    parts_ = parts;
    initIndexMaps();
}

// --- Record ---

void Geom1Assembly::serializeRaw(OSerialStream& os, qnbase::Prop& prop) const {
    // The void counts tell the old layout how many leading entries to drop from each domain map: a
    // part with 1 finite void and 2 domains has 4 entries, of which an old record gets 3.
    qngeom::assembly::writeRecord(os, prop, *this, parts_, partNFiniteVoids_, part2AssIx_, c_oldVersion, c_newVersion);
}

void Geom1Assembly::deserializeRaw(ISerialStream& is) {
    qngeom::assembly::Record<Geom1Part> r = qngeom::assembly::readRecord<Geom1Part>(
        is, 1, c_newVersion, 1, [](const std::shared_ptr<Geom>& g) { return geom1part_cast(g); }, c_file);
    // The record is built and checked in a separate object and assigned at the very end, so a
    // failed read leaves this assembly unchanged.
    Geom1Assembly read;
    read.Geom::init(r.type, r.gtol, r.resTol);
    read.setVoidsLabeled(r.version >= 1 && r.voidsLabeled);
    read.parts_ = std::move(r.parts);
    // Void counts are not in the record; they are taken from the parts just read, and the map
    // checks below need them.
    read.partNFiniteVoids_.resize(read.parts_.size());
    read.nFiniteVoids_ = 0;
    for (std::size_t k = 0; k < read.parts_.size(); ++k) {
        read.partNFiniteVoids_[k] = read.parts_[k]->getNumFiniteVoids();
        read.nFiniteVoids_ += read.partNFiniteVoids_[k];
    }
    // Must precede the inverse numbering, as it confirms list lengths and value ranges: parts with
    // 2 and 3 vertices need lists of 2 and 3 values, all within 0..4.
    qngeom::assembly::checkMaps(read.parts_, r.maps, 1, r.version >= 1, read.nFiniteVoids_, c_file);
    read.part2AssIx_ = std::move(r.maps);
    qngeom::initAss2partIx(read.partNFiniteVoids_, read.nFiniteVoids_, read.part2AssIx_, read.ass2PartIx_);
    // Values in range can still repeat, so two part entities could claim one assembly number; this
    // check rejects that.
    if (!qngeom::checkAss2partIx(read, read.partNFiniteVoids_, read.nFiniteVoids_, read.part2AssIx_, read.ass2PartIx_))
        QN_THROW("Internal_geometry_error", "Read maps are not one-to-one");
    // The attribute block ends the record, so it can be read only after the maps.
    read.deserializeAttributes(is);
    *this = read;
}

// Depends on the parts and their order alone, not on maps or tolerances; without parts it is
// 114345.
std::uint64_t Geom1Assembly::calculateCheckSum() const { return qngeom::assembly::checkSum(parts_); }

// --- Queries ---

std::shared_ptr<Geom> Geom1Assembly::duplicate() const {
    auto copy = std::make_shared<Geom1Assembly>();
    // Parts are duplicated but the maps are copied as they stand, since rebuilding them could lose
    // a numbering given by the caller or read from a record.
    copy->parts_ = qngeom::assembly::duplicateParts(parts_, [](const std::shared_ptr<Geom>& g) { return geom1part_cast(g); });
    copy->partNFiniteVoids_ = partNFiniteVoids_;
    copy->nFiniteVoids_ = nFiniteVoids_;
    copy->part2AssIx_ = part2AssIx_;
    copy->ass2PartIx_ = ass2PartIx_;
    duplicateGeom(*copy);
    return copy;
}

bool Geom1Assembly::isAssembly() const { return true; }

int Geom1Assembly::getNumParts() const { return static_cast<int>(parts_.size()); }

void Geom1Assembly::getEntityPartID(int dim, std::vector<int>& v) const {
    // The flag picks which half of each (part, index) pair is returned: true the part, false the
    // index within it, as getEntityIndicesInPart asks.
    qngeom::assemblyEntityPairs(ass2PartIx_, *this, dim, true, v);
}

void Geom1Assembly::getEntityIndicesInPart(int dim, std::vector<int>& v) const {
    qngeom::assemblyEntityPairs(ass2PartIx_, *this, dim, false, v);
}

// True for an assembly without parts, since no part denies it.
bool Geom1Assembly::isSolid() const { return qngeom::assembly::isSolid(parts_); }

int Geom1Assembly::getNumFreeIsolEnt(int dim) const { return qngeom::assembly::numFreeIsolEnt(parts_, dim); }

int Geom1Assembly::getNumVtx() const { return ass2PartIx_.empty() ? 0 : static_cast<int>(ass2PartIx_[0].size()); }

int Geom1Assembly::getNumDom() const {
    // The domain list holds the finite voids, label 0 and then the domains: 5 entries with 1
    // finite void give 5 - 1 - 1 = 3 domains.
    return ass2PartIx_.size() < 2 ? 0 : static_cast<int>(ass2PartIx_[1].size()) - nFiniteVoids_ - 1;
}

int Geom1Assembly::getNumFiniteVoids() const { return nFiniteVoids_; }

void Geom1Assembly::getUpDownExt(Array<int, 2>& upDown) const {
    qngeom::assembly::upDownExt(parts_, partNFiniteVoids_, part2AssIx_, ass2PartIx_, 1, vertexUpDown, upDown, c_file);
}

std::shared_ptr<qngeom::Box> Geom1Assembly::getCoordBox(BoxType type) const { return makeBox(type); }

std::shared_ptr<qngeom::Box> Geom1Assembly::makeBox(BoxType type) const {
    return qngeom::assembly::makeBox(parts_, type);
}

void Geom1Assembly::getSubMinMaxCoord(int dom, Array<double, 2>& min, Array<double, 2>& max, BoxType type) const {
    qngeom::assembly::subMinMaxCoord(parts_, ass2PartIx_, *this, dom, min, max, type, c_file);
}

// Moves the part objects themselves, so whoever else holds them sees the change; the index maps do
// not depend on coordinates and stay valid.
void Geom1Assembly::transform(const qngeom::Transform& t, qnbase::Prop& in, qnbase::Prop& out) {
    qngeom::assembly::transform(parts_, t, in, out);
    resetBoxes();
}

void Geom1Assembly::checkValidityImpl(double scale) const {
    // The maps are checked before the parts, so a broken numbering is reported first.
    if (!qngeom::checkAss2partIx(*this, partNFiniteVoids_, nFiniteVoids_, part2AssIx_, ass2PartIx_))
        QN_THROW("The_checked_geometry_is_invalid");
    for (const auto& part : parts_) part->checkValidityImpl(scale);
}

void Geom1Assembly::fromMesh1(const std::vector<std::vector<double>>&, const std::vector<std::vector<int>>&,
                              const std::vector<int>&, const std::vector<std::vector<int>>&, double) {
    QN_THROW("Unsupported_operation_on_assembly_object");
}

std::shared_ptr<Geom1Vtx> Geom1Assembly::getVtx(int i) const {
    // The test must come before the lookup, which indexes the map unchecked; it also covers empty
    // maps, where getNumVtx gives 0.
    if (i < 0 || i >= getNumVtx()) QN_THROW("Vertex_index_not_valid", "Vertex", i);
    const auto [p, j] = ass2PartIx_[0][static_cast<std::size_t>(i)];
    return parts_[static_cast<std::size_t>(p)]->getVtx(j);
}

// Hands out a duplicate instead of the assembly's own part, and fills maps with the relation
// between assembly and part numbering.
std::shared_ptr<Geom1Part> Geom1Assembly::extractPart(int part, std::vector<std::vector<int>>& maps) const {
    if (part < 0 || part >= getNumParts()) QN_THROW("Internal_geometry_error", "Part", part, "Part outside the assembly");
    qngeom::assemblyToPartMapping(ass2PartIx_, *this, part, maps);
    return geom1part_cast(parts_[static_cast<std::size_t>(part)]->duplicate());
}

std::shared_ptr<Geom1Assembly> geom1assembly_cast(const std::shared_ptr<Geom>& g) {
    // Goes by class identifier, not by dimension as geom1_cast does, so a 1-D object that is no
    // assembly throws, as does null.
    if (!g || !Geom1Assembly::isStaticClassID(g->getClassID()))
        QN_THROW("Internal_geometry_error", "Geom1Assembly object expected");
    return std::static_pointer_cast<Geom1Assembly>(g);
}

// Solution of the stand-in extended-mesh library, with its blocks, static part and full
// solutions.
#include "solution.h"

#include <mutex>
#include <set>

#include "exception.h"
#include "romdata.h"
#include "standinrecorder.h"
#include "xmesh.h"

using Rec = standin::StandInRecorder;

// Argument texts of init: arrays as lists, the tree as its slots (an empty slot as "-").
static void recordArg(Rec::Args& a, const Array<int, 1>& v) {
    a.raw("[");
    for (std::uint64_t i = 0; i < v.extent(0); ++i) {
        if (i) a.raw(", ");
        a.add(v(i));
    }
    a.raw("]");
}

static void recordArg(Rec::Args& a, const Solution::Tree& t) {
    a.raw("tree[");
    for (std::size_t k = 0; k < t.children->size(); ++k) {
        if (k) a.raw(", ");
        recordArg(a, (*t.children)[k] ? *(*t.children)[k] : Array<int, 1>());
        if (!(*t.children)[k]) a.raw("-");
    }
    a.raw("]");
}


namespace {

Rec& rec() {
    return xmesh::standin::recorder();
}

// The block slots that live solutions handed out.
struct SlotRegistry {
    std::mutex mutex;
    std::set<const void*> slots;
};

SlotRegistry& registry() {
    static SlotRegistry r;
    return r;
}

[[noreturn]] void outOfRange(const char* what, std::int64_t index, std::int64_t size) {
    QN_THROW("Solution_index_out_of_range",
             std::string(what) + " " + std::to_string(index) + " outside [0, " + std::to_string(size) + ")");
}

}  // namespace

#define QN_RECORD(...)                               \
    do {                                             \
        if (!rec().quiet()) rec().call(__VA_ARGS__); \
    } while (false)

bool xmesh::standin::lookupBlockSlot(const void* address, std::shared_ptr<SolutionBlockData>& out) {
    SlotRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!r.slots.count(address)) return false;
    out = *static_cast<const std::shared_ptr<SolutionBlockData>*>(address);
    return true;
}

// SolutionBlockData and SolutionStatic.

SolutionBlockData::SolutionBlockData(bool flag) : flag_(flag) {}
SolutionBlockData::~SolutionBlockData() = default;
void SolutionBlockData::serializeRaw(OSerialStream&, qnbase::Prop&) const {
    QN_THROW("Unsupported_xmesh_operation", "SolutionBlockData::serializeRaw");
}
void SolutionBlockData::deserializeRaw(ISerialStream&) {
    QN_THROW("Unsupported_xmesh_operation", "SolutionBlockData::deserializeRaw");
}
std::string SolutionBlockData::getClassID() const {
    return "TvSolutionBlockData";
}

SolutionStatic::SolutionStatic() = default;
SolutionStatic::~SolutionStatic() = default;
void SolutionStatic::serializeRaw(OSerialStream&, qnbase::Prop&) const {
    QN_THROW("Unsupported_xmesh_operation", "SolutionStatic::serializeRaw");
}
void SolutionStatic::deserializeRaw(ISerialStream&) {
    QN_THROW("Unsupported_xmesh_operation", "SolutionStatic::deserializeRaw");
}
std::string SolutionStatic::getClassID() const {
    return "TvSolutionStatic";
}

// FullSol.

FullSol::FullSol() = default;

void FullSol::init(int f, int s, bool fl, const std::string& n, std::complex<double> v, bool x, bool y) {
    QN_RECORD("FullSol::init", false, false, f, s, fl, n, std::make_pair(v.real(), v.imag()), x, y);
    first = f;
    second = s;
    flag = fl;
    name = n;
    value = v;
    a = x;
    b = y;
}

int FullSol::getNDofs() const {
    QN_RECORD("FullSol::getNDofs", false, false);
    return rec().result<int>("FullSol::getNDofs", first * second);
}

void FullSol::getExch(qnbase::PropPtr& prop) const {
    QN_RECORD("FullSol::getExch", false, false, prop);
    if (!prop) prop = std::make_shared<qnbase::Prop>();
    prop->setInt("ndofs", first * second);
    prop->setString("name", name);
}

// Solution.

Solution::Solution(const std::string& name) : name_(name) {}

Solution::Solution(jobject jsolution) : jsolution_(jsolution, true, true) {}

Solution::~Solution() {
    SlotRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const BlockPtr& slot : blocks_) r.slots.erase(&slot);
}

void Solution::serializeRaw(OSerialStream&, qnbase::Prop&) const {
    QN_THROW("Unsupported_xmesh_operation", "Solution::serializeRaw");
}

void Solution::deserializeRaw(ISerialStream&) {
    QN_THROW("Unsupported_xmesh_operation", "Solution::deserializeRaw");
}

std::string Solution::getClassID() const {
    return "TvSolution";
}

const std::string& Solution::getName() const {
    return name_;
}

void Solution::setJsolution(jobject jsolution) {
    QN_RECORD("setJsolution", false, false, static_cast<const void*>(jsolution));
    jsolution_ = JGlobalRef(jsolution, true, true);
}

void Solution::migrateAcrossSolutionParts() {
    QN_RECORD("migrateAcrossSolutionParts", false, false);
}

void Solution::init(SolutionType type, const StrVec& names, const Tree& tree, const Array<int, 1>& counts, int n,
                    bool flag, double value) {
    QN_RECORD("init", false, false, static_cast<int>(type), names, tree, counts, n, flag, value);
    init_ = InitArgs{static_cast<int>(type), names, tree, counts, n, flag, value};
    initialized_ = true;
}

bool Solution::initialized() const {
    QN_RECORD("initialized", false, false);
    return rec().result<bool>("initialized", initialized_);
}

void Solution::copyMetaInto(Solution& t) const {
    if (&t == this) return;
    t.tDescr = tDescr;
    t.loadCases = loadCases;
    t.transformList = transformList;
    t.transVar = transVar;
    t.eigDescr = eigDescr;
    t.hasMpfParams = hasMpfParams;
    t.libLoop = libLoop;
    t.pname_ = pname_;
    t.punit_ = punit_;
}

void Solution::copySolutionMetaTo(const std::shared_ptr<Solution>& target) {
    QN_RECORD("copySolutionMetaTo", false, false, target);
    if (target) copyMetaInto(*target);
}

void Solution::getSolutionMeta(const std::shared_ptr<Solution>& target) const {
    QN_RECORD("getSolutionMeta", false, false, target);
    if (target) copyMetaInto(*target);
}

void Solution::getClearedSolution(const std::shared_ptr<Solution>& target) const {
    QN_RECORD("getClearedSolution", false, false, target);
    if (target) copyMetaInto(*target);
}

SolutionType Solution::getType() const {
    QN_RECORD("getType", false, false);
    return static_cast<SolutionType>(rec().result<int>("getType", init_.type));
}

bool Solution::isComplex() const {
    QN_RECORD("isComplex", false, false);
    return rec().result<bool>("isComplex", false);
}

int Solution::getMCase() const {
    QN_RECORD("getMCase", false, false);
    return rec().result<int>("getMCase", mcase_);
}

void Solution::setMCase(int mcase) {
    QN_RECORD("setMCase", false, false, mcase);
    mcase_ = mcase;
}

int Solution::getNGdofFull() const {
    QN_RECORD("getNGdofFull", false, false);
    return rec().result<int>("getNGdofFull", 0);
}

int Solution::getNU(std::uint64_t i) const {
    QN_RECORD("getNU", false, false, i);
    if (i >= init_.counts.extent(0))
        outOfRange("u-field", static_cast<std::int64_t>(i), static_cast<std::int64_t>(init_.counts.extent(0)));
    return rec().result<int>("getNU", init_.counts(i));
}

int Solution::getSolSize() const {
    QN_RECORD("getSolSize", false, false);
    return rec().result<int>("getSolSize", 0);
}

int Solution::sizeTList() const {
    QN_RECORD("sizeTList", false, false);
    return rec().result<int>("sizeTList", static_cast<int>(tList_.size()));
}

bool Solution::areStaticDofsUpdated() const {
    QN_RECORD("areStaticDofsUpdated", false, false);
    return rec().result<bool>("areStaticDofsUpdated", false);
}

void Solution::getSize(qnbase::PropPtr& prop) const {
    QN_RECORD("getSize", false, false, prop);
}

void Solution::getExch(qnbase::PropPtr& prop) const {
    QN_RECORD("getExch", false, false, prop);
}

void Solution::setExch(qnbase::PropPtr& prop) {
    QN_RECORD("setExch", false, false, prop);
}

int Solution::getU(FullSol& full) const {
    QN_RECORD("getU", false, false, static_cast<const void*>(&full));
    return rec().result<int>("getU", 0);
}

void Solution::getU(FullSol& full, int k, bool flag) const {
    QN_RECORD("getU", false, false, static_cast<const void*>(&full), k, flag);
}

const Solution::StrVec& Solution::getPName() const {
    QN_RECORD("getPName", false, false);
    return pname_;
}

const Solution::StrVec& Solution::getPUnit() const {
    QN_RECORD("getPUnit", false, false);
    return punit_;
}

void Solution::setPNameDangerous(const StrVec& names) {
    QN_RECORD("setPNameDangerous", false, false, names);
    pname_ = names;
}

void Solution::setPUnitDangerous(const StrVec& units) {
    QN_RECORD("setPUnitDangerous", false, false, units);
    punit_ = units;
}

const Solution::TList& Solution::getTList() const {
    QN_RECORD("getTList", false, false);
    return tList_;
}

Solution::ComplexVec Solution::getTag(int i, std::uint64_t j) const {
    QN_RECORD("getTag", false, false, i, j);
    const auto it = tags_.find({i, j});
    if (it == tags_.end())
        QN_THROW("Solution_index_out_of_range", "tag (" + std::to_string(i) + ", " + std::to_string(j) + ") not set");
    return it->second;
}

void Solution::setTagRe(int i, std::uint64_t j, double value) {
    QN_RECORD("setTagRe", false, false, i, j, value);
    tags_[{i, j}].push_back({value, 0.0});
}

void Solution::setTransform(const StrVec& transform) {
    QN_RECORD("setTransform", false, false, transform);
    transformList = transform;
}

std::string Solution::getClusterStorage() const {
    QN_RECORD("getClusterStorage", false, false);
    return clusterStorage_;
}

void Solution::setClusterStorage(std::string storage) {
    QN_RECORD("setClusterStorage", false, false, storage);
    clusterStorage_ = std::move(storage);
}

int Solution::getNumBlocks() const {
    QN_RECORD("getNumBlocks", false, false);
    return rec().result<int>("getNumBlocks", static_cast<int>(blocks_.size()));
}

void Solution::defineBlockStored(std::uint64_t i) {
    QN_RECORD("defineBlockStored", false, false, i);
    if (i >= (std::uint64_t{1} << 20)) outOfRange("block", static_cast<std::int64_t>(i), 1 << 20);
    SlotRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    while (blocks_.size() <= i) {
        blocks_.push_back(std::make_shared<SolutionBlockData>(true));
        r.slots.insert(&blocks_.back());
    }
}

void Solution::flush(bool last) const {
    QN_RECORD("flush", false, false, last);
}

void Solution::connectSolData(StaticPtr part) const {
    QN_RECORD("connectSolData", false, false, part);
    static_ = std::move(part);
}

Solution::BlockPtr Solution::getEmptyBlock(int k) const {
    QN_RECORD("getEmptyBlock", false, false, k);
    return std::make_shared<SolutionBlockData>(false);
}

Solution::BlockPtr& Solution::getBlock(int k) {
    QN_RECORD("getBlock", false, false, k);
    if (k < 0 || static_cast<std::size_t>(k) >= blocks_.size())
        outOfRange("block", k, static_cast<std::int64_t>(blocks_.size()));
    return blocks_[static_cast<std::size_t>(k)];
}

Solution::StaticPtr Solution::getSolutionStatic() const {
    QN_RECORD("getSolutionStatic", false, false);
    if (!static_) static_ = std::make_shared<SolutionStatic>();
    return static_;
}

std::string Solution::getROMConfig() const {
    QN_RECORD("getROMConfig", false, false);
    return romConfig_;
}

void Solution::setROMConfig(const std::string& config) {
    QN_RECORD("setROMConfig", false, false, config);
    romConfig_ = config;
}

std::shared_ptr<ROMData> Solution::getROMData() const {
    QN_RECORD("getROMData", false, false);
    if (!rom_) rom_ = std::make_shared<ROMData>();
    return rom_;
}

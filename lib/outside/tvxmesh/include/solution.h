// Solution, a solution of the outside extended-mesh library (stand-in), with its blocks
// (SolutionBlockData), its static part (SolutionStatic), the full solution vector FullSol,
// the tree MultiTree that init takes and the kind SolutionType.
//
// Every operation records its call in xmesh::standin::recorder() (standinrecorder.h). State
// that callers round-trip is real: the public description members, the T list, tag values,
// parameter names and units, the model case, the cluster storage text, the reduced-order
// configuration, the block slots and the static part; init keeps what it is given. A scripted
// result of the operation's result type replaces the real answer of a query. Failures:
// "Unsupported_xmesh_operation" (source "solution") for serialization,
// "Solution_index_out_of_range" for a block, u-field or tag index outside the solution's
// state (recorded with the index before the refusal), and the recorder's injected failures.
#pragma once

#include <complex>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "array.h"
#include "jglobalref.h"
#include "prop.h"
#include "qnvecalloc.h"
#include "serializable.h"
#include "sparse.h"
#include "tvxmesh_export.h"

class ROMData;
// The kind of a solution; values pass unchanged between Java and the library.
enum SolutionType : int {};

// A tree of depth one: a root holding a shared list of child slots, each a shared pointer to
// a T or empty.
template <class T, int Depth>
struct MultiTree {
    using Slot = std::shared_ptr<T>;
    std::shared_ptr<qnvec::Vector<Slot>> children = std::make_shared<qnvec::Vector<Slot>>();
};

// One block of a solution's vectors. Default visibility: shared across libraries.
class TVXMESH_API SolutionBlockData : public qnbase::Serializable {
public:
    explicit SolutionBlockData(bool flag);
    ~SolutionBlockData() override;

    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    // "TvSolutionBlockData".
    std::string getClassID() const override;

    bool flag() const { return flag_; }

private:
    bool flag_;
};

// The static part of a solution. Default visibility: shared across libraries.
class TVXMESH_API SolutionStatic : public qnbase::Serializable {
public:
    SolutionStatic();
    ~SolutionStatic() override;

    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    // "TvSolutionStatic".
    std::string getClassID() const override;
};

// A full solution vector. init keeps its seven arguments; getNDofs is the first of them times
// the second (0 for a new one); getExch writes "ndofs" and "name" into the list (a new one when
// the pointer is empty).
class TVXMESH_API FullSol {
public:
    FullSol();
    void init(int first, int second, bool flag, const std::string& name, std::complex<double> value, bool a,
              bool b);
    int getNDofs() const;
    void getExch(qnbase::PropPtr& prop) const;

    int first = 0, second = 0;
    bool flag = false;
    std::string name;
    std::complex<double> value;
    bool a = false, b = false;
};

class TVXMESH_API Solution : public qnbase::Serializable {
public:
    using StrVec = qnbase::VecStr;
    using IntVec = qnvec::Vector<int>;
    using LongVec = qnvec::Vector<std::int64_t>;
    using BlockPtr = std::shared_ptr<SolutionBlockData>;
    using StaticPtr = std::shared_ptr<SolutionStatic>;
    using TList = qnvec::Vector<Vector>;
    using ComplexVec = qnvec::Vector<std::complex<double>>;
    using Tree = MultiTree<Array<int, 1>, 1>;

    // A named solution (for the library's own tests).
    explicit Solution(const std::string& name);
    // The solution of the Java object jsolution, of which it keeps a weak global reference.
    // Throws JGlobalRef's "Internal_virtual_machine_error" before the Java VM is known.
    explicit Solution(jobject jsolution);
    ~Solution() override;

    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    // "TvSolution".
    std::string getClassID() const override;

    const std::string& getName() const;
    // The weak reference to the Java object (null when none was given).
    jobject getJsolution() const { return jsolution_; }

    // Lifecycle.
    void setJsolution(jobject jsolution);
    void migrateAcrossSolutionParts();
    // Keeps everything it is given; the nine-slot tree's arrays are shared, not copied.
    void init(SolutionType type, const StrVec& names, const Tree& tree, const Array<int, 1>& counts, int n,
              bool flag, double value);
    bool initialized() const;
    // The three copying operations copy the description members into target.
    void copySolutionMetaTo(const std::shared_ptr<Solution>& target);
    void getSolutionMeta(const std::shared_ptr<Solution>& target) const;
    void getClearedSolution(const std::shared_ptr<Solution>& target) const;

    // Kind, sizes and content.
    SolutionType getType() const;
    bool isComplex() const;
    int getMCase() const;
    void setMCase(int mcase);
    int getNGdofFull() const;
    // Entry i of init's counts.
    int getNU(std::uint64_t i) const;
    int getSolSize() const;
    int sizeTList() const;
    bool areStaticDofsUpdated() const;
    void getSize(qnbase::PropPtr& prop) const;
    void getExch(qnbase::PropPtr& prop) const;
    void setExch(qnbase::PropPtr& prop);
    int getU(FullSol& full) const;
    void getU(FullSol& full, int k, bool flag) const;

    // Parameters, T list and tags.
    const StrVec& getPName() const;
    const StrVec& getPUnit() const;
    void setPNameDangerous(const StrVec& names);
    void setPUnitDangerous(const StrVec& units);
    const TList& getTList() const;
    // Fixtures' entry to the T list.
    TList& tList() { return tList_; }
    // The values of tag (i, j); a pair never set is refused.
    ComplexVec getTag(int i, std::uint64_t j) const;
    void setTagRe(int i, std::uint64_t j, double value);
    void setTransform(const StrVec& transform);
    std::string getClusterStorage() const;
    void setClusterStorage(std::string storage);

    // Blocks and the static part.
    int getNumBlocks() const;
    // Marks block i stored, making slots up to i.
    void defineBlockStored(std::uint64_t i);
    void flush(bool last) const;
    void connectSolData(StaticPtr part) const;
    BlockPtr getEmptyBlock(int k) const;
    // Slot k (its address stays the same while the solution lives).
    BlockPtr& getBlock(int k);
    StaticPtr getSolutionStatic() const;

    // Reduced-order model.
    std::string getROMConfig() const;
    void setROMConfig(const std::string& config);
    // The solution's model data, made on first request and shared from then on.
    std::shared_ptr<ROMData> getROMData() const;

    // Description members, read and written in place.
    std::vector<bool> usedUtypes;
    bool tmpFilesUntracked = false;
    std::string tDescr;
    StrVec loadCases;
    StrVec transformList;
    std::string transVar;
    std::string eigDescr;
    std::string hasMpfParams;
    IntVec libLoop;
    std::int64_t solTag = 0;
    std::int64_t solStaticTag = 0;
    LongVec blockTags;
    StrVec blockFilenames;
    std::string solFilename;
    std::string solStaticFilename;
    bool finished = false;

    // What init was given (for tests).
    struct InitArgs {
        int type = 0;
        StrVec names;
        Tree tree;
        Array<int, 1> counts;
        int n = 0;
        bool flag = false;
        double value = 0;
    };
    const InitArgs& initArgs() const { return init_; }

private:
    void copyMetaInto(Solution& target) const;

    std::string name_;
    JGlobalRef jsolution_;
    bool initialized_ = false;
    InitArgs init_;
    int mcase_ = 0;
    StrVec pname_, punit_;
    TList tList_;
    std::map<std::pair<int, std::uint64_t>, ComplexVec> tags_;
    std::string clusterStorage_;
    std::string romConfig_;
    mutable std::shared_ptr<ROMData> rom_;
    std::deque<BlockPtr> blocks_;
    mutable StaticPtr static_;
};

namespace xmesh::standin {
// A copy of the block pointer at address, which must be a slot that a live solution handed
// out; any other address gives false and leaves out as it was.
TVXMESH_API bool lookupBlockSlot(const void* address, std::shared_ptr<SolutionBlockData>& out);
}  // namespace xmesh::standin

// PostData, the result data of the outside extended-mesh library (stand-in).
#pragma once

#include <cstdint>
#include <string>

#include "array.h"
#include "qnvecalloc.h"
#include "serializable.h"
#include "tvxmesh_export.h"

// Result data: point coordinates P (one row per coordinate direction, one column per point),
// data values D (one row per data quantity, one column per point carrying data), elements T
// (one row per node position, one column per element), the lists elind and grouping and a
// narrow description.
//
// The storage is real and the reference getters hand it out for reading and writing. The
// counts (getSDim, getNPoints, getNPointsD, getNData, getNElemsT, getNRowsT, getNGroups) are
// fields of their own that the arrays do not update, so that callers can be shown to read
// the counts rather than the rows; setCounts and the setters set them. Copies are deep and
// independent. The operations that compute (share, isEqualMesh, the extremes and norms, the
// listed setD, getSizeInMemory, getElemVolume) are recorded in xmesh::standin::recorder()
// and answer with their scripted result or their default (0, false, an empty list); clear
// empties the storage and the counts and is recorded too. serializeRaw and deserializeRaw
// throw "Unsupported_xmesh_operation". Default visibility: held in boost::any values and cast
// in other libraries.
class TVXMESH_API PostData : public qnbase::Serializable {
public:
    using DoubleVec = qnvec::Vector<double>;
    using IntVec = qnvec::Vector<int>;
    using Rows = qnvec::Vector<DoubleVec>;
    using IntRows = qnvec::Vector<IntVec>;

    // Empty data, not recorded.
    PostData();
    // Empty data; the call is recorded with (a, b).
    PostData(int a, int b);
    PostData(const PostData& other);
    PostData& operator=(const PostData& other);
    ~PostData() override;

    void serializeRaw(OSerialStream& os, qnbase::Prop& prop) const override;
    void deserializeRaw(ISerialStream& is) override;
    // "TvPostData".
    std::string getClassID() const override;

    Rows& getP() { return p_; }
    const Rows& getP() const { return p_; }
    Rows& getD() { return d_; }
    const Rows& getD() const { return d_; }
    IntRows& getT() { return t_; }
    const IntRows& getT() const { return t_; }
    IntVec& getElind() { return elind_; }
    const IntVec& getElind() const { return elind_; }
    IntVec& getGrouping() { return grouping_; }
    const IntVec& getGrouping() const { return grouping_; }
    const std::string& getDescription() const { return description_; }
    void setDescription(const std::string& text) { description_ = text; }

    int getSDim() const { return sdim_; }
    int getNPoints() const { return nPoints_; }
    int getNPointsD() const { return nPointsD_; }
    int getNData() const { return nData_; }
    int getNElemsT() const { return nElemsT_; }
    int getNRowsT() const { return nRowsT_; }
    int getNGroups() const { return nGroups_; }
    // Recorded; set the count alone.
    void setNPoints(int n);
    void setNData(int n);
    // Sets every count at once (for fixtures; not recorded).
    void setCounts(int sdim, int nPoints, int nPointsD, int nData, int nElemsT, int nRowsT, int nGroups);

    // Recorded with other's identity; the data stay as they are.
    void share(const PostData& other);
    // Empties every array, the description and the counts.
    void clear();
    std::uint64_t getSizeInMemory() const;
    double getElemVolume() const;
    bool isEqualMesh(const PostData& other, double tol) const;
    // Recorded with the rows, the list and the flag; D stays as it is.
    void setD(const Rows& rows, const IntVec& list, bool flag);
    // out receives the scripted list (empty by default).
    void getPMinMaxNoNaN(const Array<int, 1>& list, DoubleVec& out) const;
    void getDMinMax(int n, DoubleVec& out, bool flag) const;
    double maxDataNorm(const Array<int, 1>& list) const;

private:
    Rows p_;
    Rows d_;
    IntRows t_;
    IntVec elind_;
    IntVec grouping_;
    std::string description_;
    int sdim_ = 0;
    int nPoints_ = 0;
    int nPointsD_ = 0;
    int nData_ = 0;
    int nElemsT_ = 0;
    int nRowsT_ = 0;
    int nGroups_ = 0;
};

// PostData, the result data of the outside extended-mesh library (stand-in).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
// empties the storage and the counts and is recorded too. The operations on points, data and
// elements below are recorded with their arguments and change nothing, except groupSplit
// (see there); concatSolNum and autoFocusRays empty the vectors they may change, so that
// callers can show that their own arrays were copies. serializeRaw and deserializeRaw
// throw "Unsupported_xmesh_operation". Default visibility: held in boost::any values and cast
// in other libraries.
class TVXMESH_API PostData : public qnbase::Serializable {
public:
    using DoubleVec = qnvec::Vector<double>;
    using IntVec = qnvec::Vector<int>;
    using Rows = qnvec::Vector<DoubleVec>;
    using IntRows = qnvec::Vector<IntVec>;
    using List = std::vector<std::shared_ptr<PostData>>;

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

    // Points, data and elements. addPoint answers its scripted int (0 by default).
    int addPoint(const Array<double, 1>& first, const Array<double, 1>& second, int n);
    void affineTransform(const Array<double, 2>& m, const Array<double, 1>& v);
    void affineTransformD(const Array<double, 2>& m, const Array<double, 1>& v, const IntVec& l1, const IntVec& l2);
    void scalePoints(double f);
    void scalePoints(const Array<double, 1>& f);
    void scaleData(double f);
    void scaleData(double f, const Array<int, 1>& rows);
    void scaleElems(const PostData& source, double f);
    void shiftData(double x);
    void cylProjection(const Array<double, 1>& first, const Array<double, 1>& second, double x1, double x2,
                       const Array<double, 2>& m);
    void dataProjection(const IntVec& l1, const IntVec& l2, bool flag);
    void setDataProj(const DoubleVec& v);
    void embed(int n);
    void copyNormalsToD(int n);
    void copyD(const PostData& source);
    void copyD(const PostData& source, int i1, int i2, int i3);
    void copyD(const PostData& source, const Array<int, 1>& l);
    void copyD(const PostData& source, const Array<int, 1>& l1, const Array<int, 1>& l2);
    void copyD(const List& list, const PostData& source, int n);
    void copyP(const PostData& source, int i1, int i2);
    void copyT(const PostData& source);
    void copyDtoP(const PostData& source, const Array<int, 1>& l);
    void copyPtoD(const PostData& source, const Array<int, 1>& l);
    void transposeD(const PostData& source);
    void concat(int n);
    void concat(const List& list, bool flag);
    // Records v and then empties it.
    void concatSolNum(DoubleVec& v, int i1, int i2, bool flag, const Rows& rows, int i3);
    void boundary(const PostData& source, bool b1, bool b2, bool b3, bool b4);
    void delaunay();
    void decomposeEdgeChains();
    void invertElements();
    void invertInvertedElements();

    // Filtering, sorting, splitting and smoothing.
    void filterData(int i1, int i2, double x);
    void filterDataRows(const Array<int, 1>& rows);
    void filterElems(int n, double x);
    void filterElemsThreshold(const PostData& source, int n, const IntVec& l, double x);
    void filterPoints(const IntVec& l);
    void filterPoints(int n, const IntVec& l);
    void filterPoints(int n, double x1, double x2);
    void filterPoints(const std::vector<bool>& mask);
    void filterPointsRandom(int n, double x);
    void removeNaNInfElems(bool b1, bool b2);
    void removeOutsideBox(const Array<double, 1>& box);
    void pack(bool b1, bool b2, bool b3, bool b4, const IntVec& l);
    void generatePointPartition(const PostData& source, int n, const IntVec& l);
    void sortByCoordinate(int n);
    void sortByData(int n);
    // Recorded with the list's entries. Part k of the list (when not empty) gets the points of
    // group k: the columns j of P and of the rows of D (where long enough) whose grouping[j]
    // is k, grouping entries all k, the point counts (getNPoints, getNPointsD) set to their
    // number, getSDim and getNData kept and one group; its other members are cleared. An entry
    // that is this object is skipped. The list itself is not changed.
    void groupSplit(List& parts) const;
    void smoothData(const IntVec& l1, const IntVec& l2, bool flag, double x);
    void setDConditional(double value, int n, const IntVec& l1, const IntVec& l2, bool flag);

    // Particle and ray data. autoFocusRays records first and second, empties them, and out
    // receives the scripted list (empty by default).
    void filterParticles(double x);
    void createRibbon(int i1, int i2);
    void autoFocusRays(DoubleVec& first, DoubleVec& second, int n, DoubleVec& out);

    // The particle-tracing quantities, read by name.
    DoubleVec parttime;
    Rows partvel;
    double parthstart = 0;
    double parthmax = 0;
    double parttend = 0;
    int partmaxsteps = 0;
    IntVec partstill;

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

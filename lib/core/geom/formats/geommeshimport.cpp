// qngeom::GeomMeshImport: partition of an imported surface mesh into faces, their merging and
// parameterization, the boundary curves and element arrays, and the import entry points.
#include "geommeshimport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <numeric>
#include <set>
#include <string>

#include "exception.h"
#include "importedsurfacemesh.h"
#include "itavrelgeomutil.h"
#include "prop.h"
#include "runinfo.h"

namespace qngeom {

namespace {

using IntVec = GeomMeshImport::IntVec;
using IntVec2 = GeomMeshImport::IntVec2;
using DoubleVec = GeomMeshImport::DoubleVec;
using DoubleVec2 = GeomMeshImport::DoubleVec2;
using Triangle = GeomMeshImport::Triangle;
using TriList = GeomMeshImport::TriList;

constexpr double c_pi = 3.14159265358979323846;
// The cosine of 85 degrees, the widest spread a parameterized face may have.
const double c_cos85 = std::cos(1.4835298641951802);

// The input checks end here, with one common message key and the detail that differs. As it never
// returns, the callers need no else branch after it.
[[noreturn]] void invalid(const std::string& detail) { QN_THROW("Mesh_to_import_is_invalid", detail); }

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The result must not share memory with a or b, because out[0] is written before a[0] and b[0]
// have been read for the last time.
void cross(const double* a, const double* b, double* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

double norm(const double* a) { return std::sqrt(dot(a, a)); }

// Reads without a range check; the indices have passed checkElements before.
qnvec::DVec3 point(const Array<double, 2>& pts, int i) { return {pts(0, i), pts(1, i), pts(2, i)}; }

// Counts a quadrilateral once although it is stored as two triangles: with the halves at 4 and 5,
// the test holds for 4, whose partner 5 is larger, and fails for 5.
bool isFirstHalfOrTriangle(const Triangle& t, int index) { return t.triQuadIx < 0 || t.triQuadIx > index; }

// A set of triangles as sorted point triples, for the duplicate pass: open addressing with
// linear probing in a power-of-two table at most half full. Point indices are not negative.
class TripleSet {
public:
    // For 100 triples the size doubles from 16 to 256, the first power of two that is at least
    // 200. The free half guarantees that every probe meets an empty slot.
    explicit TripleSet(uint64_t n) {
        uint64_t size = 16;
        while (size < 2 * n) size *= 2;
        // A first index of -1 marks a free slot. It cannot be mistaken for a triple, whose
        // smallest index is at least 0.
        slots_.assign(size, Key{-1, 0, 0});
        mask_ = size - 1;
    }
    // Whether the triple (in any order) is new; it is stored then.
    bool insert(int a, int b, int c) {
        // Sorting the copies makes the corner order irrelevant: (7, 2, 5) and (5, 7, 2) both look
        // for (2, 5, 7).
        sort(a, b, c);
        // Starts at the hashed slot and moves on by one, wrapping at the end of the table, until
        // the triple or a free slot turns up.
        for (uint64_t i = hash(a, b, c) & mask_;; i = (i + 1) & mask_) {
            Key& k = slots_[i];
            if (k.a < 0) {
                k = Key{a, b, c};
                return true;
            }
            if (k.a == a && k.b == b && k.c == c) return false;
        }
    }

    // The slot where the triple's probe starts, to be fetched ahead of its insert (a prefetch
    // inside a member without other effects would be removed with the call).
    const void* firstSlot(int a, int b, int c) const {
        // Has to sort and hash exactly as insert does, or the slot fetched in advance would be a
        // different one.
        sort(a, b, c);
        return slots_.data() + (hash(a, b, c) & mask_);
    }

private:
    struct Key {
        int a, b, c;
    };
    // Three exchanges are enough for three values: (7, 2, 5) becomes (2, 7, 5) and then (2, 5, 7),
    // and the last step covers a small value that came from the end.
    static void sort(int& a, int& b, int& c) {
        if (a > b) std::swap(a, b);
        if (b > c) std::swap(b, c);
        if (a > b) std::swap(a, b);
    }
    static uint64_t hash(int a, int b, int c) {
        const uint64_t h = static_cast<uint64_t>(a) * 0x9E3779B97F4A7C15ull ^
                           static_cast<uint64_t>(b) * 0xC2B2AE3D27D4EB4Full ^
                           static_cast<uint64_t>(c) * 0x165667B19E3779F9ull;
        // The table mask keeps only the low bits, so the upper half is folded into them to have
        // its say in the choice of slot.
        return h ^ (h >> 32);
    }
    qnvec::Vector<Key> slots_;
    uint64_t mask_ = 0;
};

// Shapes, corner indices and finiteness of the referenced points, before anything is read.
void checkElements(const Array<double, 2>& points, const Array<int, 2>& elems, int corners, const char* kind) {
    const int64_t nPts = static_cast<int64_t>(points.extent(1));
    // Without elements the row count is not examined, so a default-constructed array passes.
    if (elems.extent(1) == 0) return;
    if (static_cast<int>(elems.extent(0)) != corners)
        invalid(std::string("The ") + kind + " array has " + std::to_string(elems.extent(0)) + " rows, not " +
                std::to_string(corners) + ".");
    // Where every point is finite only the indices can fail: the points are not read per corner.
    bool finite = true;
    // One pass over all points decides whether the loop below can skip the coordinates. A point
    // that is not finite but belongs to no element only slows the check down and is not an error.
    for (int64_t p = 0; p < nPts; ++p)
        finite &= std::isfinite(points(0, p)) && std::isfinite(points(1, p)) && std::isfinite(points(2, p));
    for (uint64_t e = 0; e < elems.extent(1); ++e)
        for (int c = 0; c < corners; ++c) {
            const int p = elems(c, e);
            if (finite && p >= 0 && p < nPts) continue;
            // The index is tested first, because the coordinate test below would otherwise read
            // outside the array.
            if (p < 0 || p >= nPts)
                invalid(std::string(kind) + " " + std::to_string(e) + " has the point index " + std::to_string(p) +
                        " at corner " + std::to_string(c) + ", outside [0, " + std::to_string(nPts) + ").");
            for (int k = 0; k < 3; ++k)
                if (!std::isfinite(points(k, p)))
                    invalid(std::string(kind) + " " + std::to_string(e) + " uses point " + std::to_string(p) +
                            ", whose coordinate " + std::to_string(k) + " is not finite.");
        }
}

// Has to run before checkElements, which reads rows 0 to 2 of the points without looking at their
// number. An array without points passes with any row count.
void checkPoints(const Array<double, 2>& points) {
    if (points.extent(1) != 0 && points.extent(0) != 3)
        invalid("The point array has " + std::to_string(points.extent(0)) + " rows, not 3.");
}

void checkCurvature(const Array<double, 2>& curv, uint64_t nElems, const char* kind) {
    // An empty array means that no curvature is given; curvAt then returns 0 for every element.
    if (curv.size() == 0) return;
    if (curv.extent(0) != 2 || curv.extent(1) != nElems)
        invalid(std::string("The ") + kind + " curvature array is " + std::to_string(curv.extent(0)) + " x " +
                std::to_string(curv.extent(1)) + ", not 2 x " + std::to_string(nElems) + ".");
}

// Keeps the later use of domain numbers as positions in the groups within range. With nGroups
// equal to 0 only negative numbers are refused, because the number of groups is then derived from
// the largest domain.
void checkDomains(const IntVec& domains, size_t nGroups, const char* kind) {
    for (size_t i = 0; i < domains.size(); ++i) {
        if (domains[i] < 0)
            invalid(std::string(kind) + " " + std::to_string(i) + " has the negative domain number " +
                    std::to_string(domains[i]) + ".");
        if (nGroups > 0 && static_cast<size_t>(domains[i]) >= nGroups)
            invalid(std::string(kind) + " " + std::to_string(i) + " has the domain number " +
                    std::to_string(domains[i]) + ", not below the " + std::to_string(nGroups) + " face flags.");
    }
}

// Scales by the largest curvature of the mesh, so that the thresholds in the partition are
// relative: a curvature of 2 in a mesh whose largest is 8 becomes 0.25. A scale of 0 leaves the
// value unchanged.
double curvAt(const Array<double, 2>& curv, int row, uint64_t e, double scale) {
    if (curv.size() == 0) return 0.0;
    const double c = curv(row, e);
    return scale > 0 ? c / scale : c;
}

// Starting at 0 means that negative curvatures do not take part and that an empty array gives 0.
double maxCurv(const Array<double, 2>& curv) {
    double m = 0.0;
    for (uint64_t i = 0; i < curv.size(); ++i) m = std::max(m, curv.data()[i]);
    return m;
}

// The record of the corners c0, c1, c2 of a triangle or a quadrilateral.
Triangle makeRecord(const Array<double, 2>& points, const int* pt, int facIx) {
    // The braces set everything to zero, so parameters, up and down and the curvatures have
    // defined values if the caller has none to fill in.
    Triangle t{};
    for (int k = 0; k < 3; ++k) {
        t.ptIx[k] = pt[k];
        t.x[k] = points(0, pt[k]);
        t.y[k] = points(1, pt[k]);
        t.z[k] = points(2, pt[k]);
        // -1 stands for "none" in the edge, neighbour and partner links until they are filled.
        t.edgeIx[k] = -1;
        t.neighIx[k] = -1;
    }
    t.triQuadIx = -1;
    t.facIx = facIx;
    return t;
}

// Ranges from 0 for a flat triangle to 1 for an equilateral one. With side 1 the cross product has
// length 0.866 and the squares add up to 3, which gives 2 * 1.732 * 0.866 / 3 = 1. Three equal
// points give 0 instead of a division by zero.
double triangleQuality(const Array<double, 2>& points, const Triangle& t) {
    const qnvec::DVec3 a = point(points, t.ptIx[0]), b = point(points, t.ptIx[1]), c = point(points, t.ptIx[2]);
    const double ab[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const double ac[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
    const double bc[3] = {c.x - b.x, c.y - b.y, c.z - b.z};
    double n[3];
    cross(ab, ac, n);
    const double sq = dot(ab, ab) + dot(ac, ac) + dot(bc, bc);
    return sq > 0 ? 2.0 * std::sqrt(3.0) * norm(n) / sq : 0.0;
}

// Stable ascending sort of (area, index), to be read from its end.
IntVec sortedByArea(const TriList& records) {
    IntVec order(records.size());
    std::iota(order.begin(), order.end(), 0);
    // Equal areas stay in index order; read from the end, the one with the higher index therefore
    // comes first. This order decides which triangle seeds a face, so it has to be reproducible.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return records[a].area < records[b].area; });
    return order;
}

std::string plural(size_t n) { return n == 1 ? "" : "s"; }

// Edge numbers by point-pair key: open addressing in a power-of-two table of at least twice
// the number of keys it is made for.
class EdgeTable {
public:
    // Size and shift move in step: the table has 2^(64 - shift) slots. Ten keys need 20 slots, so
    // the size becomes 32 and the shift 59.
    explicit EdgeTable(size_t maxKeys) {
        size_t n = 16;
        shift_ = 60;
        while (n < 2 * maxKeys) {
            n *= 2;
            --shift_;
        }
        // All bits set marks a free slot. The keys built from two point numbers stay far below
        // that value.
        keys_.assign(n, ~uint64_t{0});
        values_.resize(n);
        mask_ = n - 1;
    }
    // (the key's number, true) when the key is new and now numbered value, else (its number, false).
    std::pair<int, bool> insert(uint64_t key, int value) {
        // The multiplication carries the key's differences into the upper bits, and the shift
        // keeps just as many of them as the table has index bits.
        size_t i = (key * 0x9E3779B97F4A7C15ull) >> shift_;
        // Ends at the key or at a free slot. There is always a free slot as long as no more than
        // maxKeys different keys come in.
        while (keys_[i] != ~uint64_t{0}) {
            if (keys_[i] == key) return {values_[i], false};
            i = (i + 1) & mask_;
        }
        keys_[i] = key;
        values_[i] = value;
        return {value, true};
    }

private:
    qnvec::Vector<uint64_t> keys_;
    qnvec::Vector<int> values_;
    size_t mask_;
    int shift_;
};

}  // namespace

GeomImportSimpleProgress::GeomImportSimpleProgress(qnutil::RunInfo* runInfo, qnutil::RunLog* runLog, double start,
                                                   double end)
    : runInfo_(runInfo), runLog_(runLog), start_(start), end_(end) {}

GeomImportSimpleProgress::~GeomImportSimpleProgress() = default;

void GeomImportSimpleProgress::setTaskProgress(double t) {
    // Maps the task's own range from 0 to 1 onto its share of the whole run: with start 0.2 and
    // end 1, a task that is half done reports 0.6. Without run info or log nothing is reported.
    if (runInfo_ && runLog_ && runInfo_->isActive()) runLog_->setProgress(start_ + (end_ - start_) * t);
}

double GeomImportSimpleProgress::getTaskProgress() {
    if (runInfo_ && runLog_ && runInfo_->isActive()) return runLog_->getLastProgress();
    return 0.0;
}

GeomMeshImport::GeomMeshImport() : parameterizedFaces_(false) {}
GeomMeshImport::GeomMeshImport(const GeomMeshImport& other) = default;
GeomMeshImport& GeomMeshImport::operator=(const GeomMeshImport& other) = default;
GeomMeshImport::~GeomMeshImport() = default;

// Tells whether the shared edge, edge k of h, runs in opposite directions in the two triangles, as
// it does when both face the same side. If h has 5 to 8, then 8 to 5 in o gives true and 5 to 8
// gives false. If o has no link back to h, the answer is true.
bool GeomMeshImport::checkNeighOrientation(int h, int k, int o, const TriList& records) const {
    const Triangle& th = records[h];
    const Triangle& to = records[o];
    for (int i = 0; i < 3; ++i)
        if (to.neighIx[i] == h)
            return !(to.ptIx[i] == th.ptIx[k] && to.ptIx[(i + 1) % 3] == th.ptIx[(k + 1) % 3]);
    return true;
}

// Exchanges corners 0 and 1. Edge 0 keeps its slot and the other two change places: (4, 7, 9)
// becomes (7, 4, 9), where slot 1 now holds edge 4-9, formerly in slot 2. Edge and neighbour links
// have to follow, as have the normal and the two sides. A second call restores the record.
void GeomMeshImport::swapOrientation(int index, TriList& records) {
    Triangle& t = records[index];
    std::swap(t.x[0], t.x[1]);
    std::swap(t.y[0], t.y[1]);
    std::swap(t.z[0], t.z[1]);
    std::swap(t.u[0], t.u[1]);
    std::swap(t.v[0], t.v[1]);
    std::swap(t.ptIx[0], t.ptIx[1]);
    for (double& n : t.normal) n = -n;
    std::swap(t.edgeIx[1], t.edgeIx[2]);
    std::swap(t.neighIx[1], t.neighIx[2]);
    std::swap(t.up, t.down);
}

void GeomMeshImport::printTriInfo(const Triangle& t) const {
    std::cout << "ptIx: " << t.ptIx[0] << ' ' << t.ptIx[1] << ' ' << t.ptIx[2] << ", triQuadIx: " << t.triQuadIx
              << ", u: " << t.u[0] << ' ' << t.u[1] << ' ' << t.u[2] << ", v: " << t.v[0] << ' ' << t.v[1] << ' '
              << t.v[2] << '\n';
}

// Grows one face from the seed over the neighbour links and turns each triangle it takes to match
// the one it was reached from. The flags planar, extruded and curved each add a condition. The
// caller has to set area to zero and clear faceList first, because both are only added to.
void GeomMeshImport::determineFace(TriList& records, int seed, int faceNo, double neighLimit, double seedLimit,
                                   double extrLimit, double curvLimit, bool planar, bool extruded, bool curved,
                                   double& area, IntVec& faceList) {
    // Only facIx is set for the seed; the triangles taken later are marked visited as well.
    records[seed].facIx = faceNo;
    IntVec stack{seed};
    // Triangles that have failed once. If such a triangle is reached again from another side, the
    // angle to that neighbour alone decides.
    std::set<int> rejected;
    double dir[3] = {0, 0, 0};
    bool dirSet = false;
    int updates = 0;
    double sum[2] = {0, 0};
    // The pointer stays valid because records are not added during the growth. The seed is not
    // turned either, since it already has a face number.
    const double* seedN = records[seed].normal;
    while (!stack.empty()) {
        const int h = stack.back();
        stack.pop_back();
        area += records[h].area;
        faceList.push_back(h);
        for (int k = 0; k < 3; ++k) {
            const int o = records[h].neighIx[k];
            // Skips borders and everything that already belongs to a face, this one included.
            if (o < 0 || records[o].facIx != -1) continue;
            const bool agree = checkNeighOrientation(h, k, o, records);
            bool take = false;
            // The two halves of a quadrilateral stay together whatever the limits say; later steps
            // rely on both having the same face.
            if (records[h].triQuadIx == o) {
                take = true;
            } else {
                const Triangle& to = records[o];
                // A neighbour that runs the other way is compared as if it had already been
                // turned, so its normal enters with the opposite sign.
                const double sign = agree ? 1.0 : -1.0;
                const double J = sign * dot(to.normal, seedN);
                const double I = sign * dot(to.normal, records[h].normal);
                bool extrOk = true;
                // A normal almost parallel to the seed's gives a cross product near zero, whose
                // direction says nothing, so such a neighbour passes without a look at the axis.
                if (extruded && !(J > 0.9999)) {
                    double w[3];
                    // On an extruded surface all normals are perpendicular to the extrusion
                    // direction, so the cross product of two of them points along it. The first
                    // usable one sets the axis.
                    cross(to.normal, seedN, w);
                    const double wl = norm(w);
                    if (!dirSet) {
                        // A zero cross product (a singular neighbour) gives no direction.
                        if (wl > 0) {
                            for (int i = 0; i < 3; ++i) dir[i] = w[i] / wl;
                            dirSet = true;
                        }
                    } else {
                        // The axis rests on a single pair of normals at first and improves with
                        // each update, so the tolerance narrows: a limit of 0.01 is applied as
                        // 0.03, then 0.02, then 0.01.
                        const double thr = updates == 0 ? 3 * extrLimit : updates == 1 ? 2 * extrLimit : extrLimit;
                        // dir is a sum of unit vectors and not normalized, hence the division by
                        // its length. The quotient is the sine of the angle by which the normal
                        // leaves the plane across the axis.
                        if (std::abs(dot(dir, to.normal)) / norm(dir) < thr) {
                            if (wl > 0) {
                                // The cross product changes sign with the side of the seed normal
                                // the neighbour leans to. Aligning it first keeps the
                                // contributions from cancelling each other.
                                const double s = dot(dir, w) < 0 ? -1.0 : 1.0;
                                for (int i = 0; i < 3; ++i) dir[i] += s * w[i] / wl;
                            }
                            ++updates;
                        } else {
                            extrOk = false;
                        }
                    }
                }
                bool curvOk = true;
                if (curved) {
                    sum[0] += records[h].curv[0];
                    sum[1] += records[h].curv[1];
                    const double n = static_cast<double>(faceList.size());
                    for (int j = 0; j < 2 && curvOk; ++j) {
                        const double cj = to.curv[j];
                        // The deviation is measured relative to the sum, so a sum of 0 needs a
                        // rule of its own: only a neighbour with a scaled curvature above 0.1
                        // passes then.
                        if (sum[j] > 0)
                            curvOk = std::abs(n * cj - sum[j]) / sum[j] < curvLimit;
                        else
                            curvOk = cj > 0.1;
                    }
                }
                // A singular triangle has no normal to compare, so it joins whichever face reaches
                // it first.
                if (to.singular) {
                    take = true;
                } else if (rejected.count(o) && I >= neighLimit) {
                    take = true;
                } else if (J >= seedLimit && I >= neighLimit && (!extruded || extrOk) && (!curved || curvOk) &&
                           (!planar || to.curv[1] <= 0.5)) {
                    take = true;
                } else {
                    // Being refused is not final: another member of the face may still reach the
                    // triangle at a smaller angle.
                    rejected.insert(o);
                }
            }
            if (take) {
                // The number is set before the triangle goes on the stack, so no triangle is
                // stacked twice.
                records[o].facIx = faceNo;
                records[o].visited = true;
                stack.push_back(o);
                // Turned at once, because its own neighbours are compared with its normal and
                // direction when it comes off the stack.
                if (!agree) swapOrientation(o, records);
            }
        }
    }
}

// Gives the triangles of each face number one common direction, spreading from the largest
// triangle. analyze calls it for the kept faces, which are gathered by connection alone, without
// any turning.
void GeomMeshImport::orientFace(TriList& records) {
    std::map<int, IntVec> faces;
    for (int i = 0; i < static_cast<int>(records.size()); ++i) faces[records[i].facIx].push_back(i);
    for (auto& [face, list] : faces) {
        int start = list.front();
        // The largest triangle keeps its direction; among equal ones it is the first. The visited
        // marks of the whole face are cleared in the same loop, since the walk below depends on
        // them.
        for (int i : list) {
            if (records[i].area > records[start].area) start = i;
            records[i].visited = false;
        }
        records[start].visited = true;
        IntVec stack{start};
        while (!stack.empty()) {
            const int d = stack.back();
            stack.pop_back();
            for (int k = 0; k < 3; ++k) {
                const int o = records[d].neighIx[k];
                if (o < 0 || records[o].facIx != face || records[o].visited) continue;
                // The triangle is corrected before it goes on the stack, so it can serve as the
                // reference for its own neighbours.
                if (!checkNeighOrientation(d, k, o, records)) swapOrientation(o, records);
                records[o].visited = true;
                stack.push_back(o);
            }
        }
    }
}

// Rebuilds the groups so that each holds the records of one face, at the position of its number.
// Neighbours, partners and seeds are positions within a group, so all of them are translated.
// Links that lead into another face are cut.
void GeomMeshImport::updateTriFromFacIx(int nFaces, Groups& groups, IntVec& seeds) {
    Groups out(nFaces);
    // Per record of the old groups: its new position within its face.
    Vec<IntVec> newPos(groups.size());
    // Per face: the old group of its records.
    IntVec faceGroup(nFaces, -1);
    for (size_t g = 0; g < groups.size(); ++g) {
        newPos[g].assign(groups[g].size(), -1);
        for (size_t i = 0; i < groups[g].size(); ++i) {
            const int f = groups[g][i].facIx;
            // A record without a number would be lost or written outside the array, so this ends
            // the import.
            if (f < 0 || f >= nFaces) QN_THROW("Internal_geometry_error", "A triangle has no valid face number");
            // Records keep their relative order within a face, so the first half of a
            // quadrilateral still comes before the second.
            newPos[g][i] = static_cast<int>(out[f].size());
            out[f].push_back(groups[g][i]);
            // One group number for each face is enough, because the neighbour links and the
            // merging stay inside a group and no face spans two of them.
            faceGroup[f] = static_cast<int>(g);
        }
    }
    for (int f = 0; f < nFaces; ++f) {
        if (faceGroup[f] < 0) {
            // A face number without records stays as an empty group and has no seed.
            if (f < static_cast<int>(seeds.size())) seeds[f] = -1;
            continue;
        }
        const TriList& old = groups[faceGroup[f]];
        const IntVec& map = newPos[faceGroup[f]];
        for (Triangle& t : out[f]) {
            // If the records 3, 7 and 9 of a group form the face, their new positions are 0, 1 and
            // 2: a link to 9 becomes 2, and one to record 5 of another face becomes -1.
            for (int& n : t.neighIx)
                if (n >= 0) n = old[n].facIx == f ? map[n] : -1;
            if (t.triQuadIx >= 0) t.triQuadIx = map[t.triQuadIx];
        }
        // The seed is a position in the old group, and is dropped if that record has gone to
        // another face.
        if (f < static_cast<int>(seeds.size()) && seeds[f] >= 0)
            seeds[f] = old[seeds[f]].facIx == f ? map[seeds[f]] : -1;
    }
    groups.swap(out);
}

bool GeomMeshImport::mergeSmallFace(int face, std::map<int, IntVec>& faceRecords, TriList& records,
                                    DoubleVec& faceAreas, const Array<double, 2>&, const EdgeList&, double limit,
                                    bool paramsGiven, int faceParam) {
    // Faces with given parameters keep them: nothing is merged.
    if (paramsGiven) return false;
    // Faces that will be flattened later may only take triangles within a cosine of 0.8 times the
    // limit. Otherwise the bound is -1, which every angle satisfies.
    const double L = faceParam != 0 ? 0.8 * limit : -1.0;
    IntVec& list = faceRecords[face];
    // Counts the records that still belong to the face; the merge succeeds only when it reaches
    // zero.
    int remaining = static_cast<int>(list.size());
    // Remembers the turned records so that a failed merge can be undone.
    IntVec reversed;
    bool failed = false;
    bool touched = true;
    // The cosine between two neighbours as it would be if both ran the same way.
    auto cosineTo = [&](int g, int k, int w) {
        const double c = dot(records[g].normal, records[w].normal);
        return checkNeighOrientation(g, k, w, records) ? c : -c;
    };
    // Each round hands over the triangles that touch another face, so the small face is eaten away
    // from its border inwards. A round that finds no such triangle, as in a face surrounded only
    // by open edges, ends the loop with records left.
    while (!failed && touched && remaining > 0) {
        touched = false;
        for (int g : list) {
            Triangle& G = records[g];
            if (G.facIx != face) continue;
            bool other = false;
            for (int n : G.neighIx)
                if (n >= 0 && records[n].facIx != face) other = true;
            if (!other) continue;
            touched = true;
            int target = -1;
            // First choice: a face that lies on two sides of the triangle takes it, which avoids
            // leaving a tooth in the border.
            for (int l = 0; l < 3 && target < 0; ++l) {
                const int a = G.neighIx[l], b = G.neighIx[(l + 1) % 3];
                if (a < 0 || b < 0 || records[a].facIx != records[b].facIx || records[a].facIx == face) continue;
                // If even the better of the two angles misses the bound, the whole merge is given
                // up and no other target is tried.
                if (L > std::max(cosineTo(g, l, a), cosineTo(g, (l + 1) % 3, b))) {
                    failed = true;
                    break;
                }
                target = records[a].facIx;
                if (!checkNeighOrientation(g, l, a, records)) {
                    swapOrientation(g, records);
                    reversed.push_back(g);
                }
            }
            if (failed) break;
            if (target < 0) {
                int best = -1, bestK = -1;
                double bestCos = 0;
                for (int k = 0; k < 3; ++k) {
                    const int w = G.neighIx[k];
                    if (w < 0 || records[w].facIx == face) continue;
                    const double c = cosineTo(g, k, w);
                    // Second choice: among all neighbours outside the face the one with the
                    // smallest angle. With equal cosines the later edge wins.
                    if (c >= L && (best < 0 || c >= bestCos)) {
                        best = w;
                        bestK = k;
                        bestCos = c;
                    }
                }
                if (best < 0) {
                    failed = true;
                    break;
                }
                target = records[best].facIx;
                if (!checkNeighOrientation(g, bestK, best, records)) {
                    swapOrientation(g, records);
                    reversed.push_back(g);
                }
            }
            // Only the face number changes for now. Areas and record lists are not touched until
            // the merge has succeeded, which keeps the way back short.
            G.facIx = target;
            // The other half of a quadrilateral goes along at once and is skipped when the loop
            // comes to it, so the count drops by two.
            if (G.triQuadIx >= 0) {
                records[G.triQuadIx].facIx = target;
                remaining -= 2;
            } else {
                remaining -= 1;
            }
        }
    }
    if (!failed && remaining <= 0) {
        // The target's list and area grow right away, so when the target is itself a small face
        // and is merged later, these triangles move on with it.
        for (int g : list) {
            const int f = records[g].facIx;
            faceAreas[face] -= records[g].area;
            faceAreas[f] += records[g].area;
            faceRecords[f].push_back(g);
        }
        list.clear();
        return true;
    }
    // Taking back a failed merge means resetting the numbers and turning the turned records once
    // more, the last one first.
    for (int g : list) records[g].facIx = face;
    for (auto it = reversed.rbegin(); it != reversed.rend(); ++it) swapOrientation(*it, records);
    return false;
}

bool GeomMeshImport::mergeSmallFaces(Groups& groups, const Array<double, 2>& points, const EdgeList& edgeList,
                                     double totalArea, double cleanup, double neighLimit, bool paramsGiven,
                                     int faceParam, qnvec::TvBoolVector& keepFace, IntVec& faceMap) {
    // keepFace has one flag for each face number at this point, so its size is the number of
    // faces.
    const int n = static_cast<int>(keepFace.size());
    DoubleVec faceAreas(n, 0.0);
    Vec<std::map<int, bool>> merged(groups.size());
    int mergeCount = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        TriList& records = groups[g];
        // Nothing is merged in a group whose face is to be kept; its face numbers are only entered
        // for the renumbering.
        if (g < keepFace.size() && keepFace(g)) {
            for (const Triangle& t : records) merged[g].emplace(t.facIx, false);
            continue;
        }
        std::fill(faceAreas.begin(), faceAreas.end(), 0.0);
        std::map<int, IntVec> faceRecords;
        for (int i = 0; i < static_cast<int>(records.size()); ++i) {
            faceAreas[records[i].facIx] += records[i].area;
            faceRecords[records[i].facIx].push_back(i);
        }
        IntVec faces;
        for (const auto& entry : faceRecords) faces.push_back(entry.first);
        // The smallest faces come first. The order is fixed before the first merge and is not
        // updated when a face grows through one.
        std::stable_sort(faces.begin(), faces.end(), [&](int a, int b) { return faceAreas[a] < faceAreas[b]; });
        for (int f : faces) {
            bool done = false;
            // The bound is the mean face area times the cleanup factor: with a total of 10, five
            // faces and a factor of 0.01, faces below 0.02 are tried. The area is read anew here,
            // so a face that has grown past the bound is left alone.
            if (totalArea / n * cleanup > faceAreas[f] &&
                mergeSmallFace(f, faceRecords, records, faceAreas, points, edgeList, neighLimit, paramsGiven,
                               faceParam)) {
                ++mergeCount;
                faceAreas[f] = 0.0;
                done = true;
            }
            merged[g].emplace(f, done);
        }
    }
    if (mergeCount == 0) return false;
    // Closes the gaps in the numbering, group by group. If group 0 has the faces 0, 2 and 3, of
    // which 2 was merged, and group 1 has face 1, then 0 stays 0, 3 becomes 1 and 1 becomes 2.
    // Merged faces keep -1.
    faceMap.assign(n, -1);
    int next = 0;
    for (const auto& m : merged)
        for (const auto& [f, wasMerged] : m)
            if (!wasMerged) faceMap[f] = next++;
    // No record carries the number of a merged face any more, so each lookup gives a valid new
    // number.
    for (TriList& records : groups)
        for (Triangle& t : records) t.facIx = faceMap[t.facIx];
    // The flags move to new positions in the same vector, so they are read from a copy.
    qnvec::TvBoolVector old = keepFace;
    for (int f = 0; f < n; ++f)
        if (faceMap[f] >= 0) {
            if (old(f))
                keepFace.set(faceMap[f]);
            else
                keepFace.clear(faceMap[f]);
        }
    keepFace.resize(n - mergeCount);
    return true;
}

// Adds to centre and normal and does not set them, so the caller has to pass zeros. The centre is
// the plain mean of all corners, the normal is weighted by area. If the weighted normals cancel
// out, the zero vector is left as it is.
void GeomMeshImport::calcAvgFaceNormal(const TriList& records, qnvec::DVec3& centre, qnvec::DVec3& normal) const {
    if (!records.empty()) {
        double c[3] = {0, 0, 0};
        for (const Triangle& t : records)
            for (int k = 0; k < 3; ++k) {
                c[0] += t.x[k];
                c[1] += t.y[k];
                c[2] += t.z[k];
            }
        const double d = 3.0 * static_cast<double>(records.size());
        centre.x += c[0] / d;
        centre.y += c[1] / d;
        centre.z += c[2] / d;
    }
    for (const Triangle& t : records) {
        normal.x += t.normal[0] * t.area;
        normal.y += t.normal[1] * t.area;
        normal.z += t.normal[2] * t.area;
    }
    const double l = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    if (l > 0) {
        normal.x /= l;
        normal.y /= l;
        normal.z /= l;
    }
}

bool GeomMeshImport::parameterizableFaceAux(const IntVec& list, int seed, const TriList& records,
                                            qnvec::DVec3& origin, qnvec::DVec3& direction) const {
    qnvec::DVec3 c{0, 0, 0}, m{0, 0, 0};
    calcAvgFaceNormal(records, c, m);
    const double mv[3] = {m.x, m.y, m.z};
    // Both values start at the best possible cosine and are lowered by the worst triangle. Without
    // a seed, s is 0 and lies below the limit, so the seed's direction cannot be chosen.
    double e = 1.0, s = seed < 0 ? 0.0 : 1.0;
    // Singular records have no normal and bound nothing.
    for (int i : list) {
        if (records[i].singular) continue;
        e = std::min(e, dot(records[i].normal, mv));
        if (seed >= 0) s = std::min(s, dot(records[i].normal, records[seed].normal));
    }
    // One of the two directions is enough, provided that no triangle leans more than 85 degrees
    // away from it.
    if (e < c_cos85 && s < c_cos85) return false;
    // The direction with the better worst case wins: with 0.3 for the mean normal and 0.5 for the
    // seed, the face is projected along the seed normal. The branch below is not reached without a
    // seed, because e is then at least the limit and s is 0.
    if (e > s) {
        direction = m;
        origin = c;
    } else {
        const Triangle& t = records[seed];
        direction = {t.normal[0], t.normal[1], t.normal[2]};
        origin = {t.x[0], t.y[0], t.z[0]};
    }
    return true;
}

// Tests the whole record list as one face; the variant with a list serves faces that are being
// split.
bool GeomMeshImport::parameterizableFace(int seed, const TriList& records, qnvec::DVec3& origin,
                                         qnvec::DVec3& direction) const {
    IntVec all(records.size());
    std::iota(all.begin(), all.end(), 0);
    return parameterizableFaceAux(all, seed, records, origin, direction);
}

// Projects the corners onto the plane across d. The axes u and v form a right-handed frame with d,
// so a triangle that runs counterclockwise seen against d gets a positive area in the plane. For d
// = (0, 0, 1), u is the y offset and v the negative x offset.
void GeomMeshImport::parameterizeFaceAux(const IntVec& list, TriList& records, const qnvec::DVec3& o,
                                         const qnvec::DVec3& d) {
    const double phi = std::atan2(d.y, d.x);
    // Rounding can push a unit vector's z slightly beyond 1, where acos would return NaN.
    const double theta = std::acos(std::clamp(d.z, -1.0, 1.0));
    const double sp = std::sin(phi), cp = std::cos(phi), ct = std::cos(theta), st = std::sin(theta);
    double uMin = std::numeric_limits<double>::infinity(), uMax = -uMin, vMin = uMin, vMax = -uMin;
    for (int i : list) {
        Triangle& t = records[i];
        for (int k = 0; k < 3; ++k) {
            const double dx = t.x[k] - o.x, dy = t.y[k] - o.y, dz = t.z[k] - o.z;
            t.u[k] = -sp * dx + cp * dy;
            t.v[k] = -ct * cp * dx - ct * sp * dy + st * dz;
            uMin = std::min(uMin, t.u[k]);
            uMax = std::max(uMax, t.u[k]);
            vMin = std::min(vMin, t.v[k]);
            vMax = std::max(vMax, t.v[k]);
        }
    }
    // Both parameters are divided by the same length, which keeps the shape: a face of 4 by 2
    // becomes 1 by 0.5.
    const double extent = std::max(vMax - vMin, uMax - uMin);
    // Corners that all project onto one point keep their unscaled values.
    if (!(extent > 0)) return;
    for (int i : list)
        for (int k = 0; k < 3; ++k) {
            records[i].u[k] /= extent;
            records[i].v[k] /= extent;
        }
}

void GeomMeshImport::parameterizeFace(TriList& records, const qnvec::DVec3& origin, const qnvec::DVec3& direction) {
    IntVec all(records.size());
    std::iota(all.begin(), all.end(), 0);
    parameterizeFaceAux(all, records, origin, direction);
}

// Turns the elements into records, finds their neighbours, partitions each domain into faces,
// merges small ones, adds surface parameters where wanted, and hands the result to buildBoundary,
// which fills the members. All record links are positions within a group, so no record may be
// moved or removed on the way except by updateTriFromFacIx, which translates them.
void GeomMeshImport::analyze(const Array<double, 2>& points, const Array<int, 2>& triangles, const IntVec& triDomains,
                             const DoubleVec2& triParams, const IntVec2& triUpDown, const Array<double, 2>& triCurv,
                             const Array<int, 2>& quads, const IntVec& quadDomains, const DoubleVec2& quadParams,
                             const IntVec2& quadUpDown, const Array<double, 2>& quadCurv,
                             qnvec::TvBoolVector& keepFace, std::map<int, int>& faceOrigin,
                             const qnbase::Prop& options, qnutil::RunInfo& runInfo, qnutil::RunLog& runLog,
                             double progressStart, double progressEnd) {
    // 1. Input checks, before anything changes.
    checkPoints(points);
    checkElements(points, triangles, 3, "Triangle");
    checkElements(points, quads, 4, "Quadrilateral");
    const uint64_t T = triangles.extent(1), Q = quads.extent(1);
    checkCurvature(triCurv, T, "triangle");
    checkCurvature(quadCurv, Q, "quadrilateral");
    // With this option the given domains are ignored and the whole mesh is partitioned as a single
    // group.
    const bool shellPartition = options.got("allowshellpartition") && options.getInt("allowshellpartition") != 0;
    // Domains count only if both lists match their element numbers. Otherwise they are ignored
    // without an error and all elements go to group 0.
    const bool domainsUsable = triDomains.size() == T && quadDomains.size() == Q && !shellPartition;
    if (domainsUsable) {
        checkDomains(triDomains, keepFace.size(), "Triangle");
        checkDomains(quadDomains, keepFace.size(), "Quadrilateral");
    }
    // Triangles and quadrilaterals are judged together, so a mesh without quadrilaterals still has
    // to bring two empty rows for them.
    const bool udUsable = triUpDown.size() == 2 && triUpDown[0].size() == T && triUpDown[1].size() == T &&
                          quadUpDown.size() == 2 && quadUpDown[0].size() == Q && quadUpDown[1].size() == Q;
    // Two rows for each corner, u in the even and v in the odd ones: six for a triangle and eight
    // for a quadrilateral. A single row of the wrong length makes all given parameters unused.
    bool paramsUsable = domainsUsable && triParams.size() == 6 && quadParams.size() == 8;
    for (size_t i = 0; paramsUsable && i < triParams.size(); ++i) paramsUsable = triParams[i].size() == T;
    for (size_t i = 0; paramsUsable && i < quadParams.size(); ++i) paramsUsable = quadParams[i].size() == Q;
    // One scale for both kinds of elements, so that their curvatures can be compared with each
    // other.
    const double curvScale = std::max({0.0, maxCurv(triCurv), maxCurv(quadCurv)});

    if (shellPartition) {
        keepFace.resize(1);
        keepFace.clear(0);
    } else if (keepFace.size() == 0) {
        // Without flags there is one group for each domain number up to the largest, and no face
        // is kept as given.
        int largest = 0;
        if (domainsUsable) {
            for (int d : triDomains) largest = std::max(largest, d);
            for (int d : quadDomains) largest = std::max(largest, d);
        }
        keepFace.resize(static_cast<size_t>(largest) + 1);
        keepFace.clearAll();
    }
    faceOrigin.clear();
    const int G = static_cast<int>(keepFace.size());
    Groups groups(G);
    const bool active = runInfo.isActive();

    // 2. Triangle records.
    if (G == 1) groups[0].reserve(T + 2 * Q);
    size_t skipped = 0;
    int nTriRecords = 0;
    for (uint64_t t = 0; t < T; ++t) {
        const int pt[3] = {triangles(0, t), triangles(1, t), triangles(2, t)};
        // A triangle that names a point twice has no area and would count one of its edges twice,
        // so it is left out with a warning.
        if (pt[0] == pt[1] || pt[1] == pt[2] || pt[2] == pt[0]) {
            ++skipped;
            continue;
        }
        const int group = domainsUsable ? triDomains[t] : 0;
        Triangle r = makeRecord(points, pt, group);
        for (int k = 0; k < 3 && paramsUsable; ++k) {
            r.u[k] = triParams[2 * k][t];
            r.v[k] = triParams[2 * k + 1][t];
        }
        if (udUsable) {
            r.up = triUpDown[0][t];
            r.down = triUpDown[1][t];
        }
        // Numbers only the triangles that are kept, so the output arrays have no gaps: if the
        // second of three is dropped, the others get 0 and 1.
        r.elemIx = nTriRecords++;
        r.curv[0] = curvAt(triCurv, 0, t, curvScale);
        r.curv[1] = curvAt(triCurv, 1, t, curvScale);
        groups[group].push_back(r);
    }
    if (skipped > 0)
        runLog.addWarning("Ignoring " + std::to_string(skipped) + " singular triangle" + plural(skipped) + ".");

    // 3. Quadrilateral records.
    std::set<std::pair<int, int>> diagonals;
    for (uint64_t q = 0; q < Q; ++q) {
        const int c1 = quads(1, q), c2 = quads(2, q);
        // Stored with the smaller point first, like the pairs of the edge list, so the two can be
        // compared below.
        diagonals.emplace(std::min(c1, c2), std::max(c1, c2));
        const int group = domainsUsable ? quadDomains[q] : 0;
        TriList& list = groups[group];
        const int first = static_cast<int>(list.size());
        // Corners 1 and 2 are the ends of the diagonal, 0 and 3 lie opposite each other. The first
        // half runs along the diagonal from 1 to 2 and the second from 2 to 1, so both face the
        // same side.
        static const int halves[2][3] = {{0, 1, 2}, {1, 3, 2}};
        for (int h = 0; h < 2; ++h) {
            const int pt[3] = {quads(halves[h][0], q), quads(halves[h][1], q), quads(halves[h][2], q)};
            Triangle r = makeRecord(points, pt, group);
            for (int k = 0; k < 3 && paramsUsable; ++k) {
                r.u[k] = quadParams[2 * halves[h][k]][q];
                r.v[k] = quadParams[2 * halves[h][k] + 1][q];
            }
            if (udUsable) {
                r.up = quadUpDown[0][q];
                r.down = quadUpDown[1][q];
            }
            // Both halves carry the number of the quadrilateral, which buildBoundary uses to put
            // them together again.
            r.elemIx = static_cast<int>(q);
            r.curv[0] = curvAt(quadCurv, 0, q, curvScale);
            r.curv[1] = curvAt(quadCurv, 1, q, curvScale);
            // The halves stand next to each other, so each one's partner is known by position: at
            // 6 and 7 they point to 7 and 6.
            r.triQuadIx = h == 0 ? first + 1 : first;
            list.push_back(r);
        }
    }

    // 4. Edge numbering (first appearance) and neighbours.
    EdgeList edgeList;
    // How often an edge occurs, and where it did the first two times. More places are not needed,
    // because edges used three times or more get no neighbours.
    struct EdgeUses {
        int count = 0;
        int g[2] = {-1, -1};
        int i[2] = {-1, -1};
    };
    Vec<EdgeUses> uses;
    {
        const uint64_t nPts = points.extent(1);
        size_t nRecordsAll = 0;
        for (const TriList& list : groups) nRecordsAll += list.size();
        // Each record brings at most three new edges, which is the bound the table is sized for.
        EdgeTable edgeNumber(3 * nRecordsAll);
        for (int g = 0; g < G; ++g)
            for (int i = 0; i < static_cast<int>(groups[g].size()); ++i) {
                Triangle& r = groups[g][i];
                for (int k = 0; k < 3; ++k) {
                    const int a = std::min(r.ptIx[k], r.ptIx[(k + 1) % 3]);
                    const int b = std::max(r.ptIx[k], r.ptIx[(k + 1) % 3]);
                    // The larger point number is below nPts, so the key is unique: with 100 points
                    // the edge 7-12 has the key 712.
                    auto [e, isNew] = edgeNumber.insert(static_cast<uint64_t>(a) * nPts + b,
                                                        static_cast<int>(edgeList.size()));
                    if (isNew) {
                        // The edge list and the use list grow together; one number serves for
                        // both.
                        edgeList.emplace_back(a, b);
                        uses.emplace_back();
                    }
                    r.edgeIx[k] = e;
                    EdgeUses& u = uses[e];
                    if (u.count < 2) {
                        u.g[u.count] = g;
                        u.i[u.count] = i;
                    }
                    ++u.count;
                }
            }
    }
    Vec<char> openPoint(points.extent(1), 0);
    for (size_t e = 0; e < edgeList.size(); ++e) {
        const EdgeUses& u = uses[e];
        if (u.count == 1) {
            // Both ends of an edge with a single triangle lie on an open border. The vertex search
            // counts that border like one more face.
            openPoint[edgeList[e].first] = 1;
            openPoint[edgeList[e].second] = 1;
        } else if (u.count == 2) {
            // A record that runs along one edge twice is no neighbour of itself.
            if (u.g[0] != u.g[1] || u.i[0] == u.i[1]) continue;
            // Only an edge shared by exactly two records of the same group links them. Group
            // borders, open edges and edges where three or more records meet keep -1, so no face
            // grows across them.
            TriList& list = groups[u.g[0]];
            for (int s = 0; s < 2; ++s) {
                Triangle& r = list[u.i[s]];
                int slot = -1;
                for (int k = 0; k < 3 && slot < 0; ++k)
                    if (r.edgeIx[k] == static_cast<int>(e)) slot = k;
                if (slot < 0) QN_THROW("Internal_geometry_error", "A shared edge is not an edge of its triangle");
                // Each of the two gets the other's position, in the slot that belongs to the
                // common edge.
                r.neighIx[slot] = u.i[1 - s];
            }
        } else if (diagonals.count(edgeList[e])) {
            // A diagonal has two uses from its own halves. A third one means that a triangle has
            // its edge there, while the quadrilateral itself has none.
            invalid("Quad element coincides with two triangle elements. The mesh to import must be conforming.\n"
                    "For example, it is not allowed to have hexahedra connected to tetrahedra.");
        }
    }

    // 5. Areas and normals.
    double totalArea = 0;
    size_t nRecords = 0, nSingular = 0;
    for (TriList& list : groups)
        for (int i = 0; i < static_cast<int>(list.size()); ++i) {
            Triangle& r = list[i];
            const double a[3] = {r.x[1] - r.x[0], r.y[1] - r.y[0], r.z[1] - r.z[0]};
            const double b[3] = {r.x[2] - r.x[0], r.y[2] - r.y[0], r.z[2] - r.z[0]};
            double n[3];
            cross(a, b, n);
            const double l = norm(n);
            r.area = l / 2;
            r.singular = l == 0;
            // A singular triangle keeps its zero cross product as normal instead of a division by
            // zero.
            for (int k = 0; k < 3; ++k) r.normal[k] = r.singular ? n[k] : n[k] / l;
            ++nRecords;
            if (r.singular) ++nSingular;
            totalArea += r.area;
        }
    // The second half takes over the normal of the first, so a warped quadrilateral counts as one
    // flat element. The areas stay separate.
    for (TriList& list : groups)
        for (int i = 0; i < static_cast<int>(list.size()); ++i)
            if (list[i].triQuadIx >= 0 && list[i].triQuadIx < i)
                std::copy_n(list[list[i].triQuadIx].normal, 3, list[i].normal);
    if (nSingular > 0) {
        runLog.addWarning("There are " + std::to_string(nSingular) + " singular triangles.");
        // A single triangle with an area is enough to go on; without any there is no direction to
        // partition by.
        if (nSingular == nRecords) {
            runLog.addWarning("All triangles are singular.");
            QN_THROW("All_triangles_in_surface_mesh_are_singular");
        }
    }
    if (active) runLog.setProgress(progressStart + 0.45 * (progressEnd - progressStart));

    // 6. Limits.
    const double neighAngle = options.getDouble("neighangle");
    // Limits on angles are kept as cosines, so a larger value is the stricter one.
    const double N = std::cos(neighAngle);
    // A border point becomes a corner if the direction turns by more than three times the
    // neighbour angle, but at the latest at 60 degrees: 0.3 gives cos(0.9) = 0.62, and 0.5 gives
    // 0.5 instead of 0.07. Beyond a third of pi the limit is -1 and no corners arise.
    const double cornerLimit = 3 * neighAngle <= c_pi ? std::max(0.5, std::cos(3 * neighAngle)) : -1.0;
    // Half of the angle, because it is measured from the seed and the face can spread to either
    // side of it.
    const double S = std::cos(options.getDouble("faceangle") / 2);
    // A sine, since the extrusion test measures how far a normal departs from being perpendicular
    // to the axis.
    const double E = std::sin(options.getDouble("extrangle"));
    const double P = std::cos(options.getDouble("planarangle"));
    const double minAreaExtrFraction = options.getDouble("minareaextr");
    // The minimum areas are given as fractions and multiplied by the area of the whole mesh, not
    // that of the group.
    const double planarMin = options.getDouble("minareaplane") * totalArea;
    const double extrMin = minAreaExtrFraction * totalArea;
    const double curvMin = options.getDouble("minareacurv") * totalArea;
    const int faceParam = options.getInt("faceparam");
    const double K = options.getDouble("facecurv") + 1;
    const double cleanup = options.getDouble("facecleanup");

    // 7. Partition of each group.
    int nextFree = G;
    IntVec seeds(G, -1);
    IntVec faceList;
    for (int g = 0; g < G; ++g) {
        TriList& list = groups[g];
        for (Triangle& r : list) {
            r.facIx = -1;
            r.visited = false;
        }
        if (keepFace(g)) {
            // A kept face is not split by angles, only where its parts are not connected. The
            // first part keeps the number and every further one becomes a new face.
            bool first = true;
            for (int i = 0; i < static_cast<int>(list.size()); ++i) {
                if (list[i].facIx != -1) continue;
                int number = g;
                if (!first) {
                    number = nextFree++;
                    faceOrigin[number] = g;
                    seeds.push_back(-1);
                    if (active)
                        runLog.addWarning("Face " + std::to_string(g + 1) +
                                          " is not a valid face and will be further partitioned.");
                }
                first = false;
                list[i].facIx = number;
                IntVec stack{i};
                while (!stack.empty()) {
                    const int h = stack.back();
                    stack.pop_back();
                    for (int o : list[h].neighIx)
                        if (o >= 0 && list[o].facIx == -1) {
                            list[o].facIx = number;
                            stack.push_back(o);
                        }
                }
            }
            // Necessary here because the walk above follows the links without turning anything.
            orientFace(list);
            continue;
        }
        const IntVec order = sortedByArea(list);
        int current = g;
        bool firstFace = true;
        // Four passes from the most to the least special: planar, extruded, curved, and a last one
        // without a minimum size that takes all that is left. A triangle that is given a face in
        // one pass is not looked at in the next.
        for (int pass = 1; pass <= 4; ++pass) {
            if (pass == 2 && !(minAreaExtrFraction < 1)) continue;
            const bool planar = pass == 1, extruded = pass == 2, curved = pass == 3;
            const double neighLimit = planar ? P : N, seedLimit = planar ? P : S;
            // Starts at the largest triangle, whose normal is the most reliable reference.
            for (auto it = order.rbegin(); it != order.rend(); ++it) {
                const int idx = *it;
                // In the first three passes a triangle that was already part of a refused attempt
                // does not seed another one, which bounds the work. The last pass ignores this
                // mark, so each triangle ends up with a face.
                if (list[idx].facIx != -1 || (pass < 4 && list[idx].visited)) continue;
                double area = 0;
                faceList.clear();
                determineFace(list, idx, current, neighLimit, seedLimit, E, K, planar, extruded, curved, area,
                              faceList);
                bool accepted = true;
                if (planar) {
                    int elements = 0, triangles2 = 0;
                    for (int f : faceList) {
                        if (isFirstHalfOrTriangle(list[f], f)) ++elements;
                        if (list[f].triQuadIx < 0) ++triangles2;
                    }
                    // Counted in elements, so a single quadrilateral with its two halves is not
                    // yet a planar face.
                    accepted = elements >= 2 && area >= planarMin;
                    // Two thin triangles can look planar by chance; the pair is refused if the
                    // mean quality is below 0.05.
                    if (accepted && faceList.size() == 2 && triangles2 == 2)
                        accepted = (triangleQuality(points, list[faceList[0]]) +
                                    triangleQuality(points, list[faceList[1]])) / 2 >= 0.05;
                } else if (extruded) {
                    accepted = faceList.size() >= 5 && area >= extrMin;
                } else if (curved) {
                    accepted = faceList.size() >= 5 && area >= curvMin;
                }
                if (!accepted) {
                    // Gives the triangles back for later seeds and passes. Their visited marks
                    // stay until the end of the pass.
                    for (int f : faceList) list[f].facIx = -1;
                    continue;
                }
                // The first accepted face takes over the group's number and needs no entry in
                // faceOrigin. From then on current runs level with nextFree.
                if (firstFace) {
                    seeds[g] = idx;
                    current = nextFree;
                    firstFace = false;
                } else {
                    seeds.push_back(idx);
                    faceOrigin[current] = g;
                    ++current;
                    ++nextFree;
                }
            }
            // Lets the triangles left over seed faces again under the next pass's conditions.
            for (Triangle& r : list)
                if (r.facIx == -1) r.visited = false;
        }
    }
    // The new face numbers follow G without gaps and the map delivers them in ascending order, so
    // each flag lands at the position of its face.
    for (const auto& [face, group] : faceOrigin) keepFace.push_back(keepFace(group));

    // Small faces into their neighbours.
    if (!paramsUsable) {
        IntVec faceMap;
        if (mergeSmallFaces(groups, points, edgeList, totalArea, cleanup, N, false, faceParam, keepFace, faceMap)) {
            const int newCount = static_cast<int>(keepFace.size());
            // Seeds and origins are indexed by face number and have to follow the renumbering. The
            // entries of merged faces are dropped.
            IntVec newSeeds(seeds.size(), -1);
            for (size_t f = 0; f < faceMap.size() && f < seeds.size(); ++f)
                if (faceMap[f] >= 0) newSeeds[faceMap[f]] = seeds[f];
            newSeeds.resize(newCount);
            seeds.swap(newSeeds);
            std::map<int, int> origin;
            for (const auto& [face, from] : faceOrigin)
                if (face < static_cast<int>(faceMap.size()) && faceMap[face] >= 0) origin[faceMap[face]] = from;
            faceOrigin.swap(origin);
        }
    }
    const int F = static_cast<int>(keepFace.size());
    seeds.resize(std::max<size_t>(seeds.size(), F), -1);
    // From here on each group is one face, and neighbour links no longer lead out of it.
    updateTriFromFacIx(F, groups, seeds);

    // Surface parameters.
    if (paramsUsable) {
        parameterizedFaces_ = true;
    } else if (faceParam == 0) {
        parameterizedFaces_ = false;
    } else {
        int next = F;
        for (int f = 0; f < F; ++f) {
            TriList& list = groups[f];
            // Both start at zero because the averaging adds to them.
            qnvec::DVec3 origin{0, 0, 0}, direction{0, 0, 0};
            if (parameterizableFace(seeds[f], list, origin, direction)) {
                parameterizeFace(list, origin, direction);
                continue;
            }
            // A face that was partitioned here cannot be flattened and the import ends; a kept
            // face is split further instead, since nothing has limited its angles so far.
            if (!keepFace(f)) QN_THROW("Face_cannot_be_parameterized");
            for (Triangle& r : list) {
                r.facIx = -1;
                r.visited = false;
            }
            const IntVec order = sortedByArea(list);
            bool first = true;
            // Like the last pass of the partition: the largest free triangle seeds the next piece,
            // and no minimum size applies, so the pieces cover the whole face.
            for (auto it = order.rbegin(); it != order.rend(); ++it) {
                const int idx = *it;
                if (list[idx].visited || list[idx].facIx != -1) continue;
                const int number = first ? f : next++;
                double area = 0;
                faceList.clear();
                determineFace(list, idx, number, N, S, E, K, false, false, false, area, faceList);
                origin = {0, 0, 0};
                direction = {0, 0, 0};
                // Tested with the piece's own seed; a piece that is still too strongly curved ends
                // the import.
                if (!parameterizableFaceAux(faceList, idx, list, origin, direction))
                    QN_THROW("Face_cannot_be_parameterized", "Face", f + 1);
                parameterizeFaceAux(faceList, list, origin, direction);
                if (first)
                    seeds[f] = idx;
                else
                    seeds.push_back(idx);
                faceOrigin.emplace(number, f);
                first = false;
            }
        }
        seeds.resize(std::max<int>(static_cast<int>(seeds.size()), next), -1);
        // The records of a split face now carry several numbers within one group, so the groups
        // are rebuilt once more.
        updateTriFromFacIx(next, groups, seeds);
        parameterizedFaces_ = true;
    }
    runLog.addMessage(F == 1 ? std::string("Partitioned_boundary_mesh_into_1_face")
                             : "Partitioned_boundary_mesh_into_X_faces#" + std::to_string(F));
    if (active) runLog.setProgress(progressStart + 0.6 * (progressEnd - progressStart));

    // Turning elements by their parameters is asked for only if the parameters were computed here;
    // given ones are passed on unchanged.
    buildBoundary(groups, points, edgeList, openPoint, cornerLimit, !paramsUsable && faceParam != 0,
                  static_cast<int>(nTriRecords), static_cast<int>(Q));
    if (active) runLog.setProgress(progressEnd);
}

// Derives vertices and curves from the face borders and then writes the element arrays. The order
// matters: the curves need the vertices, joining them removes vertices again, and only then are
// edge elements numbered. In the vertex map true means that the point may still be removed, false
// that it stays.
void GeomMeshImport::buildBoundary(Groups& groups, const Array<double, 2>& points, const EdgeList& edgeList,
                                   const Vec<char>& openPoint, double cornerLimit, bool orientParams,
                                   int nTriangles, int nQuads) {
    const int F = static_cast<int>(groups.size());
    // 1. Boundary edges of each face.
    Vec<std::set<int>> boundary(F);
    {
        // useCount holds the uses within the current face. Only the edges listed in touched are
        // reset for the next face, which avoids clearing the whole array each time.
        IntVec useCount(edgeList.size(), 0), firstFace(edgeList.size(), -1), touched;
        for (int f = 0; f < F; ++f) {
            for (int e : touched) useCount[e] = 0;
            touched.clear();
            for (const Triangle& r : groups[f])
                for (int e : r.edgeIx) {
                    if (useCount[e]++ == 0) touched.push_back(e);
                    if (firstFace[e] == -1) firstFace[e] = f;
                    if (firstFace[e] != f) {
                        // The edge was first met in an earlier face, so it separates the two and
                        // belongs to the border of both.
                        boundary[f].insert(e);
                        boundary[firstFace[e]].insert(e);
                    } else if (useCount[e] == 2) {
                        // Within one face a single use makes an edge a border, a second one makes
                        // it interior, and a third one puts it back, because three sheets of the
                        // same face meet there.
                        boundary[f].erase(e);
                    } else if (useCount[e] == 1 || useCount[e] == 3) {
                        boundary[f].insert(e);
                    }
                }
        }
    }
    // 2. Vertices where faces meet (true: removable, false: fixed).
    std::map<int, bool> vertex;
    {
        // After sorting and removing repetitions each point appears once for every face that uses
        // it, so the loop below counts faces and not triangles.
        Vec<std::pair<int, int>> pointFace;
        for (int f = 0; f < F; ++f)
            for (const Triangle& r : groups[f])
                for (int p : r.ptIx) pointFace.emplace_back(p, f);
        std::sort(pointFace.begin(), pointFace.end());
        pointFace.erase(std::unique(pointFace.begin(), pointFace.end()), pointFace.end());
        int count = 0;
        for (size_t i = 0; i < pointFace.size(); ++i) {
            const int p = pointFace[i].first;
            // On an open border the count starts one higher, as if the outside were a face. Two
            // faces that meet at the border therefore reach 3, just like three faces inside a
            // closed surface.
            if (i == 0 || pointFace[i - 1].first != p)
                count = openPoint[p] ? 2 : 1;
            else
                ++count;
            // Tested for equality, so each point is entered once however many faces follow.
            if (count == 3) vertex.emplace(p, true);
        }
    }
    auto pt = [&](int i) { return point(points, i); };
    // The adjacency of a face's boundary, neighbours in ascending edge order.
    auto adjacency = [&](int f) {
        // Points on a plain stretch of border have two neighbours here; any other number marks an
        // end or a branch. The map also gives the walks below a fixed order by point number.
        std::map<int, IntVec> adj;
        for (int e : boundary[f]) {
            adj[edgeList[e].first].push_back(edgeList[e].second);
            adj[edgeList[e].second].push_back(edgeList[e].first);
        }
        return adj;
    };
    // 3. Boundary loops: ends, branches and sharp corners become vertices; a closed loop
    // without one gets its first point.
    for (int f = 0; f < F; ++f) {
        const std::map<int, IntVec> adj = adjacency(f);
        std::set<int> visited;
        for (const auto& [s, sNeighbours] : adj) {
            if (visited.count(s)) continue;
            // Collects a connected stretch of border as an ordered chain. From a point in the
            // middle both directions go on the stack, and one is followed to its end before the
            // other.
            IntVec stack{s}, chain;
            std::set<int> walkVisited{s};
            bool hasVertex = false;
            while (!stack.empty()) {
                const int x = stack.back();
                stack.pop_back();
                const IntVec& nb = adj.at(x);
                if (nb.size() == 2) {
                    chain.push_back(x);
                    for (int n : nb)
                        if (walkVisited.insert(n).second) stack.push_back(n);
                    if (vertex.count(x)) hasVertex = true;
                } else {
                    // Leaves an entry that already exists unchanged, so a point found removable
                    // before stays removable.
                    vertex.emplace(x, false);
                    chain.push_back(x);
                    hasVertex = true;
                    if (chain.size() == 1) {
                        // When the walk starts at an end or a branch it follows one neighbour
                        // only. The other arms are picked up later from their own points.
                        if (walkVisited.insert(nb[0]).second) stack.push_back(nb[0]);
                    } else if (!stack.empty()) {
                        // One direction is finished and the other still waits. If the walk from 3
                        // went 3, 4, 5, the chain is turned to 5, 4, 3, so that 2 and 1 can be
                        // appended in order.
                        std::reverse(chain.begin(), chain.end());
                    }
                }
            }
            visited.insert(walkVisited.begin(), walkVisited.end());
            const size_t n = chain.size();
            for (size_t j = 0; j < n; ++j) {
                const int p = chain[j];
                if (adj.at(p).size() != 2) continue;
                // The neighbours are taken around the end of the chain, which fits closed loops.
                // The ends of an open chain do not have two neighbours and have been skipped
                // above.
                const qnvec::DVec3 a = pt(chain[j == 0 ? n - 1 : j - 1]), b = pt(chain[j + 1 == n ? 0 : j + 1]),
                                   c = pt(p);
                const double bp[3] = {b.x - c.x, b.y - c.y, b.z - c.z}, pa[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
                // 1 where the border runs straight on, 0 at a right angle.
                const double cosine = dot(bp, pa) / (norm(bp) * norm(pa));
                if (cosine < cornerLimit) {
                    // Overwrites a removable entry: a sharp corner stays a vertex even if only two
                    // curves meet there.
                    vertex[p] = false;
                    hasVertex = true;
                }
            }
            if (!hasVertex) {
                if (n < 3) QN_THROW("Internal_geometry_error", "A closed boundary loop has fewer than 3 points");
                // A curve needs a vertex to begin and end at, so a smooth closed loop gets an
                // arbitrary one, marked as removable for the clean-up at the end.
                vertex[chain[0]] = true;
            }
        }
    }
    // 4. Curves between the vertices of each face; a curve shared by two faces is taken once.
    Vec<IntVec> curves;
    {
        std::set<IntVec> keys;
        for (int f = 0; f < F; ++f) {
            const std::map<int, IntVec> adj = adjacency(f);
            // Follows the border from each vertex into each direction, so a curve is found from
            // both of its ends and, if two faces share it, in both faces.
            for (const auto& [v, nbs] : adj) {
                if (!vertex.count(v)) continue;
                for (int first : nbs) {
                    IntVec chain{v, first};
                    while (!vertex.count(chain.back())) {
                        // A walk longer than the number of border points has come back on itself
                        // without meeting a vertex.
                        if (chain.size() > adj.size() + 1)
                            QN_THROW("Internal_geometry_error", "A boundary curve does not end at a vertex");
                        const int prev = chain[chain.size() - 2];
                        int next = -1;
                        for (int n : adj.at(chain.back()))
                            if (n != prev) {
                                next = n;
                                break;
                            }
                        if (next < 0) QN_THROW("Internal_geometry_error", "A boundary curve ends at a dead end");
                        chain.push_back(next);
                    }
                    // Of the two directions the one that starts at the smaller point number is
                    // kept. A closed curve has equal ends, passes twice, and is sorted out by the
                    // key.
                    if (chain.back() < chain.front()) continue;
                    const size_t n = chain.size();
                    // The ends and the points next to them are enough to tell curves apart: 2, 9,
                    // 4, 7, 5 has the key 2, 9, 7, 5. A curve with three points has a single
                    // middle entry.
                    IntVec key{chain.front()};
                    if (n >= 3) key.push_back(chain[1]);
                    if (n >= 4) key.push_back(chain[n - 2]);
                    key.push_back(chain.back());
                    // Brings the key into one of its two directions, decided at the first pair
                    // that differs: 2, 9, 7, 2 becomes 2, 7, 9, 2, which is also the key of the
                    // same loop walked the other way.
                    for (size_t i = 0, j = key.size() - 1; i < j; ++i, --j)
                        if (key[i] != key[j]) {
                            if (key[j] < key[i]) std::reverse(key.begin(), key.end());
                            break;
                        }
                    if (keys.insert(key).second) curves.push_back(std::move(chain));
                }
            }
        }
    }
    // 5. Joining curves across removable vertices where exactly two curve ends meet.
    {
        // Two entries for each curve, one at each end point; a closed curve has both at the same
        // point. The flag tells whether it is the curve's start.
        std::multimap<int, std::pair<int, bool>> ends;
        for (int c = 0; c < static_cast<int>(curves.size()); ++c) {
            ends.emplace(curves[c].front(), std::make_pair(c, true));
            ends.emplace(curves[c].back(), std::make_pair(c, false));
        }
        auto removable = [&](int p) {
            auto it = vertex.find(p);
            return it != vertex.end() && it->second;
        };
        // The curve other than c with an end at p, or c itself.
        auto other = [&](int p, int c) {
            // Valid only where exactly two ends meet, which the callers have checked. If both
            // belong to c, the curve is closed and c itself is returned.
            auto range = ends.equal_range(p);
            auto it = range.first;
            if (it->second.first == c) ++it;
            return it->second.first;
        };
        // The far end of an absorbed curve now belongs to the curve that took it over; without
        // this, a later join at that point would use an emptied curve.
        auto rename = [&](int p, int from, int to, bool atStart) {
            auto range = ends.equal_range(p);
            for (auto it = range.first; it != range.second; ++it)
                if (it->second.first == from) it->second = {to, atStart};
        };
        for (int c = 0; c < static_cast<int>(curves.size()); ++c) {
            // Extends the curve at its end as long as possible, then at its start. Curves that
            // were absorbed are empty and skipped.
            while (!curves[c].empty()) {
                const int last = curves[c].back(), first = curves[c].front();
                if (ends.count(last) == 2 && removable(last)) {
                    const int d = other(last, c);
                    // The curve meets itself here. Its end entries go, so it is not tried again,
                    // but the vertex stays for the decision in step 7.
                    if (d == c) {
                        ends.erase(last);
                        break;
                    }
                    IntVec& cc = curves[c];
                    IntVec dd = std::move(curves[d]);
                    curves[d].clear();
                    // Turned if necessary so that it starts at the joint: joining 1, 2, 3 and 5,
                    // 4, 3 uses 3, 4, 5.
                    if (dd.front() != last) std::reverse(dd.begin(), dd.end());
                    // The joint is in both curves and may appear only once: 1, 2 is followed by 3,
                    // 4, 5.
                    cc.pop_back();
                    cc.insert(cc.end(), dd.begin(), dd.end());
                    vertex.erase(last);
                    ends.erase(last);
                    rename(cc.back(), d, c, false);
                } else if (ends.count(first) == 2 && removable(first)) {
                    const int d = other(first, c);
                    if (d == c) {
                        ends.erase(first);
                        break;
                    }
                    IntVec dd = std::move(curves[d]);
                    curves[d].clear();
                    // The mirrored case: the other curve has to end at the joint. 3, 2, 1 is
                    // turned to 1, 2, 3 and loses its 3 before 3, 4, 5 is appended.
                    if (dd.front() == first) std::reverse(dd.begin(), dd.end());
                    dd.pop_back();
                    dd.insert(dd.end(), curves[c].begin(), curves[c].end());
                    curves[c] = std::move(dd);
                    vertex.erase(first);
                    ends.erase(first);
                    rename(curves[c].front(), d, c, true);
                } else {
                    break;
                }
            }
        }
        // Fills the gaps left by absorbed curves with curves from the back. The inner loop repeats
        // because the one brought forward may be empty as well.
        for (size_t i = 0; i < curves.size(); ++i)
            while (i < curves.size() && curves[i].empty()) {
                std::swap(curves[i], curves.back());
                curves.pop_back();
            }
    }
    // 6. Edge elements with arc-length parameters.
    IntVec2 elemEdg(2);
    DoubleVec2 parEdg(2);
    IntVec domEdg;
    for (int j = 0; j < static_cast<int>(curves.size()); ++j) {
        // The arc length starts at 0 on each curve, and the end parameter of one element is the
        // start of the next: lengths 2 and 3 give the intervals 0 to 2 and 2 to 5.
        double s = 0;
        for (size_t i = 0; i + 1 < curves[j].size(); ++i) {
            const int a = curves[j][i], b = curves[j][i + 1];
            const qnvec::DVec3 pa = pt(a), pb = pt(b);
            const double d[3] = {pb.x - pa.x, pb.y - pa.y, pb.z - pa.z};
            const double len = norm(d);
            elemEdg[0].push_back(a);
            elemEdg[1].push_back(b);
            parEdg[0].push_back(s);
            parEdg[1].push_back(s + len);
            domEdg.push_back(j);
            s += len;
        }
    }
    // 7. A removable vertex on one closed curve and nothing else goes.
    {
        // For each vertex, the number of edge element ends that meet there and the curves they
        // belong to.
        std::map<int, std::pair<int, std::set<int>>> met;
        for (size_t e = 0; e < domEdg.size(); ++e)
            for (int s = 0; s < 2; ++s) {
                const int p = elemEdg[s][e];
                if (!vertex.count(p)) continue;
                auto& m = met[p];
                ++m.first;
                m.second.insert(domEdg[e]);
            }
        // Two ends of one and the same curve mean that the curve only closes or passes here. Where
        // the point is also removable it is no longer needed as a vertex.
        for (const auto& [p, m] : met)
            if (m.second.size() == 1 && m.first == 2 && vertex.at(p)) vertex.erase(p);
    }
    // 8. Every element positive in its face's parameter plane.
    if (orientParams)
        for (TriList& list : groups)
            for (Triangle& r : list)
                if ((r.u[1] - r.u[0]) * (r.v[2] - r.v[0]) - (r.v[1] - r.v[0]) * (r.u[2] - r.u[0]) <= 0) {
                    // Exchanging two corners makes the area in the parameter plane positive. The
                    // two sides are exchanged along with them. Normal, edge and neighbour links
                    // are not adjusted, and nothing reads them after this step.
                    std::swap(r.ptIx[0], r.ptIx[2]);
                    std::swap(r.u[0], r.u[2]);
                    std::swap(r.v[0], r.v[2]);
                    std::swap(r.up, r.down);
                }
    // 9. Element arrays.
    const bool withParams = parameterizedFaces_;
    IntVec2 elemVtx(1);
    // The map is ordered, so the vertices come out by ascending point number.
    for (const auto& entry : vertex) elemVtx[0].push_back(entry.first);
    // The arrays have their full length from the start because they are filled through elemIx, the
    // element's number in input order, while the loop runs face by face.
    IntVec2 elemTri(3, IntVec(nTriangles)), udTri(2, IntVec(nTriangles));
    DoubleVec2 parTri(6, DoubleVec(withParams ? nTriangles : 0));
    IntVec domTri(nTriangles);
    IntVec2 elemQuad(4, IntVec(nQuads)), udQuad(2, IntVec(nQuads));
    DoubleVec2 parQuad(8, DoubleVec(withParams ? nQuads : 0));
    IntVec domQuad(nQuads);
    for (int f = 0; f < F; ++f) {
        const TriList& list = groups[f];
        for (int i = 0; i < static_cast<int>(list.size()); ++i) {
            const Triangle& r = list[i];
            const int e = r.elemIx;
            if (r.triQuadIx < 0) {
                for (int c = 0; c < 3; ++c) {
                    elemTri[c][e] = r.ptIx[c];
                    if (withParams) {
                        parTri[2 * c][e] = r.u[c];
                        parTri[2 * c + 1][e] = r.v[c];
                    }
                }
                domTri[e] = f;
                udTri[0][e] = r.up;
                udTri[1][e] = r.down;
                continue;
            }
            // A quadrilateral is written when its first half comes up; the second half is skipped.
            if (r.triQuadIx < i) continue;
            const Triangle& o = list[r.triQuadIx];
            auto has = [](const Triangle& t, int p) { return t.ptIx[0] == p || t.ptIx[1] == p || t.ptIx[2] == p; };
            // m is the corner of this half that the other one lacks, q the same for the other
            // half. These are the two corners off the diagonal.
            int m = 0, q = 0;
            for (int c = 2; c >= 0; --c) {
                if (!has(o, r.ptIx[c])) m = c;
                if (!has(r, o.ptIx[c])) q = c;
            }
            // Starts at m, so that the diagonal lands in corners 1 and 2 as in the input. The
            // halves (10, 11, 12) and (11, 13, 12) give 10, 11, 12, 13; had the first been turned
            // to (11, 10, 12), the result would be 10, 12, 11, 13.
            for (int c = 0; c < 3; ++c) {
                const int k = (m + c) % 3;
                elemQuad[c][e] = r.ptIx[k];
                if (withParams) {
                    parQuad[2 * c][e] = r.u[k];
                    parQuad[2 * c + 1][e] = r.v[k];
                }
            }
            elemQuad[3][e] = o.ptIx[q];
            if (withParams) {
                parQuad[6][e] = o.u[q];
                parQuad[7][e] = o.v[q];
            }
            domQuad[e] = f;
            udQuad[0][e] = r.up;
            udQuad[1][e] = r.down;
        }
    }
    // The element arrays are exchanged only now that everything is computed, so an exception in
    // one of the steps above leaves the former ones in place.
    elemVtx_.swap(elemVtx);
    elemEdg_.swap(elemEdg);
    parEdg_.swap(parEdg);
    domEdg_.swap(domEdg);
    elemTri_.swap(elemTri);
    parTri_.swap(parTri);
    domTri_.swap(domTri);
    udTri_.swap(udTri);
    elemQuad_.swap(elemQuad);
    parQuad_.swap(parQuad);
    domQuad_.swap(domQuad);
    udQuad_.swap(udQuad);
}

// Runs the known option names through their checks, fills in those that depend on other options,
// and with assertAll ends with the test that everything was checked. The order counts, because the
// derived values read options that have been checked before.
void GeomMeshImport::checkGeomImport(qnbase::Prop& options, int sdim, bool assertAll) {
    options.setCheck("minareaextr", new qnbase::ChkDoubleInterval(0.01, 0.0, 1.0));
    options.setCheck("planarangle", new qnbase::ChkDoubleInterval(2e-5, 0.0, c_pi));
    // Known to the import by name only, with no registered check.
    options.setCheck("facepartition", new qnbase::ChkAny());
    static const std::pair<const char*, bool> names[] = {
        {"clean", true},         {"coercion", false},    {"detectadjfillets", true}, {"extrangle", true},
        {"faceangle", true},     {"facecleanup", true},  {"facecurv", true},         {"faceparam", true},
        {"facepartition", true}, {"geomrep", true},      {"gtol", true},             {"igesinfo", true},
        {"keepbnd", true},       {"keepfree", true},     {"keepsolid", true},        {"layers", true},
        {"metercoord", true},    {"minareacurv", true},  {"minareaextr", true},      {"minareaplane", true},
        {"neighangle", true},    {"planarangle", true},  {"repair", true},           {"repairtol", false},
        {"importtol", true},     {"check", true},        {"report", true},           {"restol", true},
        {"simplify", false},     {"snaptol", false},     {"split", true},            {"surftrim", true},
        {"cell", true},          {"sdim", true},         {"edge", false}};
    // The names marked false that are still missing after this loop get a value in the lines that
    // follow, in part from other options.
    for (const auto& [name, useDefault] : names) options.check(name, useDefault);
    if (!options.got("edge")) options.setString("edge", "none");
    // importtol has gone through the loop above before its value is used here.
    if (!options.got("repairtol")) options.setDouble("repairtol", options.getDouble("importtol"));
    if (!options.got("coercion")) options.setString("coercion", sdim != 2 ? "solid" : "curve");
    if (!options.got("simplify")) options.setInt("simplify", 0);
    const qnbase::VecStr valid = sdim != 2 ? qnbase::VecStr{"solids", "faces", "curves", "points", "utfaces"}
                                   : qnbase::VecStr{"solids", "curves", "points"};
    options.setCheck("out", new qnbase::ChkVectorString(qnbase::VecStr(), valid));
    options.check("out", false);
    // The older keep options are translated only if out is not given. With all three set, three
    // dimensions give solids, faces, curves and points, and two dimensions give solids, curves and
    // points.
    if (!options.got("out")) {
        qnbase::VecStr out;
        if (options.getInt("keepsolid") != 0) out.push_back("solids");
        if (options.getInt("keepbnd") != 0) out.push_back(sdim != 2 ? "faces" : "curves");
        if (options.getInt("keepfree") != 0) {
            if (sdim != 2) out.push_back("curves");
            out.push_back("points");
        }
        options.setVectorString("out", out);
    }
    // Comes last on purpose: a given snaptol replaces repairtol even if that was given as well.
    if (options.got("snaptol")) options.setDouble("repairtol", options.getDouble("snaptol"));
    if (assertAll) options.assertChecked();
}

// Removes duplicate triangles and then either runs the full analysis or just stores the triangles,
// depending on creategeom. triangles and domains are changed in place when there are duplicates,
// so the caller's arrays may come back shorter.
void GeomMeshImport::createMeshData(const Array<double, 2>& points, Array<int, 2>& triangles, IntVec& domains,
                                    const qnbase::Prop& options, qnutil::RunInfo& runInfo, qnutil::RunLog& runLog,
                                    double progressEnd) {
    checkPoints(points);
    checkElements(points, triangles, 3, "Triangle");
    const uint64_t T = triangles.extent(1);
    // An empty domain list means that none is given; any other length has to match, since both are
    // filtered with the same marks below.
    if (!domains.empty() && domains.size() != T)
        invalid("The domain list has " + std::to_string(domains.size()) + " entries for " + std::to_string(T) +
                " triangles.");
    // 1. Duplicates, the same three points in any order.
    {
        TripleSet seen(T);
        Vec<char> keep(T, 1);
        size_t duplicates = 0;
        // The table is read at random: each triangle's slot is fetched a few triangles ahead.
        constexpr uint64_t ahead = 16;
        for (uint64_t t = 0; t < T; ++t) {
            // The last triangles have none that far ahead, so the index stays inside the array.
            if (t + ahead < T) {
                const uint64_t u = t + ahead;
                __builtin_prefetch(seen.firstSlot(triangles(0, u), triangles(1, u), triangles(2, u)));
            }
            // The first of several equal triangles is kept and the later ones are marked.
            if (!seen.insert(triangles(0, t), triangles(1, t), triangles(2, t))) {
                keep[t] = 0;
                ++duplicates;
            }
        }
        if (duplicates > 0) {
            Array<int, 2> kept(3, static_cast<int64_t>(T - duplicates));
            IntVec keptDomains;
            uint64_t j = 0;
            for (uint64_t t = 0; t < T; ++t) {
                if (!keep[t]) continue;
                for (int c = 0; c < 3; ++c) kept(c, j) = triangles(c, t);
                // The domains are filtered along with the triangles, so entry j still belongs to
                // triangle j.
                if (!domains.empty()) keptDomains.push_back(domains[t]);
                ++j;
            }
            triangles.swap(kept);
            if (!domains.empty()) domains.swap(keptDomains);
            runLog.addWarning("There are " + std::to_string(duplicates) + " duplicated triangles.");
        }
    }
    if (runInfo.isActive()) runInfo.setProgressMessage("Partitioning_boundary_mesh_into_faces");
    const bool createGeom = options.got("creategeom") && options.getInt("creategeom") == 1;
    // Taken after the duplicates are gone; the arrays made for the analysis have to match this
    // number.
    const uint64_t n = triangles.extent(1);
    if (createGeom) {
        // Every triangle gets 0 for up and 1 for down; where the analysis turns a triangle, the
        // two change places with it.
        const IntVec2 triUpDown{IntVec(n, 0), IntVec(n, 1)};
        Array<double, 2> triCurv(2, static_cast<int64_t>(n));
        triCurv.fill(0.0);
        const Array<int, 2> quads(4, 0);
        const Array<double, 2> noCurv;
        qnvec::TvBoolVector keepFace;
        std::map<int, int> faceOrigin;
        // The empty parameter lists do not have the six and eight rows asked for, so no given
        // parameters are used. The quadrilateral sides are passed as two empty rows, without which
        // the analysis would ignore the triangle sides too.
        analyze(points, triangles, domains, DoubleVec2(), triUpDown, triCurv, quads, IntVec(), DoubleVec2(),
                IntVec2(2), noCurv, keepFace, faceOrigin, options, runInfo, runLog, 0.0, progressEnd);
        return;
    }
    IntVec2 elemTri(3);
    IntVec domTri;
    for (IntVec& l : elemTri) l.reserve(n);
    domTri.reserve(std::min<uint64_t>(n, domains.size()));
    for (uint64_t t = 0; t < n; ++t) {
        const int a = triangles(0, t), b = triangles(1, t), c = triangles(2, t);
        // Triangles that name a point twice are dropped, as the analysis does, but without a
        // warning here.
        if (a == b || b == c || c == a) continue;
        elemTri[0].push_back(a);
        elemTri[1].push_back(b);
        elemTri[2].push_back(c);
        // Without domains nothing is stored; otherwise the list stays parallel to the triangles
        // that were kept.
        if (t < domains.size()) domTri.push_back(domains[t]);
    }
    // The arrays that are not filled on this path are reset to a single empty row, so nothing from
    // an earlier call remains and row 0 can still be read.
    elemVtx_.assign(1, IntVec());
    elemEdg_.assign(1, IntVec());
    parEdg_.assign(1, DoubleVec());
    domEdg_.clear();
    elemTri_.swap(elemTri);
    parTri_.assign(1, DoubleVec());
    domTri_.swap(domTri);
    udTri_.assign(1, IntVec());
    elemQuad_.assign(1, IntVec());
    parQuad_.assign(1, DoubleVec());
    domQuad_.clear();
    udQuad_.assign(1, IntVec());
}

// Takes the triangles by value, because createMeshData removes duplicates from them in place. The
// new geometry is appended to result, and what was in there stays.
void GeomMeshImport::createGeoms(const Array<double, 2>& points, Array<int, 2> triangles,
                                 const qnbase::Prop& options, qnutil::RunInfo& runInfo, qnutil::RunLog& runLog,
                                 double progressStart, double progressEnd,
                                 std::vector<std::shared_ptr<Geom3>>& result) {
    // The partition gets the first fifth of the progress range and building the geometry the rest:
    // for 0 to 1 the boundary is at 0.2.
    const double x = progressStart + 0.2 * (progressEnd - progressStart);
    IntVec noDomains;
    createMeshData(points, triangles, noDomains, options, runInfo, runLog, x);
    const size_t nPts = points.extent(1);
    // The mesh description takes each coordinate as a list of its own, while the point array holds
    // them as rows.
    DoubleVec xs(nPts), ys(nPts), zs(nPts);
    for (size_t i = 0; i < nPts; ++i) {
        xs[i] = points(0, i);
        ys[i] = points(1, i);
        zs[i] = points(2, i);
    }
    if (runInfo.isActive()) {
        runLog.setProgress(x);
        runInfo.setProgressMessage("Analyzing_faces");
    }
    IntVec vertexMap(elemVtx_.empty() ? 0 : elemVtx_[0].size(), -1);
    IntVec edgeMap(domEdg_.size(), -1);
    GeomImportSimpleProgress progress(&runInfo, &runLog, x, progressEnd);
    // Every face number up to the largest one.
    IntVec faces;
    if (!domTri_.empty()) {
        // Numbers without triangles are included, so that the position in the list is the face
        // number.
        const int m = *std::max_element(domTri_.begin(), domTri_.end());
        for (int f = 0; f <= m; ++f) faces.push_back(f);
    }
    const IntVec records;
    // Holds only pointers to this object's arrays and to the local lists. All of them have to stay
    // alive and in place until createGeomFromMesh has returned.
    ImportedSurfaceMesh mesh;
    mesh.x = &xs;
    mesh.y = &ys;
    mesh.z = &zs;
    mesh.elemVtx = &elemVtx_;
    mesh.vertexMap = &vertexMap;
    mesh.elemEdg = &elemEdg_;
    mesh.parEdg = &parEdg_;
    mesh.domEdg = &domEdg_;
    mesh.edgeMap = &edgeMap;
    mesh.elemTri = &elemTri_;
    mesh.parTri = &parTri_;
    mesh.domTri = &domTri_;
    mesh.udTri = &udTri_;
    mesh.records = &records;
    mesh.faces = &faces;
    std::shared_ptr<Geom3> geom;
    tavrelGeomUtil().createGeomFromMesh(geom, mesh, true, progress);
    result.push_back(geom);
    if (runInfo.isActive()) runLog.setProgress(progressEnd);
}

}  // namespace qngeom

// Test helpers of the association tests: dense maps with their stored positions as the
// reference of the sparse ones, random associations, key checks and the native-file round trip.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "exception.h"
#include "filehandler.h"
#include "geomassoc.h"
#include "geomattrib.h"
#include "initializegeom.h"
#include "runinfo.h"
#include "selectionserializable.h"
#include "serializable.h"
#include "sparse.h"
#include "utilserialfactory.h"

namespace assoctest {

// A dense map: values and whether a position is stored.
struct Dense {
    int m = 0, n = 0;
    std::vector<double> v;
    std::vector<char> s;
    Dense() = default;
    Dense(int rows, int cols) : m(rows), n(cols), v(std::size_t(rows) * cols, 0.0), s(v.size(), 0) {}
    double val(int i, int j) const { return v[std::size_t(j) * m + i]; }
    bool stored(int i, int j) const { return s[std::size_t(j) * m + i] != 0; }
    void add(int i, int j, double x) {
        v[std::size_t(j) * m + i] += x;
        s[std::size_t(j) * m + i] = 1;
    }
};

inline Dense dense(const Sparse& a) {
    Dense d(a.getM(), a.getN());
    for (int j = 0; j < a.getN(); ++j)
        for (std::uint64_t k = a.getColPtr()[j]; k < a.getColPtr()[j + 1]; ++k) d.add(a.getRow()[k], j, a.getDoubleVal()[k]);
    return d;
}

inline Dense product(const Dense& a, const Dense& b) {
    Dense r(a.m, b.n);
    for (int j = 0; j < b.n; ++j)
        for (int k = 0; k < b.m; ++k)
            if (b.stored(k, j))
                for (int i = 0; i < a.m; ++i)
                    if (a.stored(i, k)) r.add(i, j, a.val(i, k) * b.val(k, j));
    return r;
}

inline Dense plus(const Dense& a, const Dense& b) {
    Dense r = a;
    for (std::size_t k = 0; k < r.v.size(); ++k) {
        r.v[k] += b.v[k];
        r.s[k] |= b.s[k];
    }
    return r;
}

inline Dense sign(Dense a) {
    for (double& x : a.v) x = x > 0 ? 1 : x < 0 ? -1 : 0;
    return a;
}

inline Dense transposed(const Dense& a) {
    Dense r(a.n, a.m);
    for (int j = 0; j < a.n; ++j)
        for (int i = 0; i < a.m; ++i)
            if (a.stored(i, j)) r.add(j, i, a.val(i, j));
    return r;
}

inline void expectSame(const Sparse& a, const Dense& d) {
    ASSERT_EQ(a.getM(), d.m);
    ASSERT_EQ(a.getN(), d.n);
    const Dense got = dense(a);
    EXPECT_EQ(got.s, d.s) << "stored positions";
    EXPECT_EQ(got.v, d.v) << "values";
}

// Both associations have the same dimensions and equal maps, the extra domain map included.
inline void expectEqual(const qngeom::GeomAssoc& a, const qngeom::GeomAssoc& b) {
    ASSERT_EQ(a.getSdim(), b.getSdim());
    ASSERT_EQ(a.getInputSdim(), b.getInputSdim());
    for (int p = 0; p <= a.getSdim(); ++p)
        for (int q = 0; q <= a.getInputSdim(); ++q) {
            SCOPED_TRACE("map (" + std::to_string(p) + ", " + std::to_string(q) + ")");
            expectSame(a.getAssocMapRef(p, q), dense(b.getAssocMapRef(p, q)));
        }
    SCOPED_TRACE("extra domain map");
    expectSame(a.getExtraDomainMapRef(), dense(b.getExtraDomainMapRef()));
}

// An m x n map with entries +1 and -1 at a random third of its positions.
inline Sparse randomMap(std::mt19937& rng, int m, int n) {
    Sparse::IndexVector rows, cols;
    Sparse::DoubleVector vals;
    std::uniform_int_distribution<int> pick(0, 5);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) {
            const int x = pick(rng);
            if (x > 1) continue;
            rows.push_back(std::uint64_t(i));
            cols.push_back(std::uint64_t(j));
            vals.push_back(x == 0 ? -1.0 : 1.0);
        }
    Sparse s;
    s.vectorTripletToSparse(rows, cols, vals, m, n);
    return s;
}

// A random square association of sdim dimensions from inputs counted nIn to outputs counted
// nOut (the exterior included at the top), with a map from input vertices to output edges when
// sdim > 0 and, when extra is set, an extra domain map.
inline qngeom::GeomAssoc randomAssoc(std::mt19937& rng, const std::vector<int>& nOut, const std::vector<int>& nIn,
                                     bool extra) {
    const int sdim = int(nOut.size()) - 1;
    qngeom::GeomAssoc a(sdim);
    for (int d = 0; d <= sdim; ++d) a.getAssocMapRef(d) = randomMap(rng, nOut[d], nIn[d]);
    if (sdim > 0) a.getAssocMapRef(1, 0) = randomMap(rng, nOut[1], nIn[0]);
    if (extra) a.getExtraDomainMapRef() = randomMap(rng, nOut[sdim], nIn[sdim]);
    return a;
}

template <class F> void expectKey(const char* key, const char* file, F&& f) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << key;
    } catch (const qnbase::Exception& e) {
        EXPECT_TRUE(e.is(key)) << e.toString();
        EXPECT_EQ(e.getFile(0), file) << e.toString();
    }
}

// Initialises the geometry library, saves the objects as a native file of the extension (".kvntxt"
// text, ".kvnbin" binary) in a fresh folder and loads them back.
inline qnbase::SerializablePtrVector nativeRoundTrip(const qnbase::SerializablePtrVector& objects,
                                                     const std::string& ext) {
    qngeom::initializeGeom();
    qnutil::initializeUtil();
    char pattern[] = "/tmp/assocfile.XXXXXX";
    if (!::mkdtemp(pattern)) {
        ADD_FAILURE() << "no temporary folder";
        return {};
    }
    const std::filesystem::path dir = pattern;
    const std::string path = (dir / ("objects" + ext)).string();
    const std::u16string wide(path.begin(), path.end());
    qnbase::WideStringVector tags;
    for (std::size_t i = 0; i < objects.size(); ++i) tags.push_back(u"obj" + std::u16string(1, char16_t(u'0' + i)));
    qnbase::SerializablePtrVector back;
    try {
        {
            qnbase::FileHandler h(wide);
            qnutil::RunInfo info;
            qnbase::Prop prop;
            h.save(info, objects, tags, prop);
        }
        qnbase::FileHandler h(wide);
        qnutil::RunInfo info;
        jobject none = nullptr;
        h.load(info, nullptr, none);
        back = h.getObjs();
    } catch (const qnbase::Exception& e) {
        ADD_FAILURE() << e.toString();
    }
    std::filesystem::remove_all(dir);
    return back;
}

}  // namespace assoctest

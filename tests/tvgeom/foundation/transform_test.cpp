// Tests of qngeom::Transform and matMul, with Eigen as the oracle of the linear algebra.
#include "transform.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <random>
#include <sstream>

#include "geomtestutil.h"
#include "kerneltestutil.h"
#include "prop.h"
#include "serialstream.h"

namespace {

using kerneltest::keyOf;
using qngeom::Transform;

// The (sdim + 1)-square matrix goes into the top left corner of a 4 x 4 identity. For a 2-D
// transform the translation therefore lands in column 2, not 3, so results are comparable only
// between transforms of equal dimension. The dimension must not exceed 3.
Eigen::Matrix4d toEigen(const Transform& t) {
    Eigen::Matrix4d m = Eigen::Matrix4d::Identity();
    const int n = t.getSdim() + 1;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            m(i, j) = t.ref()(i, j);
    return m;
}

// Builds an n x 1 column, the shape in which axes, factors and offsets are passed. An empty list
// gives a 0 x 1 array, which the tests use for a rotation without an axis.
Array<double, 2> vec(std::initializer_list<double> v) {
    Array<double, 2> a(static_cast<std::int64_t>(v.size()), 1);
    int i = 0;
    for (double x : v)
        a(i++, 0) = x;
    return a;
}

// Puts the linear part and the translation into one 4 x 4 matrix; the last row stays (0, 0, 0, 1),
// so products of such matrices compose affine maps.
Eigen::Matrix4d homog(const Eigen::Matrix3d& A, const Eigen::Vector3d& t = Eigen::Vector3d::Zero()) {
    Eigen::Matrix4d m = Eigen::Matrix4d::Identity();
    m.block<3, 3>(0, 0) = A;
    m.block<3, 1>(0, 3) = t;
    return m;
}

TEST(TransformTest, CompositionAgreesWithEigen) {
    // The fixed seed makes every run repeat the same sequence, so a failing trial number can be
    // reproduced.
    std::mt19937 gen(42);
    std::uniform_real_distribution<double> d(-2.0, 2.0);
    for (int trial = 0; trial < 50; ++trial) {
        SCOPED_TRACE(trial);
        Transform t(3);
        Eigen::Matrix4d ref = Eigen::Matrix4d::Identity();
        for (int step = 0; step < 6; ++step) {
            const Eigen::Vector3d v(d(gen), d(gen), d(gen));
            // The four kinds of step take turns and the trial number picks the first. Starting at
            // 0 or 2, scales and mirrors add up to an even number of orientation flips; starting
            // at 1 or 3, to an odd one. Both signs of the determinant are thus covered.
            switch ((trial + step) % 4) {
            case 0:
                t.addTranslation(qnvec::DVec3(v.x(), v.y(), v.z()));
                // The new step multiplies from the left, so it acts after the earlier ones.
                // Multiplying from the right would reverse the order and disagree from the second
                // step on.
                ref = homog(Eigen::Matrix3d::Identity(), v) * ref;
                break;
            case 1: {
                const double a = d(gen);
                // The axis is handed over at its random length, while Eigen's AngleAxis needs a
                // unit vector; agreement shows that addRotation normalises it.
                t.addRotation(a, vec({v.x(), v.y(), v.z()}));
                ref = homog(Eigen::AngleAxisd(a, v.normalized()).toRotationMatrix()) * ref;
                break;
            }
            case 2:
                // The magnitudes stay at or above 1, 0.5 and 1, which keeps the product well away
                // from singular, and the negative third factor flips the orientation.
                t.addScale(vec({1.0 + std::fabs(v.x()), 0.5 + std::fabs(v.y()), -1.0 - std::fabs(v.z())}));
                ref = homog(Eigen::Vector3d(1.0 + std::fabs(v.x()), 0.5 + std::fabs(v.y()), -1.0 - std::fabs(v.z()))
                                .asDiagonal()) *
                      ref;
                break;
            default: {
                t.addMirror(qnvec::DVec3(v.x(), v.y(), v.z()));
                const Eigen::Vector3d n = v.normalized();
                // The reflection I - 2 n n^T holds only for a unit normal, hence the normalised
                // copy; addMirror is given the raw vector.
                ref = homog(Eigen::Matrix3d::Identity() - 2.0 * n * n.transpose()) * ref;
                break;
            }
            }
        }
        // The bound is relative to the size of the reference, since repeated scales make the
        // entries grow.
        EXPECT_LT((toEigen(t) - ref).norm(), 1e-12 * ref.norm());
        const double det = ref.topLeftCorner(3, 3).determinant();
        EXPECT_NEAR(t.getDet(), det, 1e-12 * std::fabs(det) + 1e-14);
        EXPECT_EQ(t.isDetPositive(), det > 0);

        // Inverts a copy, because t is still needed for the product and for the decomposition
        // below.
        Transform inv(t);
        inv.invert();
        EXPECT_LT((toEigen(inv) * toEigen(t) - Eigen::Matrix4d::Identity()).norm(), 1e-11);

        Array<double, 1> s;
        Transform r(3);
        // s receives the singular values in decreasing order, as Eigen lists them, and r the
        // transposed right singular vectors as its linear part.
        t.decompose(s, r);
        const Eigen::Matrix3d A = ref.block<3, 3>(0, 0);
        Eigen::JacobiSVD<Eigen::Matrix3d> svd(A);
        Eigen::Matrix3d Vt = toEigen(r).block<3, 3>(0, 0);
        // The tolerance scales with the largest singular value, so the small ones are held to an
        // absolute error of that size.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(s(i), svd.singularValues()(i), 1e-12 * svd.singularValues()(0));
        // A^T A = V diag(s^2) V^T reconstructs A up to its left factor.
        const Eigen::Matrix3d AtA = Vt.transpose() * Eigen::Vector3d(s(0) * s(0), s(1) * s(1), s(2) * s(2)).asDiagonal() * Vt;
        // Singular vectors are determined only up to sign, so comparing them with Eigen's directly
        // could fail for a correct result. The product A^T A does not depend on that choice.
        EXPECT_LT((AtA - A.transpose() * A).norm(), 1e-11 * (A.transpose() * A).norm());
        // The factor r is orthogonal, so it stretches all directions alike.
        EXPECT_TRUE(r.isIsotropic());
    }
}

TEST(TransformTest, PointsVectorsAndHomogeneousCoordinates) {
    Transform t(3);
    // The steps act in the order written: scale, then rotate, then translate, so the translation
    // is not doubled.
    t.addScale(2.0).addRotation(0.3, qnvec::DVec3(1, 2, 3)).addTranslation(qnvec::DVec3(1, -1, 0.5));
    const Eigen::Matrix4d m = toEigen(t);
    // Each inner list is one column, that is one point; V is a copy because the transforms work in
    // place.
    Array<double, 2> P = geomtest::columns({{1, 2, 3}, {-1, 0, 4}});
    Array<double, 2> V(P);
    t.transformPoints(P);
    t.transformVectors(V);
    // The same coordinates once with weight 1, a point that takes the translation, and once with
    // weight 0, a direction that does not.
    qnvec::DVec4 hom[2] = {{1, 2, 3, 1}, {1, 2, 3, 0}};
    t.transformHomCoords(2, hom);
    const Eigen::Vector4d p0 = m * Eigen::Vector4d(1, 2, 3, 1);
    const Eigen::Vector4d v0 = m * Eigen::Vector4d(1, 2, 3, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(P(i, 0), p0(i), 1e-13);
        EXPECT_NEAR(V(i, 0), v0(i), 1e-13);
    }
    EXPECT_NEAR(hom[0].x, p0(0), 1e-13);
    EXPECT_NEAR(hom[0].z, p0(2), 1e-13);
    EXPECT_NEAR(hom[1].y, v0(1), 1e-13);
    EXPECT_NEAR(hom[1].z, v0(2), 1e-13);
    // An affine map leaves weights alone, so these are compared exactly.
    EXPECT_EQ(hom[0].w, 1.0);
    EXPECT_EQ(hom[1].w, 0.0);
    qnvec::DVec3 q(1, 2, 3);
    t.transformPoint(q);
    EXPECT_NEAR(q.x, p0(0), 1e-13);

    // In 2-D the third coordinate is left alone; pseudo-vectors and senses follow mirrors.
    Transform m2(2);
    // The mirror negates x and has determinant -1. A pseudo-vector is also multiplied by the sign
    // of the determinant: (1, 2, 7) becomes (-1, 2, 7) and then (1, -2, -7), which is why z
    // changes even in 2-D.
    m2.addMirror(qnvec::DVec2(1, 0));
    qnvec::DVec3 pv(1, 2, 7);
    m2.transformPseudoVector(pv);
    EXPECT_EQ(pv.x, 1.0);
    EXPECT_EQ(pv.y, -2.0);
    EXPECT_EQ(pv.z, -7.0);
    bool sense = true;
    m2.transformRevolutionDirection(sense);
    EXPECT_FALSE(sense);
    // The second mirror brings the determinant back to +1, so the sense of revolution is kept.
    m2.addMirror(qnvec::DVec2(1, 1));
    sense = true;
    m2.transformRevolutionDirection(sense);
    EXPECT_TRUE(sense);
    // In 2-D the homogeneous triple is (x, y, weight), so the zero here is the weight and not a z
    // coordinate.
    qnvec::DVec3 hom2[1] = {{1, 2, 0}};
    Transform tr2(2);
    tr2.addTranslation(qnvec::DVec2(5, 5));
    tr2.transformHomCoords(1, hom2);
    EXPECT_EQ(hom2[0].x, 1.0) << "weight 0 is a direction";
}

TEST(TransformTest, RotationsEmbeddingAndFrames) {
    Transform r2(2);
    // In 2-D the axis argument has no influence: (7, 7, 7) still gives the plain quarter turn from
    // (1, 0) to (0, 1).
    r2.addRotation(M_PI / 2, vec({7, 7, 7}));
    qnvec::DVec2 p(1, 0);
    r2.transformPoints(1, &p);
    EXPECT_NEAR(p.x, 0.0, 1e-15);
    EXPECT_NEAR(p.y, 1.0, 1e-15);

    Transform e(2);
    e.addRotation(0.7, vec({})).addTranslation(qnvec::DVec2(1, 2));
    e.embed();
    Transform z(3);
    // A two-element axis in 3-D gives the rotation about z, the same matrix that embedding the 2-D
    // rotation yields, with z translation 0.
    z.addRotation(0.7, vec({0.0, 0.0})).addTranslation(qnvec::DVec3(1, 2, 0));
    EXPECT_LT((toEigen(e) - toEigen(z)).norm(), 1e-15);
    // After the first call the transform is already 3-D, and embed() takes it no further.
    EXPECT_EQ(keyOf([&] { e.embed(); }), "Bad_transformation_inputs@transform");

    // The two directions are unit length and perpendicular, as the frame needs. Here z cross x is
    // (1, -1, 0) / sqrt(2); the mirrored frame has its negative as the y axis.
    const qnvec::DVec3 xDir = qnvec::DVec3(1, 1, 0) / std::sqrt(2.0);
    const qnvec::DVec3 zDir = qnvec::DVec3(0, 0, -1);
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored);
        Transform f(3);
        f.addRotation(xDir, zDir, mirrored);
        qnvec::DVec3 ex(1, 0, 0), ey(0, 1, 0), ez(0, 0, 1);
        f.transformVector(ex);
        f.transformVector(ey);
        f.transformVector(ez);
        EXPECT_LT((ex - xDir).norm(), 1e-14);
        EXPECT_LT((ez - zDir).norm(), 1e-14);
        const qnvec::DVec3 y = mirrored ? qnvec::cross(xDir, zDir) : qnvec::cross(zDir, xDir);
        EXPECT_LT((ey - y).norm(), 1e-14);
    }
}

// Flags and record form of the Part's table: (build, orientation, isotropy, short record).
TEST(TransformTest, FlagsAndRecordForm) {
    struct Case {
        const char* name;
        std::function<Transform()> make;
        bool positive, isotropic, identity;
    };
    // The flags follow the steps and not the final matrix. "scale back" multiplies 2 by 0.5 and
    // ends at the identity matrix, yet counts as neither isotropic nor identity. Isotropy looks at
    // magnitudes only, so (2,-2,2) qualifies although it flips the orientation, and a zero
    // determinant counts as not positive.
    const Case cases[] = {
        {"identity", [] { return Transform(3); }, true, true, true},
        {"scale back", [] { Transform t(2); t.addScale(vec({2, 1})).addScale(vec({0.5, 1})); return t; }, true, false, false},
        {"two mirrors", [] { Transform t(3); t.addMirror(qnvec::DVec3(1, 0, 0)).addMirror(qnvec::DVec3(0, 1, 1)); return t; }, true, true, false},
        {"-1 in 2-D", [] { Transform t(2); t.addScale(-1.0); return t; }, true, true, false},
        {"-1 in 3-D", [] { Transform t(3); t.addScale(-1.0); return t; }, false, true, false},
        {"(-1,-1,1)", [] { Transform t(3); t.addScale(vec({-1, -1, 1})); return t; }, true, true, false},
        {"(2,2,2)", [] { Transform t(3); t.addScale(vec({2, 2, 2})); return t; }, true, true, false},
        {"(2,-2,2)", [] { Transform t(3); t.addScale(vec({2, -2, 2})); return t; }, false, true, false},
        {"(1,2,1)", [] { Transform t(3); t.addScale(vec({1, 2, 1})); return t; }, true, false, false},
        {"singular allowed", [] { return Transform(geomtest::columns({{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}), true); }, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Transform t = c.make();
        EXPECT_EQ(t.isDetPositive(), c.positive);
        EXPECT_EQ(t.isIsotropic(), c.isotropic);
        SerialByteVector bytes;
        OSerialBinaryMemoryStream os(bytes);
        qnbase::Prop prop;
        t.serializeRaw(os, prop);
        // The identity is stored as a 9-byte header. Other transforms add the (sdim + 1)^2 matrix
        // entries at 8 bytes each and two more bytes: 9 + 72 + 2 = 83 in 2-D and 9 + 128 + 2 = 139
        // in 3-D.
        EXPECT_EQ(bytes.size(), c.identity ? 9u : 9u + 8u * (t.getSdim() + 1) * (t.getSdim() + 1) + 2u);
    }
}

TEST(TransformTest, RoundTripInBothStreamKinds) {
    Transform t(3);
    // The unequal factors and the single negative one leave both flags false, unlike those of an
    // identity, so a reader that skipped them would be noticed.
    t.addRotation(0.4, qnvec::DVec3(0, 1, 1)).addScale(vec({1, -2, 3})).addTranslation(qnvec::DVec3(0.1, 0.2, 0.3));
    qnbase::Prop prop;
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    t.serializeRaw(os, prop);
    ISerialBinaryMemoryStream is(bytes);
    Transform b;
    b.deserializeRaw(is);
    std::ostringstream text;
    // Seventeen significant digits are enough to restore any double exactly; with the default
    // precision the equality below would fail.
    text.precision(17);
    OSerialTextStream ot(text);
    t.serializeRaw(ot, prop);
    std::istringstream in(text.str());
    ISerialTextStream it(in);
    Transform c;
    c.deserializeRaw(it);
    for (const Transform* r : {&b, &c}) {
        EXPECT_EQ(toEigen(*r), toEigen(t));
        EXPECT_EQ(r->isDetPositive(), t.isDetPositive());
        EXPECT_EQ(r->isIsotropic(), t.isIsotropic());
    }
    // The short record carries no matrix or flags, so the reader has to set the dimension and the
    // isotropy itself.
    Transform id;
    SerialByteVector idBytes;
    OSerialBinaryMemoryStream ois(idBytes);
    Transform(2).serializeRaw(ois, prop);
    ISerialBinaryMemoryStream iis(idBytes);
    id.deserializeRaw(iis);
    EXPECT_TRUE(id.isIsotropic());
    EXPECT_EQ(id.getSdim(), 2);
}

TEST(TransformTest, RecordFailures) {
    Transform t(2);
    t.addScale(3.0);
    qnbase::Prop prop;
    SerialByteVector bytes;
    OSerialBinaryMemoryStream os(bytes);
    t.serializeRaw(os, prop);
    // Every proper prefix of the record is tried, from no bytes to one short of the end, so a cut
    // inside the header, the matrix or the trailing flags is covered.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        SerialByteVector prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        ISerialBinaryMemoryStream is(prefix);
        // Starts in 3-D while the record is 2-D, so a partly applied read would show in the
        // dimension.
        Transform r(3);
        EXPECT_EQ(keyOf([&] { r.deserializeRaw(is); }), "End_of_file_reached@serialstream");
        EXPECT_EQ(r.getSdim(), 3) << "a failed read keeps the transform";
    }
    // Writes a complete header with the identity flag set. No matrix has to follow, so a refusal
    // comes from the values and not from the end of the data.
    auto withInts = [](int version, int sdim) {
        SerialByteVector b;
        OSerialBinaryMemoryStream o(b);
        o.write(version);
        o.write(sdim);
        o.write(true);
        return b;
    };
    // Dimensions 4 and -1 lie just outside the accepted range 0 to 3. The version case uses a
    // valid dimension so that only the version can be at fault.
    for (auto [version, sdim, key] : {std::tuple{1, 2, "Incompatible_native_file_version@transform"},
                                      std::tuple{0, 4, "Bad_transformation_inputs@transform"},
                                      std::tuple{0, -1, "Bad_transformation_inputs@transform"},
                                      std::tuple{0, 1 << 30, "Bad_transformation_inputs@transform"}}) {
        SCOPED_TRACE(std::to_string(version) + " " + std::to_string(sdim));
        const SerialByteVector b = withInts(version, sdim);
        ISerialBinaryMemoryStream is(b);
        Transform r;
        EXPECT_EQ(keyOf([&] { r.deserializeRaw(is); }), key);
    }
}

TEST(TransformTest, BadInputsAreRefused) {
    // The flag true admits a singular matrix. The cases "5 x 5 H" and "NaN in H" set it so that
    // shape and finiteness are what gets refused, and "singular invert" needs it to get past
    // construction and fail in invert().
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"sdim 4", [] { Transform(4); }},
        {"non-square H", [] { Transform(geomtest::columns({{1, 0}, {0, 1}, {0, 0}}), false); }},
        {"5 x 5 H", [] { Transform(Array<double, 2>(5, 5), true); }},
        {"zero linear part", [] { Transform(geomtest::columns({{0, 0}, {0, 1}}), false); }},
        {"rank deficient", [] { Transform(geomtest::columns({{1, 1, 0}, {1, 1, 0}, {0, 0, 1}}), false); }},
        {"NaN in H", [] { Transform(geomtest::columns({{NAN, 0}, {0, 1}}), true); }},
        {"A and t mismatch", [] { Transform(geomtest::columns({{1, 0}, {0, 1}}), vec({1, 2, 3}), false); }},
        {"tiny factor", [] { Transform(3).addScale(vec({1, 1e-15, 1})); }},
        {"zero factors", [] { Transform(2).addScale(vec({0, 0})); }},
        {"infinite factor", [] { Transform(2).addScale(vec({INFINITY, 1})); }},
        {"scale 0", [] { Transform(2).addScale(0.0); }},
        {"scale NaN", [] { Transform(2).addScale(NAN); }},
        {"zero normal", [] { Transform(3).addMirror(qnvec::DVec3()); }},
        {"mirror size", [] { Transform(3).addMirror(vec({1, 0})); }},
        {"rotation in 1-D", [] { Transform(1).addRotation(0.5, vec({1})); }},
        {"rotation in 0-D", [] { Transform(0).addRotation(0.5, vec({})); }},
        {"zero axis", [] { Transform(3).addRotation(0.5, vec({0, 0, 0})); }},
        {"axis size 4", [] { Transform(3).addRotation(0.5, vec({0, 0, 0, 1})); }},
        {"DVec3 axis in 2-D", [] { Transform(2).addRotation(0.5, qnvec::DVec3(0, 0, 1)); }},
        {"translation size", [] { Transform(3).addTranslation(vec({1, 2})); }},
        {"left multiplication dims", [] { Transform(2).leftMultiplication(Transform(3)); }},
        {"singular invert", [] { Transform(geomtest::columns({{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}), true).invert(); }},
        {"points rows", [] { Array<double, 2> P(2, 3); Transform(3).transformPoints(P); }},
        {"empty transform", [] { qnvec::DVec3 p; Transform t; t.addScale(2.0); t.transformPoint(p); }},
        {"2-D vector in 1-D", [] { qnvec::DVec2 v; Transform(1).transformVector(v); }},
        {"decompose dims", [] { Array<double, 1> s; Transform r(2); Transform(3).decompose(s, r); }},
    };
    for (const auto& [name, f] : cases) {
        // All cases expect the same key, so this name is what tells a failing one apart.
        SCOPED_TRACE(name);
        EXPECT_EQ(keyOf(f), "Bad_transformation_inputs@transform");
    }
}

TEST(TransformTest, InverseOfTranslationAndTextForm) {
    Transform t(2);
    t.addTranslation(vec({3, -4}));
    t.invert();
    // The linear part is the identity, so the inverse merely negates the offset and the result is
    // exact.
    EXPECT_EQ(t.ref()(0, 2), -3.0);
    EXPECT_EQ(t.ref()(1, 2), 4.0);
    std::ostringstream os;
    Transform(1).toStream(os);
    EXPECT_EQ(os.str(), "Transform in dim 1dim: 2 2 \nval: 1 0 0 1 \n");
    EXPECT_EQ(Transform(3).getClassID(), "Transform");
    // The first 19 characters are exactly "Not_yet_implemented"; whatever follows them in the key
    // is left open.
    EXPECT_EQ(keyOf([] { Transform(3).calculateCheckSum(); }).substr(0, 19), "Not_yet_implemented");
}

TEST(MatMulTest, AgreesWithEigenAndChecksShapes) {
    Eigen::MatrixXd A = Eigen::MatrixXd::Random(4, 3), B = Eigen::MatrixXd::Random(3, 5);
    // The sizes 4, 3 and 5 all differ, so mixed-up rows and columns could not go unnoticed.
    Array<double, 2> a(4, 3), b(3, 5), p(4, 5);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            a(i, j) = A(i, j);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 5; ++j)
            b(i, j) = B(i, j);
    qngeom::matMul(a, b, p);
    const Eigen::MatrixXd P = A * B;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 5; ++j)
            EXPECT_NEAR(p(i, j), P(i, j), 1e-15);
    // The transposed shape holds the same 20 elements, so only a check of rows and columns, not of
    // the total size, catches it.
    Array<double, 2> wrong(5, 4);
    EXPECT_EQ(keyOf([&] { qngeom::matMul(a, b, wrong); }), "Tavrel_assertion_failure@transform");
}

} // namespace

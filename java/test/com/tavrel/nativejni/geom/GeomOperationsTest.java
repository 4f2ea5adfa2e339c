// Operations on geometries from Java: the affine transforms against matrices computed here,
// the coercion set by convertUnion, linear classification and curvature with their 1-based
// entities, parts and pieces handed to Java, grouping, partitioning, the self operations,
// deletion and edge projections against closed forms of the fixtures, and the refusals that
// reach Java with their keys.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.util.Prop;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.function.Consumer;
import java.util.function.Supplier;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

class GeomOperationsTest extends GeomTestBase {
    private static void assertKey(String key, String file, QnNativeException e) {
        assertEquals(key, e.getMessageAt(0).key);
        if (file != null) assertEquals(file, e.getMessageAt(0).file);
    }

    // Homogeneous 4 x 4 matrices.
    private static double[][] identity() {
        return new double[][] {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    }

    private static double[][] times(double[][] a, double[][] b) {
        double[][] c = new double[4][4];
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k) c[i][j] += a[i][k] * b[k][j];
        return c;
    }

    private static double[][] translation(double[] d) {
        double[][] m = identity();
        for (int i = 0; i < 3; ++i) m[i][3] = d[i];
        return m;
    }

    // Rodrigues' rotation by angle about the axis through point.
    private static double[][] rotation(double angle, double[] point, double[] axis) {
        double n = Math.sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        double x = axis[0] / n, y = axis[1] / n, z = axis[2] / n, c = Math.cos(angle), s = Math.sin(angle), t = 1 - c;
        double[][] r = {
            {t * x * x + c, t * x * y - s * z, t * x * z + s * y, 0},
            {t * x * y + s * z, t * y * y + c, t * y * z - s * x, 0},
            {t * x * z - s * y, t * y * z + s * x, t * z * z + c, 0},
            {0, 0, 0, 1}};
        return times(translation(point), times(r, translation(new double[] {-point[0], -point[1], -point[2]})));
    }

    private static double[][] scaling(double[] f, double[] centre) {
        double[][] m = identity();
        for (int i = 0; i < 3; ++i) {
            m[i][i] = f[i];
            m[i][3] = centre[i] * (1 - f[i]);
        }
        return m;
    }

    // The reflection in the plane through point with the normal: x - 2 n (n . (x - p)).
    private static double[][] reflection(double[] point, double[] normal) {
        double n2 = normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2];
        double[][] m = identity();
        double np = 0;
        for (int i = 0; i < 3; ++i) np += normal[i] * point[i];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) m[i][j] -= 2 * normal[i] * normal[j] / n2;
            m[i][3] = 2 * normal[i] * np / n2;
        }
        return m;
    }

    // The inverse of a rigid frame [R t; 0 1].
    private static double[][] inverseFrame(double[][] f) {
        double[][] m = identity();
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) m[i][j] = f[j][i];
            m[i][3] = 0;
            for (int j = 0; j < 3; ++j) m[i][3] -= f[j][i] * f[j][3];
        }
        return m;
    }

    private static final class Case {
        final String name;
        final double[][] matrix;
        final Consumer<CPointer> apply;

        Case(String name, double[][] matrix, Consumer<CPointer> apply) {
            this.name = name;
            this.matrix = matrix;
            this.apply = apply;
        }
    }

    @Test
    void transformsMoveEveryVertexAsTheMatrixComputedInJava() {
        CPointer pin = prop(), pout = prop();
        double[] d = {0.5, -1.25, 2};
        double[] point = {0.3, 0.7, -0.2}, axis = {1, 2, 2};
        double[] factors = {2, 0.5, 3}, centre = {0.5, 0.5, 0.5};
        double[] normal = {1, -1, 0.5};
        double[][] h = rotation(0.4, new double[] {1, 0, 0}, new double[] {0, 0, 1});
        h[0][3] += 0.25;
        double[][] from = rotation(0.9, new double[] {0, 1, 0}, new double[] {1, 1, 0});
        double[][] to = times(translation(new double[] {3, 0, 1}), rotation(-0.3, point, axis));
        Case[] cases = {
            new Case("move", translation(d), g -> Geom.move(g, d, pin, pout)),
            new Case("rotate", rotation(1.1, point, axis), g -> Geom.rotate(g, 1.1, point, axis, pin, pout)),
            new Case("scale", scaling(factors, centre), g -> Geom.scale(g, factors, centre, pin, pout)),
            new Case("mirror", reflection(point, normal), g -> Geom.mirror(g, point, normal, pin, pout)),
            new Case("transform", h, g -> Geom.transform(g, h, pin, pout)),
            new Case("frame onto frame", times(to, inverseFrame(from)), g -> Geom.transform(g, from, to, pin, pout)),
        };
        for (Case c : cases) {
            CPointer g = geom("cube");
            double[][] before = Geom.getVtxCoord(g);
            c.apply.accept(g);
            double[][] after = Geom.getVtxCoord(g);
            assertEquals(before[0].length, after[0].length, c.name);
            double tol = 1e-12 * Math.max(1, Geom.getGScale(g));
            for (int v = 0; v < before[0].length; ++v) {
                for (int i = 0; i < 3; ++i) {
                    double want = c.matrix[i][3];
                    for (int j = 0; j < 3; ++j) want += c.matrix[i][j] * before[j][v];
                    assertEquals(want, after[i][v], tol, c.name + " vertex " + v + " coordinate " + i);
                }
            }
        }
    }

    @Test
    void saveTransformIsRecordedOnARealSolidOnly() {
        CPointer pin = prop(), pout = prop();
        Prop.set(pin, "saveTransform", 1);
        double[] d = {0.5, -1.25, 2};
        double[] point = {0.3, 0.7, -0.2}, axis = {1, 2, 2};
        double[][] from = rotation(0.9, new double[] {0, 1, 0}, new double[] {1, 1, 0});
        double[][] to = translation(new double[] {3, 0, 1});
        Case[] cases = {
            new Case("move", translation(d), g -> Geom.move(g, d, pin, pout)),
            new Case("rotate", rotation(1.1, point, axis), g -> Geom.rotate(g, 1.1, point, axis, pin, pout)),
            new Case("scale", scaling(new double[] {2, 0.5, 3}, point),
                     g -> Geom.scale(g, new double[] {2, 0.5, 3}, point, pin, pout)),
            new Case("mirror", reflection(point, axis), g -> Geom.mirror(g, point, axis, pin, pout)),
            new Case("transform", to, g -> Geom.transform(g, to, pin, pout)),
            new Case("frame onto frame", times(to, inverseFrame(from)), g -> Geom.transform(g, from, to, pin, pout)),
        };
        for (Case c : cases) {
            CPointer g = geom("cube");
            c.apply.accept(g);
            double[][] saved = GeomFixtures.savedTransform(g);
            assertNotNull(saved, c.name);
            for (int i = 0; i < 4; ++i) assertArrayEquals(c.matrix[i], saved[i], 1e-12, c.name + " row " + i);
        }
        // Without the option nothing is recorded.
        CPointer plain = geom("cube");
        Geom.move(plain, d, prop(), pout);
        assertNull(GeomFixtures.savedTransform(plain));
        // A 2-D geometry and a virtual one (nor its real geometry) record nothing, and move.
        CPointer square = geom("square"), virt = geom("compositeFace");
        Geom.move(square, new double[] {1, 2}, pin, pout);
        assertNull(GeomFixtures.savedTransform(square));
        assertEquals(1.0, Geom.getMinCoord(square, 0, true), 1e-12);
        Geom.move(virt, d, pin, pout);
        assertNull(GeomFixtures.savedTransform(virt));
        assertEquals(d[0], Geom.getMinCoord(virt, 0, true), 1e-12);
    }

    @Test
    void transformsRefuseNullVectorsAndEmptyBoxes() {
        CPointer pin = prop(), pout = prop();
        CPointer g = geom("cube");
        double[][] before = Geom.getVtxCoord(g);
        assertKey("Bad_transformation_inputs", null,
                  assertThrows(QnNativeException.class, () -> Geom.move(g, null, pin, pout)));
        assertKey("Bad_transformation_inputs", null,
                  assertThrows(QnNativeException.class, () -> Geom.transform(g, null, pin, pout)));
        assertArrayEquals(before, Geom.getVtxCoord(g));
        CPointer none = empty();
        Geom.createGeom(none);
        assertKey("Internal_error_JNI", "Geom", assertThrows(QnNativeException.class,
                                                             () -> Geom.move(none, new double[] {1, 0, 0}, pin, pout)));
    }

    @Test
    void convertUnionSetsTheCoercionOfTheTargetType() {
        Object[][] cases = {{3, "solid"}, {2, "surface"}, {1, "curve"}, {0, "point"}, {7, "off"}};
        for (Object[] c : cases) {
            int type = (Integer) c[0];
            String where = "type " + type;
            CPointer pin = prop(), pout = prop();
            CPointer out = empty();
            Geom.convertUnion(out, type, new CPointer[] {geom("cube")}, 3, pin, pout, null, null);
            assertEquals(c[1], Prop.getString(pin, "coercion"), where);
            assertEquals(type == 3, Prop.got(pin, "solidify") && Prop.getInt(pin, "solidify") == 1, where);
            assertNotEquals(0, out.peer, where);
        }
    }

    @Test
    void linearEntitiesAreClassifiedFromOneBasedNumbers() {
        CPointer g = geom("square"), pout = prop();
        Geom.classifyLinearEntities(g, 1, new int[] {1, 2}, pout);
        assertEquals(2, Prop.getInt(pout, "classifyplanar.numpartitions"));
        assertArrayEquals(new int[] {0, 1}, Prop.getVectorInt(pout, "classifyplanar.partition"));
        double[][] xy = Geom.getVtxCoord(g);
        int[][] ev = Geom.getEdgVtx(g);
        for (int k = 0; k < 2; ++k) {
            double[] p = Prop.getVector2DblInd(pout, "classifyplanar.points", k);
            double[] r = Prop.getVector2DblInd(pout, "classifyplanar.directions", k);
            double ax = xy[0][ev[0][k]], ay = xy[1][ev[0][k]];
            double bx = xy[0][ev[1][k]], by = xy[1][ev[1][k]];
            // The point lies on edge k's line and the direction is parallel to it.
            assertEquals(0, (p[0] - ax) * (by - ay) - (p[1] - ay) * (bx - ax), 1e-12, "point " + k);
            assertEquals(0, r[0] * (by - ay) - r[1] * (bx - ax), 1e-12, "direction " + k);
            assertTrue(Math.hypot(r[0], r[1]) > 0.5, "direction " + k);
        }
    }

    @Test
    void curvatureOfTheArcAndEntityNumbersOutOfRange() {
        CPointer g = geom("arc"), pout = prop();
        Geom.getCurvatureProperties(g, 1, 1, false, pout);
        // The fit runs over the edge polygon, so within its tolerance.
        assertEquals(2, Prop.getDouble(pout, "curvProp.radius"), 1e-3);
        assertArrayEquals(new double[] {0, 0}, Prop.getVectorDouble(pout, "curvProp.center"), 1e-3);
        int n = Geom.getNumEdg(g);
        for (int entity : new int[] {n + 1, 0, Integer.MIN_VALUE}) {
            CPointer o = prop();
            QnNativeException e = assertThrows(QnNativeException.class,
                                               () -> Geom.getCurvatureProperties(g, 1, entity, false, o));
            assertKey("Invalid_entity_number", null, e);
            assertFalse(Prop.got(o, "curvProp.radius"), "entity " + entity);
        }
        assertKey("Internal_geometry_error", null, assertThrows(QnNativeException.class,
                                                                () -> Geom.getCurvatureProperties(g, 1, 1, true, pout)));
    }

    @Test
    void partsGoIntoTheFirstEmptyElementsAfterEveryCheck() {
        CPointer g = geom("twoBlocks");
        CPointer pin = prop();
        Prop.init(pin, "part", "all");
        CPointer[] three = {empty(), empty(), empty()};
        Geom.getParts(g, three, pin, prop());
        assertNotEquals(0, three[0].peer);
        assertNotEquals(0, three[1].peer);
        assertEquals(0, three[2].peer);
        assertEquals(8, Geom.getNumVtx(three[0]));
        assertEquals(8, Geom.getNumVtx(three[1]));

        CPointer[] one = {empty()};
        assertKey("JNI_exception", "qnjarray",
                  assertThrows(QnNativeException.class, () -> Geom.getParts(g, one, pin, prop())));
        assertEquals(0, one[0].peer);

        CPointer[] taken = {empty(), geom("cube")};
        assertKey("Internal_error_JNI", "qnjarray",
                  assertThrows(QnNativeException.class, () -> Geom.getParts(g, taken, pin, prop())));
        assertEquals(0, taken[0].peer, "nothing stored before the refused element");
        CPointer[] withNull = {empty(), null};
        assertKey("JNI_exception", "qnjarray",
                  assertThrows(QnNativeException.class, () -> Geom.getParts(g, withNull, pin, prop())));
        assertEquals(0, withNull[0].peer);
    }

    @Test
    void splitHandsEveryPieceToJavaInANewWrapper() {
        CPointer g = geom("square");
        CPointer pin = prop(), pout = prop();
        Geom.coerce(g, 1, pin, pout);
        Geom[] pieces = Geom.split(g, prop(), prop());
        assertEquals(4, pieces.length);
        for (Geom p : pieces) {
            assertEquals(Geom2.class, p.getClass());
            assertNotEquals(0, p.getCPointer().peer);
            assertEquals(1, Geom.getNumEdg(p.getCPointer()));
            geoms.add(p.getCPointer());
        }
    }

    @Test
    void aThousandPiecesStayWithinTheLocalReferences() {
        double[] xs = new double[1001];
        for (int i = 0; i < xs.length; ++i) xs[i] = i;
        CPointer g = empty();
        Geom1.createGeom1s(g, 1, xs);
        Geom[] pieces = Geom.split(g, prop(), prop());
        assertEquals(1000, pieces.length);
        for (Geom p : pieces) geoms.add(p.getCPointer());
        assertEquals(2, Geom.getNumVtx(pieces[999].getCPointer()));
    }

    @Test
    void kernelOperationsRefuseOtherGeometries() {
        CPointer virt = geom("compositeFace"), cube = geom("cube");
        CPointer pin = prop(), pout = prop();
        assertKey("Unsupported_operation_on_virtual_geometry", "Geom",
                  assertThrows(QnNativeException.class, () -> Geom.chamfer(virt, pin, pout)));
        assertKey("Unsupported_operation_on_virtual_geometry", "Geom",
                  assertThrows(QnNativeException.class, () -> Geom.fillet(virt, pin, pout)));
        QnNativeException e = assertThrows(QnNativeException.class, () -> Geom.fillet(cube, pin, pout));
        assertKey("Internal_geometry_error", null, e);
        assertEquals("Tavrel2Part object expected", e.getMessageAt(0).detail);
        assertKey("Internal_geometry_error", null,
                  assertThrows(QnNativeException.class, () -> Geom.splitToPrim(cube, new CPointer[0], pin, pout)));
    }

    @Test
    void orientationIsLeftAloneBelowTwoDimensions() {
        CPointer p = empty();
        Geom0.createGeom0(p, 0, 1);
        Geom.orientBnd(p, prop());
        Geom.swapBndOrient(p);
        assertEquals(1, Geom.getNumVtx(p));
    }

    @Test
    void coerceWithComposeAssocSkipsAMissingHistory() {
        CPointer a = geom("square"), b = geom("square");
        CPointer pin = prop();
        Prop.set(pin, "composeassoc", 1);
        Geom.coerce(a, 1, pin, prop());
        Geom.coerce(b, 1, prop(), prop());
        assertArrayEquals(Geom.getAssocHistorySerialization(b), Geom.getAssocHistorySerialization(a));
        assertEquals(4, Geom.getNumEdg(a));
    }

    @Test
    void coerceWithComposeAssocComposesTheHistoryBefore() {
        // Two equal unions of overlapping cubes: histories of one map per input.
        CPointer[] unions = new CPointer[3];
        for (int k = 0; k < unions.length; ++k) {
            CPointer a = geom("cube"), b = geom("cube");
            Geom.move(b, new double[] {0.5, 0.5, 0}, prop(), prop());
            unions[k] = empty();
            Geom.comp(unions[k], new CPointer[] {a, b}, 3, prop(), prop(), null, null);
        }
        int[] before = Geom.getAssocHistorySerialization(unions[0]);
        assertEquals(2, before[0]);
        CPointer compose = prop();
        Prop.set(compose, "composeassoc", 1);
        // Coercion to -1 keeps every entity, so composed with it the history is the union's own.
        Geom.coerce(unions[1], -1, compose, prop());
        assertArrayEquals(before, Geom.getAssocHistorySerialization(unions[1]));
        // Without the option the coercion's own map from the union is all that is left.
        Geom.coerce(unions[2], -1, prop(), prop());
        int[] own = Geom.getAssocHistorySerialization(unions[2]);
        assertEquals(1, own[0]);
        assertEquals(0, own[1]);

        // Coercion to a surface: the composed history still leads back to both inputs.
        CPointer surface = unions[0];
        Geom.coerce(surface, 2, compose, prop());
        int[] composed = Geom.getAssocHistorySerialization(surface);
        assertEquals(2, Geom.getNInputObjects(surface));
        assertEquals(2, composed[0]);
        assertEquals(0, composed[1]);
    }

    @Test
    void guardedOperationsRunAndCheckValidity() {
        CPointer g = geom("cube"), copy = empty();
        Geom.duplicate(g, copy);
        Geom.checkValidity(copy);
        Geom.move(copy, new double[] {5, 0, 0}, prop(), prop());
        assertEquals(0.0, Geom.getMinCoord(g, 0, true), 1e-12);
        assertEquals(5.0, Geom.getMinCoord(copy, 0, true), 1e-12);
        CPointer out = empty();
        Geom.comp(out, new CPointer[] {g, copy}, 3, prop(), prop(), null, null);
        assertEquals(2, Geom.getNDom(out, 3));
        CPointer taken = geom("cube");
        assertKey("Internal_error_JNI", null,
                  assertThrows(QnNativeException.class, () -> Geom.duplicate(g, taken)));
    }

    private CPointer movedCopy(String name, double[] d) {
        CPointer g = geom(name);
        Geom.move(g, d, prop(), prop());
        return g;
    }

    private static int[] counts(CPointer g) {
        return new int[] {Geom.getNumVtx(g), Geom.getNumEdg(g), Geom.getNDom(g, Geom.getVtxCoord(g).length - 1),
                          Geom.getNumSub(g)};
    }

    @Test
    void groupMakesAnAssemblyWithThePairsOfTheTouchingFaces() {
        CPointer a = geom("cube"), b = movedCopy("cube", new double[] {1, 0, 0});
        CPointer out = empty(), pout = prop();
        Geom.group(out, new CPointer[] {a, b}, 3, prop(), pout, null, null);
        assertTrue(Geom.isAssembly(out));
        assertEquals(2, Geom.getNumParts(out));
        assertArrayEquals(new int[] {16, 24, 12, 2}, counts(out));
        // One record per dimension, (offsets, sources, offsets, destinations): the four corners,
        // four sides and one face that the blocks share in x = 1.
        double[][] xyz = Geom.getVtxCoord(out);
        int[][] faces = GeomFixtures.faceVertices(out);
        int[][] edgVtx = Geom.getEdgVtx(out);
        int[] shared = {4, 4, 1};
        for (int d = 0; d < 3; ++d) {
            int[][] record = Prop.getVector2Int(pout, "pairs" + d);
            assertEquals(4, record.length, "pairs" + d);
            assertEquals(shared[d], record[1].length, "pairs" + d);
            assertEquals(shared[d], record[3].length, "pairs" + d);
            for (int row : new int[] {1, 3}) {
                for (int k : record[row]) {
                    int[] vertices = d == 0 ? new int[] {k} : d == 1 ? new int[] {edgVtx[0][k], edgVtx[1][k]} : faces[k];
                    for (int v : vertices) assertEquals(1.0, xyz[0][v], 1e-12, "pairs" + d + " entity " + k);
                }
            }
            for (int k = 0; k < shared[d]; ++k) assertNotEquals(record[1][k], record[3][k], "pairs" + d);
        }
        // Inputs of another space dimension are the dispatch's to refuse.
        CPointer refused = empty();
        assertKey("Tavrel_assertion_failure", "geom", assertThrows(QnNativeException.class,
                  () -> Geom.group(refused, new CPointer[] {a, geom("square")}, 3, prop(), prop(), null, null)));
        assertEquals(0, refused.peer);
    }

    @Test
    void partitionDomainsSplitsTheDomainByTheTool() {
        CPointer g = geom("square"), tool = movedCopy("square", new double[] {0.5, 0});
        CPointer pin = prop();
        Prop.set(pin, "toolsassoc", 0);
        Prop.set(pin, "checkignore", 0);
        CPointer out = empty();
        Geom.partitionDomains(out, g, new int[] {1}, new CPointer[] {tool}, pin, prop(), null, null);
        // The halves [0, 0.5] and [0.5, 1] x [0, 1]: two new vertices and three new edges; the tool's
        // part outside the square is no piece of it, and the source stays as it was.
        assertArrayEquals(new int[] {6, 7, 7, 2}, counts(out));
        for (int i = 0; i < 2; ++i) {
            assertEquals(0.0, Geom.getMinCoord(out, i, true), 1e-12);
            assertEquals(1.0, Geom.getMaxCoord(out, i, true), 1e-12);
        }
        assertArrayEquals(new int[] {4, 4, 4, 1}, counts(g));
        CPointer none = empty();
        Geom.createGeom(none);
        assertKey("Internal_error_JNI", "Geom", assertThrows(QnNativeException.class,
                  () -> Geom.partitionDomains(empty(), none, new int[] {1}, new CPointer[] {tool}, pin, prop(), null, null)));
    }

    @Test
    void selfUnionSplitsOverlappingDomainsAndCanonizeMergesCoplanarFaces() {
        // [0, 2] as domain 1 and [1, 3] as domain 2 in one 1-D part (vertex i at x[i]).
        double[] x = {0, 2, 1, 3};
        int[][] labels = {{1, 0, 2, 0}, {0, 1, 0, 2}};
        CPointer union = empty(), kept = empty();
        Geom1.createGeom1(union, 1, x, labels);
        Geom1.createGeom1(kept, 1, x, labels);
        Geom.selfUnion(union, prop());
        // [0, 1], [1, 2] and [2, 3], with one parent: the part before.
        assertEquals(3, Geom.getNumSub(union));
        double[] after = Geom.getVtxCoord(union)[0].clone();
        Arrays.sort(after);
        assertArrayEquals(new double[] {0, 1, 2, 3}, after, 1e-12);
        assertEquals(1, Geom.getNInputObjects(union));
        // Canonization intersects nothing: both domains stay.
        Geom.canonize(kept, prop());
        assertEquals(2, Geom.getNumSub(kept));
        assertEquals(4, Geom.getNumVtx(kept));
        assertEquals(1, Geom.getNInputObjects(kept));

        // The two halves of the split top are one plane: canonized, the block is the unit cube.
        CPointer top = geom("splitTop");
        assertArrayEquals(new int[] {10, 15, 7, 1}, counts(top));
        Geom.canonize(top, prop());
        assertArrayEquals(new int[] {8, 12, 6, 1}, counts(top));
        assertEquals(3, Geom.getType(top));
        for (double l : Geom.getEdgLength(top)) assertEquals(1.0, l, 1e-9);

        // The self operations take real parts only; the geometry stays as it was.
        for (String name : new String[] {"compositeFace", "twoBlocks"}) {
            CPointer g = geom(name);
            int[] before = counts(g);
            assertKey("Tavrel_assertion_failure", "geom",
                      assertThrows(QnNativeException.class, () -> Geom.selfUnion(g, prop())));
            assertKey("Tavrel_assertion_failure", "geom",
                      assertThrows(QnNativeException.class, () -> Geom.canonize(g, prop())));
            assertArrayEquals(before, counts(g), name);
        }
    }

    @Test
    void surfaceNormalSwitchLeavesEveryGeometryAsItIs() {
        for (String name : new String[] {"square", "cube", "twoBlocks", "compositeFace"}) {
            CPointer g = geom(name);
            long sum = Geom.calculateCheckSum(g);
            int adj = Geom.calcAdjChecksum(g);
            double[][] xyz = Geom.getVtxCoord(g);
            Geom.setUseSurfaceNormal(g, true);
            Geom.setUseSurfaceNormal(g, false);
            assertEquals(sum, Geom.calculateCheckSum(g), name);
            assertEquals(adj, Geom.calcAdjChecksum(g), name);
            assertArrayEquals(xyz, Geom.getVtxCoord(g), name);
        }
        CPointer none = empty();
        Geom.createGeom(none);
        assertKey("Internal_error_JNI", "Geom",
                  assertThrows(QnNativeException.class, () -> Geom.setUseSurfaceNormal(none, true)));
    }

    private static final class DelCase {
        final String name;
        final Supplier<CPointer> geom;
        final String option;
        final int[] selection;
        final int[] counts;
        final int voids;

        DelCase(String name, Supplier<CPointer> geom, String option, int[] selection, int[] counts, int voids) {
            this.name = name;
            this.geom = geom;
            this.option = option;
            this.selection = selection;
            this.counts = counts;
            this.voids = voids;
        }
    }

    @Test
    void deleteRemovesTheSelectionAndWhatOnlyItHeld() {
        // Counts after: vertices, edges, boundaries, domains.
        DelCase[] cases = {
            // The square opened at its bottom: a polyline of three edges bounding no domain.
            new DelCase("edge of the square", () -> geom("square"), "edge", new int[] {0}, new int[] {4, 3, 3, 0}, 0),
            new DelCase("face of the cube", () -> geom("cube"), "face", new int[] {0}, new int[] {8, 12, 5, 0}, 0),
            new DelCase("vertex in the void", () -> geom("squareWithHole"), "point", new int[] {8},
                        new int[] {8, 8, 8, 1}, 1),
            new DelCase("domain of two blocks", () -> {
                CPointer out = empty();
                Geom.comp(out, new CPointer[] {geom("cube"), movedCopy("cube", new double[] {5, 0, 0})}, 3, prop(),
                          prop(), null, null);
                return out;
            }, "subdomain", new int[] {2}, new int[] {8, 12, 6, 1}, 0),
        };
        for (DelCase c : cases) {
            CPointer g = c.geom.get(), pin = prop();
            Prop.init(pin, c.option, c.selection);
            Geom.del(g, pin, prop());
            assertArrayEquals(c.counts, counts(g), c.name);
            assertEquals(c.voids, Geom.getNFiniteVoids(g), c.name);
            int sdim = Geom.getVtxCoord(g).length;
            // What is left of the blocks is one unit block.
            if (c.option.equals("subdomain"))
                for (int i = 0; i < sdim; ++i)
                    assertEquals(1.0, Geom.getMaxCoord(g, i, true) - Geom.getMinCoord(g, i, true), 1e-12, c.name);
        }

        // Refusals: an assembly, an index outside the part, a vertex that a kept edge needs; the
        // geometry stays as it was.
        Object[][] refusals = {
            {"twoBlocks", "face", new int[] {0}, "Unsupported_operation_on_assembly_object", "geom"},
            {"square", "edge", new int[] {4}, "Edge_index_not_valid", "tavreledit"},
            {"square", "point", new int[] {0}, "Internal_geometry_error", "tavreledit"},
        };
        for (Object[] r : refusals) {
            CPointer g = geom((String) r[0]), pin = prop();
            int[] before = counts(g);
            Prop.init(pin, (String) r[1], (int[]) r[2]);
            QnNativeException e = assertThrows(QnNativeException.class, () -> Geom.del(g, pin, prop()));
            assertKey((String) r[3], (String) r[4], e);
            assertArrayEquals(before, counts(g), (String) r[3]);
        }
    }

    @Test
    void edgeProjectionsPairTheSelectedEdgesWithVertices() {
        CPointer square = geom("square"), hole = geom("squareWithHole");
        CPointer[] objects = {square, hole};
        // Selections are columns (object, index). One edge, the square's top, with two vertices of
        // the second object, (1.5, 1.5) and (2, 1): each vertex goes to the edge in selection order.
        CPointer one = prop();
        Geom.findPartitionEdgeProjections(objects, new int[][] {{1, 1}, {8, 5}}, new int[][] {{0}, {2}}, one);
        assertArrayEquals(new int[][] {{2, 2}, {}}, GeomFixtures.intLists(one, "edges"));
        assertArrayEquals(new double[][] {{1.5, 1.5, 2, 1}, {}}, GeomFixtures.realLists(one, "coord"));
        assertArrayEquals(new double[][] {{}, {}}, GeomFixtures.realLists(one, "param"));

        // Edges 0 (y = 0) and 2 (y = 1) with (1, 2) and (1, 1): the bottom edge takes the nearer
        // (1, 1) though it comes second, the top edge what is left.
        CPointer pairs = prop();
        Geom.findPartitionEdgeProjections(objects, new int[][] {{1, 1}, {7, 4}}, new int[][] {{0, 0}, {0, 2}}, pairs);
        assertArrayEquals(new int[][] {{0, 2}, {}}, GeomFixtures.intLists(pairs, "edges"));
        assertArrayEquals(new double[][] {{1, 1, 1, 2}, {}}, GeomFixtures.realLists(pairs, "coord"));

        // A virtual object gets the relative arc length of each projection onto the edge.
        CPointer virt = geom("compositeFace");
        double[][] xyz = Geom.getVtxCoord(virt);
        int[][] ev = Geom.getEdgVtx(virt);
        int n = xyz[0].length;
        int[][] vertices = new int[2][n];
        double[] want = new double[n];
        int a = ev[0][0], b = ev[1][0];
        for (int v = 0; v < n; ++v) {
            vertices[1][v] = v;
            double dot = 0, len2 = 0;
            for (int i = 0; i < 3; ++i) {
                double d = xyz[i][b] - xyz[i][a];
                dot += (xyz[i][v] - xyz[i][a]) * d;
                len2 += d * d;
            }
            want[v] = Math.min(1, Math.max(0, dot / len2));
        }
        CPointer rel = prop();
        Geom.findPartitionEdgeProjections(new CPointer[] {virt}, vertices, new int[][] {{0}, {0}}, rel);
        assertArrayEquals(new int[n], GeomFixtures.intLists(rel, "edges")[0]);
        assertArrayEquals(want, GeomFixtures.realLists(rel, "param")[0], 1e-9);
        assertEquals(0, GeomFixtures.realLists(rel, "coord")[0].length);

        // Two edges with three vertices, and an index outside its object: nothing is stored.
        CPointer refused = prop();
        QnNativeException e = assertThrows(QnNativeException.class, () -> Geom.findPartitionEdgeProjections(objects,
                new int[][] {{1, 1, 1}, {4, 5, 6}}, new int[][] {{0, 0}, {0, 2}}, refused));
        assertKey("For_multiple_edge_and_vertex_selection_the_number_of_selected_edges_and_vertices_must_be_the_same",
                  "geom", e);
        assertKey("Internal_geometry_error", "geom", assertThrows(QnNativeException.class,
                  () -> Geom.findPartitionEdgeProjections(objects, new int[][] {{0}, {4}}, new int[][] {{0}, {0}}, refused)));
        assertFalse(Prop.got(refused, "edges"));
    }
}

// Tables of the 2-D part creators written by hand: the unit square in each of the three
// layouts, a DXF line and point, and the n x n grid of unit squares.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;

final class Geom2TableFixtures {
    private Geom2TableFixtures() {}

    // The unit square: vertex i at its corners counter-clockwise from the origin, edge i from
    // vertex i to i + 1 over [0, 1] with domain 1 on its left.
    static double[][] squareVertices() {
        return new double[][] {{0, 1, 1, 0}, {0, 0, 1, 1}};
    }

    static int[][] squareEnds() {
        return new int[][] {{0, 1, 2, 3}, {1, 2, 3, 0}};
    }

    static double[][] squareParams() {
        return new double[][] {{0, 0, 0, 0}, {1, 1, 1, 1}};
    }

    static int[][] squareSides() {
        return new int[][] {{1, 1, 1, 1}, {0, 0, 0, 0}};
    }

    /** The square from the per-dimension tables, a6 as given (never read). */
    static void square23(CPointer ws, Object a6) {
        Geom2.createGeom2Part23(ws, 2, true, squareVertices(), new int[][] {{0, 0, 0, 0}}, squareEnds(), null, null,
                a6, squareParams(), null, null, null, squareSides(), null, null);
    }

    /** The square from the row tables, edge i on lines[i]. */
    static void square31(CPointer ws, CPointer[] lines) {
        Geom2.createGeom2Part31(ws, 2, true, squareVertices(), new int[] {0, 0, 0, 0}, squareEnds(), squareParams(),
                new int[] {0, 1, 2, 3}, squareSides(), lines, 1e-10);
    }

    /** The square from the exchange tables, edge i on lines[i], the options of prop. */
    static void square32(CPointer ws, CPointer[] lines, CPointer prop) {
        int[][] edgInt = {{0, 1, 2, 3}, {1, 2, 3, 0}, {0, 1, 2, 3}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}};
        Geom2.createGeom2Part32(ws, 2, true, squareVertices(), new int[2][4], squareParams(), edgInt, lines, prop);
    }

    /**
     * The DXF line from (0, 0) to (1, 0) as a curve object on line (the unit segment), from the
     * row tables as the DXF reader hands them.
     */
    static void dxfLine(CPointer ws, int type, int[][] ends, CPointer line) {
        Geom2.createGeom2Part31(ws, type, true, new double[][] {{0, 1}, {0, 0}}, new int[] {-1, -1}, ends,
                new double[][] {{0.0}, {1.0}}, new int[] {0}, new int[][] {{0}, {0}}, new CPointer[] {line}, 1e-10);
    }

    /** The DXF point (3, 4): one vertex isolated outside, no edges. */
    static void dxfPoint(CPointer ws) {
        Geom2.createGeom2Part31(ws, 0, true, new double[][] {{3}, {4}}, new int[] {0}, null, null, null, null, null,
                1e-10);
    }

    /**
     * The n x n grid of unit squares in the per-dimension tables: vertex (i, j) at index
     * j (n + 1) + i, cell (i, j) domain j n + i + 1; first the horizontal edges row by row, from
     * (i, j) to (i + 1, j), then the vertical ones column by column, from (i, j) to (i, j + 1),
     * each over [0, 1].
     */
    static final class Grid {
        final int n;
        final double[][] vertices;
        final int[][] isolation;
        final int[][] ends;
        final double[][] params;
        final int[][] sides;

        Grid(int n) {
            this.n = n;
            int nv = (n + 1) * (n + 1), ne = 2 * n * (n + 1);
            vertices = new double[2][nv];
            isolation = new int[1][nv];
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i) {
                    vertices[0][j * (n + 1) + i] = i;
                    vertices[1][j * (n + 1) + i] = j;
                }
            ends = new int[2][ne];
            params = new double[2][ne];
            sides = new int[2][ne];
            int e = 0;
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i < n; ++i, ++e) {
                    ends[0][e] = j * (n + 1) + i;
                    ends[1][e] = ends[0][e] + 1;
                    sides[0][e] = j < n ? j * n + i + 1 : 0;
                    sides[1][e] = j > 0 ? (j - 1) * n + i + 1 : 0;
                }
            for (int i = 0; i <= n; ++i)
                for (int j = 0; j < n; ++j, ++e) {
                    ends[0][e] = j * (n + 1) + i;
                    ends[1][e] = ends[0][e] + n + 1;
                    sides[0][e] = i > 0 ? j * n + i : 0;
                    sides[1][e] = i < n ? j * n + i + 1 : 0;
                }
            for (int k = 0; k < ne; ++k) params[1][k] = 1;
        }

        int numEdges() {
            return ends[0].length;
        }

        void make23(CPointer ws) {
            Geom2.createGeom2Part23(ws, 2, true, vertices, isolation, ends, null, null, null, params, null, null, null,
                    sides, null, null);
        }

        /** From the row tables, edge k on curves[k]. */
        void make31(CPointer ws, CPointer[] curves) {
            int[] curveOf = new int[numEdges()];
            for (int k = 0; k < curveOf.length; ++k) curveOf[k] = k;
            Geom2.createGeom2Part31(ws, 2, true, vertices, isolation[0], ends, params, curveOf, sides, curves, 1e-10);
        }
    }
}

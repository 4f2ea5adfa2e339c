// The exchange tables of 3-D kernel parts read from Java, their conversion into the row
// layout, and the cone part that the shared fixtures do not make.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;
import java.util.ArrayList;
import java.util.List;

final class Geom3TableFixtures {
    private Geom3TableFixtures() {}

    /** Stores the kernel's cone of base radius 1 and height 2 along z (3/4/3) into the empty p. */
    static native void makeCone(CPointer p);

    /** The ten getter tables of a kernel part with its curves and surfaces in manifold boxes. */
    static final class Tables {
        double[][] vtxDbl, edgDbl, facDbl, parVtxDbl, parEdgDbl;
        int[][] vtxInt, edgInt, facInt, parVtxInt, parEdgInt;
        CPointer[] curves, surfaces;

        Tables(CPointer g, List<CPointer> boxes) {
            vtxDbl = Geom.getVtxDbl(g);
            vtxInt = Geom.getVtxInt(g);
            edgDbl = Geom.getEdgDbl(g);
            edgInt = Geom.getEdgInt(g);
            facDbl = Geom3.getFacDbl(g);
            facInt = Geom3.getFacInt(g);
            parVtxDbl = Geom3.getParVtxDbl(g);
            parVtxInt = Geom3.getParVtxInt(g);
            parEdgDbl = Geom3.getParEdgDbl(g);
            parEdgInt = Geom3.getParEdgInt(g);
            curves = boxes(Geom.getNrCurves(g), boxes);
            surfaces = boxes(Geom.getNrSurfaces(g), boxes);
            Geom.getCurves(g, curves);
            Geom.getSurfaces(g, surfaces);
        }

        /** Curves, then surfaces. */
        CPointer[] joined() {
            CPointer[] all = new CPointer[curves.length + surfaces.length];
            System.arraycopy(curves, 0, all, 0, curves.length);
            System.arraycopy(surfaces, 0, all, curves.length, surfaces.length);
            return all;
        }

        /** facInt with the surface indices moved by shift. */
        int[][] facIntShifted(int shift) {
            int[][] out = copy(facInt);
            for (int f = 0; f < out[0].length; ++f) out[0][f] += shift;
            return out;
        }
    }

    static CPointer[] boxes(int n, List<CPointer> made) {
        CPointer[] out = new CPointer[n];
        for (int i = 0; i < n; ++i) {
            out[i] = GeomFixtures.mfd("empty");
            made.add(out[i]);
        }
        return out;
    }

    static int[][] copy(int[][] a) {
        int[][] out = new int[a.length][];
        for (int i = 0; i < a.length; ++i) out[i] = a[i].clone();
        return out;
    }

    /**
     * The row layout of a part's tables: vtx, vtxDomain, edgeVtx, edgePar, edgeCurve, face, inc,
     * extra, the manifolds curves then surfaces. Edge parameters in the edge's sense; an edge on
     * no face and a vertex inside a face as extra rows.
     */
    static final class Rows31 {
        double[][] vtx, edgePar;
        int[] vtxDomain;
        int[][] edgeVtx, edgeCurve, face, inc, extra;
        CPointer[] manifolds;

        Rows31() {}

        Rows31(Tables t) {
            int nV = t.vtxDbl[0].length, nE = t.edgDbl[0].length, nF = t.facDbl[0].length;
            int nI = t.parEdgInt[0].length, nP = t.parVtxInt[0].length;
            int nCurves = t.curves.length;
            vtx = new double[][] {t.vtxDbl[0].clone(), t.vtxDbl[1].clone(), t.vtxDbl[2].clone()};
            vtxDomain = new int[nV];
            for (int v = 0; v < nV; ++v) vtxDomain[v] = t.vtxInt[0][v] == 1 ? t.vtxInt[1][v] : 0;
            edgeVtx = new int[][] {t.edgInt[0].clone(), t.edgInt[1].clone()};
            edgePar = new double[2][nE];
            edgeCurve = new int[][] {t.edgInt[2].clone()};
            boolean[] onFace = new boolean[nE];
            for (int k = 0; k < nI; ++k) onFace[t.parEdgInt[1][k]] = true;
            List<int[]> more = new ArrayList<>();
            for (int e = 0; e < nE; ++e) {
                boolean forward = t.edgInt[3][e] > 0;
                edgePar[0][e] = forward ? t.edgDbl[0][e] : t.edgDbl[1][e];
                edgePar[1][e] = forward ? t.edgDbl[1][e] : t.edgDbl[0][e];
                if (!onFace[e]) more.add(new int[] {1, e, t.edgInt[4][e]});
            }
            face = new int[3][nF];
            for (int f = 0; f < nF; ++f) {
                face[0][f] = t.facInt[1][f] * (nCurves + t.facInt[0][f] + 1);
                face[1][f] = t.facInt[2][f];
                face[2][f] = t.facInt[3][f];
            }
            inc = new int[5][nI];
            for (int k = 0; k < nI; ++k) {
                inc[0][k] = t.parEdgInt[0][k];
                inc[1][k] = t.parEdgInt[1][k];
                inc[2][k] = t.parEdgInt[2][k];
                inc[3][k] = -1;
                inc[4][k] = -1;
            }
            // A vertex with parameters on a face but on none of its edges lies inside it.
            for (int k = 0; k < nP; ++k) {
                int f = t.parVtxInt[0][k], v = t.parVtxInt[1][k];
                boolean onEdge = false;
                for (int i = 0; i < nI; ++i)
                    if (t.parEdgInt[0][i] == f) {
                        int e = t.parEdgInt[1][i];
                        onEdge |= t.edgInt[0][e] == v || t.edgInt[1][e] == v;
                    }
                if (!onEdge) more.add(new int[] {0, v, f});
            }
            extra = new int[3][more.size()];
            for (int k = 0; k < more.size(); ++k)
                for (int r = 0; r < 3; ++r) extra[r][k] = more.get(k)[r];
            manifolds = t.joined();
        }

    /**
     * The unit cube's row tables written out, on the cube's manifolds (its 12 curves in edge
     * order, then its 6 surfaces in face order): vertex v at the corner whose coordinate i is 1
     * when bit i of v is set; each edge from its lower to its higher vertex along one axis, over
     * 0 to 1 of curve e; face 2 axis + side on surface 12 + face with the sense of its outward
     * normal, domain 1 below; each face's boundary counter-clockwise about that normal.
     */
    static Rows31 handCube(CPointer[] manifolds) {
        Rows31 r = new Rows31();
        r.vtx = new double[][] {{0, 1, 0, 1, 0, 1, 0, 1}, {0, 0, 1, 1, 0, 0, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1}};
        r.edgeVtx = new int[][] {{0, 0, 0, 1, 1, 2, 2, 3, 4, 4, 5, 6}, {1, 2, 4, 3, 5, 3, 6, 7, 5, 6, 7, 7}};
        r.edgePar = new double[][] {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
        r.edgeCurve = new int[][] {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
        r.face = new int[][] {{-13, 14, -15, 16, -17, 18}, {0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}};
        r.inc = new int[][] {
            {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5},
            {2, 9, 6, 1, 3, 7, 10, 4, 0, 4, 8, 2, 6, 11, 7, 5, 1, 5, 3, 0, 8, 10, 11, 9},
            {1, 1, -1, -1, 1, 1, -1, -1, 1, 1, -1, -1, 1, 1, -1, -1, 1, 1, -1, -1, 1, 1, -1, -1},
            {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
            {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}};
        r.extra = new int[3][0];
        r.manifolds = manifolds;
        return r;
    }

        void build(CPointer out, int type) {
            Geom3.createGeom3Part31(out, type, true, vtx, vtxDomain, edgeVtx, edgePar, edgeCurve, face, inc, extra,
                    null, manifolds, 1e-10);
        }
    }
}

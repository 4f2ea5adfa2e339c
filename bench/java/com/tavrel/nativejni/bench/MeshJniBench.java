// The Java side of the mesh benchmarks: each loop crosses into native code from Java as the
// application does, through the Mesh class or through the bare natives that the benchmark
// program registers.
package com.tavrel.nativejni.bench;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.mesh.Mesh;

public final class MeshJniBench {
    static {
        System.load(System.getProperty("tv.tvjni"));
    }

    private MeshJniBench() {}

    /** Each row copied into a native vector by one region copy, then copied back. */
    static native void bareDoubleRows(double[][] block);

    static native void bareIntRows(int[][] block);

    /** The benchmark mesh's vertex rows written into out by one region copy each. */
    static native void bareVtxCoord(double[][] out);

    /** The benchmark mesh's (1, 0) graph sorted and made into three new rows. */
    static native int[][] bareAdj();

    public static void vertexBlk(CPointer ws, double[][] block) {
        Mesh.setMeshVertexBlk(ws, block, 0);
        Mesh.getMeshVertexBlk(ws, block, 0);
    }

    public static void vertexBlkBare(double[][] block) {
        bareDoubleRows(block);
    }

    public static void elemBlk(CPointer ws, int[][] block) {
        Mesh.setElemBlk(ws, "tet", block, 0);
        Mesh.getElemBlk(ws, "tet", block, 0);
    }

    public static void elemBlkBare(int[][] block) {
        bareIntRows(block);
    }

    public static void vtxCoord(CPointer ws, double[][] out) {
        Mesh.getVtxCoord(ws, out);
    }

    public static void vtxCoordBare(double[][] out) {
        bareVtxCoord(out);
    }

    public static int adj(CPointer ws, int[][] pairs) {
        return Mesh.adj(ws, pairs)[0].length;
    }

    public static int adjBare() {
        return bareAdj()[0].length;
    }
}

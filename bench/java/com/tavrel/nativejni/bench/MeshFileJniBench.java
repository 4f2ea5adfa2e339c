// The Java side of the mesh file benchmarks: each loop crosses into native code from Java as the
// application does, through tvjni's classes or through the bare native that the benchmark
// program registers.
package com.tavrel.nativejni.bench;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.geom.StlWriterJNI;
import com.tavrel.nativejni.mesh.InterpolationMatrix;
import com.tavrel.nativejni.mesh.Mesh;
import com.tavrel.nativejni.mesh.MeshImporterJNI;
import com.tavrel.nativejni.mesh.StlMeshReaderJNI;

public final class MeshFileJniBench {
    static {
        System.load(System.getProperty("tv.tvjni"));
    }

    private MeshFileJniBench() {}

    /** Row i of the benchmark matrix into out by one region copy. */
    static native void bareRow(int row, int count, double[] out);

    public static void writeStl(String path, CPointer mesh, CPointer options) {
        StlWriterJNI.writeMeshToStl(path, new CPointer[] {mesh}, null, options);
    }

    /** Reads the file into one mesh as the application does; answers its vertex count. */
    public static int importStl(String path, CPointer options, CPointer result) {
        CPointer reader = new CPointer();
        StlMeshReaderJNI.createStlMeshReader(reader, path);
        CPointer mesh = new CPointer();
        Mesh.initWS(mesh);
        try {
            MeshImporterJNI.convertToMeshes(reader, options, result, null, null);
            MeshImporterJNI.getMeshes(reader, new CPointer[] {mesh});
            return Mesh.getNumMeshVtx(mesh);
        } finally {
            StlMeshReaderJNI.cleanupStlMeshReader(reader);
            Mesh.cleanupWS(mesh);
        }
    }

    public static double rows(CPointer matrix, int rows, double[] out) {
        double s = 0;
        for (int i = 0; i < rows; ++i) {
            InterpolationMatrix.getRow(matrix, i, out.length, out);
            s += out[0];
        }
        return s;
    }

    public static double rowsBare(int rows, double[] out) {
        double s = 0;
        for (int i = 0; i < rows; ++i) {
            bareRow(i, out.length, out);
            s += out[0];
        }
        return s;
    }
}

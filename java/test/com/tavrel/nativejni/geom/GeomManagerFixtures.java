// Loads tvjni and the test library and declares the natives of the associativity-graph tests:
// the geometries they record and the native values they compare against.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeUtil;

public final class GeomManagerFixtures {
    static {
        String libdir = System.getProperty("tv.libdir");
        System.load(libdir + "/../../lib/libtvjni.so");
        System.load(libdir + "/libtvjnitest.so");
    }

    private GeomManagerFixtures() {}

    public static void register() {
        QnNativeUtil.setCallbackLoader(GeomManagerFixtures.class.getClassLoader());
        QnNativeUtil.initIDs();
    }

    /** The kernel's block part with the corners lo and hi (three coordinates each) into the empty out. */
    public static native void block(double[] lo, double[] hi, CPointer out);

    /**
     * A virtual unit box whose top is split by an edge kept for meshing: 8/12/6 and one domain
     * in normal mode, the split top (10/13/7) in full mesh mode.
     */
    public static native void meshControlBox(CPointer out);

    /**
     * A virtual unit box that logs each switch of its mesh view ("name+" on, "name-" off, each
     * followed by a space), refusing to switch on with "Internal_geometry_error" when refuse.
     */
    public static native void loggingBox(CPointer out, String name, boolean refuse);

    /** The switches logged since the last call, and a fresh log. */
    public static native String takeSwitchLog();

    /** The entity counts per dimension, of the full mesh geometry when full (switched back after). */
    public static native int[] countsOf(CPointer geom, boolean full);

    /**
     * A kernel block (unit block for variants 0 and 2, twice as long for 1), with body ID and the
     * persistent IDs of cadIds(variant) when withCad.
     */
    public static native void cadBlock(CPointer out, String body, int variant, boolean withCad);

    /** The persistent IDs per dimension 0 to 2 of a CAD block variant. */
    public static native int[][] cadIds(int variant);

    /** The graph's checksum as the native unsigned value in decimal. */
    public static native String checksumOf(CPointer graph);

    /** Whether the two boxes hold the same object. */
    public static native boolean sameObject(CPointer a, CPointer b);

    /** Installs a new CAD-kernel double that answers import associations as scripted. */
    public static native void installFakeCad();

    /** Removes the CAD-kernel double; without one installed nothing happens. */
    public static native void uninstallFakeCad();

    /**
     * Scripts the double's answer to the next import: geometry i of geoms gets one history entry
     * per index p of parents[i], the identity map by position from prev[p]'s entities.
     */
    public static native void scriptCadImport(CPointer[] geoms, CPointer[] prev, int[][] parents);

    /**
     * Per import the double was asked for: "inputs outputs first second", the numbers of
     * geometries and the two ID lists as [a,b][c].
     */
    public static native String[] cadImportCalls();

    /** Frees the box of p, whatever it holds. */
    public static native void release(CPointer p);
}

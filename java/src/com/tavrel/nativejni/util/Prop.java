// The native property list: named, typed and validated option values held in a CPointer.
package com.tavrel.nativejni.util;

import com.tavrel.nativejni.CPointer;

/**
 * Every method but getAllPropNamesNative takes the list's CPointer first. Names and texts cross
 * as narrow strings (each UTF-16 unit below 256 one byte, every other unit '_'; null is the empty
 * string) unless a method says otherwise. The init methods store unchecked under the name
 * completed against the registered names; the set methods store checked under the name as
 * given. Reads are strict: the exact name, a checked entry and exactly the method's type.
 * Failures are QnNativeException.
 */
public final class Prop {
    private Prop() {}

    // Work space and queries.

    /** A new empty list in the empty target. */
    public static native void constructProp(CPointer target);

    /** A copy of the source's list (shared values stay shared) in the empty target. */
    public static native void constructProp(CPointer target, CPointer source);

    /** A list of the name/value pairs, each value an unchecked string, in the empty target. */
    public static native void constructProp(CPointer target, String[] pairs);

    /** Releases this share of the list; an empty CPointer stays empty. */
    public static native void cleanupProp(CPointer ws);

    public static native void check(CPointer ws, String name, boolean useDefault);

    public static native void assertChecked(CPointer ws);

    /** Makes a list-of-strings check of the valid strings (none: any list) the name's own check. */
    public static native void setChkVectorString(CPointer ws, String name, String[] validStrings);

    /** The registered name that name (lower-cased) is, or is the only abbreviation of. */
    public static native String getCanName(CPointer ws, String name);

    public static native String[] getPropNames(CPointer ws);

    /** Every registered name, in byte order. */
    public static native String[] getAllPropNamesNative();

    public static native String[] descriptions(CPointer ws, String name);

    public static native String[] validStrings(CPointer ws, String name);

    public static native String typeDescr(CPointer ws, String name);

    /** Whether the exact name holds a checked value. */
    public static native boolean got(CPointer ws, String name);

    public static native void remove(CPointer ws, String name);

    public static native boolean isInt(CPointer ws, String name);

    public static native boolean isDouble(CPointer ws, String name);

    public static native boolean isComplex(CPointer ws, String name);

    public static native boolean isString(CPointer ws, String name);

    public static native boolean isVectorInt(CPointer ws, String name);

    public static native boolean isVectorDouble(CPointer ws, String name);

    public static native boolean isVectorString(CPointer ws, String name);

    public static native boolean isVector2Int(CPointer ws, String name);

    public static native boolean isArray2DDouble(CPointer ws, String name);

    public static native boolean isProp(CPointer ws, String name);

    public static native boolean isSolution(CPointer ws, String name);

    /**
     * The content hash of the value, checked or not: of a double vector, a mesh or an
     * interpolation matrix; 0 for any other value.
     */
    public static native long getPropHash(CPointer ws, String name);

    // Values from Java, unchecked.

    public static native void init(CPointer ws, String name, double value);

    public static native void init(CPointer ws, String name, double re, double im);

    public static native void init(CPointer ws, String name, int value);

    public static native void init(CPointer ws, String name, String value);

    public static native void init(CPointer ws, String name, double[] value);

    public static native void init(CPointer ws, String name, int[] value);

    public static native void init(CPointer ws, String name, String[] value);

    /** A dense rows x (length of row 0) array. */
    public static native void init(CPointer ws, String name, double[][] value);

    /** A dense rows x (length of row 0) array. */
    public static native void init(CPointer ws, String name, int[][] value);

    public static native void init(CPointer ws, String name, String[][] value);

    /** The string as modified UTF-8 bytes. */
    public static native void initUTF8String(CPointer ws, String name, String value);

    public static native void initVectorUTF8String(CPointer ws, String name, String[] value);

    /** A real vector of the array library. */
    public static native void initVector(CPointer ws, String name, double[] re);

    /** A vector of the array library; a null im gives a real one. */
    public static native void initVector(CPointer ws, String name, double[] re, double[] im);

    /** The elements' lists, shared; an empty element gives an empty place. */
    public static native void initVectorProp(CPointer ws, String name, CPointer[] lists);

    // Values from Java, checked.

    public static native void set(CPointer ws, String name, double value);

    public static native void set(CPointer ws, String name, double re, double im);

    public static native void set(CPointer ws, String name, int value);

    public static native void set(CPointer ws, String name, String value);

    public static native void set(CPointer ws, String name, double[] value);

    public static native void set(CPointer ws, String name, int[] value);

    public static native void set(CPointer ws, String name, String[] value);

    /** A dense rows x (length of row 0) array. */
    public static native void set(CPointer ws, String name, double[][] value);

    /** Jagged rows, each of its own length. */
    public static native void set(CPointer ws, String name, int[][] value);

    public static native void set(CPointer ws, String name, String[][] value);

    /** A dense array of the dimensions of value, value[0] and value[0][0]. */
    public static native void set(CPointer ws, String name, double[][][] value);

    /** The string unit for unit. */
    public static native void setWString(CPointer ws, String name, String value);

    // Shared native objects, taken from the source's work space.

    public static native void initMesh(CPointer ws, String name, CPointer mesh);

    /** The geometry of any dimension, as the mesher sees it. */
    public static native void initGeomMesh(CPointer ws, String name, CPointer geom);

    public static native void initXmesh(CPointer ws, String name, CPointer xmesh);

    public static native void initSolution(CPointer ws, String name, CPointer solution);

    public static native void initRender(CPointer ws, String name, CPointer render);

    public static native void initInterpolationMatrix(CPointer ws, String name, CPointer matrix);

    public static native void initProp(CPointer ws, String name, CPointer list);

    public static native void initPostData(CPointer ws, String name, CPointer postData);

    public static native void setProp(CPointer ws, String name, CPointer list);

    public static native void setSolution(CPointer ws, String name, CPointer solution);

    /** The detail-removal process of an AutomaticVirtualProcessJNI work space, shared. */
    public static native void initAutomaticVirtualProcess(CPointer ws, String name, CPointer process);

    // Values to Java.

    public static native int getInt(CPointer ws, String name);

    public static native double getDouble(CPointer ws, String name);

    /** {real part, imaginary part}. */
    public static native double[] getComplex(CPointer ws, String name);

    /** Each byte one UTF-16 unit. */
    public static native String getString(CPointer ws, String name);

    /** The bytes read as modified UTF-8. */
    public static native String getUTF8String(CPointer ws, String name);

    public static native String getWString(CPointer ws, String name);

    public static native int[] getVectorInt(CPointer ws, String name);

    public static native double[] getVectorDouble(CPointer ws, String name);

    public static native String[] getVectorString(CPointer ws, String name);

    public static native String[] getVectorUTF8String(CPointer ws, String name);

    public static native String[] getVectorWString(CPointer ws, String name);

    public static native int[] getArrayInt(CPointer ws, String name);

    public static native int[][] getArray2DInt(CPointer ws, String name);

    public static native double[][] getArray2DDouble(CPointer ws, String name);

    public static native int[][] getVector2Int(CPointer ws, String name);

    public static native int getVector2IntSize(CPointer ws, String name);

    /** Row index, from 0. */
    public static native int[] getVector2IntInd(CPointer ws, String name, int index);

    public static native int getVector2DblSize(CPointer ws, String name);

    /** Row index, from 0. */
    public static native double[] getVector2DblInd(CPointer ws, String name, int index);

    public static native String[][] getVector2DString(CPointer ws, String name);

    public static native int getVectorPropSize(CPointer ws, String name);

    /** Target k, which holds a list already, shares stored list k; lengths must agree. */
    public static native void getVectorProp(CPointer ws, String name, CPointer[] targets);

    // Shared native objects into a target that holds a work space of the kind already.

    public static native void getMesh(CPointer ws, String name, CPointer target);

    public static native void getXmesh(CPointer ws, String name, CPointer target);

    public static native void getSolution(CPointer ws, String name, CPointer target);

    public static native void getProp(CPointer ws, String name, CPointer target);

    public static native void getInterpolationMatrix(CPointer ws, String name, CPointer target);

    public static native void getMeshErrorLog(CPointer ws, String name, CPointer target);

    /** target, holding a detail-removal process work space (empty or not), shares the stored process. */
    public static native void getAutomaticVirtualProcess(CPointer ws, String name, CPointer target);
}

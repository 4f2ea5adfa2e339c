// Writes STL files from render data or meshes with the mesh library's STL writer; where and
// how come from the path and the options.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;

public final class StlWriterJNI {
    public static native void writeGeomToStl(String path, CPointer[] renderData, String[] names, CPointer options);
    public static native void writeMeshToStl(String path, CPointer[] meshes, String[] names, CPointer options);
}

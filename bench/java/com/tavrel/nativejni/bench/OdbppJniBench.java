// The Java side of the ODB++, STL and selection benchmarks: each call crosses into native code
// from Java as the application does.
package com.tavrel.nativejni.bench;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.geom.Geom;
import com.tavrel.nativejni.geom.ODBppNativeUtil;
import com.tavrel.nativejni.geom.SelectionSerializable;
import com.tavrel.nativejni.geom.StlReaderJNI;
import com.tavrel.nativejni.util.Prop;

public final class OdbppJniBench {
    static {
        System.load(System.getProperty("tv.tvjni"));
    }

    private OdbppJniBench() {}

    /** The bare copy (registered by the benchmark): the array read into native memory, then a new array of it. */
    static native int[] bareCopy(int[] entities);

    public static int decompress(String source, String target) {
        return ODBppNativeUtil.unixDecompress(source, target);
    }

    /** Reads the STL file, converts it and takes its geometry; the geometry's vertex count. */
    public static int stlToGeom(String path) {
        CPointer reader = new CPointer();
        CPointer options = new CPointer();
        CPointer[] geoms = {new CPointer()};
        Prop.constructProp(options);
        try {
            StlReaderJNI.createStlReader(reader, path);
            StlReaderJNI.convertToGeoms(reader, options, null, null);
            StlReaderJNI.getGeoms(reader, geoms);
            return Geom.getNumVtx(geoms[0]);
        } finally {
            Geom.cleanupWS(geoms[0]);
            StlReaderJNI.cleanupStlReader(reader);
            Prop.cleanupProp(options);
        }
    }

    /** A selection of the entities made and its entities read back; their count. */
    public static int selection(byte[] label, String tag, int[] entities) {
        CPointer ws = new CPointer();
        SelectionSerializable.initWS1(ws, label, tag, 3, entities);
        try {
            return SelectionSerializable.getEntities(ws).length;
        } finally {
            SelectionSerializable.cleanupWS(ws);
        }
    }

    public static int selectionBare(int[] entities) {
        return bareCopy(entities).length;
    }
}

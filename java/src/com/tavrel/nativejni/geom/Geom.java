// The Java wrapper of a native geometry: its CPointer holds the geometry's work-space box.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;
import java.util.function.IntFunction;

public class Geom {
    /** Makes the wrapper of a space dimension; package tests replace it to see failures. */
    static IntFunction<Geom> maker = Geom::forDimension;

    private final CPointer cpointer = new CPointer();

    Geom() {}

    /** A new wrapper of the class of the space dimension, with an empty CPointer. */
    public static Geom getBaseInstance(int sdim) {
        return maker.apply(sdim);
    }

    static Geom forDimension(int sdim) {
        switch (sdim) {
            case 2:
                return new Geom2();
            case 3:
                return new Geom3();
            default:
                return new Geom();
        }
    }

    public CPointer getCPointer() {
        return cpointer;
    }
}

// The Java wrapper of native 3-D render data: its CPointer holds a work-space box of the render
// data family, whose content the native side replaces. The static methods make, release,
// duplicate and reduce the work space of a 3-D drawing carrier.
package com.tavrel.nativejni.data;

import com.tavrel.nativejni.CPointer;
import java.util.function.Supplier;

public class RenderDraw3DJNI {
    /** Makes the CPointer, with its box, of a new wrapper; set by the side that owns the boxes. */
    static Supplier<CPointer> boxes = CPointer::new;

    private final CPointer cpointer;

    private RenderDraw3DJNI(CPointer cpointer) {
        this.cpointer = cpointer;
    }

    public static RenderDraw3DJNI getInstance() {
        return new RenderDraw3DJNI(boxes.get());
    }

    public CPointer getCPointer() {
        return cpointer;
    }

    /** Frees the work space, whichever render carrier class made it; a CPointer without one is accepted. */
    public static native void cleanupWS(CPointer ws);
    public static native void initWS(CPointer ws);
    /**
     * A carrier of drawing type 0 (shaded), 1 (wire), 2 (points) or 3 (selection), any other type
     * giving 0; n is kept as the carrier's flags, a null label gives an empty one.
     */
    public static native void initWS(CPointer ws, int type, int n, String label);
    /**
     * target's work space holds a copy of ws's carrier when that copy is a 3-D drawing carrier,
     * else nothing; what it held before is released.
     */
    public static native void duplicate(CPointer ws, CPointer target);
    /** target's 3-D carrier becomes the points and curves of ws's (target may be ws). */
    public static native void getWireframe(CPointer ws, CPointer target);
}

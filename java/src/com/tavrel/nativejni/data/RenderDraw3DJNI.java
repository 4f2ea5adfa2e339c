// The Java wrapper of native 3-D render data: its CPointer holds a work-space box of the render
// data family, whose content the native side replaces.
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
}

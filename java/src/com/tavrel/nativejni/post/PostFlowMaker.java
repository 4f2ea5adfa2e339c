// Flow lines through the velocity of a result-data field (its first data rows) by a native
// maker held in the work space of a CPointer (ws). runnable and runInfo are the run
// information of a call (runInfo may be null or without a work space).
package com.tavrel.nativejni.post;

import com.tavrel.nativejni.CPointer;

public final class PostFlowMaker {
    private PostFlowMaker() {}

    /** Fills the empty ws with a maker on the field of data; lines start at the points given later. */
    public static native void initWS1(CPointer ws, CPointer data);
    /** Fills the empty ws with a maker on the field of data1 whose lines start at the points of data2. */
    public static native void initWS2(CPointer ws, CPointer data1, CPointer data2, Object runnable,
            CPointer runInfo);
    /**
     * Replaces data by the flow lines from the maker's seeds, or else from data's points, with
     * the options "flowstep" and "flowsteps" of prop; prop receives "flowlines".
     */
    public static native void makeFlow(CPointer ws, CPointer prop, CPointer data, Object runnable, CPointer runInfo);
    /** Releases the maker; a ws without one is left as it is. */
    public static native void cleanupWS(CPointer ws);
}

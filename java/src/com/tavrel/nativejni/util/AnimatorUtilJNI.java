// Writes animations from image files through an animator held in the work space of a CPointer
// (ws): AVI videos with a choice of compressor and quality factor, and Flash files. Writing and
// setting the quality factor run alone in the process (another exclusive native call fails with
// "Only_one_thread_allowed"); listing and selecting a compressor and reading the factor run
// beside other calls. runnable and runInfo are the run information of the export (runInfo may
// be null or without a work space: the export then reports no progress and cannot be
// cancelled).
package com.tavrel.nativejni.util;

import com.tavrel.nativejni.CPointer;

public final class AnimatorUtilJNI {
    private AnimatorUtilJNI() {}

    /** Fills the empty ws with a new animator. */
    public static native void createAnimator(CPointer ws);
    /** Releases the animator; a ws without one is left as it is. */
    public static native void cleanupWS(CPointer ws);
    public static native String[] getAVICompressors(CPointer ws);
    /** Selects compressor i of getAVICompressors. */
    public static native void setAVICompressor(CPointer ws, int i);
    public static native double getAVIQualityFactor(CPointer ws);
    /** A factor in [0, 1]. */
    public static native void setAVIQualityFactor(CPointer ws, double factor);
    /**
     * An AVI file at s1 of the image files names (relative names under the folder s2 when it is
     * not empty) at n frames per second.
     */
    public static native void createCompressedAVI(CPointer ws, String[] names, int n, String s1, String s2,
            Object runnable, CPointer runInfo);
    /**
     * A Flash file at s of the image files names on a stage of i1 x i2 pixels (0: the first
     * frame's side) at i3 frames per second over the background colour i4 (0xRRGGBB),
     * compressed when i5 is 1. Characters above U+00FF of the names become '_'.
     */
    public static native void createFlash(CPointer ws, String[] names, int i1, int i2, int i3, int i4, int i5,
            String s, Object runnable, CPointer runInfo);
}

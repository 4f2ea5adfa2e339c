// Export of result data: the native PostDataIO of the post-processing library.
package com.tavrel.nativejni.post;

import com.tavrel.nativejni.CPointer;

public final class PostDataIO {
    private PostDataIO() {}

    /** Writes the listed result data (null entries and work spaces of 0 skipped) to the file name. */
    public static native void export(CPointer[] list, String name, CPointer prop);
}

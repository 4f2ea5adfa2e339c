// The Java end of a native file that the native side writes or reads in chunks.
package com.tavrel.nativejni;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;

/**
 * Passes the bytes of a binary native file between the native side and a Java stream. The
 * native side calls {@link #write} with each chunk it saves, and {@link #read} then
 * {@link #getBuffer} for each chunk it loads; after a failure {@link #getError} names it.
 * The streams are neither closed nor flushed here: that is the caller's part.
 */
public class QnLoad {
    /** The largest chunk that {@link #read} hands over. */
    public static final int CHUNK_SIZE = 65536;

    private final InputStream in;
    private final OutputStream out;
    private final byte[] buffer;
    private String error;

    /** A source for loading: chunks are read from in. */
    public QnLoad(InputStream in) {
        this.in = in;
        this.out = null;
        this.buffer = new byte[CHUNK_SIZE];
    }

    /** A sink for saving: chunks are written to out. */
    public QnLoad(OutputStream out) {
        this.in = null;
        this.out = out;
        this.buffer = new byte[0];
    }

    /**
     * Writes the next chunk; returns 1 on success, 0 on failure (see {@link #getError}).
     */
    public int write(byte[] chunk) {
        if (out == null) {
            error = "Native_stream_not_writable";
            return 0;
        }
        try {
            out.write(chunk);
            return 1;
        } catch (IOException e) {
            error = "Error_writing_file";
            return 0;
        }
    }

    /**
     * Makes the next chunk available in {@link #getBuffer}; returns its length in bytes, -1
     * at the end of the data, 0 on failure (see {@link #getError}).
     */
    public int read() {
        if (in == null) {
            error = "Native_stream_not_readable";
            return 0;
        }
        try {
            int n = in.read(buffer, 0, buffer.length);
            return n < 0 ? -1 : n == 0 ? readOne() : n;
        } catch (IOException e) {
            error = "Error_reading_file";
            return 0;
        }
    }

    // A stream that answered 0 bytes is asked for one, which blocks until data or the end.
    private int readOne() throws IOException {
        int b = in.read();
        if (b < 0) return -1;
        buffer[0] = (byte) b;
        return 1;
    }

    /**
     * The bytes the source stream can still give without blocking, as its available() says
     * (for a file, what remains of it); 0 when there is no source or it cannot tell. The
     * native side only sizes its containers by it.
     */
    public int available() {
        if (in == null) return 0;
        try {
            return in.available();
        } catch (IOException e) {
            return 0;
        }
    }

    /** The array holding the chunk announced by the last {@link #read}. */
    public byte[] getBuffer() {
        return buffer;
    }

    /** The message key of the last failure, or null. */
    public String getError() {
        return error;
    }

    // The natives below keep a native file handler in the work space ws.

    /** A handler of the native file at path. */
    public static native void createQnLoad(CPointer ws, String path);

    /** A handler that loads and saves through the streams of the QnLoad passed to it. */
    public static native void createQnLoad2(CPointer ws);

    public static native void cleanupQnLoad(CPointer ws);

    /** Loads the file, or this object's input stream for a handler of createQnLoad2. */
    public native void doLoad(CPointer ws, Object runnable, CPointer runInfo);

    /** Saves the objects, or writes them to this object's output stream. */
    public native void doSave(CPointer ws, Object runnable, CPointer runInfo, CPointer[] objects, String[] tags,
                              CPointer prop);

    public static native int getNofObjs(CPointer ws);

    /** Hands object i of the last load to targets[i], which must hold work spaces. */
    public static native void getObjs(CPointer ws, CPointer[] targets);

    public static native String[] getClassIDs(CPointer ws);

    public static native String[] getTags(CPointer ws);

    /** Makes prop share the output property list of object index. */
    public static native void getOutProp(CPointer ws, CPointer prop, int index);
}

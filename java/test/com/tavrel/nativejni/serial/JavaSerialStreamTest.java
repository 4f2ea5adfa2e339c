// The native serial streams over a Java QnLoad: chunking, failures on either side, bad chunks.
package com.tavrel.nativejni.serial;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.QnLoad;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.util.QnCallbackManager;
import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.function.Supplier;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.function.Executable;

class JavaSerialStreamTest {
    @BeforeAll
    static void setUp() {
        NativeFiles.init();
        QnCallbackManager.setCallbackLoader(JavaSerialStreamTest.class.getClassLoader());
    }

    /** Keeps every chunk; refuses the chunk numbered failAt (from 0) with errorKey. */
    static class RecordingSink extends QnLoad {
        final List<byte[]> chunks = new ArrayList<>();
        int failAt = -1;
        String errorKey;
        boolean throwInWrite;

        RecordingSink() {
            super(new ByteArrayOutputStream());
        }

        @Override
        public int write(byte[] chunk) {
            if (throwInWrite) throw new IllegalStateException("sink broke");
            if (chunks.size() == failAt) return 0;
            chunks.add(chunk.clone());
            return 1;
        }

        @Override
        public String getError() {
            return errorKey;
        }
    }

    static int[] sizes(RecordingSink sink) {
        return sink.chunks.stream().mapToInt(c -> c.length).toArray();
    }

    @Test
    void fullBuffersGoOutWhenOneMoreByteArrivesOrAtClose() {
        Object[][] cases = {
            {40000, true, new int[] {40000}},
            {40001, true, new int[] {40000, 1}},
            {80000, true, new int[] {40000, 40000}},
            {0, true, new int[] {0}},
            {0, false, new int[] {}},
            {40001, false, new int[] {40000, 1}},
        };
        for (Object[] c : cases) {
            RecordingSink sink = new RecordingSink();
            NativeFiles.writeBytes(sink, (Integer) c[0], (Boolean) c[1]);
            String what = c[0] + " bytes, close " + c[1];
            assertArrayEquals((int[]) c[2], sizes(sink), what);
            int k = 0;
            for (byte[] chunk : sink.chunks)
                for (byte b : chunk) assertEquals((byte) (k++ * 7), b, what);
        }
    }

    @Test
    void javaWriteFailureIsThrownByCloseAndSwallowedAtDestruction() {
        RecordingSink keyed = new RecordingSink();
        keyed.failAt = 0;
        keyed.errorKey = "Disk_full";
        QnNativeException e = assertThrows(QnNativeException.class, () -> NativeFiles.writeBytes(keyed, 10, true));
        assertEquals("Disk_full", e.getMessage());
        assertEquals("javaserialstream", e.getMessageAt(0).file);

        RecordingSink silent = new RecordingSink();
        silent.failAt = 1;
        e = assertThrows(QnNativeException.class, () -> NativeFiles.writeBytes(silent, 40001, true));
        assertEquals("Internal_error_callback", e.getMessage());
        assertArrayEquals(new int[] {40000}, sizes(silent));

        RecordingSink late = new RecordingSink();
        late.failAt = 0;
        late.errorKey = "Disk_full";
        assertDoesNotThrow(() -> NativeFiles.writeBytes(late, 10, false));
    }

    @Test
    void exceptionRaisedInJavaReachesTheCallerUnchanged() {
        RecordingSink sink = new RecordingSink();
        sink.throwInWrite = true;
        IllegalStateException e = assertThrows(IllegalStateException.class, () -> NativeFiles.writeBytes(sink, 3, true));
        assertEquals("sink broke", e.getMessage());
        // The same raised while the stream sends its rest at destruction still reaches Java.
        assertThrows(IllegalStateException.class, () -> NativeFiles.writeBytes(sink, 3, false));
    }

    @Test
    void exceptionPendingBeforeTheStreamStaysPending() {
        RecordingSink sink = new RecordingSink();
        ChunkedSource source = new ChunkedSource(new byte[] {1, 2}, 1);
        for (Object target : new Object[] {sink, source}) {
            IllegalStateException e = assertThrows(IllegalStateException.class,
                                                   () -> NativeFiles.streamAfterThrow(target, target == source));
            assertEquals("raised before", e.getMessage());
        }
        assertTrue(sink.chunks.isEmpty());
        assertEquals(0, source.position);
    }

    @Test
    void objectsOtherThanQnLoadAreRefused() {
        for (Object target : new Object[] {new Object(), null, "text"}) {
            assertInternal(() -> NativeFiles.writeBytes(target, 1, true));
            assertInternal(() -> NativeFiles.load(target));
        }
    }

    /** Serves the given bytes in chunks of at most chunk bytes. */
    static class ChunkedSource extends QnLoad {
        final byte[] data;
        final int chunk;
        int position;
        byte[] buffer = new byte[0];

        ChunkedSource(byte[] data, int chunk) {
            super(new ByteArrayInputStream(data));
            this.data = data;
            this.chunk = chunk;
        }

        @Override
        public int read() {
            if (position == data.length) return -1;
            int n = Math.min(chunk, data.length - position);
            buffer = Arrays.copyOfRange(data, position, position + n);
            position += n;
            return n;
        }

        @Override
        public byte[] getBuffer() {
            return buffer;
        }
    }

    static byte[] saved(int[][] rows) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        NativeFiles.save(new QnLoad(out), rows);
        return out.toByteArray();
    }

    @Test
    void valuesStraddlingChunksAreReadWhole() {
        int[] big = new int[100000];
        for (int i = 0; i < big.length; ++i) big[i] = i * 31 - 7;
        int[][] rows = {{1, 2, 3}, {}, big};
        byte[] bytes = saved(rows);
        for (int chunk : new int[] {1, 3, 4096, QnLoad.CHUNK_SIZE}) {
            assertArrayEquals(rows, NativeFiles.load(new ChunkedSource(bytes, chunk)), "chunk " + chunk);
        }
        assertArrayEquals(rows, NativeFiles.load(new QnLoad(new ByteArrayInputStream(bytes))));
    }

    /**
     * A chunk that a read wants whole is copied straight to its place, the others through the
     * stream's buffer: counts around the chunk, with chunks that cut values, read back alike.
     */
    @Test
    void wholeAndPartChunksReadTheSameValues() {
        for (int chunk : new int[] {4096, 4099}) {
            int one = chunk / 4;
            for (int n : new int[] {0, 1, one, one + 1, 40 * one + 3}) {
                int[] values = new int[n];
                for (int i = 0; i < n; ++i) values[i] = i * 7919 - 5;
                int[][] rows = {{n}, values, {1, 2}};
                byte[] bytes = saved(rows);
                assertArrayEquals(rows, NativeFiles.load(new ChunkedSource(bytes, chunk)), "chunk " + chunk + ", " + n + " ints");
            }
        }
    }

    @Test
    void endOfDataInsideAValueIsEndOfFile() {
        byte[] bytes = saved(new int[][] {{1, 2, 3}});
        byte[] cut = Arrays.copyOf(bytes, bytes.length - 2);
        QnNativeException e = assertThrows(QnNativeException.class, () -> NativeFiles.load(new ChunkedSource(cut, 5)));
        assertEquals("End_of_file_reached", e.getMessage());
    }

    /** A source whose read and getBuffer answer as told. */
    static class ScriptedSource extends QnLoad {
        final int length;
        final Supplier<byte[]> buffer;
        final String error;

        ScriptedSource(int length, Supplier<byte[]> buffer, String error) {
            super(new ByteArrayInputStream(new byte[0]));
            this.length = length;
            this.buffer = buffer;
            this.error = error;
        }

        @Override
        public int read() {
            return length;
        }

        @Override
        public byte[] getBuffer() {
            return buffer.get();
        }

        @Override
        public String getError() {
            return error;
        }
    }

    @Test
    void badChunksFailWithTheirKeys() {
        Object[][] cases = {
            {"length below -1", new ScriptedSource(-2, () -> new byte[8], null), "Internal_error_callback"},
            {"length beyond the array", new ScriptedSource(10, () -> new byte[4], null), "Internal_error_callback"},
            {"no array", new ScriptedSource(4, () -> null, null), "Internal_error_callback"},
            {"failure with a key", new ScriptedSource(0, () -> new byte[4], "Read_failed"), "Read_failed"},
            {"failure without a key", new ScriptedSource(0, () -> new byte[4], null), "Internal_error_callback"},
            {"no data", new ScriptedSource(-1, () -> new byte[4], null), "End_of_file_reached"},
        };
        for (Object[] c : cases) {
            QnNativeException e = assertThrows(QnNativeException.class, () -> NativeFiles.load(c[1]), (String) c[0]);
            assertEquals(c[2], e.getMessage(), (String) c[0]);
        }
        ScriptedSource throwing = new ScriptedSource(4, () -> { throw new IllegalStateException("source broke"); }, null);
        assertThrows(IllegalStateException.class, () -> NativeFiles.load(throwing));
    }

    private static void assertInternal(Executable call) {
        QnNativeException e = assertThrows(QnNativeException.class, call);
        assertEquals("Internal_error_callback", e.getMessage());
        assertEquals("javaserialstream", e.getMessageAt(0).file);
    }
}

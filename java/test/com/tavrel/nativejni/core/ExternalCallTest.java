// External calls into the tests' user library: every argument kind with its guard, the
// write-back of arrays and strings, the failures before the call, and a damaged guard or string
// ending a forked VM.
package com.tavrel.nativejni.core;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.util.ExternalCall;
import java.nio.file.Path;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

class ExternalCallTest {
    static final String LIB = Fixtures.LIBDIR + "/libtvusercalls.so";
    static final long GUARD64 = 0xAEAEAEAEAEAEAEAEL;
    CPointer ws;

    @BeforeAll
    static void setUp() {
        Fixtures.register();
    }

    @BeforeEach
    void load() {
        ws = new CPointer();
        ExternalCall.initWS(ws, LIB);
    }

    @AfterEach
    void cleanUp() {
        ExternalCall.cleanupWS(ws);
        assertEquals(0, ws.peer);
    }

    long call(String f, int[] kinds, long[] longs, double[] doubles, Object... args) {
        return ExternalCall.externalMethodCall(ws, f, false, kinds, longs, doubles, args);
    }

    /** The width bytes at offset of array argument a (kind), as the function saw them. */
    long peek(int kind, Object a, long offset, int width) {
        return call("peek", new int[] {kind, 1, 1}, new long[] {0, offset, width}, null, a, null, null);
    }

    long peekRow(int kind, Object a, int row, long offset, int width) {
        return call("peekRow", new int[] {kind, 1, 1, 1}, new long[] {0, row, offset, width}, null, a, null, null,
                    null);
    }

    @Test
    void callsWithoutArgumentsAndWithNumbers() {
        assertEquals(42, call("noArgs", new int[0], null, null));
        assertEquals(42, ExternalCall.externalMethodCall(ws, "noArgs", false, null, null, null, null));
        assertEquals(42015, call("mixed", new int[] {2, 1}, new long[] {7, 42}, new double[] {1.5, 9}, null, null));
        assertEquals(0, call("identity", new int[] {0}, new long[] {5}, null, (Object) null));
        assertEquals(0, call("identity", new int[] {3}, new long[] {5}, null, (Object) null));
        assertEquals(-5, call("identity", new int[] {1}, new long[] {-5}, null, (Object) null));
    }

    // Every array kind: elements as given, then the guard right after the last one.
    @Test
    void everyKindEndsInItsGuard() {
        assertEquals(0xAE, peek(6, new boolean[] {true, false, true}, 3, 1));
        assertEquals(1, peek(6, new boolean[] {true, false, true}, 2, 1));
        assertEquals(0xAE, peek(7, new byte[] {1, 2}, 2, 1));
        assertEquals(0xFE, peek(7, new byte[] {-2}, 0, 1));
        assertEquals(0xAEAE, peek(8, new short[] {1, 2, 3}, 6, 2));
        assertEquals(0xAEAEAEAEL, peek(9, new int[] {1, 2, 3}, 12, 4));
        assertEquals(3, peek(9, new int[] {1, 2, 3}, 8, 4));
        assertEquals(GUARD64, peek(11, new long[] {5, 6}, 16, 8));
        assertEquals(0xAEAEAEAEL, peek(13, new float[] {1f}, 4, 4));
        assertEquals(-7.943633251183968e-11, Float.intBitsToFloat(0xAEAEAEAE), 0);
        assertEquals(GUARD64, peek(15, new double[] {1, 2}, 16, 8));
        assertEquals(-7.896958937254481e-84, Double.longBitsToDouble(GUARD64), 0);
        assertEquals(Double.doubleToLongBits(2.5), peek(15, new double[] {1, 2.5}, 8, 8));
        // Null arrays hold only the guard.
        assertEquals(0xAEAEAEAEL, peek(9, null, 0, 4));
        assertEquals(GUARD64, peek(16, null, 0, 8));
        // Matrices: the row pointers then a guard entry; each row ends in its guard.
        int[][] im = {{1, 2}, {3}};
        assertEquals(GUARD64, peek(10, im, 16, 8));
        assertEquals(0xAEAEAEAEL, peekRow(10, im, 0, 8, 4));
        assertEquals(0xAEAEAEAEL, peekRow(10, im, 1, 4, 4));
        assertEquals(3, peekRow(10, im, 1, 0, 4));
        double[][] dm = {{1, 2, 3}, null};
        assertEquals(GUARD64, peek(16, dm, 16, 8));
        assertEquals(GUARD64, peekRow(16, dm, 0, 24, 8));
        assertEquals(GUARD64, peekRow(16, dm, 1, 0, 8));
        // Strings: Latin-1 bytes (others as '_') or UTF-16 units, zero-terminated; a null String[]
        // element is a null pointer.
        assertEquals(3, call("stringLength", new int[] {4}, null, null, "abc"));
        assertEquals(0, call("stringLength", new int[] {4}, null, null, (Object) null));
        assertEquals('_', peek(4, "a\u4e2d", 1, 1));
        assertEquals(0xE9, peek(4, "\u00e9", 0, 1));
        assertEquals(0x4e2d, ExternalCall.externalMethodCall(ws, "peek", true, new int[] {4, 1, 1},
                                                             new long[] {0, 2, 2}, null,
                                                             new Object[] {"a\u4e2d", null, null}));
        String[] sa = {"a", null};
        assertEquals('a', peekRow(12, sa, 0, 0, 1));
        assertEquals(0, peek(12, sa, 8, 8));
        assertEquals(GUARD64, peek(12, sa, 16, 8));
    }

    @Test
    void arraysAreWrittenBack() {
        int[] a = {1, 2, 3};
        assertEquals(6, call("sumInts", new int[] {9, 1}, new long[] {0, 3}, null, a, null));
        call("setElement2", new int[] {9}, null, null, (Object) a);
        assertArrayEquals(new int[] {1, 2, 7}, a);
        double[][] rows = {new double[3], new double[2], null};
        call("writeRows", new int[] {16, 1, 1}, new long[] {0, 2, 2}, null, rows, null, null);
        assertArrayEquals(new double[] {0, 1, 0}, rows[0]);
        assertArrayEquals(new double[] {10, 11}, rows[1]);
        assertNull(rows[2]);
        // A string the function only reads comes back unchanged.
        String s = "keep";
        assertEquals(4, call("stringLength", new int[] {4}, null, null, s));
        assertEquals("keep", s);
    }

    @Test
    void stringArrayEntriesAreReplacedOrNulled() {
        String[] a = {"x", null};
        call("replaceString", new int[] {12, 1, 1}, new long[] {0, 0, 2}, null, a, null, null);
        assertArrayEquals(new String[] {"x", null}, a);
        String[] unchanged = a;
        call("replaceString", new int[] {12, 1, 1}, new long[] {0, 0, 0}, null, a, null, null);
        assertArrayEquals(new String[] {"replaced", null}, a);
        call("replaceString", new int[] {12, 1, 1}, new long[] {0, 1, 0}, null, a, null, null);
        assertArrayEquals(new String[] {"replaced", "replaced"}, a);
        call("replaceString", new int[] {12, 1, 1}, new long[] {0, 0, 1}, null, a, null, null);
        assertArrayEquals(new String[] {null, "replaced"}, a);
        assertSame(unchanged, a);
        String[] wide = {"\u4e2d"};
        ExternalCall.externalMethodCall(ws, "replaceString", true, new int[] {12, 1, 1}, new long[] {0, 0, 2}, null,
                                        new Object[] {wide, null, null});
        assertEquals("\u4e2d", wide[0]);
    }

    @Test
    void failuresBeforeTheCall() {
        int[] a = {1, 2, 3};
        record Bad(int[] kinds, long[] longs, double[] doubles, Object[] args) {}
        List<Bad> cases = List.of(
            new Bad(new int[] {9, 9, 9}, null, null, new Object[] {a, a}),
            new Bad(new int[] {1, 1}, new long[] {1}, null, new Object[] {null, null}),
            new Bad(new int[] {2}, null, new double[0], new Object[] {null}),
            new Bad(new int[] {5}, null, null, new Object[] {a}),
            new Bad(new int[] {14}, null, null, new Object[] {a}),
            new Bad(new int[] {17}, null, null, new Object[] {a}),
            new Bad(new int[] {15}, null, null, new Object[] {a}),
            new Bad(new int[] {12}, null, null, new Object[] {new Object[] {"x"}}));
        for (Bad b : cases) {
            QnNativeException e = Fixtures.nativeFailure(
                () -> ExternalCall.externalMethodCall(ws, "setElement2", false, b.kinds, b.longs, b.doubles, b.args));
            assertEquals("Error_in_external_function", e.getMessage());
        }
        assertArrayEquals(new int[] {1, 2, 3}, a);
        QnNativeException e = Fixtures.nativeFailure(() -> call("noSuchFunction", new int[0], null, null));
        assertEquals("Symbol_not_found", e.getMessage());
        e = Fixtures.nativeFailure(() -> call("noArgs", new int[7], null, null, new Object[7]));
        assertEquals("Too_many_arguments_in_function_call", e.getMessage());
        CPointer bad = new CPointer();
        e = Fixtures.nativeFailure(() -> ExternalCall.initWS(bad, Fixtures.LIBDIR + "/no-such-library.so"));
        assertEquals(0, bad.peer);
    }

    @Test
    void closedLibraryFailsCleanly() {
        ExternalCall.close(ws);
        assertNotEquals(0, ws.peer);
        QnNativeException e = Fixtures.nativeFailure(() -> call("noArgs", new int[0], null, null));
        assertEquals("Error_in_external_function", e.getMessage());
        assertEquals("the library is closed", e.getMessageAt(0).detail);
    }

    // Damage ends the process: run in a VM of its own, with core dumps off.
    @ParameterizedTest
    @ValueSource(strings = {"overrun", "string", "row", "rowpointers"})
    void damageEndsTheProcess(String what) throws Exception {
        String java = Path.of(System.getProperty("java.home"), "bin", "java").toString();
        ProcessBuilder pb = new ProcessBuilder("/bin/sh", "-c", "ulimit -c 0; exec \"$0\" \"$@\"", java, "-Xcheck:jni",
                                               "-Dtv.libdir=" + Fixtures.LIBDIR, "-cp", Fixtures.testClassPath(),
                                               ExternalCallMain.class.getName(), what);
        Map.Entry<Integer, String> r = Fixtures.runProcess(pb);
        String out = r.getValue();
        assertNotEquals(0, r.getKey(), out);
        assertTrue(out.contains("Memory corruption detected in external function.\n"), out);
        assertFalse(out.contains("not reached"), out);
    }
}

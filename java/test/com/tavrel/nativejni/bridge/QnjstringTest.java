// Java string conversion: Latin-1 narrowing and widening, modified UTF-8, string arrays.
package com.tavrel.nativejni.bridge;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.util.QnCallbackManager;
import java.nio.charset.StandardCharsets;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

class QnjstringTest {
    static {
        System.load(System.getProperty("tv.libdir") + "/libtvjnitest.so");
    }

    static native byte[] narrow(String s);
    static native byte[] utf8(String s);
    static native String fromLatin1(byte[] b);
    static native String fromUtf8(byte[] b);
    static native String wideAndUStringRoundTrip(String s);
    static native String[] propertyPairs(String[] a);
    static native String[] appendStrings(String[] a);
    static native int appendedBeforeFailure();
    static native String[] overwriteStrings(String[] a);
    static native Object[] manyStrings(int kind, int n);

    @BeforeAll
    static void register() {
        QnCallbackManager.setCallbackLoader(QnjstringTest.class.getClassLoader());
    }

    private static byte[] b(int... v) {
        byte[] r = new byte[v.length];
        for (int i = 0; i < v.length; ++i) r[i] = (byte) v[i];
        return r;
    }

    @Test
    void narrowingIsLatin1WithUnderscores() {
        assertArrayEquals(b(0xE9), narrow("\u00e9"));
        assertArrayEquals(b('_'), narrow("\u20ac"));
        assertArrayEquals(b('a', '_', '_', 'b'), narrow("a\uD83D\uDE00b"));
        assertArrayEquals(b(), narrow(null));
        assertArrayEquals(b(), utf8(null));
        assertEquals("", wideAndUStringRoundTrip(null));
    }

    /** Units from every range (Latin-1, beyond it, surrogates), different at each index. */
    private static String mixed(int n) {
        StringBuilder sb = new StringBuilder(n);
        for (int i = 0; i < n; ++i) sb.append((char) (i % 3 == 0 ? 0x20 + i % 0xE0 : i % 3 == 1 ? 0x100 + i : 0xD800 + i % 0x800));
        return sb.toString();
    }

    @Test
    void longStringsConvertWholeAcrossCopyRuns() {
        // Lengths around the runs of 256 units the narrow form copies at a time.
        for (int n : new int[] {0, 1, 255, 256, 257, 513, 1000}) {
            String s = mixed(n);
            byte[] expected = new byte[n];
            for (int i = 0; i < n; ++i) expected[i] = (byte) (s.charAt(i) <= 0xFF ? s.charAt(i) : '_');
            assertArrayEquals(expected, narrow(s), "length " + n);
            assertEquals(s, wideAndUStringRoundTrip(s), "length " + n);
        }
    }

    @Test
    void wideAndUStringKeepEveryUnit() {
        String s = "x\u00e9\u20ac\uD83D\uDE00\uDBFF";  // ends in a lone lead surrogate
        assertEquals(s, wideAndUStringRoundTrip(s));
    }

    @Test
    void wideningAndUtf8() {
        assertEquals("\u00e9", fromLatin1(b(0xE9)));
        assertEquals("a\u0000b", fromLatin1(b('a', 0, 'b')));
        assertEquals("a", fromUtf8(b('a', 0, 'b')));
        assertEquals("\u00e9", fromUtf8(b(0xC3, 0xA9)));
        assertArrayEquals("\u00e9".getBytes(StandardCharsets.UTF_8), utf8("\u00e9"));
    }

    @Test
    void utf8HandedToTheVmIsMadeValid() {
        String[][] cases = {
            {"\uD83D\uDE00", "F0 9F 98 80"},       // four bytes become a surrogate pair
            {"\uFFFD", "FF"},                     // malformed
            {"a\uFFFDb", "61 E2 82 62"},          // cut short
            {"\uFFFD", "F4 90 80 80"},            // beyond U+10FFFF
            {"\uFFFDx", "80 78"},                 // stray continuation
            {"\u20ac", "E2 82 AC"},               // valid text unchanged
        };
        for (String[] c : cases) {
            String[] hex = c[1].split(" ");
            byte[] bytes = new byte[hex.length];
            for (int i = 0; i < hex.length; ++i) bytes[i] = (byte) Integer.parseInt(hex[i], 16);
            assertEquals(c[0], fromUtf8(bytes), c[1]);
        }
    }

    @Test
    void propertyPairs() {
        assertArrayEquals(new String[] {"kept=before", "a=1", "b=\u00e9"},
                          propertyPairs(new String[] {"a", "1", "b", "\u00e9"}));
        assertArrayEquals(new String[] {"kept=before"}, propertyPairs(new String[] {}));
        assertArrayEquals(new String[] {}, propertyPairs(null));
        QnNativeException e = assertThrows(QnNativeException.class, () -> propertyPairs(new String[] {"a", "b", "c"}));
        assertEquals("Odd_number_of_property_value_strings", e.getMessage());
        assertEquals("qnjstring", e.getMessageAt(0).file);
        e = assertThrows(QnNativeException.class, () -> propertyPairs(new String[] {"a", null}));
        assertEquals("JNI_exception", e.getMessage());
    }

    @Test
    void nullElementsRefusedByAppendAcceptedByOverwrite() {
        assertArrayEquals(new String[] {"first", "x", "y"}, appendStrings(new String[] {"x", "y"}));
        assertArrayEquals(new String[] {}, appendStrings(null));
        assertThrows(QnNativeException.class, () -> appendStrings(new String[] {"x", null}));
        assertEquals(2, appendedBeforeFailure());
        assertArrayEquals(new String[] {"x", ""}, overwriteStrings(new String[] {"x", null}));
        assertArrayEquals(new String[] {}, overwriteStrings(null));
    }

    @Test
    void longArraysInEveryFormStayWithinLocalReferences() {
        for (int kind = 0; kind < 5; ++kind) {
            Object[] a = manyStrings(kind, 300);
            if (kind < 3) {
                assertEquals(300, a.length);
                assertEquals("s299", a[299]);
            } else {
                assertEquals(2, a.length);
                assertEquals("s7", ((String[]) a[0])[7]);
            }
            if (kind < 3) assertEquals(0, manyStrings(kind, 0).length);
        }
    }
}

// Values read back to Java: strict typed reads, every kind and shape, the two narrow-string
// encodings, rows by index, and shared objects handed to target work spaces.
package com.tavrel.nativejni.util;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import java.nio.charset.StandardCharsets;
import java.util.function.BiConsumer;
import org.junit.jupiter.api.Test;

class PropReadTest extends PropTestBase {
    @Test
    void readsAreStrict() {
        CPointer p = list();
        Prop.set(p, "x", 3);
        Prop.init(p, "alpha", 4);
        for (String name : new String[] {"absent", "alpha", "X"}) {
            QnNativeException e = PropFixtures.nativeFailure(() -> Prop.getInt(p, name));
            assertEquals("Property_not_given", e.getMessageAt(0).key, name);
            assertEquals("prop", e.getMessageAt(0).file, name);
            assertEquals(name, param(e, "Property"), name);
        }
        Prop.check(p, "alpha", false);
        assertEquals(4, Prop.getInt(p, "alpha"));
        // No widening, no conversion: the detail names the type asked for.
        QnNativeException e = PropFixtures.nativeFailure(() -> Prop.getDouble(p, "x"));
        assertEquals("Internal_error_property_processing", e.getMessageAt(0).key);
        assertEquals("prop", e.getMessageAt(0).file);
        assertEquals("get<>: Property \"x\" does not have type double", e.getMessageAt(0).detail);
        String[] wrongType = {"getString", "getVectorInt", "getArray2DDouble", "getVector2IntSize", "getVectorPropSize"};
        for (String m : wrongType) {
            Runnable r = switch (m) {
                case "getString" -> () -> Prop.getString(p, "x");
                case "getVectorInt" -> () -> Prop.getVectorInt(p, "x");
                case "getArray2DDouble" -> () -> Prop.getArray2DDouble(p, "x");
                case "getVector2IntSize" -> () -> Prop.getVector2IntSize(p, "x");
                default -> () -> Prop.getVectorPropSize(p, "x");
            };
            assertEquals("Internal_error_property_processing@prop", keyAt(r), m);
        }
        assertEquals("Internal_error_JNI@qnjutil", keyAt(() -> Prop.getInt(ptr(), "x")));
    }

    @Test
    void everyKindReadsBack() {
        CPointer p = list();
        Prop.set(p, "c", 1.5, -2);
        assertArrayEquals(new double[] {1.5, -2}, Prop.getComplex(p, "c"));
        Prop.set(p, "d", -0.25);
        assertEquals(-0.25, Prop.getDouble(p, "d"));
        Prop.set(p, "vi", new int[] {1, -2, Integer.MAX_VALUE});
        assertArrayEquals(new int[] {1, -2, Integer.MAX_VALUE}, Prop.getVectorInt(p, "vi"));
        Prop.set(p, "vd", new double[] {Double.NaN, 1e-300});
        assertArrayEquals(new double[] {Double.NaN, 1e-300}, Prop.getVectorDouble(p, "vd"));
        Prop.set(p, "vs", new String[] {"a", "", "\u00e9"});
        assertArrayEquals(new String[] {"a", "", "\u00e9"}, Prop.getVectorString(p, "vs"));
        Prop.set(p, "ss", new String[][] {{"a", "b"}, {}, {"c"}});
        assertArrayEquals(new String[][] {{"a", "b"}, {}, {"c"}}, Prop.getVector2DString(p, "ss"));
        Prop.set(p, "m", new double[][] {{1, 2}, {3, 4}, {5, 6}});
        assertArrayEquals(new double[][] {{1, 2}, {3, 4}, {5, 6}}, Prop.getArray2DDouble(p, "m"));

        // Values that only native operations store.
        PropFixtures.storeNative(p, "ai", "arrayInt");
        assertArrayEquals(new int[] {3, -1, 4}, Prop.getArrayInt(p, "ai"));
        PropFixtures.storeNative(p, "a2", "array2D");
        assertArrayEquals(new double[][] {{0, 1}, {10, 11}, {20, 21}}, Prop.getArray2DDouble(p, "a2"));
        PropFixtures.storeNative(p, "a00", "array2D0x0");
        assertEquals(0, Prop.getArray2DDouble(p, "a00").length);
        PropFixtures.storeNative(p, "a30", "array2D3x0");
        assertArrayEquals(new double[][] {{}, {}, {}}, Prop.getArray2DDouble(p, "a30"));
        PropFixtures.storeNative(p, "an", "nullArray2D");
        assertEquals(0, Prop.getArray2DDouble(p, "an").length);
        PropFixtures.storeNative(p, "a2i", "array2DInt");
        assertArrayEquals(new int[][] {{0, 1, 2}, {10, 11, 12}}, Prop.getArray2DInt(p, "a2i"));
        PropFixtures.storeNative(p, "ws", "vectorWString");
        assertArrayEquals(new String[] {"a\ud83d\ude00", "", "\u00e9"}, Prop.getVectorWString(p, "ws"));
    }

    @Test
    void jaggedRowsByIndex() {
        CPointer p = list();
        Prop.set(p, "j", new int[][] {{1, 2, 3}, {}, {4}});
        assertEquals(3, Prop.getVector2IntSize(p, "j"));
        assertArrayEquals(new int[][] {{1, 2, 3}, {}, {4}}, Prop.getVector2Int(p, "j"));
        assertArrayEquals(new int[] {1, 2, 3}, Prop.getVector2IntInd(p, "j", 0));
        assertArrayEquals(new int[0], Prop.getVector2IntInd(p, "j", 1));
        assertArrayEquals(new int[] {4}, Prop.getVector2IntInd(p, "j", 2));
        PropFixtures.storeNative(p, "dj", "vector2Dbl");
        assertEquals(3, Prop.getVector2DblSize(p, "dj"));
        assertArrayEquals(new double[] {0.5, 1.5}, Prop.getVector2DblInd(p, "dj", 0));
        assertArrayEquals(new double[0], Prop.getVector2DblInd(p, "dj", 1));
        assertArrayEquals(new double[] {-2}, Prop.getVector2DblInd(p, "dj", 2));
        Prop.set(p, "e", (int[][]) null);
        assertEquals(0, Prop.getVector2IntSize(p, "e"));
        assertEquals(0, Prop.getVector2Int(p, "e").length);
        PropFixtures.storeNative(p, "de", "vector2DblEmpty");
        assertEquals(0, Prop.getVector2DblSize(p, "de"));
        // An index outside the rows names itself.
        Object[][] outside = {
            {"int -1", (Runnable) () -> Prop.getVector2IntInd(p, "j", -1), "index is -1, outside [0, 3)"},
            {"int 3", (Runnable) () -> Prop.getVector2IntInd(p, "j", 3), "index is 3, outside [0, 3)"},
            {"double 3", (Runnable) () -> Prop.getVector2DblInd(p, "dj", 3), "index is 3, outside [0, 3)"},
            {"double empty", (Runnable) () -> Prop.getVector2DblInd(p, "de", 0), "index is 0, outside [0, 0)"},
        };
        for (Object[] c : outside) {
            QnNativeException e = PropFixtures.nativeFailure((Runnable) c[1]);
            assertEquals("Internal_error_property_processing", e.getMessageAt(0).key, (String) c[0]);
            assertEquals("Prop", e.getMessageAt(0).file, (String) c[0]);
            assertEquals(c[2], e.getMessageAt(0).detail, (String) c[0]);
        }
    }

    @Test
    void narrowStringsInTwoEncodings() {
        CPointer p = list();
        Prop.set(p, "a", "ascii text");
        assertEquals("ascii text", Prop.getString(p, "a"));
        assertEquals("ascii text", Prop.getUTF8String(p, "a"));
        // Stored by the narrow rule: only getString reads it back.
        Prop.set(p, "n", "caf\u00e9");
        assertEquals("caf\u00e9", Prop.getString(p, "n"));
        assertNotEquals("caf\u00e9", Prop.getUTF8String(p, "n"));
        // Stored as UTF-8: only getUTF8String reads it back; getString shows each byte.
        PropFixtures.storeBytes(p, "u", "caf\u00e9".getBytes(StandardCharsets.UTF_8));
        assertEquals("caf\u00e9", Prop.getUTF8String(p, "u"));
        assertEquals("caf\u00c3\u00a9", Prop.getString(p, "u"));
        Prop.initVectorUTF8String(p, "delta", new String[] {"\u20ac", "x"});
        Prop.check(p, "delta", false);
        assertArrayEquals(new String[] {"\u20ac", "x"}, Prop.getVectorUTF8String(p, "delta"));
        assertArrayEquals(new String[] {"\u00e2\u0082\u00ac", "x"}, Prop.getVectorString(p, "delta"));
    }

    /** A reader of shared objects, the kind of its target box and the stored value's maker. */
    record SharedRead(String method, String kind, BiConsumer<CPointer, CPointer> store, BiConsumer<CPointer, CPointer> read) {}

    @Test
    void sharedObjectsGoToTargetWorkSpaces() {
        SharedRead[] reads = {
            new SharedRead("getMesh", "mesh", (p, s) -> Prop.initMesh(p, "delta", s), (p, t) -> Prop.getMesh(p, "delta", t)),
            new SharedRead("getXmesh", "xmesh", (p, s) -> Prop.initXmesh(p, "delta", s),
                (p, t) -> Prop.getXmesh(p, "delta", t)),
            new SharedRead("getSolution", "solution", (p, s) -> Prop.setSolution(p, "delta", s),
                (p, t) -> Prop.getSolution(p, "delta", t)),
            new SharedRead("getInterpolationMatrix", "interpolation", (p, s) -> Prop.initInterpolationMatrix(p, "delta", s),
                (p, t) -> Prop.getInterpolationMatrix(p, "delta", t)),
        };
        for (SharedRead r : reads) {
            String where = r.method;
            CPointer p = list();
            CPointer source = box(r.kind);
            r.store.accept(p, source);
            Prop.check(p, "delta", false);
            // The target's own object is released; the target shares the stored one.
            CPointer target = box(r.kind);
            int live = PropFixtures.live(r.kind);
            r.read.accept(p, target);
            assertEquals(live - 1, PropFixtures.live(r.kind), where);
            assertTrue(PropFixtures.holds(p, "delta", -1, target), where);
            assertEquals(3, PropFixtures.useCount(source), where);
            // A target without work space fails before the value is read; one of another kind too.
            assertEquals("Internal_error_JNI@qnjutil", keyAt(() -> r.read.accept(list(), ptr())), where);
            assertEquals("Internal_error_JNI@qnjutil", keyAt(() -> r.read.accept(p, ptr())), where);
            String other = r.kind.equals("mesh") ? "xmesh" : "mesh";
            CPointer wrong = box(other);
            assertEquals("Internal_error_JNI@wsbox", keyAt(() -> r.read.accept(p, wrong)), where);
            assertEquals(1, PropFixtures.useCount(wrong), where);
            // A stored value of another type changes no target.
            CPointer kept = box(r.kind);
            Prop.set(p, "delta", 1);
            assertEquals("Internal_error_property_processing@prop", keyAt(() -> r.read.accept(p, kept)), where);
            assertEquals(1, PropFixtures.useCount(kept), where);
        }
        // Within the Serializable family a target of another subclass is refused.
        CPointer p = list();
        Prop.initXmesh(p, "delta", box("xmesh"));
        Prop.check(p, "delta", false);
        CPointer solution = box("solution");
        assertEquals("Internal_error_JNI@wsbox", keyAt(() -> Prop.getXmesh(p, "delta", solution)));
        // An empty target box of the family takes the object; a stored empty pointer empties it.
        CPointer empty = ptr();
        PropFixtures.makeBox(empty, "xmesh", true);
        Prop.getXmesh(p, "delta", empty);
        assertTrue(PropFixtures.holds(p, "delta", -1, empty));
        PropFixtures.storeNative(p, "m", "nullMesh");
        CPointer mesh = box("mesh");
        Prop.getMesh(p, "m", mesh);
        assertEquals(0, PropFixtures.useCount(mesh));
    }

    @Test
    void meshErrorLogs() {
        CPointer p = list();
        PropFixtures.storeNative(p, "log", "errorLog");
        CPointer target = box("errorlog");
        Prop.getMeshErrorLog(p, "log", target);
        assertEquals(2, PropFixtures.useCount(target));
        assertEquals("Internal_error_JNI@wsbox", keyAt(() -> Prop.getMeshErrorLog(p, "log", box("mesh"))));
    }

    @Test
    void nestedListsShareBothWays() {
        CPointer outer = list();
        CPointer inner = list();
        Prop.setProp(outer, "n", inner);
        CPointer read = list();
        Prop.set(read, "old", 1);
        Prop.getProp(outer, "n", read);
        assertEquals(0, Prop.getPropNames(read).length);
        Prop.set(read, "x", 2);
        assertEquals(2, Prop.getInt(inner, "x"));

        CPointer a = list();
        CPointer b = list();
        Prop.initVectorProp(outer, "delta", new CPointer[] {a, b});
        Prop.check(outer, "delta", false);
        assertEquals(2, Prop.getVectorPropSize(outer, "delta"));
        CPointer[] targets = {list(), list()};
        Prop.set(targets[0], "mark", 1);
        Prop.getVectorProp(outer, "delta", targets);
        Prop.set(targets[1], "y", 3);
        assertEquals(3, Prop.getInt(b, "y"));
        Prop.set(a, "z", 4);
        assertEquals(4, Prop.getInt(targets[0], "z"));
        assertEquals(3, PropFixtures.useCount(a));

        // A refused hand-over changes no target.
        CPointer[] shortArray = {list()};
        Prop.set(shortArray[0], "mark", 1);
        assertEquals("JNI_exception@qnjarray", keyAt(() -> Prop.getVectorProp(outer, "delta", shortArray)));
        assertEquals(1, Prop.getInt(shortArray[0], "mark"));
        CPointer[] withEmpty = {list(), ptr()};
        Prop.set(withEmpty[0], "mark", 1);
        assertEquals("Internal_error_JNI@qnjutil", keyAt(() -> Prop.getVectorProp(outer, "delta", withEmpty)));
        assertEquals(1, Prop.getInt(withEmpty[0], "mark"));
        assertEquals(3, PropFixtures.useCount(a));
    }
}

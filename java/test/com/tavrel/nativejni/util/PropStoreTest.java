// Values stored from Java: every init and set form against the stored type, checked flag and
// entry name, name resolution, conversions and their refusals, and shared native objects.
package com.tavrel.nativejni.util;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import java.io.ByteArrayOutputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.util.Arrays;
import java.util.function.BiConsumer;
import org.junit.jupiter.api.Test;

class PropStoreTest extends PropTestBase {
    static final String STRING = "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >";
    static final String WSTRING =
        "std::__cxx11::basic_string<char16_t, std::char_traits<char16_t>, std::allocator<char16_t> >";

    /** name<argument> as the demangler prints it (a blank between two closing brackets). */
    static String template(String name, String argument) {
        return name + "<" + argument + (argument.endsWith(">") ? " >" : ">");
    }

    static String vec(String element) {
        return "std::vector<" + element + ", " + template("qnvec::QnVecAlloc", element) + " >";
    }

    static String shared(String cls) {
        return template("std::shared_ptr", cls);
    }

    /** One storing call, the stored type, and whether it is a set (checked, name as given). */
    record Store(String what, BiConsumer<CPointer, String> call, String type, boolean set) {}

    static Store init(String what, BiConsumer<CPointer, String> call, String type) {
        return new Store(what, call, type, false);
    }

    static Store set(String what, BiConsumer<CPointer, String> call, String type) {
        return new Store(what, call, type, true);
    }

    @Test
    void everyFormStoresItsType() {
        Store[] stores = {
            init("double", (p, n) -> Prop.init(p, n, 1.5), "double"),
            init("complex", (p, n) -> Prop.init(p, n, 1.5, -2), "std::complex<double>"),
            init("int", (p, n) -> Prop.init(p, n, 3), "int"),
            init("String", (p, n) -> Prop.init(p, n, "s"), STRING),
            init("double[]", (p, n) -> Prop.init(p, n, new double[] {1}), vec("double")),
            init("int[]", (p, n) -> Prop.init(p, n, new int[] {1}), vec("int")),
            init("String[]", (p, n) -> Prop.init(p, n, new String[] {"s"}), vec(STRING)),
            init("double[][]", (p, n) -> Prop.init(p, n, new double[][] {{1}}), shared("Array<double, 2>")),
            init("int[][]", (p, n) -> Prop.init(p, n, new int[][] {{1, 2}, {3, 4}}), shared("Array<int, 2>")),
            init("String[][]", (p, n) -> Prop.init(p, n, new String[][] {{"s"}}), vec(vec(STRING))),
            init("UTF-8 String", (p, n) -> Prop.initUTF8String(p, n, "s"), STRING),
            init("UTF-8 String[]", (p, n) -> Prop.initVectorUTF8String(p, n, new String[] {"s"}), vec(STRING)),
            init("vector", (p, n) -> Prop.initVector(p, n, new double[] {1}), "Vector"),
            init("complex vector", (p, n) -> Prop.initVector(p, n, new double[] {1}, new double[] {2}), "Vector"),
            init("lists", (p, n) -> Prop.initVectorProp(p, n, new CPointer[0]), vec(shared("qnbase::Prop"))),
            set("double", (p, n) -> Prop.set(p, n, 1.5), "double"),
            set("complex", (p, n) -> Prop.set(p, n, 1.5, -2), "std::complex<double>"),
            set("int", (p, n) -> Prop.set(p, n, 3), "int"),
            set("String", (p, n) -> Prop.set(p, n, "s"), STRING),
            set("double[]", (p, n) -> Prop.set(p, n, new double[] {1}), vec("double")),
            set("int[]", (p, n) -> Prop.set(p, n, new int[] {1}), vec("int")),
            set("String[]", (p, n) -> Prop.set(p, n, new String[] {"s"}), vec(STRING)),
            set("double[][]", (p, n) -> Prop.set(p, n, new double[][] {{1}}), shared("Array<double, 2>")),
            set("int[][]", (p, n) -> Prop.set(p, n, new int[][] {{1, 2}, {3, 4}}), vec(vec("int"))),
            set("String[][]", (p, n) -> Prop.set(p, n, new String[][] {{"s"}}), vec(vec(STRING))),
            set("double[][][]", (p, n) -> Prop.set(p, n, new double[][][] {{{1}}}), shared("Array<double, 3>")),
            set("wide String", (p, n) -> Prop.setWString(p, n, "s"), WSTRING),
        };
        for (Store s : stores) {
            String where = (s.set ? "set " : "init ") + s.what;
            CPointer p = list();
            // An abbreviation in upper case: init completes it, set keeps it.
            s.call.accept(p, "DEL");
            String entry = s.set ? "DEL" : "delta";
            assertArrayEquals(new String[] {entry}, Prop.getPropNames(p), where);
            assertEntry(p, entry, s.set, s.type, where);
            assertEquals(s.set, Prop.got(p, entry), where);
            // The other mode of the same Java name makes a second entry.
            if (s.set) {
                Prop.init(p, "DEL", 1);
                assertArrayEquals(new String[] {"DEL", "delta"}, Prop.getPropNames(p), where);
            }
        }
    }

    @Test
    void nullArraysStoreEmptyValues() {
        CPointer p = list();
        Prop.set(p, "d", (double[]) null);
        Prop.set(p, "i", (int[]) null);
        Prop.set(p, "s", (String[]) null);
        Prop.set(p, "ss", (String[][]) null);
        Prop.set(p, "m", (double[][]) null);
        Prop.set(p, "j", (int[][]) null);
        Prop.set(p, "c", (double[][][]) null);
        Prop.set(p, "w", (String) null);
        Prop.init(p, "delta", (int[][]) null);
        assertEquals(0, Prop.getVectorDouble(p, "d").length);
        assertEquals(0, Prop.getVectorInt(p, "i").length);
        assertEquals(0, Prop.getVectorString(p, "s").length);
        assertEquals(0, Prop.getVector2DString(p, "ss").length);
        assertEquals(0, Prop.getArray2DDouble(p, "m").length);
        assertEquals(0, Prop.getVector2IntSize(p, "j"));
        assertEntry(p, "c", true, shared("Array<double, 3>"), "double[][][]");
        assertEquals("", Prop.getString(p, "w"));
        Prop.check(p, "delta", false);
        assertEquals(0, Prop.getArray2DInt(p, "delta").length);
    }

    @Test
    void denseMatricesTakeTheShapeOfRowZero() {
        CPointer p = list();
        // Shorter and null rows are zero-filled; an empty row 0 gives rows x 0.
        Prop.set(p, "m", new double[][] {{1, 2, 3}, {4}, null});
        assertArrayEquals(new double[][] {{1, 2, 3}, {4, 0, 0}, {0, 0, 0}}, Prop.getArray2DDouble(p, "m"));
        Prop.set(p, "m", new double[][] {{}, {1, 2}});
        assertArrayEquals(new double[][] {{}, {}}, Prop.getArray2DDouble(p, "m"));
        Prop.set(p, "m", new double[][] {null, {1, 2}, {3}});
        assertArrayEquals(new double[][] {{}, {}, {}}, Prop.getArray2DDouble(p, "m"));
        Prop.init(p, "delta", new int[][] {{1, 2}, {3}});
        Prop.check(p, "delta", false);
        assertArrayEquals(new int[][] {{1, 2}, {3, 0}}, Prop.getArray2DInt(p, "delta"));
        // The jagged form keeps every row's own length.
        Prop.set(p, "j", new int[][] {{1, 2, 3}, null, {4}});
        assertArrayEquals(new int[][] {{1, 2, 3}, {}, {4}}, Prop.getVector2Int(p, "j"));

        // Longer rows are refused and nothing is stored.
        Prop.remove(p, "delta");
        Prop.set(p, "keep", 1);
        Object[][] refused = {
            {"set double[][]", (Runnable) () -> Prop.set(p, "keep", new double[][] {{1}, {2, 3}}),
                "Irregular_number_of_columns"},
            {"init double[][]", (Runnable) () -> Prop.init(p, "delta", new double[][] {{1}, {2, 3}}),
                "Irregular_number_of_columns"},
            {"init int[][]", (Runnable) () -> Prop.init(p, "delta", new int[][] {{1}, {2, 3}}),
                "Irregular_number_of_columns"},
            {"set double[][][] row", (Runnable) () -> Prop.set(p, "keep", new double[][][] {{{1}}, {{2, 3}}}),
                "Irregular_number_of_columns"},
            {"set double[][][] middle", (Runnable) () -> Prop.set(p, "keep", new double[][][] {{{1}}, {{2}, {3}}}),
                "Illegal_number_of_rows"},
        };
        for (Object[] r : refused) {
            assertEquals(r[2] + "@jniarrayutil", keyAt((Runnable) r[1]), (String) r[0]);
            assertEquals(1, Prop.getInt(p, "keep"), (String) r[0]);
            assertEquals("false", PropFixtures.entryInfo(p, "delta")[0], (String) r[0]);
        }
        // A 3-D value: dimensions of [0] and [0][0], the rest zero-filled.
        Prop.set(p, "c", new double[][][] {{{1, 2}, {3}}, {{4}}});
        assertEntry(p, "c", true, shared("Array<double, 3>"), "3-D");
    }

    @Test
    void namesResolveOnlyForInit() {
        CPointer p = list();
        Prop.init(p, "ALPHA", 1);
        Prop.init(p, "alphab", "red");
        assertArrayEquals(new String[] {"alpha", "alphabet"}, Prop.getPropNames(p));
        QnNativeException e = PropFixtures.nativeFailure(() -> Prop.init(p, "Al", 2));
        assertEquals("Non_unique_completion_of_property_name", e.getMessageAt(0).key);
        assertEquals("prop", e.getMessageAt(0).file);
        assertEquals("al", param(e, "Property_name"));
        assertEquals("alpha alphabet", param(e, "Possible_completions"));
        e = PropFixtures.nativeFailure(() -> Prop.init(p, "Zeta", 2));
        assertEquals("Unknown_or_unsupported_property", e.getMessageAt(0).key);
        assertEquals("zeta", param(e, "Property"));
        // A null name is the empty name: set stores under it, init finds every registered name.
        assertEquals("Non_unique_completion_of_property_name@prop", keyAt(() -> Prop.init(p, null, 2)));
        assertArrayEquals(new String[] {"alpha", "alphabet"}, Prop.getPropNames(p));
        Prop.set(p, "Zeta", 2);
        Prop.set(p, null, 3);
        assertArrayEquals(new String[] {"", "Zeta", "alpha", "alphabet"}, Prop.getPropNames(p));
        assertEquals(3, Prop.getInt(p, ""));
        // Replacing keeps the entry's own check, with a value of another type.
        Prop.setChkVectorString(p, "alphabet", new String[] {"blue"});
        Prop.init(p, "alphabet", new String[] {"b"});
        Prop.check(p, "alphabet", false);
        assertArrayEquals(new String[] {"blue"}, Prop.getVectorString(p, "alphabet"));
    }

    @Test
    void nullElementsEndTheCallWithNothingStored() {
        CPointer p = list();
        CPointer inner = list();
        Object[][] cases = {
            {"init String[]", (Runnable) () -> Prop.init(p, "delta", new String[] {"a", null}), "qnjstring"},
            {"set String[]", (Runnable) () -> Prop.set(p, "x", new String[] {null}), "qnjstring"},
            {"UTF-8 String[]", (Runnable) () -> Prop.initVectorUTF8String(p, "delta", new String[] {null}), "qnjstring"},
            {"String[][] row", (Runnable) () -> Prop.set(p, "x", new String[][] {{"a"}, {"b", null}}), "qnjstring"},
            {"init String[][] row", (Runnable) () -> Prop.init(p, "delta", new String[][] {{null}}), "qnjstring"},
            {"CPointer[]", (Runnable) () -> Prop.initVectorProp(p, "delta", new CPointer[] {inner, null}), "qnjarray"},
        };
        for (Object[] c : cases) {
            assertEquals("JNI_exception@" + c[2], keyAt((Runnable) c[1]), (String) c[0]);
            assertEquals(0, Prop.getPropNames(p).length, (String) c[0]);
        }
        // A null row of a String[][] is an empty row.
        Prop.set(p, "x", new String[][] {null, {"a"}});
        assertArrayEquals(new String[][] {{}, {"a"}}, Prop.getVector2DString(p, "x"));
    }

    /** The narrow rule: a unit below 256 is that byte, else '_'. */
    static byte[] narrowBytes(String s) {
        byte[] out = new byte[s.length()];
        for (int i = 0; i < s.length(); ++i) {
            char c = s.charAt(i);
            out[i] = c < 256 ? (byte) c : (byte) '_';
        }
        return out;
    }

    /** Modified UTF-8 as DataOutputStream.writeUTF writes it, without the length. */
    static byte[] modifiedUtf8(String s) throws IOException {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        new DataOutputStream(bytes).writeUTF(s);
        byte[] all = bytes.toByteArray();
        return Arrays.copyOfRange(all, 2, all.length);
    }

    @Test
    void stringsInTheirThreeEncodings() throws IOException {
        String[] texts = {"", "plain", "caf\u00e9 \u00ff", "\u0100 \u20ac", "nul\u0000mid", "pair \ud83d\ude00 end"};
        CPointer p = list();
        for (String t : texts) {
            Prop.init(p, "delta", t);
            assertArrayEquals(narrowBytes(t), PropFixtures.storedBytes(p, "delta", -1), "narrow " + t);
            Prop.initUTF8String(p, "delta", t);
            assertArrayEquals(modifiedUtf8(t), PropFixtures.storedBytes(p, "delta", -1), "UTF-8 " + t);
            Prop.check(p, "delta", false);
            assertEquals(t, Prop.getUTF8String(p, "delta"), "UTF-8 back " + t);
            Prop.initVectorUTF8String(p, "delta", new String[] {"x", t});
            assertArrayEquals(modifiedUtf8(t), PropFixtures.storedBytes(p, "delta", 1), "UTF-8 list " + t);
            Prop.setWString(p, "w", t);
            assertArrayEquals(t.toCharArray(), PropFixtures.storedUnits(p, "w"), "wide " + t);
            assertEquals(t, Prop.getWString(p, "w"), "wide back " + t);
            Prop.set(p, "n", new String[] {t});
            assertArrayEquals(narrowBytes(t), PropFixtures.storedBytes(p, "n", 0), "narrow list " + t);
        }
    }

    @Test
    void arrayLibraryVectors() {
        CPointer p = list();
        Prop.initVector(p, "delta", new double[] {1, 2});
        assertArrayEquals(new double[][] {{1, 2}}, PropFixtures.vectorParts(p, "delta"));
        Prop.initVector(p, "delta", new double[] {1, 2}, new double[] {-1, 0.5});
        assertArrayEquals(new double[][] {{1, 2}, {-1, 0.5}}, PropFixtures.vectorParts(p, "delta"));
        Prop.initVector(p, "delta", new double[] {3}, null);
        assertArrayEquals(new double[][] {{3}}, PropFixtures.vectorParts(p, "delta"));
        Prop.initVector(p, "delta", null, null);
        assertArrayEquals(new double[][] {{}}, PropFixtures.vectorParts(p, "delta"));
        Prop.initVector(p, "delta", null, new double[0]);
        assertArrayEquals(new double[][] {{}}, PropFixtures.vectorParts(p, "delta"));
        Prop.initVector(p, "delta", (double[]) null);
        assertArrayEquals(new double[][] {{}}, PropFixtures.vectorParts(p, "delta"));
        // Unequal lengths are refused, the stored vector stays.
        Prop.initVector(p, "delta", new double[] {4}, new double[] {5});
        for (double[][] parts : new double[][][] {{{1, 2}, {3}}, {null, {1}}, {{1}, {}}}) {
            assertEquals("Array_size_mismatch@vectorjni", keyAt(() -> Prop.initVector(p, "delta", parts[0], parts[1])));
            assertArrayEquals(new double[][] {{4}, {5}}, PropFixtures.vectorParts(p, "delta"));
        }
    }

    /** A shared-object store, the kind of box it takes and the stored pointer's class. */
    record SharedStore(String method, String kind, String cls, BiConsumer<CPointer, CPointer> call, boolean set) {}

    static final String NAME = "delta";

    static SharedStore[] sharedStores() {
        return new SharedStore[] {
            new SharedStore("initMesh", "mesh", "Mesh", (p, s) -> Prop.initMesh(p, NAME, s), false),
            new SharedStore("initGeomMesh", "geom", "GeomMesh", (p, s) -> Prop.initGeomMesh(p, NAME, s), false),
            new SharedStore("initXmesh", "xmesh", "Xmesh", (p, s) -> Prop.initXmesh(p, NAME, s), false),
            new SharedStore("initSolution", "solution", "Solution", (p, s) -> Prop.initSolution(p, NAME, s), false),
            new SharedStore("initRender", "render", "qndatacarrier::RenderDrawGeom",
                (p, s) -> Prop.initRender(p, NAME, s), false),
            new SharedStore("initInterpolationMatrix", "interpolation", "qnmesh::InterpolationMatrix",
                (p, s) -> Prop.initInterpolationMatrix(p, NAME, s), false),
            new SharedStore("initPostData", "postdata", "PostData", (p, s) -> Prop.initPostData(p, NAME, s), false),
            new SharedStore("setSolution", "solution", "Solution", (p, s) -> Prop.setSolution(p, NAME, s), true),
        };
    }

    @Test
    void sharedObjectsAreOwnedJointly() {
        for (SharedStore s : sharedStores()) {
            String where = s.method;
            CPointer p = list();
            CPointer source = box(s.kind);
            int live = PropFixtures.live(s.kind);
            s.call.accept(p, source);
            assertEntry(p, NAME, s.set, shared(s.cls), where);
            assertTrue(PropFixtures.holds(p, NAME, -1, source), where);
            assertEquals(2, PropFixtures.useCount(source), where);
            // The object lives until both owners let go.
            Prop.cleanupProp(source);
            assertEquals(live, PropFixtures.live(s.kind), where);
            Prop.cleanupProp(p);
            assertEquals(live - 1, PropFixtures.live(s.kind), where);

            // An empty box stores an empty pointer; no work space or another kind stores nothing.
            CPointer q = list();
            CPointer empty = ptr();
            PropFixtures.makeBox(empty, s.kind, true);
            s.call.accept(q, empty);
            assertEntry(q, NAME, s.set, shared(s.cls), where + " empty");
            Prop.remove(q, NAME);
            assertEquals("Internal_error_JNI@qnjutil", keyAt(() -> s.call.accept(q, ptr())), where);
            String other = s.kind.equals("mesh") ? "xmesh" : "mesh";
            QnNativeException e = PropFixtures.nativeFailure(() -> s.call.accept(q, box(other)));
            assertEquals("Internal_error_JNI", e.getMessageAt(0).key, where);
            assertEquals(0, Prop.getPropNames(q).length, where);
        }
        // Within the Serializable family the subclass decides.
        CPointer p = list();
        assertEquals("Internal_error_JNI@wsbox", keyAt(() -> Prop.initXmesh(p, NAME, box("solution"))));
        assertEquals(0, Prop.getPropNames(p).length);
    }

    @Test
    void nestedListsAreShared() {
        CPointer outer = list();
        CPointer inner = list();
        Prop.initProp(outer, "delta", inner);
        Prop.setProp(outer, "set", inner);
        assertEntry(outer, "set", true, shared("qnbase::Prop"), "setProp");
        assertEquals(3, PropFixtures.useCount(inner));
        // A change through the nested list's own CPointer shows through the outer list.
        Prop.check(outer, "delta", false);
        Prop.set(inner, "x", 5);
        CPointer read = list();
        Prop.getProp(outer, "delta", read);
        assertEquals(5, Prop.getInt(read, "x"));
        Prop.set(read, "y", 6);
        assertEquals(6, Prop.getInt(inner, "y"));

        // Lists of lists: each element's list shared, an empty element an empty place.
        CPointer a = list();
        CPointer b = list();
        Prop.initVectorProp(outer, "delta", new CPointer[] {a, ptr(), b});
        assertTrue(PropFixtures.holds(outer, "delta", 0, a));
        assertFalse(PropFixtures.holds(outer, "delta", 1, a));
        assertTrue(PropFixtures.holds(outer, "delta", 2, b));
        Prop.check(outer, "delta", false);
        assertEquals(3, Prop.getVectorPropSize(outer, "delta"));
        Prop.initVectorProp(outer, "delta", null);
        Prop.check(outer, "delta", false);
        assertEquals(0, Prop.getVectorPropSize(outer, "delta"));
    }
}

// The property-list work space and the queries that store no value: creation, copies, release,
// names, type tests, validation, help texts and the content hash.
package com.tavrel.nativejni.util;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import java.util.Random;
import org.junit.jupiter.api.Test;

class PropWorkSpaceTest extends PropTestBase {
    @Test
    void constructFormsAndRelease() {
        CPointer a = list();
        Prop.set(a, "x", 1.5);
        long peer = a.peer;
        // A filled target refuses every form and keeps its list.
        CPointer source = list();
        String[] forms = {"empty", "copy", "pairs"};
        for (String form : forms) {
            Runnable r = switch (form) {
                case "empty" -> () -> Prop.constructProp(a);
                case "copy" -> () -> Prop.constructProp(a, source);
                default -> () -> Prop.constructProp(a, new String[] {"alpha", "1"});
            };
            assertEquals("Internal_error_JNI@qnjutil", keyAt(r), form);
            assertEquals(peer, a.peer, form);
            assertEquals(1.5, Prop.getDouble(a, "x"), form);
        }

        // Pairs: names completed, values unchecked strings.
        CPointer p = ptr();
        Prop.constructProp(p, new String[] {"ALPHA", "12", "bet", "2.5"});
        assertArrayEquals(new String[] {"alpha", "beta"}, Prop.getPropNames(p));
        assertEntry(p, "alpha", false, "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >",
            "pairs");
        Prop.check(p, "alpha", false);
        Prop.check(p, "beta", false);
        assertEquals(12, Prop.getInt(p, "alpha"));
        assertEquals(2.5, Prop.getDouble(p, "beta"));
        for (String[] pairs : new String[][] {null, {}}) {
            CPointer q = ptr();
            Prop.constructProp(q, pairs);
            assertEquals(0, Prop.getPropNames(q).length);
        }
        CPointer odd = ptr();
        assertEquals("Properties_and_values_must_come_in_pairs@prop",
            keyAt(() -> Prop.constructProp(odd, new String[] {"alpha", "1", "beta"})));
        assertEquals("Unknown_or_unsupported_property@prop",
            keyAt(() -> Prop.constructProp(odd, new String[] {"zeta", "1"})));
        assertEquals("JNI_exception@qnjstring", keyAt(() -> Prop.constructProp(odd, new String[] {"alpha", null})));
        assertEquals(0, odd.peer);

        // Release: twice is no failure; afterwards every method refuses the empty CPointer.
        CPointer r = list();
        Prop.cleanupProp(r);
        assertEquals(0, r.peer);
        Prop.cleanupProp(r);
        assertEquals(0, r.peer);
        assertEquals("Internal_error_JNI@qnjutil", keyAt(() -> Prop.got(r, "x")));
        assertEquals("Internal_error_JNI@qnjutil", keyAt(() -> Prop.constructProp(ptr(), r)));
        assertEquals("Internal_error_JNI@qnjutil", keyAt(() -> Prop.getPropNames(null)));
        // A box of another kind names the class expected.
        CPointer mesh = box("mesh");
        QnNativeException e = PropFixtures.nativeFailure(() -> Prop.getPropNames(mesh));
        assertEquals("Internal_error_JNI", e.getMessageAt(0).key);
        assertTrue(e.getMessageAt(0).detail.contains("qnbase::Prop"), e.getMessageAt(0).detail);
    }

    @Test
    void copiesChangeApartButShareObjects() {
        CPointer mesh = box("mesh");
        CPointer a = list();
        Prop.set(a, "x", 1);
        Prop.initMesh(a, "delta", mesh);
        Prop.check(a, "delta", false);
        assertEquals(2, PropFixtures.useCount(mesh));
        CPointer b = ptr();
        Prop.constructProp(b, a);
        assertEquals(3, PropFixtures.useCount(mesh));
        Prop.set(b, "x", 2);
        Prop.remove(b, "delta");
        assertEquals(1, Prop.getInt(a, "x"));
        assertTrue(PropFixtures.holds(a, "delta", -1, mesh));
        assertEquals(2, PropFixtures.useCount(mesh));
        // A refused copy into a filled target leaves the old list and the mesh's owners.
        CPointer c = list();
        assertEquals("Internal_error_JNI@qnjutil", keyAt(() -> Prop.constructProp(c, a)));
        assertEquals(0, Prop.getPropNames(c).length);
        assertEquals(2, PropFixtures.useCount(mesh));
        Prop.cleanupProp(b);
        Prop.cleanupProp(a);
        assertEquals(1, PropFixtures.useCount(mesh));
    }

    @Test
    void queriesTakeTheExactName() {
        CPointer p = list();
        Prop.set(p, "Max", 3);
        Prop.init(p, "ALPHA", 4);
        String[][] cases = {{"Max", "true"}, {"max", "false"}, {"MAX", "false"}, {"Ma", "false"}, {"alpha", "false"}};
        for (String[] c : cases) {
            assertEquals(Boolean.parseBoolean(c[1]), Prop.got(p, c[0]), c[0]);
            assertEquals(Boolean.parseBoolean(c[1]), Prop.isInt(p, c[0]), c[0]);
        }
        Prop.remove(p, "max");
        Prop.remove(p, "Ma");
        assertTrue(Prop.got(p, "Max"));
        // The unchecked value shows once check accepts it.
        Prop.check(p, "alpha", false);
        assertTrue(Prop.got(p, "alpha"));
        assertTrue(Prop.isInt(p, "alpha"));
        Prop.remove(p, "Max");
        assertArrayEquals(new String[] {"alpha"}, Prop.getPropNames(p));
        assertEquals("alphabet", Prop.getCanName(p, "ALPHAB"));
        assertEquals("alpha", Prop.getCanName(p, "alpha"));
        QnNativeException e = PropFixtures.nativeFailure(() -> Prop.getCanName(p, "Al"));
        assertEquals("Non_unique_completion_of_property_name", e.getMessageAt(0).key);
        assertEquals("al", param(e, "Property_name"));
        assertEquals("alpha alphabet", param(e, "Possible_completions"));
        e = PropFixtures.nativeFailure(() -> Prop.getCanName(p, "Zeta"));
        assertEquals("Unknown_or_unsupported_property", e.getMessageAt(0).key);
        assertEquals("zeta", param(e, "Property"));
    }

    @Test
    void typeTestsSeeExactlyTheCheckedType() {
        String[] tests = {"int", "double", "complex", "string", "vectorInt", "vectorDouble", "vectorString", "vector2Int",
            "array2DDouble", "prop", "solution"};
        CPointer inner = list();
        CPointer solution = box("solution");
        CPointer p = list();
        // Stored by set under the test's own name; the dense int matrix matches no test.
        Prop.set(p, "int", 1);
        Prop.set(p, "double", 1.0);
        Prop.set(p, "complex", 1.0, 2.0);
        Prop.set(p, "string", "s");
        Prop.set(p, "vectorInt", new int[] {1});
        Prop.set(p, "vectorDouble", new double[] {1});
        Prop.set(p, "vectorString", new String[] {"s"});
        Prop.set(p, "vector2Int", new int[][] {{1}});
        Prop.set(p, "array2DDouble", new double[][] {{1}});
        Prop.setProp(p, "prop", inner);
        Prop.setSolution(p, "solution", solution);
        Prop.set(p, "wide3D", new double[][][] {{{1}}});
        for (String stored : new String[] {"int", "double", "complex", "string", "vectorInt", "vectorDouble",
                 "vectorString", "vector2Int", "array2DDouble", "prop", "solution", "wide3D", "absent"}) {
            for (String test : tests) {
                assertEquals(stored.equals(test), typeTest(p, test, stored), stored + " by " + test);
            }
        }
        // Unchecked values are false everywhere.
        Prop.init(p, "delta", 1);
        for (String test : tests) assertFalse(typeTest(p, test, "delta"), test);
    }

    private static boolean typeTest(CPointer p, String test, String name) {
        return switch (test) {
            case "int" -> Prop.isInt(p, name);
            case "double" -> Prop.isDouble(p, name);
            case "complex" -> Prop.isComplex(p, name);
            case "string" -> Prop.isString(p, name);
            case "vectorInt" -> Prop.isVectorInt(p, name);
            case "vectorDouble" -> Prop.isVectorDouble(p, name);
            case "vectorString" -> Prop.isVectorString(p, name);
            case "vector2Int" -> Prop.isVector2Int(p, name);
            case "array2DDouble" -> Prop.isArray2DDouble(p, name);
            case "prop" -> Prop.isProp(p, name);
            default -> Prop.isSolution(p, name);
        };
    }

    @Test
    void validationAndDefaults() {
        CPointer p = list();
        Prop.init(p, "alpha", "12");
        Prop.init(p, "beta", "x");
        Prop.init(p, "multi", new double[] {1, 2});
        QnNativeException e = PropFixtures.nativeFailure(() -> Prop.assertChecked(p));
        assertEquals("Unknown_or_unsupported_property", e.getMessageAt(0).key);
        assertEquals("alpha beta multi", param(e, "Property"));
        // The check converts the text in place.
        Prop.check(p, "alpha", false);
        assertEquals(12, Prop.getInt(p, "alpha"));
        e = PropFixtures.nativeFailure(() -> Prop.check(p, "beta", false));
        assertEquals("Invalid_property_value", e.getMessageAt(0).key);
        assertEquals("beta", param(e, "Property_name"));
        assertEquals("x", param(e, "Property_value"));
        assertEquals("Property_not_given@prop", keyAt(() -> Prop.getDouble(p, "beta")));
        Prop.check(p, "multi", false);
        assertArrayEquals(new double[] {1, 2}, Prop.getVectorDouble(p, "multi"));
        Prop.remove(p, "beta");
        Prop.assertChecked(p);
        // Defaults: the registered default, none without useDefault, a name registered without checks.
        Prop.remove(p, "alpha");
        Prop.check(p, "alpha", false);
        assertFalse(Prop.got(p, "alpha"));
        Prop.check(p, "alpha", true);
        assertEquals(7, Prop.getInt(p, "alpha"));
        assertEquals("Unknown_or_unsupported_property@prop", keyAt(() -> Prop.check(p, "gamma", true)));
        assertEquals("Unknown_or_unsupported_property@prop", keyAt(() -> Prop.check(p, "Alpha", true)));
    }

    @Test
    void helpTextsAndTheListOfStringsCheck() {
        CPointer p = list();
        String one = Prop.typeDescr(p, "alpha");
        assertFalse(one.startsWith("1. "), one);
        assertTrue(one.endsWith("\n"), one);
        String[] lines = Prop.typeDescr(p, "multi").split("\n");
        assertEquals(2, lines.length);
        assertTrue(lines[0].startsWith("1. ") && lines[1].startsWith("2. "), String.join("|", lines));
        assertEquals("No check is applied on the value of property \"gamma\".\n", Prop.typeDescr(p, "gamma"));
        assertArrayEquals(new String[] {"red", "green"}, Prop.validStrings(p, "alphabet"));

        // The own check completes abbreviations after lower-casing; "delta" alone accepts anything.
        Prop.setChkVectorString(p, "delta", new String[] {"red", "green", "blue"});
        assertEquals(0, Prop.validStrings(p, "delta").length);
        assertEquals(0, Prop.descriptions(p, "delta").length);
        assertFalse(Prop.got(p, "delta"));
        Prop.init(p, "delta", new String[] {"RE", "gr", "blue"});
        Prop.check(p, "delta", false);
        assertArrayEquals(new String[] {"red", "green", "blue"}, Prop.getVectorString(p, "delta"));
        Prop.init(p, "delta", new String[] {"purple"});
        assertEquals("Invalid_property_value@prop", keyAt(() -> Prop.check(p, "delta", false)));
        // Its default, the empty list, fills an entry that has the check but no value.
        Prop.setChkVectorString(p, "fresh", new String[] {"red"});
        Prop.check(p, "fresh", true);
        assertEquals(0, Prop.getVectorString(p, "fresh").length);
        // No valid strings: any list passes unchanged; the check keeps an existing value.
        Prop.set(p, "colors", new String[] {"Any"});
        Prop.setChkVectorString(p, "colors", null);
        assertArrayEquals(new String[] {"Any"}, Prop.getVectorString(p, "colors"));
        Prop.init(p, "delta", "Purple");
        Prop.setChkVectorString(p, "delta", new String[0]);
        Prop.check(p, "delta", false);
        assertArrayEquals(new String[] {"Purple"}, Prop.getVectorString(p, "delta"));
    }

    /** processHash in Java: little-endian 32-bit words in pairs, arithmetic modulo 2^64. */
    static long processHash(double[] values) {
        long hash = 0;
        for (double v : values) {
            long bits = Double.doubleToRawLongBits(v);
            long first = bits & 0xffffffffL, second = bits >>> 32;
            hash = hash * 13 + first;
            hash += (second * 41) & 0xffffffffL;
        }
        return hash;
    }

    @Test
    void contentHash() {
        CPointer p = list();
        Random random = new Random(56);
        double[][] vectors = new double[6][];
        vectors[0] = new double[] {1.0, -2.5, Double.NaN, -0.0, 1e300};
        for (int k = 1; k < vectors.length; ++k) {
            vectors[k] = new double[1 + random.nextInt(2000)];
            for (int i = 0; i < vectors[k].length; ++i) vectors[k][i] = random.nextGaussian() * 1e6;
        }
        for (double[] v : vectors) {
            Prop.set(p, "v", v);
            assertEquals(processHash(v), Prop.getPropHash(p, "v"), "length " + v.length);
            // Unchecked values are hashed too.
            Prop.init(p, "delta", v);
            assertEquals(processHash(v), Prop.getPropHash(p, "delta"));
        }
        Prop.set(p, "v", new double[0]);
        assertEquals(0, Prop.getPropHash(p, "v"));
        Prop.set(p, "v", "text");
        assertEquals(0, Prop.getPropHash(p, "v"));
        PropFixtures.storeNative(p, "v", "nullMesh");
        assertEquals(0, Prop.getPropHash(p, "v"));
        assertEquals("Property_not_given@prop", keyAt(() -> Prop.getPropHash(p, "absent")));

        CPointer mesh = box("mesh");
        CPointer matrix = box("interpolation");
        Prop.initMesh(p, "delta", mesh);
        assertEquals(PropFixtures.checksum(mesh), Prop.getPropHash(p, "delta"));
        assertNotEquals(0, PropFixtures.checksum(mesh));
        Prop.initInterpolationMatrix(p, "delta", matrix);
        assertEquals(PropFixtures.checksum(matrix), Prop.getPropHash(p, "delta"));
    }
}

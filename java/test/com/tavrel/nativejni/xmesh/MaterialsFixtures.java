// The natives of the materials and thermodynamics tests (the stand-in's layouts and the
// results only those operations give) and the Java encoders of the argument text that the
// stand-in's log shows for the narrow and the wide form. The log, scripts of plain results,
// failures and latches are XmeshFixtures'.
package com.tavrel.nativejni.xmesh;

final class MaterialsFixtures {
    private MaterialsFixtures() {}

    /** The counts every property-package object made or initialised next checks indices against. */
    static native void setThermoLayout(int managers, int packages, int compounds, int phases);
    /** Groups, materials, variables, phases, variants, functions and terms of a database made next. */
    static native void setJdbLayout(int[] counts);
    static native void scriptWide(String op, String v);
    /** A wide result that every later call returns until reset. */
    static native void repeatWide(String op, String v);
    /** A shared list of narrow strings; null scripts a null pointer. */
    static native void scriptList(String op, String[] v);
    static native void scriptRows(String op, String[][] v);
    static native void scriptDoubleList(String op, double[] v);
    static native void scriptPair(String op, String first, String second);

    /** Resets the recorder and gives every index of the tables room. */
    static void reset() {
        XmeshFixtures.start();
        XmeshFixtures.reset();
        setThermoLayout(4, 4, 4, 4);
        setJdbLayout(new int[] {8, 8, 8, 8, 8, 8, 8});
    }

    private static boolean plain(char c) {
        return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\';
    }

    /** The log text of s in the narrow form: units above U+00FF become '_'. */
    static String n(String s) {
        StringBuilder b = new StringBuilder("\"");
        if (s != null) {
            for (char c : s.toCharArray()) {
                char u = c > 0xFF ? '_' : c;
                if (plain(u)) b.append(u);
                else b.append(String.format("\\x%02X", (int) u));
            }
        }
        return b.append('"').toString();
    }

    /** The log text of s in the wide form: its UTF-16 units unchanged. */
    static String w(String s) {
        StringBuilder b = new StringBuilder("u\"");
        if (s != null) {
            for (char c : s.toCharArray()) {
                if (plain(c)) b.append(c);
                else b.append(String.format("\\u%04X", (int) c));
            }
        }
        return b.append('"').toString();
    }

    /** The log text of a String[] in the narrow form. */
    static String n(String[] a) {
        StringBuilder b = new StringBuilder("[");
        if (a != null) {
            for (int i = 0; i < a.length; ++i) b.append(i > 0 ? ", " : "").append(n(a[i]));
        }
        return b.append(']').toString();
    }

    /** The log text of a double: its shortest form as the stand-in writes it, and its bits. */
    static String d(String shortest, double v) {
        return shortest + String.format("=0x%016X", Double.doubleToRawLongBits(v));
    }
}

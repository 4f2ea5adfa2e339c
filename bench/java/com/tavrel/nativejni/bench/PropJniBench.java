// The Java side of the property-list benchmarks: each loop crosses into native code from Java as
// the application does, through Prop or through the bare natives that the benchmark program
// registers, or stays in Java with a HashMap.
package com.tavrel.nativejni.bench;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.util.Prop;
import java.util.HashMap;

public final class PropJniBench {
    static {
        System.load(System.getProperty("tv.tvjni"));
    }

    private static final HashMap<String, Object> map = new HashMap<>();

    private PropJniBench() {}

    static native void bareSetVector(String name, double[] a);

    static native double[] bareGetVector(String name);

    static native void bareSetDouble(String name, double v);

    static native double bareGetDouble(String name);

    static native double[] bareRow(int i);

    /** Stores a and reads it back, n times; the sum of the lengths read. */
    public static long setGetVector(CPointer p, double[] a, int n) {
        long sum = 0;
        for (int k = 0; k < n; ++k) {
            Prop.set(p, "values", a);
            sum += Prop.getVectorDouble(p, "values").length;
        }
        return sum;
    }

    public static long setGetVectorBare(double[] a, int n) {
        long sum = 0;
        for (int k = 0; k < n; ++k) {
            bareSetVector("values", a);
            sum += bareGetVector("values").length;
        }
        return sum;
    }

    public static long setGetVectorMap(double[] a, int n) {
        long sum = 0;
        for (int k = 0; k < n; ++k) {
            map.put("values", a.clone());
            sum += ((double[]) map.get("values")).clone().length;
        }
        return sum;
    }

    public static double setGetDouble(CPointer p, int n) {
        double sum = 0;
        for (int k = 0; k < n; ++k) {
            Prop.set(p, "tolerance", (double) k);
            sum += Prop.getDouble(p, "tolerance");
        }
        return sum;
    }

    public static double setGetDoubleBare(int n) {
        double sum = 0;
        for (int k = 0; k < n; ++k) {
            bareSetDouble("tolerance", k);
            sum += bareGetDouble("tolerance");
        }
        return sum;
    }

    public static double setGetDoubleMap(int n) {
        double sum = 0;
        for (int k = 0; k < n; ++k) {
            map.put("tolerance", (double) k);
            sum += (Double) map.get("tolerance");
        }
        return sum;
    }

    /** Reads rows 0 .. rows - 1 of the jagged value one at a time. */
    public static double rowLoop(CPointer p, int rows) {
        double sum = 0;
        for (int i = 0; i < rows; ++i) sum += Prop.getVector2DblInd(p, "rows", i)[0];
        return sum;
    }

    public static double rowLoopBare(int rows) {
        double sum = 0;
        for (int i = 0; i < rows; ++i) sum += bareRow(i)[0];
        return sum;
    }
}

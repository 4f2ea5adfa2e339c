// The Java side of the materials benchmarks: each loop crosses into native code from Java as
// the application does, through Jdb and CapeOpenThermo or through the bare natives of the
// same signatures that the benchmark program registers.
package com.tavrel.nativejni.bench;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.xmesh.CapeOpenThermo;
import com.tavrel.nativejni.xmesh.Jdb;

public final class MaterialsJniBench {
    static {
        System.load(System.getProperty("tv.tvjni"));
    }

    private MaterialsJniBench() {}

    static native int bareNMatVars(CPointer ws, int material);

    static native String barePackageData(CPointer ws, int manager, int pkg, String key);

    public static long nMatVars(CPointer ws, int n) {
        long sum = 0;
        for (int k = 0; k < n; ++k) sum += Jdb.getNMatVars(ws, 1);
        return sum;
    }

    public static long nMatVarsBare(CPointer ws, int n) {
        long sum = 0;
        for (int k = 0; k < n; ++k) sum += bareNMatVars(ws, 1);
        return sum;
    }

    public static long packageData(CPointer ws, String key, int n) {
        long sum = 0;
        for (int k = 0; k < n; ++k) sum += CapeOpenThermo.getPackageData(ws, 1, 2, key).length();
        return sum;
    }

    public static long packageDataBare(CPointer ws, String key, int n) {
        long sum = 0;
        for (int k = 0; k < n; ++k) sum += barePackageData(ws, 1, 2, key).length();
        return sum;
    }
}

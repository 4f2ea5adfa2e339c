// The defaults of the geometry import options.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;

public final class GeomImporterJNI {
    private GeomImporterJNI() {}

    /**
     * Checks the import options of prop for three dimensions and fills the absent ones with
     * their defaults; a key that is no import option fails ("Unknown_or_unsupported_property").
     */
    public static native void getDefaults(CPointer prop);
}

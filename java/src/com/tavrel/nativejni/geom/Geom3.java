// The Java wrapper of a native geometry of space dimension 3.
package com.tavrel.nativejni.geom;

public class Geom3 extends Geom {
    Geom3() {}
}

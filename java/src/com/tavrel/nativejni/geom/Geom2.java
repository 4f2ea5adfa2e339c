// The Java wrapper of a native geometry of space dimension 2.
package com.tavrel.nativejni.geom;

public class Geom2 extends Geom {
    Geom2() {}
}

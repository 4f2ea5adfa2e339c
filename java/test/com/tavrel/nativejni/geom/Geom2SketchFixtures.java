// The natives of the sketch tests: the kernel parts they edit and draw, an empty virtual 2-D
// geometry, and the sketch update records that draw-edit representations go into.
package com.tavrel.nativejni.geom;

import com.tavrel.nativejni.CPointer;

public final class Geom2SketchFixtures {
    private Geom2SketchFixtures() {}

    /** The knots and control points of "spline", a cubic B-spline over [0, 3]. */
    public static final double[] SPLINE_KNOTS = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
    public static final double[][] SPLINE_CTRL = {{0, 0}, {1, 2}, {2, -1}, {3, 2}, {4, -1}, {5, 0}};

    /**
     * Stores a new box holding the named geometry into the empty p: "circle" (the disc of radius
     * 2 about the origin bounded by one closed edge, its vertex at (2, 0)), "twoCircles" (discs of
     * radius 1 about the origin and 2 about (5, 0), edges 0 and 1), "quarterArc" and "halfCircle"
     * (curve objects on the circle of radius 2 about the origin from angle 0 to pi / 2 and pi),
     * "halfEllipse" (the upper half of x^2 / 9 + y^2 = 1 from (3, 0) to (-3, 0)), "spline" (the
     * curve object of SPLINE_KNOTS and SPLINE_CTRL over [0, 3]), "splitSquare" ([0, 3]^2 with
     * vertices (0,0), (1,0), (2,0), (3,0), (3,3), (0,3), edge i from vertex i to i + 1),
     * "fourArcs" (the disc of radius 2 bounded by four quarter arcs of one circle) and
     * "emptyVirtual" (a virtual 2-D geometry over nothing yet).
     */
    public static native void makeGeom(String name, CPointer p);

    /** A free-drawing update record into the empty p, with count representations for object (none when count < 0). */
    public static native void makeFreeRecord(CPointer p, int object, int count);

    /** A selection update record into the empty p. */
    public static native void makeSelectionRecord(CPointer p);

    /**
     * Representation index of object in the free-drawing record: row 0 its vertex and edge
     * counts, then x, y of each vertex, then kind, start and end vertex of each edge.
     */
    public static native double[][] repOf(CPointer record, int object, int index);
}

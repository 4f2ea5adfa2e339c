// The interpolation matrix from Java: rows read into Java arrays with their checks, integer
// rows filled from a property list, scaling through a shared work space.
package com.tavrel.nativejni.mesh;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.util.Prop;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class InterpolationMatrixJNITest {
    private final List<CPointer> matrices = new ArrayList<>();
    private CPointer list;
    private CPointer m;

    @BeforeEach
    void setUp() {
        MeshFixtures.reset();
        list = new CPointer();
        Prop.constructProp(list);
        m = matrix();
        MeshFileFixtures.fillMatrix(m);
    }

    @AfterEach
    void tearDown() {
        for (CPointer p : matrices) InterpolationMatrix.cleanupWS(p);
        Prop.cleanupProp(list);
    }

    private CPointer matrix() {
        CPointer p = new CPointer();
        InterpolationMatrix.initWS(p);
        matrices.add(p);
        return p;
    }

    private int[] intRow(int row) {
        int[] out = new int[InterpolationMatrix.getIntegerNCols(m, row)];
        InterpolationMatrix.getIntegerRow(m, row, out.length, out);
        return out;
    }

    @Test
    void rowsReadIntoTheStartOfTheJavaArray() {
        assertEquals(3, InterpolationMatrix.getNRows(m));
        assertArrayEquals(new int[] {3, 1, 0}, new int[] {InterpolationMatrix.getNCols(m, 0),
                                                          InterpolationMatrix.getNCols(m, 1),
                                                          InterpolationMatrix.getNCols(m, 2)});
        double[] d = {-1, -1, -1, -1};
        InterpolationMatrix.getRow(m, 0, 0, d);
        assertArrayEquals(new double[] {-1, -1, -1, -1}, d);
        InterpolationMatrix.getRow(m, 0, 2, d);
        assertArrayEquals(new double[] {1, 2, -1, -1}, d);
        InterpolationMatrix.getRow(m, 2, 0, d);
        assertEquals(3, InterpolationMatrix.getIntegerNRows(m));
        int[] i = {0, 0, 0, 0};
        InterpolationMatrix.getIntegerRow(m, 2, 3, i);
        assertArrayEquals(new int[] {9, 10, 11, 0}, i);
        assertEquals(0, InterpolationMatrix.getNRows(matrix()));
    }

    @Test
    void rowCountAndTargetAreCheckedBeforeAnythingIsWritten() {
        double[] d = {-1, -1};
        int[] i = {-1, -1};
        Runnable[] bad = {
            () -> InterpolationMatrix.getRow(m, -1, 0, d),
            () -> InterpolationMatrix.getRow(m, 3, 0, d),
            () -> InterpolationMatrix.getRow(m, 1, 2, new double[5]),
            () -> InterpolationMatrix.getRow(m, 0, 3, d),
            () -> InterpolationMatrix.getRow(m, 0, -1, d),
            () -> InterpolationMatrix.getRow(m, 0, 1, null),
            () -> InterpolationMatrix.getIntegerRow(m, 3, 0, i),
            () -> InterpolationMatrix.getIntegerRow(m, 0, 3, new int[5]),
            () -> InterpolationMatrix.getIntegerRow(m, 2, 3, i),
            () -> InterpolationMatrix.getIntegerRow(m, 0, 0, null),
            () -> InterpolationMatrix.getNCols(m, 3),
            () -> InterpolationMatrix.getIntegerNCols(m, -1),
        };
        for (int k = 0; k < bad.length; ++k)
            assertEquals("Internal_error_mesh_processing", MeshFixtures.key(bad[k]), "case " + k);
        assertArrayEquals(new double[] {-1, -1}, d);
        assertArrayEquals(new int[] {-1, -1}, i);
    }

    @Test
    void initFromIntArrayCutsToOneRowFromTheList() {
        Prop.set(list, "ids", new int[] {3, 1, 4});
        InterpolationMatrix.initFromIntArray(m, list, "ids");
        assertEquals(1, InterpolationMatrix.getIntegerNRows(m));
        assertArrayEquals(new int[] {3, 1, 4}, intRow(0));
        assertEquals(3, InterpolationMatrix.getNRows(m));

        // A name neither present nor known: the check fails and nothing changes.
        CPointer other = matrix();
        MeshFileFixtures.fillMatrix(other);
        assertEquals("Unknown_or_unsupported_property",
                     MeshFixtures.key(() -> InterpolationMatrix.initFromIntArray(other, list, "nosuchname")));
        assertEquals(3, InterpolationMatrix.getIntegerNRows(other));

        // A value of another type fails in the read, after the cut: one row, its old content.
        Prop.set(list, "ids", 2.5);
        assertEquals("Internal_error_property_processing",
                     MeshFixtures.key(() -> InterpolationMatrix.initFromIntArray(other, list, "ids")));
        assertEquals(1, InterpolationMatrix.getIntegerNRows(other));
        CPointer saved = m;
        m = other;
        assertArrayEquals(new int[] {7, 8}, intRow(0));
        m = saved;

        // An absent name whose validator has a default takes it.
        InterpolationMatrix.initFromIntArray(other, list, "meshfileids");
        assertEquals(1, InterpolationMatrix.getIntegerNRows(other));
        m = other;
        assertArrayEquals(new int[] {6}, intRow(0));
        m = saved;

        // An empty matrix gets its one row.
        CPointer empty = matrix();
        Prop.set(list, "ids", new int[0]);
        InterpolationMatrix.initFromIntArray(empty, list, "ids");
        assertEquals(1, InterpolationMatrix.getIntegerNRows(empty));
        assertEquals(0, InterpolationMatrix.getIntegerNCols(empty, 0));
    }

    @Test
    void scaleThroughAProxyIsSeenThroughTheOtherAndTheList() {
        CPointer b = matrix();
        InterpolationMatrix.initProxy(m, b);
        Prop.initInterpolationMatrix(list, "meshfileany", m);
        long before = Prop.getPropHash(list, "meshfileany");
        InterpolationMatrix.scale(b, 2.0);
        double[] d = new double[3];
        InterpolationMatrix.getRow(m, 0, 3, d);
        assertArrayEquals(new double[] {2, 4, 6}, d);
        assertArrayEquals(new int[] {7, 8}, intRow(0));
        assertNotEquals(before, Prop.getPropHash(list, "meshfileany"));

        CPointer c = matrix();
        InterpolationMatrix.updateFromProxy(c, m);
        InterpolationMatrix.scale(c, 0.5);
        InterpolationMatrix.getRow(b, 1, 1, d);
        assertEquals(4.5, d[0]);
        assertEquals("Internal_error_JNI", MeshFixtures.key(() -> InterpolationMatrix.initWS(m)));
        CPointer none = new CPointer();
        InterpolationMatrix.cleanupWS(none);
        assertEquals("Internal_error_JNI", MeshFixtures.key(() -> InterpolationMatrix.getNRows(none)));
    }
}

// Nastran entries from Java: wrappers made by the reader's getEntries share its entries, and
// the getters read identifiers, tags, entities and typed properties.
package com.tavrel.nativejni.mesh;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class NastranEntryJNITest {
    private CPointer reader;
    private final List<NastranEntryJNI> wrappers = new ArrayList<>();

    @BeforeEach
    void setUp() {
        MeshFixtures.reset();
        reader = new CPointer();
        NastranReaderJNI.createNastranReader(reader, "/no/such/model.nas");
    }

    @AfterEach
    void tearDown() {
        for (NastranEntryJNI e : wrappers) NastranEntryJNI.cleanupNastranEntry(e.getCPointer());
        NastranReaderJNI.cleanupNastranReader(reader);
    }

    private NastranEntryJNI[] entries() {
        NastranEntryJNI[] out = NastranReaderJNI.getEntries(reader);
        wrappers.addAll(Arrays.asList(out));
        return out;
    }

    @Test
    void getEntriesSharesTheReadersEntries() {
        assertEquals(0, entries().length);
        MeshFileFixtures.addNastranEntries(reader, 2);
        NastranEntryJNI[] a = entries(), b = entries();
        assertEquals(2, a.length);
        assertNotSame(a[0], b[0]);
        assertTrue(MeshFixtures.sameObject(a[1].getCPointer(), b[1].getCPointer()));
        NastranEntryJNI.setModelTag(a[1].getCPointer(), "m\u00e9\u0141");
        assertEquals("m\u00e9_", NastranEntryJNI.getModelTag(b[1].getCPointer()));
        NastranEntryJNI.updateEntities(b[1].getCPointer(), 10);
        int[] sel = {-1, -1, -1};
        NastranEntryJNI.getSelEntities(a[1].getCPointer(), sel);
        assertArrayEquals(new int[] {11, 12, -1}, sel);
        // The entries outlive the reader.
        NastranReaderJNI.cleanupNastranReader(reader);
        assertEquals(101, NastranEntryJNI.getId(a[1].getCPointer()));
    }

    @Test
    void gettersReadEveryKindOfProperty() {
        MeshFileFixtures.addNastranEntries(reader, 1);
        CPointer e = entries()[0].getCPointer();
        assertEquals(100, NastranEntryJNI.getId(e));
        assertEquals("SET0", NastranEntryJNI.getTag(e));
        assertEquals("", NastranEntryJNI.getModelTag(e));
        assertEquals(2, NastranEntryJNI.getSelDim(e));
        assertEquals(2, NastranEntryJNI.getNumSelEntities(e));
        assertEquals(5, NastranEntryJNI.getNumProperties(e));
        assertEquals("PID", NastranEntryJNI.getPropertyTag(e, 0));
        assertEquals(5, NastranEntryJNI.getIntPropertyVal(e, 0));
        assertEquals(0.25, NastranEntryJNI.getDblPropertyVal(e, 1));
        assertEquals("shell", NastranEntryJNI.getStrPropertyVal(e, 2));
        assertArrayEquals(new double[] {1.5, -2}, NastranEntryJNI.getDblArrPropertyVal(e, 3));
        assertArrayEquals(new double[0], NastranEntryJNI.getDblArrPropertyVal(e, 4));
        Runnable[] bad = {
            () -> NastranEntryJNI.getIntPropertyVal(e, 1),
            () -> NastranEntryJNI.getStrPropertyVal(e, 0),
            () -> NastranEntryJNI.getDblArrPropertyVal(e, 2),
            () -> NastranEntryJNI.getPropertyTag(e, 5),
            () -> NastranEntryJNI.getDblPropertyVal(e, -1),
            () -> NastranEntryJNI.getSelEntities(e, null),
        };
        for (int i = 0; i < bad.length; ++i)
            assertEquals("Internal_error_mesh_processing", MeshFixtures.key(bad[i]), "case " + i);
        // A shorter array: the VM's index exception, nothing copied.
        int[] one = {-1};
        assertThrows(ArrayIndexOutOfBoundsException.class, () -> NastranEntryJNI.getSelEntities(e, one));
        assertEquals(-1, one[0]);
    }

    @Test
    void manyEntriesAndEmptyWorkSpaces() {
        MeshFileFixtures.addNastranEntries(reader, 1000);
        NastranEntryJNI[] all = entries();
        assertEquals(1000, all.length);
        assertEquals(1099, NastranEntryJNI.getId(all[999].getCPointer()));
        CPointer own = new CPointer();
        NastranEntryJNI.createNastranEntry(own);
        assertEquals(0, NastranEntryJNI.getNumProperties(own));
        assertEquals("Internal_error_JNI", MeshFixtures.key(() -> NastranEntryJNI.createNastranEntry(own)));
        NastranEntryJNI.cleanupNastranEntry(own);
        NastranEntryJNI.cleanupNastranEntry(own);
        assertEquals("Internal_error_JNI", MeshFixtures.key(() -> NastranEntryJNI.getId(own)));
        // A reader box of another reader.
        CPointer other = new CPointer();
        ThreeMFReaderJNI.createThreeMFReader(other);
        assertEquals("Internal_error_JNI", MeshFixtures.key(() -> NastranReaderJNI.getEntries(other)));
        ThreeMFReaderJNI.cleanUp(other);
    }
}

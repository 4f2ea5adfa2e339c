// Conversion of any reader into meshes from Java: what getNofMeshes and getMeshes report, the
// checks that come before anything is stored, and meshes that outlive their reader.
package com.tavrel.nativejni.mesh;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.server.QnRunnable;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class MeshImporterJNITest {
    private static final String CONVERT = "SectionwiseReader::convertToMeshes";
    private MeshFixtures.Made made;
    private CPointer reader;

    @BeforeEach
    void setUp() {
        MeshFixtures.reset();
        made = new MeshFixtures.Made();
        reader = new CPointer();
        SectionwiseReaderJNI.createSectionwiseReader(reader, "/no/such/file.mphtxt");
    }

    @AfterEach
    void tearDown() {
        SectionwiseReaderJNI.cleanupSectionwiseReader(reader);
        made.cleanup();
    }

    private void convert() {
        MeshImporterJNI.convertToMeshes(reader, made.list(), made.list(), null, null);
    }

    @Test
    void reportsWhatTheReaderHoldsAlsoBeforeAConversion() {
        assertEquals(0, MeshImporterJNI.getNofMeshes(reader));
        MeshImporterJNI.getMeshes(reader, new CPointer[0]);
        convert();
        assertEquals(0, MeshImporterJNI.getNofMeshes(reader));
        MeshFileFixtures.scriptMeshes(CONVERT, new String[] {"square", "cube"});
        convert();
        assertEquals(2, MeshImporterJNI.getNofMeshes(reader));
        String[] log = MeshFixtures.log();
        assertTrue(log[log.length - 1].startsWith(CONVERT + "("), log[log.length - 1]);
        // No run information given: a temporary one, bound to no runnable.
        String[] flags = MeshFixtures.flags();
        assertEquals("-", flags[flags.length - 1]);
    }

    @Test
    void meshesAreSharedAndOutliveTheReader() {
        MeshFileFixtures.scriptMeshes(CONVERT, new String[] {"square", "cube"});
        convert();
        CPointer[] targets = {made.box("emptymesh"), made.box("emptymesh")};
        MeshImporterJNI.getMeshes(reader, targets);
        CPointer again = made.box("emptymesh");
        MeshImporterJNI.getMeshes(reader, new CPointer[] {again, made.box("emptymesh")});
        assertTrue(MeshFixtures.sameObject(targets[0], again));
        SectionwiseReaderJNI.cleanupSectionwiseReader(reader);
        assertEquals(9, Mesh.getNumMeshVtx(targets[0]));
        assertEquals(8, Mesh.getNumMeshVtx(targets[1]));
    }

    @Test
    void aBadArrayStoresNothing() {
        MeshFileFixtures.scriptMeshes(CONVERT, new String[] {"square", "cube"});
        convert();
        CPointer first = made.box("emptymesh");
        Object[][] cases = {
            {"JNI_exception", new CPointer[] {first}},
            {"JNI_exception", new CPointer[] {first, made.box("emptymesh"), made.box("emptymesh")}},
            {"Internal_error_JNI", new CPointer[] {first, null}},
            {"Internal_error_JNI", new CPointer[] {first, new CPointer()}},
            {"Internal_error_JNI", new CPointer[] {first, made.box("prop")}},
        };
        for (Object[] c : cases) {
            assertEquals(c[0], MeshFixtures.key(() -> MeshImporterJNI.getMeshes(reader, (CPointer[]) c[1])));
            assertFalse(MeshFixtures.holdsObject(first));
        }
        assertEquals("JNI_exception", MeshFixtures.key(() -> MeshImporterJNI.getMeshes(reader, null)));
    }

    @Test
    void runInformationIsBoundAndCarriesACancel() throws InterruptedException {
        QnRunnable runnable = new QnRunnable();
        CPointer info = new CPointer();
        runnable.createRunInfo(info);
        try {
            runnable.initRun(info, false, true);
            CPointer a = made.list(), b = made.list();
            MeshImporterJNI.convertToMeshes(reader, a, b, runnable, info);
            MeshImporterJNI.convertToMeshes(reader, a, b, runnable, new CPointer());
            String[] flags = MeshFixtures.flags();
            assertEquals("r", flags[flags.length - 2]);
            assertEquals("-", flags[flags.length - 1]);
            MeshFixtures.latch(CONVERT);
            AtomicReference<String> key = new AtomicReference<>();
            Thread t = new Thread(
                () -> key.set(MeshFixtures.key(() -> MeshImporterJNI.convertToMeshes(reader, a, b, runnable, info))));
            t.start();
            assertTrue(MeshFixtures.awaitLatched(CONVERT, 1, 10000));
            runnable.cancel(info);
            t.join(10000);
            assertEquals("<CANCEL>", key.get());
        } finally {
            runnable.cleanupWS(info);
        }
    }

    @Test
    void failuresPassUnchanged() {
        MeshFixtures.fail(CONVERT, MeshFixtures.EXCEPTION, "<CANCEL>");
        assertEquals("<CANCEL>", MeshFixtures.key(this::convert));
        CPointer mesh = made.mesh("square");
        assertEquals("Internal_error_JNI", MeshFixtures.key(() -> MeshImporterJNI.getNofMeshes(mesh)));
        assertEquals("Internal_error_JNI", MeshFixtures.key(() -> MeshImporterJNI.getNofMeshes(new CPointer())));
        assertEquals("Internal_error_JNI",
                     MeshFixtures.key(() -> MeshImporterJNI.convertToMeshes(reader, mesh, made.list(), null, null)));
    }
}

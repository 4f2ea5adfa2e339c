// The mesh error log from Java: a log that a property list shares into the work space, read
// back through all 16 getters and compared with the same exception thrown through the frame.
package com.tavrel.nativejni.mesh;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.util.Prop;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class MeshErrorLogJNITest {
    private CPointer list;
    private CPointer log;

    @BeforeEach
    void setUp() {
        MeshFixtures.reset();
        list = new CPointer();
        Prop.constructProp(list);
        MeshFileFixtures.putErrorLog(list, "errorlog");
        log = new CPointer();
        MeshErrorLogJNI.initWS(log);
    }

    @AfterEach
    void tearDown() {
        MeshErrorLogJNI.cleanupWS(log);
        Prop.cleanupProp(list);
    }

    @Test
    void errorsReadBackAsTheFrameThrowsThem() {
        Prop.getMeshErrorLog(list, "errorlog", log);
        QnNativeException thrown = MeshFixtures.failure(MeshFileFixtures::throwLoggedError);
        assertTrue(MeshErrorLogJNI.hasProblems(log));
        assertEquals(2, MeshErrorLogJNI.nErrors(log));
        assertEquals(thrown.getNMessages(), MeshErrorLogJNI.errorDepth(log, 0));
        assertEquals(3, MeshErrorLogJNI.errorDepth(log, 0));
        for (int l = 0; l < thrown.getNMessages(); ++l) {
            QnNativeException.Message m = thrown.getMessageAt(l);
            String at = "level " + l;
            assertEquals(m.key, MeshErrorLogJNI.getErrorMessage(log, 0, l), at);
            assertEquals(m.detail == null ? "" : m.detail, MeshErrorLogJNI.getErrorDetail(log, 0, l), at);
            assertEquals(m.file, MeshErrorLogJNI.getErrorFile(log, 0, l), at);
            assertEquals(m.line, MeshErrorLogJNI.getErrorLine(log, 0, l), at);
            assertEquals(m.parameters.size(), MeshErrorLogJNI.nErrorParams(log, 0, l), at);
            for (int p = 0; p < m.parameters.size(); ++p) {
                assertEquals(m.parameters.get(p)[0], MeshErrorLogJNI.getErrorParamFirst(log, 0, l, p), at);
                // The frame decodes parameter bytes as UTF-8, the log's getters one unit per
                // byte: the one Latin-1 value is compared below.
                if (m.parameters.get(p)[1].chars().allMatch(c -> c < 0x80))
                    assertEquals(m.parameters.get(p)[1], MeshErrorLogJNI.getErrorParamSecond(log, 0, l, p), at);
            }
        }
        // Latin-1 parameter text arrives one unit per byte; the line is text.
        assertEquals("e\u00e9", MeshErrorLogJNI.getErrorParamSecond(log, 0, 0, 0));
        assertEquals("108", MeshErrorLogJNI.getErrorLine(log, 0, 1));
        assertEquals("Invalid_mesh", MeshErrorLogJNI.getErrorMessage(log, 1, 0));
    }

    @Test
    void warningsReadBackByLevel() {
        Prop.getMeshErrorLog(list, "errorlog", log);
        assertEquals(2, MeshErrorLogJNI.nWarnings(log));
        assertEquals(2, MeshErrorLogJNI.warningDepth(log, 0));
        assertEquals(1, MeshErrorLogJNI.warningDepth(log, 1));
        Object[][] levels = {
            {0, 0, "Skewed_elements", "skew", 2, 11},
            {0, 1, "Low_quality", "qual", 3, 0},
            {1, 0, "Small_edge", "edge", 1, 4},
        };
        for (Object[] c : levels) {
            int w = (Integer) c[0], l = (Integer) c[1];
            assertArrayEquals(new Object[] {c[2], c[3], c[4], c[5]},
                              new Object[] {MeshErrorLogJNI.getWarningMessage(log, w, l),
                                            MeshErrorLogJNI.getWarningTag(log, w, l),
                                            MeshErrorLogJNI.getWarningDim(log, w, l),
                                            MeshErrorLogJNI.getWarningEntIx(log, w, l)},
                              w + "/" + l);
        }
    }

    @Test
    void anEmptyWorkSpaceAndIndicesOutsideTheirRangesFail() {
        // initWS made no log yet.
        assertEquals("Internal_error_mesh_processing", MeshFixtures.key(() -> MeshErrorLogJNI.nErrors(log)));
        assertEquals("Internal_error_mesh_processing", MeshFixtures.key(() -> MeshErrorLogJNI.hasProblems(log)));
        Prop.getMeshErrorLog(list, "errorlog", log);
        Runnable[] outside = {
            () -> MeshErrorLogJNI.errorDepth(log, 2),
            () -> MeshErrorLogJNI.errorDepth(log, -1),
            () -> MeshErrorLogJNI.getErrorMessage(log, 0, 3),
            () -> MeshErrorLogJNI.getErrorDetail(log, 1, 1),
            () -> MeshErrorLogJNI.getErrorParamFirst(log, 0, 0, 1),
            () -> MeshErrorLogJNI.getErrorParamSecond(log, 0, 1, 0),
            () -> MeshErrorLogJNI.warningDepth(log, 2),
            () -> MeshErrorLogJNI.getWarningTag(log, 1, 1),
            () -> MeshErrorLogJNI.getWarningEntIx(log, -1, 0),
        };
        for (int i = 0; i < outside.length; ++i) {
            QnNativeException e = MeshFixtures.failure(outside[i]);
            assertEquals("Internal_error_mesh_processing", e.getMessageAt(0).key, "case " + i);
            assertTrue(e.getMessageAt(0).detail != null && !e.getMessageAt(0).detail.isEmpty(), "case " + i);
        }
        assertEquals("Internal_error_JNI", MeshFixtures.key(() -> MeshErrorLogJNI.initWS(log)));
        CPointer empty = new CPointer();
        MeshErrorLogJNI.cleanupWS(empty);
        assertEquals("Internal_error_JNI", MeshFixtures.key(() -> MeshErrorLogJNI.nErrors(empty)));
    }
}

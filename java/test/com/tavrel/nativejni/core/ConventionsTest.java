// The exception frame and the work-space box that every native method follows.
package com.tavrel.nativejni.core;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.BlockSerialization;
import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.InPlaceBlockSerialization;
import com.tavrel.nativejni.QnLoad;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.SerializableProxy;
import com.tavrel.nativejni.server.QnRunnable;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

class ConventionsTest {
    @BeforeAll
    static void setUp() {
        Fixtures.register();
    }

    @Test
    void frameTurnsEachFailureIntoOneJavaException() {
        // kind, key, detail (null: none)
        Object[][] cases = {
            {0, "Test_failure", ""},
            {1, "Out_of_memory_test", ""},
            {2, "Internal_error_test", "broken rule"},
            {3, "Internal_error_test", ""},
        };
        for (Object[] c : cases) {
            int kind = (Integer) c[0];
            QnNativeException e = Fixtures.nativeFailure(() -> assertEquals(0, Fixtures.fail(kind)));
            String where = "kind " + kind;
            assertEquals(c[1], e.getMessage(), where);
            assertEquals(1, e.getNMessages(), where);
            assertEquals(c[1], e.getMessageAt(0).key, where);
            assertEquals(c[2], e.getMessageAt(0).detail, where);
            assertEquals("jnicore_natives", e.getMessageAt(0).file, where);
            assertFalse(e.getMessageAt(0).line.isEmpty(), where);
        }
        assertEquals("0", Fixtures.nativeFailure(() -> Fixtures.fail(0)).getMessageAt(0).parameters.get(0)[1]);
        assertEquals(7, Fixtures.fail(-1));
    }

    @Test
    void cancelsAndPendingJavaExceptionsPassUnchanged() {
        QnNativeException cancel = Fixtures.nativeFailure(() -> Fixtures.fail(4));
        assertTrue(cancel.getMessage().startsWith("<CANCEL>"), cancel.getMessage());
        IllegalStateException pending = assertThrows(IllegalStateException.class, () -> Fixtures.fail(5));
        assertEquals("from Java", pending.getMessage());
    }

    @Test
    void createTwiceKeepsTheFirstObject() {
        CPointer p = new CPointer();
        Fixtures.makeVectorInt(p, new int[] {1, 2});
        long peer = p.peer;
        assertEquals("Internal_error_JNI", Fixtures.nativeFailure(() -> Fixtures.makeVectorInt(p, new int[] {3})).getMessage());
        assertEquals(peer, p.peer);
        assertArrayEquals(new int[] {1, 2}, Fixtures.vectorIntValues(p));
        SerializableProxy.cleanupWS(p);
    }

    @Test
    void cleanupTwiceIsHarmlessAndUseAfterItFails() {
        CPointer p = new CPointer();
        Fixtures.makeVectorInt(p, new int[] {1});
        SerializableProxy.cleanupWS(p);
        assertEquals(0, p.peer);
        SerializableProxy.cleanupWS(p);
        assertEquals(0, p.peer);
        QnNativeException e = Fixtures.nativeFailure(() -> BlockSerialization.init(p));
        assertEquals("Internal_error_JNI", e.getMessage());
        assertEquals("qnjutil", e.getMessageAt(0).file);
    }

    @Test
    void aBoxOfAnotherFamilyOrSubclassIsRefusedByName() {
        CPointer info = new CPointer();
        QnRunnable runnable = new QnRunnable();
        runnable.createRunInfo(info);
        QnNativeException e = Fixtures.nativeFailure(() -> QnLoad.getNofObjs(info));
        assertEquals("Internal_error_JNI", e.getMessage());
        assertEquals("Expected qnbase::FileHandler", e.getMessageAt(0).detail);
        runnable.cleanupWS(info);

        CPointer image = new CPointer();
        Fixtures.makeImage(image, 2, 2);
        CPointer ws = new CPointer();
        e = Fixtures.nativeFailure(() -> InPlaceBlockSerialization.createWS(ws, image));
        assertEquals("Expected qnbase::InPlaceSerializable", e.getMessageAt(0).detail);
        assertEquals(0, ws.peer);

        CPointer vector = new CPointer();
        Fixtures.makeVectorInt(vector, new int[] {1});
        e = Fixtures.nativeFailure(() -> InPlaceBlockSerialization.createWS(ws, vector));
        assertEquals("Expected qnbase::InPlaceSerializable", e.getMessageAt(0).detail);
        assertEquals(0, ws.peer);
        SerializableProxy.cleanupWS(vector);
        SerializableProxy.cleanupWS(image);
    }

    @Test
    void aProxyOutlivesTheCleanupOfItsSource() {
        CPointer a = new CPointer(), b = new CPointer();
        Fixtures.makeVectorInt(a, new int[] {4, 5, 6});
        SerializableProxy.initSerializableProxy(b);
        assertNull(Fixtures.vectorIntValues(b));
        Fixtures.initProxy(a, b);
        assertTrue(Fixtures.sameObject(a, b));
        SerializableProxy.cleanupWS(a);
        assertArrayEquals(new int[] {4, 5, 6}, Fixtures.vectorIntValues(b));
        SerializableProxy.cleanupWS(b);
    }

    @Test
    void sharedPointerVectorsTakeEmptyPeersAndRefuseNullsAndLengths() {
        CPointer a = new CPointer(), empty = new CPointer();
        Fixtures.makeVectorInt(a, new int[] {9});
        assertArrayEquals(new boolean[] {true, false}, Fixtures.handOver(new CPointer[] {a, empty}, null));
        assertEquals("JNI_exception", Fixtures.nativeFailure(() -> Fixtures.handOver(new CPointer[] {a, null}, null)).getMessage());

        CPointer p1 = new CPointer(), p2 = new CPointer();
        SerializableProxy.initSerializableProxy(p1);
        SerializableProxy.initSerializableProxy(p2);
        assertEquals("JNI_exception",
            Fixtures.nativeFailure(() -> Fixtures.handOver(new CPointer[] {a}, new CPointer[] {p1, p2})).getMessage());
        assertNull(Fixtures.vectorIntValues(p1));
        // A target without a box stops the hand-over before any target is filled.
        assertEquals("Internal_error_JNI",
            Fixtures.nativeFailure(() -> Fixtures.handOver(new CPointer[] {a, a}, new CPointer[] {p1, empty})).getMessage());
        assertNull(Fixtures.vectorIntValues(p1));
        Fixtures.handOver(new CPointer[] {a, empty}, new CPointer[] {p1, p2});
        assertTrue(Fixtures.sameObject(a, p1));
        assertNull(Fixtures.vectorIntValues(p2));
        for (CPointer p : new CPointer[] {a, p1, p2}) SerializableProxy.cleanupWS(p);
    }

    @Test
    void newWrappersShareTheObject() {
        CPointer a = new CPointer();
        Fixtures.makeVectorInt(a, new int[] {1, 1, 2});
        Wrapper w = (Wrapper) Fixtures.newWrapper(a, "com/tavrel/nativejni/core/Wrapper");
        assertTrue(Fixtures.sameObject(a, w.getCPointer()));
        assertThrows(NoClassDefFoundError.class, () -> Fixtures.newWrapper(a, "com/tavrel/nativejni/core/Missing"));
        // A class without the factory: the VM's own error reaches the caller.
        assertThrows(NoSuchMethodError.class, () -> Fixtures.newWrapper(a, "com/tavrel/nativejni/CPointer"));
        SerializableProxy.cleanupWS(a);
        SerializableProxy.cleanupWS(w.getCPointer());
    }
}

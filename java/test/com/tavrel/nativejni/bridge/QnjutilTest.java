// Work-space pointers, class lookup through the registered loader and native failures in Java.
package com.tavrel.nativejni.bridge;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.util.QnCallbackManager;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class QnjutilTest {
    static {
        System.load(System.getProperty("tv.libdir") + "/libtvjnitest.so");
    }

    static native void initIDs();
    static native Class<?> findClass(String slashName);
    static native boolean exceptionPending();
    static native void setWsPtr(Object obj, long value);
    static native long getWsPtr(Object obj);
    static native long getWsPtrOrNull(Object obj);
    static native void setNullWsPtr(Object obj);
    static native int throwThree();
    static native int throwKey(String key);
    static native int throwEmpty();
    static native int callThrough(Runnable r);

    /** Records the names asked for and maps some to other classes. */
    static class TestLoader extends ClassLoader {
        final List<String> asked = new ArrayList<>();
        final java.util.Map<String, Class<?>> mapped = new java.util.HashMap<>();

        TestLoader() {
            super(QnjutilTest.class.getClassLoader());
        }

        @Override
        public Class<?> loadClass(String name) throws ClassNotFoundException {
            asked.add(name);
            Class<?> c = mapped.get(name);
            return c != null ? c : super.loadClass(name);
        }
    }

    /** Stands in for QnNativeException with a setter that fails. */
    public static class FailingSetterException extends RuntimeException {
        public FailingSetterException(String m) {
            super(m);
        }

        public static void setNMessages(int n) {}
        public static void setMessage(int i, String s) {}
        public static void setNParameters(int i, int n) {}
        public static void setParameterPair(int i, int j, String a, String b) {}
        public static void setDetail(int i, String s) {
            throw new IllegalStateException("setter failed");
        }
        public static void setFile(int i, String s) {}
        public static void setLine(int i, String s) {}
        public static void clear() {}
    }

    TestLoader loader;

    @BeforeEach
    void register() {
        loader = new TestLoader();
        QnCallbackManager.setCallbackLoader(loader);
        initIDs();
    }

    @AfterEach
    void unregister() {
        QnCallbackManager.setCallbackLoader(QnjutilTest.class.getClassLoader());
    }

    @Test
    void findClassGoesThroughTheLoaderWithDottedNames() {
        assertSame(CPointer.class, findClass("com/tavrel/nativejni/CPointer"));
        assertSame(String.class, findClass("java.lang.String"));
        assertTrue(loader.asked.contains("com.tavrel.nativejni.CPointer"));
        assertTrue(loader.asked.contains("java.lang.String"));
        assertNull(findClass("no/such/Clazz"));
        assertFalse(exceptionPending());
    }

    @Test
    void withoutLoaderNothingIsFoundAndFailuresStillReachJava() {
        QnCallbackManager.setCallbackLoader(null);
        assertNull(findClass("java/lang/String"));
        RuntimeException e = assertThrows(RuntimeException.class, () -> throwKey("Some_key"));
        assertFalse(e instanceof QnNativeException);
        assertEquals("Some_key", e.getMessage());
    }

    @Test
    void workSpacePointerLifecycle() {
        CPointer p = new CPointer();
        assertEquals(0, getWsPtrOrNull(p));
        assertEquals(0, getWsPtrOrNull(null));
        assertInternal(() -> getWsPtr(p));
        assertInternal(() -> getWsPtr(null));
        assertInternal(() -> setWsPtr(p, 0));
        assertEquals(0, p.peer);
        setWsPtr(p, 0x1234);
        assertEquals(0x1234, getWsPtr(p));
        assertInternal(() -> setWsPtr(p, 0x5678));
        assertEquals(0x1234, p.peer);
        setNullWsPtr(p);
        assertEquals(0, p.peer);
        setWsPtr(p, 0x5678);
        assertEquals(0x5678, getWsPtrOrNull(p));
        assertInternal(() -> setWsPtr(null, 0x1));
        assertInternal(() -> setNullWsPtr(null));
    }

    private static void assertInternal(org.junit.jupiter.api.function.Executable call) {
        QnNativeException e = assertThrows(QnNativeException.class, call);
        assertEquals("Internal_error_JNI", e.getMessage());
        assertEquals(1, e.getNMessages());
        assertEquals("qnjutil", e.getMessageAt(0).file);
    }

    @Test
    void threeMessagesArriveNewestFirst() {
        QnNativeException e = assertThrows(QnNativeException.class, QnjutilTest::throwThree);
        assertEquals("Newest_key", e.getMessage());
        assertEquals(3, e.getNMessages());
        QnNativeException.Message newest = e.getMessageAt(0), middle = e.getMessageAt(1), oldest = e.getMessageAt(2);
        assertEquals("Newest_key", newest.key);
        assertEquals("outer", newest.file);
        assertEquals("7", newest.line);
        assertEquals(0, newest.parameters.size());
        assertEquals("Middle_key", middle.key);
        assertEquals(2, middle.parameters.size());
        assertArrayEquals(new String[] {"Name", "v\u00e9"}, middle.parameters.get(0));
        assertArrayEquals(new String[] {"Count", "3"}, middle.parameters.get(1));
        assertEquals("Oldest_key", oldest.key);
        assertEquals("detail \uD83D\uDE00 text", oldest.detail);
        for (int i = 1; i < 3; ++i) {
            assertEquals("qnjutil_natives", e.getMessageAt(i).file);
            assertTrue(Integer.parseInt(e.getMessageAt(i).line) > 0);
        }
    }

    @Test
    void jniExceptionKeyWithoutPendingExceptionStillThrows() {
        QnNativeException e = assertThrows(QnNativeException.class, () -> throwKey("JNI_exception"));
        assertEquals("JNI_exception", e.getMessage());
        assertEquals(1, e.getNMessages());
    }

    @Test
    void pendingJavaExceptionReachesTheCallerUnchanged() {
        IllegalArgumentException thrown = new IllegalArgumentException("from Java");
        IllegalArgumentException e =
                assertThrows(IllegalArgumentException.class, () -> callThrough(() -> { throw thrown; }));
        assertSame(thrown, e);
    }

    @Test
    void emptyStackBecomesInternalError() {
        QnNativeException e = assertThrows(QnNativeException.class, QnjutilTest::throwEmpty);
        assertEquals("Internal_error_JNI", e.getMessage());
        assertEquals(1, e.getNMessages());
    }

    @Test
    void failingSetterExceptionIsWhatTheCallerGets() {
        loader.mapped.put("com.tavrel.nativejni.QnNativeException", FailingSetterException.class);
        IllegalStateException e = assertThrows(IllegalStateException.class, QnjutilTest::throwThree);
        assertEquals("setter failed", e.getMessage());
    }

    @Test
    void exceptionClassWithoutSettersGivesTheVMsError() {
        loader.mapped.put("com.tavrel.nativejni.QnNativeException", QnjutilTest.class);
        assertThrows(NoSuchMethodError.class, QnjutilTest::throwThree);
    }

    @Test
    void twoThreadsFailingAtOnceKeepTheirOwnMessages() throws Exception {
        List<Throwable> problems = java.util.Collections.synchronizedList(new ArrayList<>());
        Thread[] threads = new Thread[4];
        for (int t = 0; t < threads.length; ++t) {
            final String key = "Key_" + t;
            threads[t] = new Thread(() -> {
                for (int i = 0; i < 200; ++i) {
                    try {
                        throwKey(key);
                        problems.add(new AssertionError("nothing thrown"));
                    } catch (QnNativeException e) {
                        if (!key.equals(e.getMessageAt(0).key) || e.getNMessages() != 1)
                            problems.add(new AssertionError("mixed " + e.getMessageAt(0).key));
                    }
                }
            });
            threads[t].start();
        }
        for (Thread t : threads) t.join();
        assertEquals(List.of(), problems);
    }
}

// The pointer accessors fail cleanly when the field lookup has not run.
package com.tavrel.nativejni.bridge;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.util.QnCallbackManager;
import org.junit.jupiter.api.Test;

class QnjutilBeforeInitTest {
    static {
        System.load(System.getProperty("tv.libdir") + "/libtvjnitest.so");
    }

    @Test
    void accessorsBeforeInitIDsThrowInternalError() {
        QnCallbackManager.setCallbackLoader(QnjutilBeforeInitTest.class.getClassLoader());
        CPointer p = new CPointer();
        for (org.junit.jupiter.api.function.Executable call : new org.junit.jupiter.api.function.Executable[] {
                 () -> QnjutilTest.getWsPtr(p), () -> QnjutilTest.getWsPtrOrNull(p),
                 () -> QnjutilTest.setWsPtr(p, 1), () -> QnjutilTest.setNullWsPtr(p)}) {
            QnNativeException e = assertThrows(QnNativeException.class, call);
            assertEquals("Internal_error_JNI", e.getMessage());
        }
        assertEquals(0, p.peer);
    }
}

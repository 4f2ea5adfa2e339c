// Full solutions: what each method passes to the native full solution (the stand-in's log),
// the fixed name and value of init, the exchange form in the Java list, and the failures.
package com.tavrel.nativejni.xmesh;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.util.Prop;
import java.util.Arrays;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class FullSolTest {
    private CPointer ws, prop;

    @BeforeAll
    static void start() {
        XmeshFixtures.start();
    }

    @BeforeEach
    void setUp() {
        XmeshFixtures.reset();
        ws = new CPointer();
        FullSol.createFullSol(ws);
        prop = new CPointer();
        Prop.constructProp(prop);
    }

    @AfterEach
    void tearDown() {
        XmeshFixtures.reset();
        FullSol.cleanupWS(ws);
        Prop.cleanupProp(prop);
    }

    @Test
    void initPassesTheFixedArgumentsAndSizeAndExchangeFollow() {
        assertEquals(0, FullSol.size(ws));
        FullSol.init(ws, 3, 4, true);
        FullSol.init(ws, 3, 4, false);
        assertEquals(12, FullSol.size(ws));
        FullSol.getExch(ws, prop);
        assertEquals(List.of("FullSol::getNDofs()", "FullSol::init(3, 4, true, \"lambda\", (0, 0), false, false)",
                "FullSol::init(3, 4, false, \"lambda\", (0, 0), false, false)", "FullSol::getNDofs()",
                "FullSol::getExch(#1)"), Arrays.asList(XmeshFixtures.plainLog()));
        assertEquals(12, Prop.getInt(prop, "ndofs"));
        assertEquals("lambda", Prop.getString(prop, "name"));
    }

    @Test
    void failuresKeepTheWorkSpacesAndCarryTheClassKeys() {
        long peer = ws.peer;
        Object[][] cases = {
            {(Runnable) () -> FullSol.createFullSol(ws), "Internal_error_JNI"},
            {(Runnable) () -> FullSol.size(new CPointer()), "Internal_error_JNI"},
            {(Runnable) () -> FullSol.init(new CPointer(), 1, 1, true), "Internal_error_JNI"},
            {(Runnable) () -> FullSol.getExch(ws, new CPointer()), "Internal_error_JNI"},
        };
        for (Object[] c : cases) assertEquals(c[1], XmeshFixtures.key((Runnable) c[0]));
        assertEquals(peer, ws.peer);
        assertEquals(0, XmeshFixtures.calls("FullSol::getExch").size());
        XmeshFixtures.fail("FullSol::getNDofs", XmeshFixtures.BAD_ALLOC, "");
        var e = XmeshFixtures.failure(() -> FullSol.size(ws));
        assertEquals("Out_of_memory_xmesh_processing", e.getMessageAt(0).key);
        assertEquals("FullSol", e.getMessageAt(0).file);
        XmeshFixtures.fail("FullSol::getNDofs", XmeshFixtures.RUNTIME_ERROR, "x");
        assertEquals("Internal_error_xmesh_processing", XmeshFixtures.key(() -> FullSol.size(ws)));
        CPointer other = new CPointer();
        FullSol.createFullSol(other);
        FullSol.cleanupWS(other);
        assertEquals(0, other.peer);
    }
}

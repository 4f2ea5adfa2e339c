// Work spaces of extended meshes, evaluators and providers: creation, clean-up and proxies,
// the class's frame over the four failure kinds, mesh results into mesh boxes, and a Java
// provider kept alive by the extended mesh that holds it.
package com.tavrel.nativejni.xmesh;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.NativeModelEntityProvider;
import com.tavrel.nativejni.QnNativeException;
import java.lang.ref.WeakReference;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class XmeshLifecycleTest {
    private XmeshFixtures.Made m;

    @BeforeAll
    static void start() {
        XmeshFixtures.start();
    }

    @BeforeEach
    void setUp() {
        XmeshFixtures.reset();
        m = new XmeshFixtures.Made();
    }

    @AfterEach
    void tearDown() {
        XmeshFixtures.reset();
        m.cleanup();
    }

    @Test
    void createCleanUpAndUseAfterCleanUp() {
        CPointer ws = new CPointer();
        Xmesh.cleanupWS(ws);
        assertEquals(0, ws.peer);
        Xmesh.createEmptyXmesh(ws);
        Xmesh.setModelTag(ws, "first");
        long peer = ws.peer;
        assertEquals("Internal_error_JNI", XmeshFixtures.key(() -> Xmesh.createEmptyXmesh(ws)));
        assertEquals(peer, ws.peer);
        assertEquals("first", XmeshFixtures.modelTag(ws));
        assertTrue(Xmesh.init(ws));
        Xmesh.cleanupWS(ws);
        Xmesh.cleanupWS(ws);
        assertEquals(0, ws.peer);
        XmeshFixtures.reset();
        assertEquals("Internal_error_JNI", XmeshFixtures.key(() -> Xmesh.getNDofs(ws, 0)));
        assertEquals("Internal_error_JNI", XmeshFixtures.key(() -> Xmesh.getGeomTagPairs(ws)));
        assertEquals(0, XmeshFixtures.log().length);
        Xmesh.createEmptyXmesh(ws);
        assertEquals("", XmeshFixtures.modelTag(ws));
        Xmesh.cleanupWS(ws);
        // A box of another family names the class expected.
        CPointer list = m.list();
        QnNativeException e = XmeshFixtures.failure(() -> Xmesh.getNDofs(list, 0));
        assertEquals("Internal_error_JNI", e.getMessageAt(0).key);
        assertTrue(e.getMessageAt(0).detail.contains("Xmesh"), e.getMessageAt(0).detail);
    }

    @Test
    void proxiesShareChangesAndOutliveEachOther() {
        CPointer a = m.xmesh();
        CPointer b = m.xmesh();
        CPointer c = m.xmesh();
        Xmesh.initProxy(a, b);
        Xmesh.setModelTag(b, "shared");
        assertEquals("shared", XmeshFixtures.modelTag(a));
        Xmesh.updateFromProxy(c, a);
        assertTrue(XmeshFixtures.sameObject(a, c));
        Xmesh.cleanupWS(a);
        Xmesh.cleanupWS(b);
        assertEquals("shared", XmeshFixtures.modelTag(c));
        assertEquals("Internal_error_JNI", XmeshFixtures.key(() -> Xmesh.initProxy(a, c)));
    }

    @Test
    void theFourFailureKindsThroughTheFrame() {
        CPointer ws = m.xmesh();
        Object[][] cases = {
            {XmeshFixtures.EXCEPTION, "Some_key", "Some_key", null},
            {XmeshFixtures.BAD_ALLOC, "", "Out_of_memory_xmesh_processing", null},
            {XmeshFixtures.RUNTIME_ERROR, "broken", "Internal_error_xmesh_processing", "broken"},
            {XmeshFixtures.INT, "3", "Internal_error_xmesh_processing", null},
        };
        for (Object[] c : cases) {
            XmeshFixtures.fail("getNDofs", (Integer) c[0], (String) c[1]);
            QnNativeException e = XmeshFixtures.failure(() -> Xmesh.getNDofs(ws, 0));
            assertEquals(c[2], e.getMessageAt(0).key, c[1].toString());
            if (!c[2].equals("Some_key")) assertEquals("Xmesh", e.getMessageAt(0).file);
            String detail = e.getMessageAt(0).detail;
            if (c[3] == null) assertTrue(detail == null || detail.isEmpty(), detail);
            else assertEquals(c[3], detail);
        }
        // A static method fails through the same frame.
        XmeshFixtures.fail("clearMATLABFunctions", XmeshFixtures.BAD_ALLOC, "");
        assertEquals("Out_of_memory_xmesh_processing", XmeshFixtures.key(Xmesh::clearMATLABFunctions2));
    }

    @Test
    void meshResultsReplaceTheBoxAndKeepOtherHolders() {
        CPointer ws = m.xmesh();
        CPointer first = m.box("mesh");
        CPointer second = m.box("mesh");
        Xmesh.setMesh(ws, 1, first, "m1", 1L, null);
        Xmesh.setMesh(ws, 2, second, "m2", 2L, null);
        Xmesh.getMesh(ws, 1, 0, second);
        assertTrue(XmeshFixtures.sameObject(first, second));
        assertEquals(3, XmeshFixtures.useCount(first));
        // The old mesh of second lives on in the extended mesh.
        CPointer third = m.box("emptymesh");
        Xmesh.getMeshGeom(ws, 2, third);
        assertEquals(2, XmeshFixtures.useCount(third));
        // A result that is no Mesh leaves an empty box; a failure leaves the box as it was.
        XmeshFixtures.scriptMeshBase("getMesh", "other");
        Xmesh.getMesh(ws, 1, 0, third);
        assertEquals(0, XmeshFixtures.useCount(third));
        XmeshFixtures.fail("getMesh", XmeshFixtures.EXCEPTION, "Some_key");
        assertEquals("Some_key", XmeshFixtures.key(() -> Xmesh.getMesh(ws, 1, 0, second)));
        assertTrue(XmeshFixtures.sameObject(first, second));
        // The deformed mesh: a new mesh, or the class's internal error when there is none.
        CPointer deformed = m.box("emptymesh");
        Xmesh.getDeformedMesh(ws, m.list(), deformed);
        assertEquals(1, XmeshFixtures.useCount(deformed));
        XmeshFixtures.scriptMeshBase("getDeformedMesh", "none");
        assertEquals("Internal_error_xmesh_processing",
                XmeshFixtures.key(() -> Xmesh.getDeformedMesh(ws, m.list(), deformed)));
        assertEquals(1, XmeshFixtures.useCount(deformed));
        assertEquals("Internal_error_JNI", XmeshFixtures.key(() -> Xmesh.getMesh(ws, 1, 0, new CPointer())));
    }

    @Test
    void aReplacedListReachesItsBoxOnlyWhenTheOperationReturns() {
        CPointer ws = m.xmesh();
        CPointer out = m.list();
        CPointer alias = m.list();
        CPointer fresh = m.list();
        XmeshFixtures.shareList(out, alias);
        XmeshFixtures.scriptList("getMeshSizeField", fresh);
        XmeshFixtures.fail("getMeshSizeField", XmeshFixtures.EXCEPTION, "Some_key");
        assertEquals("Some_key", XmeshFixtures.key(() -> Xmesh.getMeshSizeField(ws, out, m.list())));
        assertTrue(XmeshFixtures.sameObject(out, alias));
        XmeshFixtures.fail("getMeshSizeField", XmeshFixtures.NONE, "");
        Xmesh.getMeshSizeField(ws, out, m.list());
        assertTrue(XmeshFixtures.sameObject(out, fresh));
        assertFalse(XmeshFixtures.sameObject(out, alias));
        assertEquals(1, XmeshFixtures.useCount(alias));
        assertEquals("Internal_error_JNI", XmeshFixtures.key(() -> Xmesh.getMeshSizeField(ws, new CPointer(), m.list())));
    }

    @Test
    void evaluatorCreationAndItsOperations() {
        CPointer ws = m.xmesh();
        CPointer ev = m.evaluator();
        XEvalConstNative.create(ev, ws, null, null);
        assertTrue(XmeshFixtures.calls("XEvalConst").get(0).endsWith(", null, \"\")"));
        assertEquals("Internal_error_JNI", XmeshFixtures.key(() -> XEvalConstNative.create(ev, ws, null, "t")));
        CPointer child = m.evaluator();
        assertEquals("Internal_error_JNI", XmeshFixtures.key(() -> XEvalConstNative.create(child, ws, new CPointer(), "t")));
        QnNativeException e = XmeshFixtures.failure(() -> XEvalConstNative.create(child, m.box("xmeshnull"), null, "t"));
        assertEquals("Tavrel_assertion_failure", e.getMessageAt(0).key);
        assertEquals("XEvalConstNative", e.getMessageAt(0).file);
        assertEquals(0, child.peer);
        XEvalConstNative.create(child, ws, ev, "c");
        // The child holds its parent beyond the parent's clean-up.
        XEvalConstNative.cleanupWS(ev);
        XEvalConstNative.cleanupWS(ev);
        XmeshFixtures.setRevisionStart(-2);
        CPointer third = m.evaluator();
        XEvalConstNative.create(third, ws, child, "x");
        assertEquals(-2L, XEvalConstNative.getRevision(third));
        XEvalConstNative.addErrorFunction(third, "f", "g");
        assertEquals(0, XEvalConstNative.addFunctions(third, new String[] {"a"}, null));
        XmeshFixtures.scriptStringRows("addParameter", new String[][] {{"p", "q"}, {}});
        assertArrayEquals(new String[][] {{"p", "q"}, {}}, XEvalConstNative.addParameter(third, "n", "1"));
        assertArrayEquals(new String[0][], XEvalConstNative.addParameter(third, "n", "2"));
        XEvalConstNative.removeFunctions(third, null);
        XmeshFixtures.fail("removeParameter", XmeshFixtures.RUNTIME_ERROR, "no");
        e = XmeshFixtures.failure(() -> XEvalConstNative.removeParameter(third, "n"));
        assertEquals("Internal_error_xmesh_processing", e.getMessageAt(0).key);
        assertEquals("XEvalConstNative", e.getMessageAt(0).file);
        assertEquals(3L, XEvalConstNative.getRevision(third));
        XEvalConstNative.constEval(third, "1+1", m.list(), m.list());
        assertEquals("addErrorFunction(\"f\", \"g\")", XmeshFixtures.calls("addErrorFunction").get(0));
        assertEquals("addFunctions([\"a\"], [])", XmeshFixtures.calls("addFunctions").get(0));
        assertTrue(XmeshFixtures.calls("constEval").get(0).startsWith("constEval(\"1+1\", #"));
        assertEquals("Internal_error_JNI", XmeshFixtures.key(() -> XEvalConstNative.getRevision(ev)));
    }

    private static boolean collected(WeakReference<?> ref) throws InterruptedException {
        for (int i = 0; i < 20 && ref.get() != null; ++i) {
            System.gc();
            Thread.sleep(20);
        }
        return ref.get() == null;
    }

    private static WeakReference<Object> provide(CPointer p) {
        Object provider = new Object();
        NativeModelEntityProvider.create(p, provider);
        return new WeakReference<>(provider);
    }

    @Test
    void theExtendedMeshKeepsItsProviderReachable() throws InterruptedException {
        CPointer ws = m.xmesh();
        CPointer p = new CPointer();
        WeakReference<Object> ref = provide(p);
        assertEquals("Internal_error_JNI", XmeshFixtures.key(() -> NativeModelEntityProvider.create(p, new Object())));
        Xmesh.setNativeModelEntityProvider(ws, p);
        NativeModelEntityProvider.cleanupWS(p);
        NativeModelEntityProvider.cleanupWS(p);
        assertFalse(collected(ref));
        assertSame(ref.get(), XmeshFixtures.providerObject(ws));
        Xmesh.setNativeModelEntityProvider(ws, null);
        assertFalse(XmeshFixtures.hasProvider(ws));
        assertTrue(collected(ref));

        // A cleaned-up provider clears it too; a null Java object is a provider of nothing.
        CPointer q = new CPointer();
        provide(q);
        Xmesh.setNativeModelEntityProvider(ws, q);
        assertTrue(XmeshFixtures.hasProvider(ws));
        NativeModelEntityProvider.cleanupWS(q);
        Xmesh.setNativeModelEntityProvider(ws, q);
        assertFalse(XmeshFixtures.hasProvider(ws));
        NativeModelEntityProvider.create(q, null);
        Xmesh.setNativeModelEntityProvider(ws, q);
        assertTrue(XmeshFixtures.hasProvider(ws));
        assertNull(XmeshFixtures.providerObject(ws));
        NativeModelEntityProvider.cleanupWS(q);
        assertNotNull(ws);
    }
}

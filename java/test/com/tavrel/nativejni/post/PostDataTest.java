// The result-data work space through its three states, copies independent of their source,
// the typed reads that refuse empty boxes and boxes of another class, the counts and
// descriptors, the recorded operations and the class's frame.
package com.tavrel.nativejni.post;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.xmesh.Xmesh;
import java.util.ArrayList;
import java.util.List;
import java.util.function.BiConsumer;
import java.util.function.Consumer;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class PostDataTest {
    private final List<CPointer> made = new ArrayList<>();

    @BeforeAll
    static void start() {
        PostDataFixtures.start();
    }

    @BeforeEach
    void setUp() {
        PostDataFixtures.reset();
    }

    @AfterEach
    void tearDown() {
        PostDataFixtures.reset();
        for (CPointer p : made) PostData.cleanupWS(p);
    }

    enum State { HOLDING, EMPTY, NONE }

    private CPointer make(State s) {
        CPointer p = new CPointer();
        made.add(p);
        if (s != State.NONE) PostData.initWS(p, 1, 2);
        if (s == State.EMPTY) PostData.cleanupWSPtr(p);
        return p;
    }

    private static State stateOf(CPointer p) {
        if (p.peer == 0) return State.NONE;
        return PostDataFixtures.useCount(p) == 0 ? State.EMPTY : State.HOLDING;
    }

    @Test
    void proxiesMoveTheObjectBetweenEveryPairOfStates() {
        record Op(String name, BiConsumer<CPointer, CPointer> call, boolean reversed) {}
        Op[] ops = {new Op("initProxy", PostData::initProxy, false),
                new Op("updateFromProxy", PostData::updateFromProxy, true)};
        for (Op op : ops)
            for (State ws : State.values())
                for (State proxy : State.values()) {
                    String row = op.name + " " + ws + " -> " + proxy;
                    CPointer a = make(ws);
                    CPointer b = make(proxy);
                    long peerA = a.peer, peerB = b.peer;
                    CPointer source = op.reversed ? b : a;
                    CPointer target = op.reversed ? a : b;
                    State sourceState = op.reversed ? proxy : ws;
                    State targetState = op.reversed ? ws : proxy;
                    if (ws == State.NONE || proxy == State.NONE) {
                        assertEquals("Internal_error_JNI", PostDataFixtures.key(() -> op.call.accept(a, b)), row);
                        assertEquals(targetState, stateOf(target), row);
                    } else {
                        op.call.accept(a, b);
                        assertEquals(sourceState, stateOf(target), row);
                        assertEquals(sourceState, stateOf(source), row);
                        if (sourceState == State.HOLDING) {
                            assertTrue(PostDataFixtures.sameObject(a, b), row);
                            assertEquals(2, PostDataFixtures.useCount(a), row);
                        }
                    }
                    assertEquals(peerA, a.peer, row);
                    assertEquals(peerB, b.peer, row);
                }
    }

    @Test
    void cleanUpFromEveryState() {
        for (State s : State.values()) {
            String row = s.toString();
            CPointer p = make(s);
            long peer = p.peer;
            if (s == State.NONE) {
                assertEquals("Internal_error_JNI", PostDataFixtures.key(() -> PostData.cleanupWSPtr(p)), row);
            } else {
                PostData.cleanupWSPtr(p);
                PostData.cleanupWSPtr(p);
                assertEquals(State.EMPTY, stateOf(p), row);
                assertEquals(peer, p.peer, row);
            }
            PostData.cleanupWS(p);
            assertEquals(0, p.peer, row);
            PostData.cleanupWS(p);
            assertEquals(0, p.peer, row);
        }
        // A proxy keeps the object alive after its source is cleaned up.
        CPointer a = make(State.HOLDING);
        CPointer b = make(State.NONE);
        PostData.initWS(b, 0, 0);
        PostData.setP(a, new double[][] {{4}});
        PostData.initProxy(a, b);
        PostData.cleanupWS(a);
        assertEquals(1, PostDataFixtures.useCount(b));
        assertArrayEquals(new double[][] {{4}}, PostData.getP(b));
    }

    @Test
    void emptyBoxesAndBoxesOfAnotherClassAreRefused() {
        CPointer empty = make(State.EMPTY);
        CPointer none = make(State.NONE);
        CPointer holding = make(State.HOLDING);
        CPointer other = new CPointer();
        PostDataFixtures.makeXmeshBox(other);
        try {
            List<Consumer<CPointer>> methods = List.of(PostData::getNPoints, PostData::clear,
                    ws -> PostData.getD(ws, false), ws -> PostData.setP(ws, null), PostData::getDescription,
                    ws -> PostData.initWSCopy(made.get(0), ws), ws -> PostData.share(holding, ws),
                    ws -> PostData.isEqualMesh(holding, ws, 0), ws -> PostData.setDRow(ws, null, 0));
            for (CPointer ws : new CPointer[] {empty, none, other, null})
                for (int i = 0; i < methods.size(); ++i) {
                    Consumer<CPointer> m = methods.get(i);
                    QnNativeException e = PostDataFixtures.failure(() -> m.accept(ws));
                    assertEquals("Internal_error_JNI", e.getMessageAt(0).key, "method " + i);
                }
            // The work-space methods accept an empty box but not one of another class, which
            // stays as it was.
            long peer = other.peer;
            List<Consumer<CPointer>> workSpace = List.of(PostData::cleanupWSPtr, PostData::cleanupWS,
                    ws -> PostData.initProxy(ws, empty), ws -> PostData.initProxy(holding, ws),
                    ws -> PostData.updateFromProxy(ws, holding), ws -> PostData.updateFromProxy(empty, ws));
            for (int i = 0; i < workSpace.size(); ++i) {
                Consumer<CPointer> m = workSpace.get(i);
                QnNativeException e = PostDataFixtures.failure(() -> m.accept(other));
                assertEquals("Internal_error_JNI", e.getMessageAt(0).key, "work-space method " + i);
                assertTrue(e.getMessageAt(0).detail.contains("PostData"), e.getMessageAt(0).detail);
                assertEquals(peer, other.peer);
            }
            assertEquals(1, PostDataFixtures.useCount(other));
            assertEquals(State.HOLDING, stateOf(holding));
            assertEquals(State.EMPTY, stateOf(empty));
        } finally {
            Xmesh.cleanupWS(other);
        }
        assertEquals(0, PostDataFixtures.plainLog().length - PostDataFixtures.calls("PostData").size());
    }

    @Test
    void createTwiceKeepsTheFirstAndCopiesAreIndependent() {
        CPointer a = make(State.NONE);
        PostData.initWS(a, 3, -4);
        PostData.setP(a, new double[][] {{1, 2}});
        PostDataFixtures.setCounts(a, 2, 7, 1, 1, 0, 0, 3);
        long peer = a.peer;
        assertEquals("Internal_error_JNI", PostDataFixtures.key(() -> PostData.initWS(a, 5, 6)));
        assertEquals(peer, a.peer);
        assertEquals(7, PostData.getNPoints(a));
        assertEquals(List.of("PostData(3, -4)", "PostData(5, 6)"), PostDataFixtures.calls("PostData"));

        CPointer b = make(State.NONE);
        PostData.initWSCopy(b, a);
        assertFalse(PostDataFixtures.sameObject(a, b));
        assertEquals(7, PostData.getNPoints(b));
        assertEquals(3, PostData.getNGroups(b));
        PostData.setP(b, new double[][] {{9}});
        PostData.setNPoints(b, 1);
        assertArrayEquals(new double[][] {{1, 2}}, PostData.getP(a));
        assertEquals(7, PostData.getNPoints(a));
        assertEquals("Internal_error_JNI", PostDataFixtures.key(() -> PostData.initWSCopy(b, a)));
        assertArrayEquals(new double[][] {{9}}, PostData.getP(b));
    }

    @Test
    void countsAndDescriptors() {
        CPointer a = make(State.HOLDING);
        CPointer proxy = make(State.NONE);
        PostData.initWS(proxy, 0, 0);
        PostData.initProxy(a, proxy);
        PostDataFixtures.setCounts(a, 3, 11, 12, 13, 14, 15, 16);
        assertArrayEquals(new int[] {3, 11, 12, 13, 14, 15, 16},
                new int[] {PostData.getSDim(proxy), PostData.getNPoints(proxy), PostData.getNPointsD(proxy),
                        PostData.getNData(proxy), PostData.getNElemsT(proxy), PostData.getNRowsT(proxy),
                        PostData.getNGroups(proxy)});
        PostData.setNPoints(a, -1);
        PostData.setNData(a, 2);
        assertEquals(-1, PostData.getNPoints(proxy));
        assertEquals(2, PostData.getNData(proxy));

        // Every byte becomes the character of the same value.
        byte[] bytes = new byte[256];
        StringBuilder expected = new StringBuilder();
        for (int i = 0; i < 256; ++i) {
            bytes[i] = (byte) i;
            expected.append((char) i);
        }
        PostDataFixtures.setDescription(a, bytes);
        assertEquals(expected.toString(), PostData.getDescription(proxy));

        for (long size : new long[] {0, 1, -1, Long.MIN_VALUE, 0x123456789ABCDEFL}) {
            PostDataFixtures.scriptSize("getSizeInMemory", size);
            assertEquals(size, PostData.getSizeInMemory(a));
        }
        PostData.clear(proxy);
        assertEquals(0, PostData.getNData(a));
        assertEquals("", PostData.getDescription(a));
    }

    @Test
    void operationsPassTheirArgumentsAndResults() {
        CPointer a = make(State.HOLDING);
        CPointer b = make(State.HOLDING);
        PostDataFixtures.reset();
        PostDataFixtures.scriptDouble("getElemVolume", 2.5);
        PostDataFixtures.scriptBool("isEqualMesh", true);
        PostData.share(a, b);
        assertEquals(2.5, PostData.getElemVolume(a));
        assertTrue(PostData.isEqualMesh(a, b, 1e-3));
        assertFalse(PostData.isEqualMesh(b, a, -0.0));
        PostData.clear(a);
        assertEquals(List.of("share(#1)", "getElemVolume()", "isEqualMesh(#1, 0.001)", "isEqualMesh(#2, -0)",
                "clear()"), List.of(PostDataFixtures.plainLog()));
    }

    @Test
    void failuresArriveWithTheClassKeysAndFile() {
        CPointer a = make(State.HOLDING);
        record Row(int kind, String text, String key, String file) {}
        Row[] rows = {new Row(PostDataFixtures.EXCEPTION, "Some_xmesh_key", "Some_xmesh_key", "standinrecorder"),
                new Row(PostDataFixtures.BAD_ALLOC, "", "Out_of_memory_xmesh_processing", "postdatajni"),
                new Row(PostDataFixtures.RUNTIME_ERROR, "broken", "Internal_error_xmesh_processing", "postdatajni"),
                new Row(PostDataFixtures.INT, "7", "Internal_error_xmesh_processing", "postdatajni")};
        for (Row r : rows) {
            PostDataFixtures.fail("getElemVolume", r.kind, r.text);
            QnNativeException e = PostDataFixtures.failure(() -> PostData.getElemVolume(a));
            assertEquals(r.key, e.getMessageAt(0).key, r.text);
            assertEquals(r.file, e.getMessageAt(0).file, r.text);
            if (r.kind == PostDataFixtures.RUNTIME_ERROR) assertEquals("broken", e.getMessageAt(0).detail);
        }
        PostDataFixtures.fail("getElemVolume", PostDataFixtures.NONE, "");
        assertEquals(0.0, PostData.getElemVolume(a));
    }
}

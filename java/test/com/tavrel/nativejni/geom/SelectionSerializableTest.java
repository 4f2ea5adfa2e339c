// Named selections from Java: the byte labels with their one trailing zero, the narrowed tag,
// the entities shared through a proxy, a native file's round trip and the refusals.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnLoad;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.QnNativeUtil;
import com.tavrel.nativejni.SerializableProxy;
import com.tavrel.nativejni.util.Prop;
import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

class SelectionSerializableTest {
    private final List<CPointer> selections = new ArrayList<>();

    @BeforeAll
    static void start() {
        GeomFixtures.register();
        QnNativeUtil.initNativeTAVREL();
    }

    @AfterEach
    void release() {
        for (CPointer s : selections) SelectionSerializable.cleanupWS(s);
    }

    private CPointer selection(byte[] label, String tag, int dim, int[] entities) {
        CPointer s = new CPointer();
        selections.add(s);
        SelectionSerializable.initWS1(s, label, tag, dim, entities);
        return s;
    }

    private static byte[] bytes(String s) {
        return s.getBytes(StandardCharsets.ISO_8859_1);
    }

    @Test
    void labelsKeepTheirBytesAndReadBackZeroTerminated() {
        // label given, label read back
        Object[][] cases = {
            {bytes("abc"), bytes("abc\0")},
            {bytes("abc\0"), bytes("abc\0")},
            {new byte[0], new byte[] {0}},
            {new byte[] {0}, new byte[] {0}},
            {bytes("a\0b"), bytes("a\0b\0")},
            // One zero dropped, the other ends the label read back.
            {bytes("ab\0\0"), bytes("ab\0")},
            {new byte[] {(byte) 0xE9, (byte) 0xFF}, new byte[] {(byte) 0xE9, (byte) 0xFF, 0}},
        };
        for (Object[] c : cases) {
            CPointer s = selection((byte[]) c[0], "geom1", 2, new int[0]);
            assertArrayEquals((byte[]) c[1], SelectionSerializable.getLabel(s), new String((byte[]) c[0]));
        }
    }

    @Test
    void fieldsReadBackAndTheTagIsNarrowed() {
        CPointer s = selection(bytes("sel"), "mesh\u0141\u00e9", 3, new int[] {5, -1, 0, 5, Integer.MAX_VALUE});
        assertEquals("mesh_\u00e9", SelectionSerializable.getTag(s));
        assertEquals(3, SelectionSerializable.getDim(s));
        int[] e = SelectionSerializable.getEntities(s);
        assertArrayEquals(new int[] {5, -1, 0, 5, Integer.MAX_VALUE}, e);
        // A copy: changing it leaves the selection as it was.
        e[0] = 7;
        assertEquals(5, SelectionSerializable.getEntities(s)[0]);

        CPointer empty = new CPointer();
        selections.add(empty);
        SelectionSerializable.initWS(empty);
        assertArrayEquals(new byte[] {0}, SelectionSerializable.getLabel(empty));
        assertEquals("", SelectionSerializable.getTag(empty));
        assertEquals(0, SelectionSerializable.getEntities(empty).length);
    }

    @Test
    void proxiesShareOneSelection() {
        CPointer s = selection(bytes("sel"), "g", 1, new int[] {1, 2});
        CPointer proxy = new CPointer();
        selections.add(proxy);
        SerializableProxy.initSerializableProxy(proxy);
        SelectionSerializable.initProxy(s, proxy);
        SelectionSerializable.setEntities(s, new int[] {9, 8, 7});
        assertArrayEquals(new int[] {9, 8, 7}, SelectionSerializable.getEntities(proxy));
        SelectionSerializable.setEntities(proxy, null);
        assertEquals(0, SelectionSerializable.getEntities(s).length);

        CPointer other = selection(bytes("other"), "h", 0, new int[] {4});
        SelectionSerializable.updateFromProxy(s, other);
        assertArrayEquals(bytes("other\0"), SelectionSerializable.getLabel(s));
        // The proxy keeps the first selection.
        assertArrayEquals(bytes("sel\0"), SelectionSerializable.getLabel(proxy));
        // Releasing one share leaves the other.
        SelectionSerializable.cleanupWS(other);
        assertEquals(0, other.peer);
        assertArrayEquals(new int[] {4}, SelectionSerializable.getEntities(s));
    }

    @Test
    void aNativeFileKeepsEveryField() throws Exception {
        byte[] label = {'s', 0, (byte) 0xC8, 'x'};
        CPointer s = selection(label, "geom\u00ff", 2, new int[] {3, 1, 4, 1, 5});
        Path dir = Files.createTempDirectory("selection");
        String file = dir.resolve("selection.kvnbin").toString();
        CPointer out = new CPointer(), in = new CPointer(), prop = new CPointer(), loaded = new CPointer();
        try {
            Prop.constructProp(prop);
            QnLoad.createQnLoad(out, file);
            new QnLoad(new ByteArrayOutputStream()).doSave(out, null, new CPointer(), new CPointer[] {s},
                                                         new String[] {"sel"}, prop);
            QnLoad.createQnLoad(in, file);
            new QnLoad(new ByteArrayInputStream(new byte[0])).doLoad(in, null, new CPointer());
            assertArrayEquals(new String[] {"Selection"}, QnLoad.getClassIDs(in));
            SerializableProxy.initSerializableProxy(loaded);
            QnLoad.getObjs(in, new CPointer[] {loaded});
            assertArrayEquals(SelectionSerializable.getLabel(s), SelectionSerializable.getLabel(loaded));
            assertEquals("geom\u00ff", SelectionSerializable.getTag(loaded));
            assertEquals(2, SelectionSerializable.getDim(loaded));
            assertArrayEquals(new int[] {3, 1, 4, 1, 5}, SelectionSerializable.getEntities(loaded));
            // An independent object: a change to the original does not reach it.
            SelectionSerializable.setEntities(s, new int[] {0});
            assertEquals(5, SelectionSerializable.getEntities(loaded).length);
        } finally {
            QnLoad.cleanupQnLoad(out);
            QnLoad.cleanupQnLoad(in);
            Prop.cleanupProp(prop);
            SelectionSerializable.cleanupWS(loaded);
            Files.deleteIfExists(Path.of(file));
            Files.deleteIfExists(dir);
        }
    }

    @Test
    void workSpacesOfAnotherKindAreRefused() {
        CPointer s = selection(bytes("sel"), "g", 1, new int[] {1});
        QnNativeException e = assertThrows(QnNativeException.class,
                () -> SelectionSerializable.initWS(s));
        assertEquals("Internal_error_JNI", e.getMessageAt(0).key);
        CPointer prop = new CPointer();
        Prop.constructProp(prop);
        try {
            for (CPointer ws : new CPointer[] {new CPointer(), prop}) {
                assertEquals("Internal_error_JNI", assertThrows(QnNativeException.class,
                        () -> SelectionSerializable.getDim(ws)).getMessageAt(0).key);
                assertEquals("Internal_error_JNI", assertThrows(QnNativeException.class,
                        () -> SelectionSerializable.initProxy(s, ws)).getMessageAt(0).key);
            }
        } finally {
            Prop.cleanupProp(prop);
        }
        // A selection box whose object is another serializable class.
        CPointer proxy = new CPointer();
        selections.add(proxy);
        SerializableProxy.initSerializableProxy(proxy);
        assertEquals("Internal_error_JNI", assertThrows(QnNativeException.class,
                () -> SelectionSerializable.getTag(proxy)).getMessageAt(0).key);
        // A label from a null array is empty.
        assertArrayEquals(new byte[] {0}, SelectionSerializable.getLabel(selection(null, "g", 0, null)));
    }
}

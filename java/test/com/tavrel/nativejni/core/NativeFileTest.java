// Native files loaded and saved from Java by path and through QnLoad's streams, and file hashes.
package com.tavrel.nativejni.core;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnLoad;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.SerializableProxy;
import com.tavrel.nativejni.server.QnRunnable;
import com.tavrel.nativejni.util.FileHashUtil;
import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

class NativeFileTest extends WorkSpaces {
    @TempDir Path dir;

    static final int[][] ROWS = {{1, 2, 3}, {}, {-7, Integer.MAX_VALUE}};
    static final String[] TAGS = {"obj1", "obj2", "obj3"};

    // One VectorInt {1, 2, 3} tagged obj1, as a text file.
    static final String GOLDEN = "# Created by Tavrel Korvane.\n\n# Major & minor version\n0 1 \n1 # number of tags\n"
        + "# Tags\n4 obj1 \n1 # number of types\n# Types\n3 obj \n\n# --------- Object 0 ----------\n\n0 0 1 \n"
        + "9 VectorInt # class\n3 1 2 3 ";

    @BeforeAll
    static void setUp() {
        Fixtures.start();
    }

    CPointer[] vectors(int[][] rows) {
        CPointer[] out = new CPointer[rows.length];
        for (int i = 0; i < rows.length; ++i) {
            out[i] = ptr();
            Fixtures.makeVectorInt(out[i], rows[i]);
        }
        return out;
    }

    CPointer[] proxies(int n) {
        CPointer[] out = new CPointer[n];
        for (int i = 0; i < n; ++i) {
            out[i] = ptr();
            SerializableProxy.initSerializableProxy(out[i]);
        }
        return out;
    }

    CPointer prop() {
        CPointer p = ptr();
        Fixtures.makeProp(p);
        return p;
    }

    void save(CPointer ws, QnLoad stream, int[][] rows, String[] tags) {
        stream.doSave(ws, null, new CPointer(), vectors(rows), tags, prop());
    }

    // A handler that has loaded what was saved by path as the file name.
    CPointer savedAndLoaded(String name, int[][] rows, String[] tags) {
        String file = dir.resolve(name).toString();
        CPointer ws = ptr();
        QnLoad.createQnLoad(ws, file);
        save(ws, new QnLoad(new ByteArrayOutputStream()), rows, tags);
        CPointer in = ptr();
        QnLoad.createQnLoad(in, file);
        new QnLoad(new ByteArrayInputStream(new byte[0])).doLoad(in, null, new CPointer());
        return in;
    }

    int[][] objects(CPointer ws, int n) {
        CPointer[] targets = proxies(n);
        QnLoad.getObjs(ws, targets);
        int[][] rows = new int[n][];
        for (int i = 0; i < n; ++i) rows[i] = Fixtures.vectorIntValues(targets[i]);
        return rows;
    }

    @Test
    void savedByPathLoadsByStreamAndTheReverse() throws IOException {
        Path file = dir.resolve("three.kvnbin");
        CPointer byPath = ptr();
        QnLoad.createQnLoad(byPath, file.toString());
        save(byPath, new QnLoad(new ByteArrayOutputStream()), ROWS, TAGS);

        CPointer byStream = ptr();
        QnLoad.createQnLoad2(byStream);
        new QnLoad(new ByteArrayInputStream(Files.readAllBytes(file))).doLoad(byStream, null, new CPointer());
        assertEquals(3, QnLoad.getNofObjs(byStream));
        assertArrayEquals(TAGS, QnLoad.getTags(byStream));
        assertArrayEquals(new String[] {"VectorInt", "VectorInt", "VectorInt"}, QnLoad.getClassIDs(byStream));
        assertArrayEquals(ROWS, objects(byStream, 3));
        assertEquals(0, QnLoad.getNofObjs(byStream));
        assertEquals(3, QnLoad.getClassIDs(byStream).length);

        ByteArrayOutputStream out = new ByteArrayOutputStream();
        CPointer toStream = ptr();
        QnLoad.createQnLoad2(toStream);
        save(toStream, new QnLoad(out), ROWS, TAGS);
        assertArrayEquals(Files.readAllBytes(file), out.toByteArray());
        Path copy = dir.resolve("copy.kvnbin");
        Files.write(copy, out.toByteArray());
        CPointer fromPath = ptr();
        QnLoad.createQnLoad(fromPath, copy.toString());
        // With a run of its own this time.
        CPointer info = ptr();
        QnRunnable runnable = new QnRunnable();
        runnable.createRunInfo(info);
        new QnLoad(new ByteArrayInputStream(new byte[0])).doLoad(fromPath, runnable, info);
        assertArrayEquals(ROWS, objects(fromPath, 3));
    }

    @Test
    void textFileIsTheGoldenOne() throws IOException {
        Path file = dir.resolve("m.kvntxt");
        CPointer ws = ptr();
        QnLoad.createQnLoad(ws, file.toString());
        save(ws, new QnLoad(new ByteArrayOutputStream()), new int[][] {{1, 2, 3}}, new String[] {"obj1"});
        assertEquals(GOLDEN, Files.readString(file, StandardCharsets.ISO_8859_1));
    }

    @Test
    void tagsComeBackAsTheirLowBytes() {
        CPointer in = savedAndLoaded("tags.kvnbin", new int[][] {{1}, {2}}, new String[] {"\u0141", "plain"});
        assertArrayEquals(new String[] {"A", "plain"}, QnLoad.getTags(in));
    }

    @Test
    void outPropsAreSharedAndCheckedByIndex() {
        CPointer in = savedAndLoaded("p.kvnbin", ROWS, TAGS);

        CPointer a = prop(), b = prop();
        QnLoad.getOutProp(in, a, 1);
        Fixtures.propPut(a, "label", "from a");
        QnLoad.getOutProp(in, b, 1);
        assertEquals("from a", Fixtures.propGet(b, "label"));
        Fixtures.propPut(b, "label", "from b");
        assertEquals("from b", Fixtures.propGet(a, "label"));

        for (int bad : new int[] {-1, 3}) {
            QnNativeException e = Fixtures.nativeFailure(() -> QnLoad.getOutProp(in, a, bad));
            assertEquals("Index_out_of_range", e.getMessage());
            assertEquals(String.valueOf(bad), e.getMessageAt(0).parameters.get(0)[1]);
        }
        assertEquals("Internal_error_JNI", Fixtures.nativeFailure(() -> QnLoad.getOutProp(in, new CPointer(), 0)).getMessage());
    }

    @Test
    void objectsNeedOneTargetEachAndSavesNoNulls() {
        CPointer in = savedAndLoaded("o.kvnbin", ROWS, TAGS);
        CPointer[] two = proxies(2);
        assertEquals("JNI_exception", Fixtures.nativeFailure(() -> QnLoad.getObjs(in, two)).getMessage());
        assertEquals(3, QnLoad.getNofObjs(in));
        assertNull(Fixtures.vectorIntValues(two[0]));
        assertArrayEquals(ROWS, objects(in, 3));
        QnLoad.getObjs(in, new CPointer[0]);

        CPointer out = ptr();
        QnLoad.createQnLoad(out, dir.resolve("n.kvnbin").toString());
        CPointer[] withNull = {vectors(ROWS)[0], null};
        QnNativeException e = Fixtures.nativeFailure(
            () -> new QnLoad(new ByteArrayOutputStream()).doSave(out, null, new CPointer(), withNull, TAGS, prop()));
        assertEquals("JNI_exception", e.getMessage());
        assertFalse(Files.exists(dir.resolve("n.kvnbin")));
        assertEquals("Internal_error_JNI", Fixtures.nativeFailure(() -> QnLoad.getNofObjs(new CPointer())).getMessage());
    }

    @Test
    void fileHashes() throws IOException {
        Path empty = Files.write(dir.resolve("empty"), new byte[0]);
        byte[] content = new byte[3000];
        for (int i = 0; i < content.length; ++i) content[i] = (byte) (i * 31);
        Path a = Files.write(dir.resolve("a"), content), b = Files.write(dir.resolve("b \u0141"), content);
        assertEquals(0, FileHashUtil.getFileHash(empty.toString()));
        assertEquals(0, FileHashUtil.getFileHash(dir.resolve("missing").toString()));
        long h = FileHashUtil.getFileHash(a.toString());
        assertNotEquals(0, h);
        assertEquals(h, FileHashUtil.getFileHash(b.toString()));
    }
}

// Native files through the Java stream match the binary files on disk and load back identical.
package com.tavrel.nativejni.serial;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.QnLoad;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.util.QnCallbackManager;
import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

class FileHandlerStreamTest {
    @TempDir Path dir;

    static final int[][] ROWS = {{1, 2, 3}, {}, {-2147483648, 2147483647, 0}};

    @BeforeAll
    static void setUp() {
        NativeFiles.init();
        QnCallbackManager.setCallbackLoader(FileHandlerStreamTest.class.getClassLoader());
    }

    @Test
    void streamBytesEqualTheBinaryFileAndCrossLoad() throws IOException {
        Path file = dir.resolve("model.kvnbin");
        NativeFiles.saveFile(file.toString(), ROWS);
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        NativeFiles.save(new QnLoad(out), ROWS);
        assertArrayEquals(Files.readAllBytes(file), out.toByteArray());

        try (InputStream in = new FileInputStream(file.toFile())) {
            assertArrayEquals(ROWS, NativeFiles.load(new QnLoad(in)));
        }
        Path copy = dir.resolve("copy.kvnbin");
        Files.write(copy, out.toByteArray());
        assertArrayEquals(ROWS, NativeFiles.loadFile(copy.toString()));
    }

    @Test
    void textFileRoundTrips() {
        Path file = dir.resolve("model.kvntxt");
        NativeFiles.saveFile(file.toString(), ROWS);
        assertArrayEquals(ROWS, NativeFiles.loadFile(file.toString()));
    }

    @Test
    void javaSideFailuresReachTheCaller() {
        OutputStream broken = new OutputStream() {
            @Override
            public void write(int b) throws IOException {
                throw new IOException("disk full");
            }
        };
        QnNativeException e = assertThrows(QnNativeException.class, () -> NativeFiles.save(new QnLoad(broken), ROWS));
        assertEquals("Error_writing_file", e.getMessage());

        e = assertThrows(QnNativeException.class,
            () -> NativeFiles.load(new QnLoad(new ByteArrayOutputStream())));
        assertEquals("Native_stream_not_readable", e.getMessage());
        e = assertThrows(QnNativeException.class, () -> NativeFiles.load(new QnLoad(new ByteArrayInputStream(new byte[0]))));
        assertEquals("End_of_file_reached", e.getMessage());
    }
}

// Native images from Java: files written by python3-pil with known pixels and resolutions, raw
// bytes, resizing, saving, and the checks on array lengths and pixel positions.
package com.tavrel.nativejni.core;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.QnNativeUtil;
import com.tavrel.nativejni.util.Image;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

class ImageTest {
    @TempDir static Path dir;

    // 2 x 2 pixels: red, green / blue, half-transparent white; saved without and with resolutions.
    static final String MAKE = String.join("\n",
        "import sys",
        "from PIL import Image",
        "d = sys.argv[1]",
        "im = Image.new('RGBA', (2, 2))",
        "im.putpixel((0, 0), (255, 0, 0, 255)); im.putpixel((1, 0), (0, 255, 0, 255))",
        "im.putpixel((0, 1), (0, 0, 255, 255)); im.putpixel((1, 1), (255, 255, 255, 128))",
        "im.save(d + '/plain.png')",
        "im.save(d + '/dpi.png', dpi=(300, 300))",
        "im.save(d + '/dpi.tif', dpi=(300, 300))");

    static final int[] PIXELS = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF};

    @BeforeAll
    static void setUp() throws Exception {
        Fixtures.start();
        Process p = new ProcessBuilder("/usr/bin/python3", "-c", MAKE, dir.toString()).redirectErrorStream(true).start();
        String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertEquals(0, p.waitFor(), out);
        CPointer ws = new CPointer();
        QnNativeException e = Fixtures.nativeFailure(() -> Image.createNative(ws, file("plain.png"), 0));
        assertEquals("The image library has not been initialized.", e.getMessage());
        assertEquals(0, ws.peer);
        QnNativeUtil.initImageLib(Fixtures.graphicsMagickFolder());
    }

    static String file(String name) {
        return dir.resolve(name).toString();
    }

    static int[] argb(CPointer ws) {
        int[] out = new int[Image.getWidth(ws) * Image.getHeight(ws)];
        Image.getARGB(ws, out);
        return out;
    }

    static CPointer fromBytes(int width, int height, byte[] data) {
        CPointer ws = new CPointer();
        assertTrue(Image.createNativeFromByteBuffer(ws, width, height, 96, data));
        return ws;
    }

    @Test
    void filesGiveTheirPixelsAndResolutions() {
        CPointer ws = new CPointer();
        assertTrue(Image.createNative(ws, file("plain.png"), 0));
        assertEquals(2, Image.getWidth(ws));
        assertEquals(2, Image.getHeight(ws));
        assertEquals(72, Image.getResolution(ws));
        assertArrayEquals(PIXELS, argb(ws));
        for (int i = 0; i < 4; ++i) assertEquals(PIXELS[i], Image.getARGB2(ws, i % 2, i / 2));
        Image.cleanupNative(ws);
        Image.cleanupNative(ws);
        assertEquals(0, ws.peer);

        assertTrue(Image.createNative(ws, file("dpi.tif"), 150));
        assertEquals(150, Image.getResolution(ws));
        Image.cleanupNative(ws);
        assertTrue(Image.createNative(ws, file("dpi.tif"), 0));
        assertEquals(300, Image.getResolution(ws));
        Image.cleanupNative(ws);

        assertFalse(Image.createNative(ws, file("missing.png"), 0));
        assertEquals(0, ws.peer);

        // PNG stores pixels per metre: the per-centimetre value divided by 0.39.
        Object[][] dpi = {{"dpi.tif", 300}, {"dpi.png", 302}, {"plain.png", 0}, {"missing.png", 0}};
        for (Object[] c : dpi) assertEquals(c[1], Image.getActualImageDPINative(file((String) c[0])), (String) c[0]);
    }

    @Test
    void bytesBecomePixelsInOrder() {
        CPointer red = fromBytes(1, 1, new byte[] {(byte) 255, 0, 0, (byte) 255});
        assertEquals(0xFFFF0000, Image.getARGB2(red, 0, 0));
        assertEquals(96, Image.getResolution(red));
        Image.cleanupNative(red);

        byte[] data = new byte[16];
        for (int i = 0; i < 4; ++i) {
            int p = PIXELS[i];
            data[4 * i] = (byte) (p >> 16);
            data[4 * i + 1] = (byte) (p >> 8);
            data[4 * i + 2] = (byte) p;
            data[4 * i + 3] = (byte) (p >>> 24);
        }
        CPointer ws = fromBytes(2, 2, data);
        assertArrayEquals(PIXELS, argb(ws));
        Image.cleanupNative(ws);
        CPointer none = fromBytes(0, 3, new byte[0]);
        assertEquals(0, Image.getWidth(none));
        Image.getARGB(none, new int[0]);
        Image.cleanupNative(none);
    }

    @Test
    void resizeReplacesTheImageOnlyForAnotherSize() {
        CPointer ws = new CPointer();
        assertTrue(Image.createNative(ws, file("plain.png"), 0));
        Image.resize(ws, 2, 2);
        assertArrayEquals(PIXELS, argb(ws));
        Image.resize(ws, 0, 5);
        assertEquals(2, Image.getWidth(ws));
        assertArrayEquals(PIXELS, argb(ws));
        Image.resize(ws, 4, 3);
        assertEquals(4, Image.getWidth(ws));
        assertEquals(3, Image.getHeight(ws));
        Image.cleanupNative(ws);
    }

    @Test
    void saveWritesReadableFilesAndNothingOnRefusal() throws Exception {
        CPointer ws = new CPointer();
        assertTrue(Image.createNative(ws, file("plain.png"), 0));
        String out = file("saved.png");
        assertTrue(Image.save(ws, out, "label"));
        CPointer back = new CPointer();
        assertTrue(Image.createNative(back, out, 0));
        assertArrayEquals(PIXELS, argb(back));
        Image.cleanupNative(back);

        assertFalse(Image.save(ws, file("label.png"), "Gr\u00fc\u00dfe"));
        assertFalse(Files.exists(dir.resolve("label.png")));
        assertFalse(Image.save(ws, file("image.xyz"), "x"));
        assertFalse(Files.exists(dir.resolve("image.xyz")));
        Path kept = Files.writeString(dir.resolve("kept.xyz"), "old");
        assertFalse(Image.save(ws, kept.toString(), "x"));
        assertEquals("old", Files.readString(kept));
        Image.cleanupNative(ws);
    }

    @Test
    void shortArraysAndOutsidePixelsAreRefused() {
        CPointer ws = new CPointer();
        // width, height, data length (-1: null)
        int[][] creates = {{2, 2, 15}, {2, 2, -1}, {-1, 2, 16}, {2, -3, 16}, {65536, 65536, 16}, {1, 1, 3}};
        for (int[] c : creates) {
            byte[] data = c[2] < 0 ? null : new byte[c[2]];
            QnNativeException e = Fixtures.nativeFailure(() -> Image.createNativeFromByteBuffer(ws, c[0], c[1], 72, data));
            assertEquals("Internal_error_graphics3d", e.getMessage(), c[0] + "x" + c[1]);
            assertEquals("jni_image", e.getMessageAt(0).file);
            assertEquals(0, ws.peer);
        }
        CPointer image = new CPointer();
        Fixtures.makeImage(image, 3, 2);
        assertEquals(0xFF000102, Image.getARGB2(image, 2, 1));
        Object[] bad = {new int[5], null};
        for (Object out : bad) {
            QnNativeException e = Fixtures.nativeFailure(() -> Image.getARGB(image, (int[]) out));
            assertEquals("Internal_error_graphics3d", e.getMessage());
            assertTrue(e.getMessageAt(0).detail.startsWith("out has length"), e.getMessageAt(0).detail);
        }
        int[][] outside = {{3, 0}, {0, 2}, {-1, 0}, {0, -1}, {Integer.MAX_VALUE, Integer.MAX_VALUE}};
        for (int[] xy : outside) {
            QnNativeException e = Fixtures.nativeFailure(() -> Image.getARGB2(image, xy[0], xy[1]));
            assertEquals("Internal_error_graphics3d", e.getMessage(), xy[0] + "," + xy[1]);
        }
        Image.cleanupNative(image);
        assertEquals("Internal_error_JNI", Fixtures.nativeFailure(() -> Image.getWidth(new CPointer())).getMessage());
    }
}

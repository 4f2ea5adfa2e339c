// The animator from Java: its work space, what each method passes to the stand-in's animator
// and in which order, the call guards, cancel, and the AVI and Flash files it writes.
package com.tavrel.nativejni.util;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.QnNativeUtil;
import com.tavrel.nativejni.harness.NativeTestSupport;
import com.tavrel.nativejni.post.PostFixtures;
import com.tavrel.nativejni.server.QnRunnable;
import java.awt.image.BufferedImage;
import java.io.File;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.concurrent.atomic.AtomicReference;
import javax.imageio.ImageIO;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class AnimatorUtilJNITest {
    private static Path dir;
    private static String[] frames;
    private final CPointer ws = new CPointer();
    private final List<CPointer> infos = new ArrayList<>();
    private final List<QnRunnable> runnables = new ArrayList<>();

    @BeforeAll
    static void setUpClass() throws Exception {
        PostFixtures.start();
        for (String d : new String[] {"/usr/lib/x86_64-linux-gnu", "/usr/lib"}) {
            if (Files.exists(Path.of(d, "libGraphicsMagick-Q16.so.3"))) {
                QnNativeUtil.initImageLib(d);
                break;
            }
        }
        dir = Files.createTempDirectory("tvanimator");
        frames = new String[4];
        for (int k = 0; k < frames.length; ++k) {
            BufferedImage image = new BufferedImage(64, 48, BufferedImage.TYPE_INT_RGB);
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x) image.setRGB(x, y, (x * 4) << 16 | (y * 5) << 8 | (k * 60));
            File f = dir.resolve("f" + k + ".png").toFile();
            ImageIO.write(image, "png", f);
            frames[k] = f.getPath();
        }
    }

    @BeforeEach
    void setUp() {
        PostFixtures.reset();
        AnimatorUtilJNI.createAnimator(ws);
    }

    @AfterEach
    void tearDown() throws Exception {
        PostFixtures.reset();
        AnimatorUtilJNI.cleanupWS(ws);
        for (int i = 0; i < infos.size(); ++i) runnables.get(i).cleanupWS(infos.get(i));
        try (var files = Files.list(dir)) {
            for (Path p : files.filter(p -> !p.getFileName().toString().startsWith("f")).toList()) Files.delete(p);
        }
    }

    private CPointer runInfo(QnRunnable r) {
        CPointer info = new CPointer();
        r.createRunInfo(info);
        r.initRun(info, false, false);
        infos.add(info);
        runnables.add(r);
        return info;
    }

    private static String out(String name) {
        return dir.resolve(name).toString();
    }

    @Test
    void theWorkSpaceAndTheSettings() {
        assertArrayEquals(new String[] {"Motion JPEG", "Uncompressed"}, AnimatorUtilJNI.getAVICompressors(ws));
        assertEquals(0.75, AnimatorUtilJNI.getAVIQualityFactor(ws));
        AnimatorUtilJNI.setAVIQualityFactor(ws, 0.5);
        AnimatorUtilJNI.setAVICompressor(ws, 1);
        assertEquals(0.5, AnimatorUtilJNI.getAVIQualityFactor(ws));
        assertEquals("Invalid_AVI_compressor", NativeTestSupport.key(() -> AnimatorUtilJNI.setAVICompressor(ws, 2)));
        assertEquals("Invalid_AVI_quality_factor",
                NativeTestSupport.key(() -> AnimatorUtilJNI.setAVIQualityFactor(ws, Double.NaN)));
        long peer = ws.peer;
        assertEquals("Internal_error_JNI", NativeTestSupport.key(() -> AnimatorUtilJNI.createAnimator(ws)));
        assertEquals(peer, ws.peer);

        // A box of another class is refused, not released.
        CPointer prop = new CPointer();
        Prop.constructProp(prop);
        long propPeer = prop.peer;
        assertEquals("Internal_error_JNI", NativeTestSupport.key(() -> AnimatorUtilJNI.cleanupWS(prop)));
        assertEquals(propPeer, prop.peer);
        Prop.cleanupProp(prop);

        CPointer empty = new CPointer();
        AnimatorUtilJNI.cleanupWS(empty);
        assertEquals(0, empty.peer);
        assertEquals("Internal_error_JNI", NativeTestSupport.key(() -> AnimatorUtilJNI.getAVIQualityFactor(empty)));
        assertEquals("Internal_error_JNI", NativeTestSupport.key(() -> AnimatorUtilJNI.getAVICompressors(empty)));

        // A library that offers no compressor gives an empty list.
        CPointer none = new CPointer();
        PostFixtures.reset();
        PostFixtures.setAVICompressors(new String[0]);
        AnimatorUtilJNI.createAnimator(none);
        assertEquals(0, AnimatorUtilJNI.getAVICompressors(none).length);
        // The work-space methods open no guard; the others do.
        assertArrayEquals(new String[] {"Animator()", "getAVICompressors(#1)"}, PostFixtures.log());
        assertArrayEquals(new String[] {"-", "g"}, PostFixtures.flags());
        AnimatorUtilJNI.cleanupWS(none);
        assertEquals(0, none.peer);
    }

    @Test
    void argumentsReachTheAnimatorInOrder() {
        QnRunnable r = new QnRunnable();
        CPointer info = runInfo(r);
        PostFixtures.reset();
        AnimatorUtilJNI.getAVICompressors(ws);
        AnimatorUtilJNI.setAVICompressor(ws, 1);
        AnimatorUtilJNI.getAVIQualityFactor(ws);
        AnimatorUtilJNI.setAVIQualityFactor(ws, 0.25);
        String avi = out("v\u0100.avi");
        AnimatorUtilJNI.createCompressedAVI(ws, new String[] {frames[1], frames[0]}, 9, avi, "", null, null);
        String swf = out("a\u0100b.swf");
        AnimatorUtilJNI.createFlash(ws, new String[] {frames[0], frames[1]}, 0, 0, 5, 0x102030, 1, swf, r, info);
        String[] log = PostFixtures.log();
        assertEquals(6, log.length);
        assertEquals("getAVICompressors(#1)", log[0]);
        assertEquals("setAVICompressor(#1, 1)", log[1]);
        assertEquals("getAVIQualityFactor(#1)", log[2]);
        assertEquals("setAVIQualityFactor(#1, 0.25=0x3FD0000000000000)", log[3]);
        assertEquals("createCompressedAVI(#1, [u\"" + frames[1] + "\", u\"" + frames[0] + "\"], 9, u\""
                + avi.replace("\u0100", "\\u0100") + "\", u\"\", null)", log[4]);
        assertEquals("createFlash(#1, [\"" + frames[0] + "\", \"" + frames[1] + "\"], 0, 0, 5, 1056816, 1, \""
                + out("a_b.swf") + "\", #2)", log[5]);
        assertArrayEquals(new String[] {"g", "g", "g", "g", "g", "gr"}, PostFixtures.flags());
        assertTrue(new File(avi).isFile());
        assertTrue(new File(out("a_b.swf")).isFile());
    }

    @Test
    void filesAreWrittenAndFailuresArriveWithTheirKeys() throws Exception {
        String avi = out("w.avi");
        AnimatorUtilJNI.createCompressedAVI(ws, new String[] {"f0.png", "f1.png", "f2.png"}, 10, avi, dir.toString(),
                null, null);
        byte[] head = Files.readAllBytes(Path.of(avi));
        assertEquals("RIFF", new String(head, 0, 4, "ISO-8859-1"));
        assertEquals("AVI ", new String(head, 8, 4, "ISO-8859-1"));
        String swf = out("w.swf");
        AnimatorUtilJNI.createFlash(ws, frames, 32, 0, 24, 0, 0, swf, null, null);
        assertEquals("FWS", new String(Files.readAllBytes(Path.of(swf)), 0, 3, "ISO-8859-1"));

        QnNativeException e = NativeTestSupport.failure(
                () -> AnimatorUtilJNI.createCompressedAVI(ws, new String[] {frames[0]}, 10, avi, "", null, null));
        assertEquals("Failed_to_create_animation", e.getMessageAt(0).key);
        assertEquals("Export_animation", e.getMessageAt(0).parameters.get(0)[0]);
        assertEquals(avi, e.getMessageAt(0).parameters.get(0)[1]);
        assertEquals("Failed_to_create_animation",
                NativeTestSupport.key(() -> AnimatorUtilJNI.createFlash(ws, frames, 0, 0, 0, 0, 0, swf, null, null)));
        assertEquals("JNI_exception", NativeTestSupport.key(
                () -> AnimatorUtilJNI.createFlash(ws, new String[] {frames[0], null}, 0, 0, 1, 0, 0, swf, null, null)));
        assertEquals("FWS", new String(Files.readAllBytes(Path.of(swf)), 0, 3, "ISO-8859-1"));
    }

    @Test
    void anExportRunsAloneWhileTheSharedMethodsRunBesideIt() throws Exception {
        PostFixtures.latch("createCompressedAVI");
        AtomicReference<Throwable> failure = new AtomicReference<>();
        Thread t = new Thread(() -> {
            try {
                AnimatorUtilJNI.createCompressedAVI(ws, frames, 10, out("g.avi"), "", null, null);
            } catch (Throwable x) {
                failure.set(x);
            }
        });
        t.start();
        assertTrue(PostFixtures.awaitLatched("createCompressedAVI", 1, 10000));
        Runnable[] exclusive = {() -> AnimatorUtilJNI.setAVIQualityFactor(ws, 0.5),
                () -> AnimatorUtilJNI.createCompressedAVI(ws, frames, 10, out("h.avi"), "", null, null),
                () -> AnimatorUtilJNI.createFlash(ws, frames, 0, 0, 10, 0, 0, out("h.swf"), null, null)};
        for (Runnable r : exclusive) {
            QnNativeException.Message m = NativeTestSupport.failure(r).getMessageAt(0);
            assertEquals("Only_one_thread_allowed", m.key);
            assertEquals("Filename", m.parameters.get(0)[0]);
            assertEquals("AnimatorUtilJNI", m.parameters.get(0)[1]);
            assertEquals("AnimatorUtilJNI", m.parameters.get(2)[1]);
        }
        assertEquals(0.75, AnimatorUtilJNI.getAVIQualityFactor(ws));
        AnimatorUtilJNI.setAVICompressor(ws, 1);
        assertEquals(2, AnimatorUtilJNI.getAVICompressors(ws).length);
        PostFixtures.release("createCompressedAVI");
        t.join();
        assertNull(failure.get());
        // The export read its settings before it waited: Motion JPEG frames.
        byte[] head = Files.readAllBytes(Path.of(out("g.avi")));
        assertTrue(new String(head, "ISO-8859-1").contains("MJPG"));
        assertTrue(!new File(out("h.avi")).exists() && !new File(out("h.swf")).exists());
    }

    @Test
    void aCancelFromAnotherThreadEndsTheExport() throws Exception {
        QnRunnable r = new QnRunnable();
        CPointer info = runInfo(r);
        PostFixtures.latch("createFlash");
        AtomicReference<QnNativeException> failure = new AtomicReference<>();
        Thread t = new Thread(() -> {
            try {
                AnimatorUtilJNI.createFlash(ws, frames, 0, 0, 10, 0, 0, out("c.swf"), r, info);
            } catch (QnNativeException x) {
                failure.set(x);
            }
        });
        t.start();
        assertTrue(PostFixtures.awaitLatched("createFlash", 1, 10000));
        r.cancel(info);
        t.join();
        assertEquals("<CANCEL>", failure.get().getMessageAt(0).key);
        assertTrue(!new File(out("c.swf")).exists());
        r.initRun(info, false, false);
    }
}

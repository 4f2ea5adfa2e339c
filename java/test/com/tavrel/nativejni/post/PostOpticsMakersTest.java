// The aberration and spot-diagram makers from Java: what each method passes to the
// stand-in's makers and in which order, what it hands back, and the keys of its failures.
package com.tavrel.nativejni.post;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.harness.NativeTestSupport;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

class PostOpticsMakersTest {
    private final List<CPointer> data = new ArrayList<>();
    private final CPointer aberration = new CPointer();
    private final CPointer spot = new CPointer();

    @BeforeAll
    static void setUpClass() {
        PostOpticsFixtures.start();
    }

    @BeforeEach
    void setUp() {
        PostFixtures.reset();
    }

    @AfterEach
    void tearDown() {
        PostFixtures.reset();
        PostAberrationMaker.cleanupWS(aberration);
        PostSpotDiagramMaker.cleanupWS(spot);
        for (CPointer p : data) PostData.cleanupWS(p);
    }

    private CPointer wavefront(int n) {
        CPointer p = new CPointer();
        PostOpticsFixtures.wavefront(p, n);
        data.add(p);
        return p;
    }

    private CPointer spots() {
        CPointer p = new CPointer();
        PostOpticsFixtures.spots(p);
        data.add(p);
        return p;
    }

    private CPointer empty() {
        CPointer p = new CPointer();
        PostData.initWS(p, 0, 0);
        data.add(p);
        return p;
    }

    // The log without the doubles' bit patterns.
    private static String[] log() {
        String[] out = PostFixtures.log();
        for (int i = 0; i < out.length; ++i) out[i] = out[i].replaceAll("=0x[0-9A-F]{16}", "");
        return out;
    }

    private static String last() {
        String[] l = log();
        return l[l.length - 1];
    }

    private static void expectFailure(String key, String file, Runnable r) {
        QnNativeException.Message m = NativeTestSupport.failure(r).getMessageAt(0);
        assertEquals(key, m.key);
        assertEquals(file, m.file);
    }

    @Test
    void aberrationMethodsPassTheirArgumentsInOrder() {
        CPointer pd = wavefront(200);
        CPointer out = empty();
        CPointer at = empty();
        PostData.setP(at, new double[][] {{0, 0.5, 3}, {0.5, -0.25, 0}});
        PostData.setD(at, new double[][] {{7, 7, 7}, {-1, -1, -1}});
        PostAberrationMaker.initWS(aberration, pd);
        String p = PostOpticsFixtures.dataTag(pd);
        String m = PostOpticsFixtures.aberrationTag(aberration);
        String o = PostOpticsFixtures.dataTag(out);
        String a = PostOpticsFixtures.dataTag(at);
        assertEquals("PostAberrationMaker(" + p + ")", log()[0]);

        PostAberrationMaker.zernikeCoeffs(aberration, 4, 0, new double[] {0, 0.5}, new double[] {2, 9});
        assertEquals("zernikeCoeffs(" + m + ", 4, 0, [0, 0.5], [2, 9])", last());
        PostAberrationMaker.zernikeCoeffs(aberration, 4, 0, new double[] {0, 0}, new double[] {1});
        PostAberrationMaker.copyZernikeCoeffs(aberration, out);
        assertEquals("copyZernikeCoeffs(" + m + ", " + o + ")", last());
        PostAberrationMaker.zernikeInterp(aberration, at, 3, 1, new boolean[] {true, false, true}, new double[] {0, 0, 1});
        assertEquals("zernikeInterp(" + m + ", " + a + ", 3, 1, [true, false, true], [0, 0, 1])", last());

        // The coefficients come back as the one D row; the masked series takes terms 1 and 3
        // (Z1 = 1, Z3 = 2 y), NaN outside the pupil.
        double[][] coeffs = PostData.getD(out, false);
        double[] want = PostOpticsFixtures.wavefrontCoeffs();
        assertEquals(1, coeffs.length);
        assertEquals(want.length, coeffs[0].length);
        for (int j = 0; j < want.length; ++j) assertEquals(want[j], coeffs[0][j], 1e-10);
        double[][] d = PostData.getD(at, false);
        assertArrayEquals(new double[] {7, 7, 7}, d[0]);
        assertEquals(coeffs[0][0] + coeffs[0][2] * 2 * 0.5, d[1][0], 1e-12);
        assertEquals(coeffs[0][0] + coeffs[0][2] * 2 * -0.25, d[1][1], 1e-12);
        assertTrue(Double.isNaN(d[1][2]));

        // A null mask is an empty one: every kept term.
        PostAberrationMaker.zernikeInterp(aberration, at, -1, 0, null, new double[] {0, 0, 1});
        assertEquals("zernikeInterp(" + m + ", " + a + ", -1, 0, [], [0, 0, 1])", last());
        assertNotEquals(7.0, PostData.getD(at, false)[0][0]);
        // No method opens a call guard.
        for (String f : PostFixtures.flags()) assertEquals("-", f);
    }

    @Test
    void spotMethodsPassTheirArgumentsInOrderAndReturnTheirRows() {
        CPointer pd = spots();
        PostSpotDiagramMaker.initWS(spot, pd, 0.5, -1, 0.25, 2, true, false);
        String p = PostOpticsFixtures.dataTag(pd);
        assertEquals("PostSpotDiagramMaker(" + p + ", 0.5, -1, 0.25, 2, true, false)", log()[0]);
        PostSpotDiagramMaker.cleanupWS(spot);
        assertEquals(0, spot.peer);

        PostSpotDiagramMaker.initWS(spot, pd, new int[] {2, 0}, 1, 0, 0.5, -1, 0, 2, false, true);
        String m = PostOpticsFixtures.spotTag(spot);
        assertEquals("PostSpotDiagramMaker(" + p + ", [2, 0], 1, 0, 0.5, -1, 0, 2, false, true)", last());

        // Spot 1 of the maker is the fixture's spot 0 with x from P row 1 and y from row 0:
        // global centroid (2.125, 1.0625).
        double[][] avg = PostSpotDiagramMaker.getAnnotationAverage(spot, new int[] {1}, 1);
        assertEquals("getAnnotationAverage(" + m + ", [1], 1)", last());
        assertEquals(1, avg.length);
        assertArrayEquals(new double[] {1, 2.125, 1.0625}, avg[0], 1e-12);
        double[][] all = PostSpotDiagramMaker.getAnnotationAverage(spot, null, 0);
        assertEquals("getAnnotationAverage(" + m + ", [], 0)", last());
        assertEquals(2, all.length);
        // Local: 2 (p - (0.5, -1)); spot 1's local centroid is 2 (1.625, 2.0625).
        assertArrayEquals(new double[] {1, 3.25, 4.125}, all[1], 1e-12);

        double[][] local = PostSpotDiagramMaker.getAnnotationLocalCoords(spot, 1);
        assertEquals("getAnnotationLocalCoords(" + m + ", 1)", last());
        assertEquals(2, local.length);
        assertEquals(4, local[0].length);
        assertEquals(2 * (2.0 - 2.125), local[0][0], 1e-12);
        assertEquals(9, PostSpotDiagramMaker.getAnnotationLocalCoords(spot, -1)[1].length);

        double[][] box = PostSpotDiagramMaker.getAnnotationMinMax(spot, 0, 1);
        assertEquals("getAnnotationMinMax(" + m + ", 0, 1)", last());
        assertEquals(2, box.length);
        assertArrayEquals(new double[] {2 * (1.75 - 2.125), 2 * (2.5 - 2.125), 2 * (0.5 - 1.0625), 2 * (1.5 - 1.0625)},
                box[1], 1e-12);
        double[][] largest = PostSpotDiagramMaker.getAnnotationSpotSizeMax(spot, 1);
        assertEquals("getAnnotationSpotSizeMax(" + m + ", 1)", last());
        double[][] rms = PostSpotDiagramMaker.getAnnotationSpotSizeRMS(spot, -1);
        assertEquals("getAnnotationSpotSizeRMS(" + m + ", -1)", last());
        assertEquals(2, rms.length);
        assertEquals(1, rms[1][0]);
        assertTrue(largest[0][1] >= rms[1][1]);

        CPointer target = spots();
        String t = PostOpticsFixtures.dataTag(target);
        PostSpotDiagramMaker.updatePostDataCoords(spot, target);
        assertEquals("updatePostDataCoords(" + m + ", " + t + ")", last());
        double[][] coords = PostData.getP(target);
        assertEquals(2, coords.length);
        assertEquals(2 * (2.0 - 0.5), coords[0][0], 1e-12);
        assertEquals(2 * (1.0 + 1), coords[1][0], 1e-12);
    }

    @Test
    void failuresReachJavaWithTheirKeys() {
        CPointer pd = wavefront(30);
        CPointer none = new CPointer();
        PostAberrationMaker.initWS(aberration, pd);
        PostSpotDiagramMaker.initWS(spot, spots(), 0, 0, 0, 1, false, true);

        expectFailure("Invalid_function_argument", "postaberrationmaker",
                () -> PostAberrationMaker.zernikeCoeffs(aberration, 21, 0, new double[] {0, 0}, new double[] {1}));
        expectFailure("Too_few_points_for_Zernike_fit", "postaberrationmaker",
                () -> PostAberrationMaker.zernikeCoeffs(aberration, 7, 0, new double[] {0, 0}, new double[] {1}));
        expectFailure("Invalid_function_argument", "postaberrationmaker",
                () -> PostAberrationMaker.zernikeCoeffs(aberration, 1, 0, null, new double[] {1}));
        expectFailure("Invalid_post_data", "postspotdiagrammaker",
                () -> PostSpotDiagramMaker.updatePostDataCoords(spot, empty()));
        expectFailure("Invalid_function_argument", "postspotdiagrammaker",
                () -> PostSpotDiagramMaker.getAnnotationMinMax(spot, 0, 3));
        expectFailure("Invalid_function_argument", "postspotdiagrammaker",
                () -> PostSpotDiagramMaker.initWS(new CPointer(), pd, 0, 0, 0, 0, false, false));

        // Work spaces: one already there, none where one is needed, one of another class.
        assertEquals("Internal_error_JNI", NativeTestSupport.key(() -> PostAberrationMaker.initWS(aberration, pd)));
        assertEquals("Internal_error_JNI", NativeTestSupport.key(
                () -> PostSpotDiagramMaker.initWS(spot, pd, new int[0], 0, 1, 0, 0, 0, 1, false, false)));
        assertEquals("Internal_error_JNI", NativeTestSupport.key(() -> PostAberrationMaker.initWS(new CPointer(), none)));
        assertEquals("Internal_error_JNI", NativeTestSupport.key(() -> PostAberrationMaker.copyZernikeCoeffs(none, pd)));
        assertEquals("Internal_error_JNI", NativeTestSupport.key(() -> PostAberrationMaker.copyZernikeCoeffs(spot, pd)));
        assertEquals("Internal_error_JNI", NativeTestSupport.key(() -> PostSpotDiagramMaker.getAnnotationLocalCoords(pd, 0)));
        assertEquals("Internal_error_JNI", NativeTestSupport.key(() -> PostAberrationMaker.cleanupWS(spot)));
        assertEquals("Internal_error_JNI", NativeTestSupport.key(() -> PostSpotDiagramMaker.updatePostDataCoords(spot, aberration)));

        // Other failures become the method's own keys: the post-processing ones for the work
        // space, the extended-mesh ones for the rest.
        PostOpticsFixtures.fail("PostAberrationMaker", PostOpticsFixtures.RUNTIME_ERROR, "boom");
        expectFailure("Internal_error_post_processing", "postaberrationmakerjni",
                () -> PostAberrationMaker.initWS(new CPointer(), pd));
        PostOpticsFixtures.fail("zernikeInterp", PostOpticsFixtures.BAD_ALLOC, "");
        expectFailure("Out_of_memory_xmesh_processing", "postaberrationmakerjni",
                () -> PostAberrationMaker.zernikeInterp(aberration, pd, 0, 0, null, new double[] {0, 0, 1}));
        PostOpticsFixtures.fail("PostSpotDiagramMaker", PostOpticsFixtures.BAD_ALLOC, "");
        expectFailure("Out_of_memory_post_processing", "postspotdiagrammakerjni",
                () -> PostSpotDiagramMaker.initWS(new CPointer(), pd, 0, 0, 0, 1, false, false));
        PostOpticsFixtures.fail("getAnnotationSpotSizeMax", PostOpticsFixtures.RUNTIME_ERROR, "boom");
        expectFailure("Internal_error_xmesh_processing", "postspotdiagrammakerjni",
                () -> PostSpotDiagramMaker.getAnnotationSpotSizeMax(spot, 0));
        PostOpticsFixtures.fail("Scripted_key", PostOpticsFixtures.NONE, "");
        PostOpticsFixtures.fail("copyZernikeCoeffs", PostOpticsFixtures.EXCEPTION, "Some_tvpost_key");
        assertEquals("Some_tvpost_key", NativeTestSupport.key(() -> PostAberrationMaker.copyZernikeCoeffs(aberration, pd)));

        // cleanupWS takes a CPointer without a work space, twice over.
        PostAberrationMaker.cleanupWS(aberration);
        PostAberrationMaker.cleanupWS(aberration);
        assertEquals(0, aberration.peer);
        PostSpotDiagramMaker.cleanupWS(none);
        assertEquals(0, none.peer);
    }
}

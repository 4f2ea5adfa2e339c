// The dense numeric services from Java: the closed forms, numpy and scipy as oracles on
// random matrices, and the argument checks.
package com.tavrel.nativejni.core;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.util.NativeUtilJNI;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.Random;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

class NumericsTest {
    @BeforeAll
    static void setUp() {
        Fixtures.register();
    }

    // Runs a Python program with numpy and scipy on input and returns the numbers it prints.
    static double[] python(String program, String input) throws Exception {
        Process p = new ProcessBuilder("/usr/bin/python3", "-c", program).redirectErrorStream(true).start();
        try (OutputStream o = p.getOutputStream()) {
            o.write(input.getBytes(StandardCharsets.US_ASCII));
        }
        String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.US_ASCII);
        assertEquals(0, p.waitFor(), out);
        return Arrays.stream(out.trim().split("\\s+")).mapToDouble(Double::parseDouble).toArray();
    }

    static String numbers(double[][] m) {
        StringBuilder b = new StringBuilder();
        for (double[] row : m)
            for (double v : row) b.append(Double.toString(v)).append(' ');
        return b.append('\n').toString();
    }

    static double[][] random(Random r, int n) {
        double[][] m = new double[n][n];
        for (double[] row : m)
            for (int j = 0; j < n; ++j) row[j] = r.nextGaussian();
        return m;
    }

    @Test
    void closedForms() {
        double[][] inv = new double[2][2];
        NativeUtilJNI.invert(new double[][] {{2, 0}, {0, 4}}, inv);
        assertArrayEquals(new double[] {0.5, 0}, inv[0]);
        assertArrayEquals(new double[] {0, 0.25}, inv[1]);
        double[][] re = new double[1][1], im = new double[1][1];
        NativeUtilJNI.invert2(new double[][] {{0}}, new double[][] {{2}}, re, im);
        assertEquals(0, re[0][0]);
        assertEquals(-0.5, im[0][0]);
        assertEquals(1, NativeUtilJNI.rank(new double[][] {{1, 2}, {2, 4}}));
        assertEquals(0, NativeUtilJNI.invNormalCDF(new double[] {0.5, 0.9}));
        assertTrue(NativeUtilJNI.hasMultiByteRepr("plain ASCII"));
        assertTrue(NativeUtilJNI.hasMultiByteRepr("\u4e2d \ud834\udd1e"));
        assertFalse(NativeUtilJNI.hasMultiByteRepr("lone \ud834"));
        double[] values = new double[2];
        double[][] vectors = new double[2][2];
        NativeUtilJNI.eigSymmetric(new double[] {2, 1, 1, 2}, values, vectors);
        assertArrayEquals(new double[] {1, 3}, values, 1e-15);
        // Column j is eigenvector j: (1, -1) / sqrt 2 up to its sign for 1.
        assertEquals(0, vectors[0][0] + vectors[1][0], 1e-15);
        assertEquals(0, vectors[0][1] - vectors[1][1], 1e-15);
    }

    @Test
    void failures() {
        record Case(Runnable call, String key) {}
        Case[] cases = {
            new Case(() -> NativeUtilJNI.eigSymmetric(new double[3], new double[2], new double[2][2]),
                     "Internal_error_array_processing"),
            new Case(() -> NativeUtilJNI.eigSymmetric(null, new double[1], new double[1][1]),
                     "Internal_error_array_processing"),
            new Case(() -> NativeUtilJNI.invert(new double[][] {{1, 2, 3}, {4, 5, 6}}, new double[2][2]),
                     "Irregular_number_of_columns"),
            new Case(() -> NativeUtilJNI.invert(new double[][] {{1}, {4, 5}}, new double[2][2]),
                     "Irregular_number_of_columns"),
            new Case(() -> NativeUtilJNI.invert2(new double[][] {{1, 0}, {0, 1}}, new double[][] {{1}},
                                                 new double[2][2], new double[2][2]),
                     "Illegal_number_of_rows"),
            new Case(() -> NativeUtilJNI.invert(new double[][] {{1, 2}, {2, 4}}, new double[2][2]),
                     "Array_singular_matrix"),
            new Case(() -> NativeUtilJNI.invert(new double[][] {{Double.NaN}}, new double[1][1]),
                     "Array_non_finite_input"),
            new Case(() -> NativeUtilJNI.rank(new double[][] {{Double.POSITIVE_INFINITY}}), "Array_non_finite_input"),
            new Case(() -> NativeUtilJNI.invNormalCDF(new double[0]), "Internal_error_array_processing"),
            new Case(() -> NativeUtilJNI.invNormalCDF(null), "Internal_error_array_processing"),
        };
        for (Case c : cases) {
            QnNativeException e = Fixtures.nativeFailure(c.call);
            assertEquals(c.key, e.getMessage());
        }
        QnNativeException e = Fixtures.nativeFailure(() -> NativeUtilJNI.invNormalCDF(null));
        assertEquals("x has length 0, needs 1", e.getMessageAt(0).detail);
        assertEquals("NativeUtilJNI", e.getMessageAt(0).file);
        // A singular matrix writes nothing.
        double[][] out = {{7, 7}, {7, 7}};
        Fixtures.nativeFailure(() -> NativeUtilJNI.invert(new double[][] {{1, 2}, {2, 4}}, out));
        assertArrayEquals(new double[] {7, 7}, out[1]);
    }

    static final String NUMPY = String.join("\n",
        "import sys, numpy as np",
        "from scipy.special import ndtri",
        "t = sys.stdin.read().split()",
        "k = 0",
        "def take(c):",
        "    global k",
        "    v = np.array(t[k:k + c], dtype=float); k += c; return v",
        "out = []",
        "while k < len(t):",
        "    op = t[k]; n = int(t[k + 1]); k += 2",
        "    if op == 'inv': out += list(np.linalg.inv(take(n * n).reshape(n, n)).ravel())",
        "    if op == 'zinv':",
        "        a = take(n * n).reshape(n, n) + 1j * take(n * n).reshape(n, n)",
        "        b = np.linalg.inv(a).ravel(); out += list(b.real) + list(b.imag)",
        "    if op == 'eigh': out += list(np.linalg.eigh(take(n * n).reshape(n, n))[0])",
        "    if op == 'rank':",
        "        a = take(n * n).reshape(n, n); s = np.linalg.svd(a, compute_uv=False)",
        "        out.append(np.linalg.matrix_rank(a, tol=s[0] * 2.0**-52))",
        "    if op == 'ndtri': out += list(ndtri(take(n)))",
        "print(' '.join(repr(float(v)) for v in out))");

    @Test
    void agreesWithNumpyAndScipy() throws Exception {
        Random r = new Random(5);
        StringBuilder jobs = new StringBuilder();
        int n = 6;
        double[][] a = random(r, n), re = random(r, n), im = random(r, n);
        double[][] s = random(r, n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < i; ++j) s[i][j] = s[j][i];
        // A rank-3 product of 6 x 3 and 3 x 6 factors.
        double[][] left = new double[n][3], right = new double[3][n], deficient = new double[n][n];
        for (double[] row : left)
            for (int j = 0; j < 3; ++j) row[j] = r.nextGaussian();
        for (double[] row : right)
            for (int j = 0; j < n; ++j) row[j] = r.nextGaussian();
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                for (int k = 0; k < 3; ++k) deficient[i][j] += left[i][k] * right[k][j];
        double[] ps = {1e-300, 1e-100, 1e-20, 1e-5, 0.01, 0.3, 0.5, 0.7, 0.99, 1 - 1e-10, 1 - 1e-16};
        jobs.append("inv ").append(n).append(' ').append(numbers(a));
        jobs.append("zinv ").append(n).append(' ').append(numbers(re)).append(numbers(im));
        jobs.append("eigh ").append(n).append(' ').append(numbers(s));
        jobs.append("rank ").append(n).append(' ').append(numbers(deficient));
        jobs.append("rank ").append(n).append(' ').append(numbers(a));
        jobs.append("ndtri ").append(ps.length).append(' ').append(numbers(new double[][] {ps}));
        double[] ref = python(NUMPY, jobs.toString());
        int at = 0;
        double[][] inv = new double[n][n];
        NativeUtilJNI.invert(a, inv);
        for (double[] row : inv)
            for (double v : row) assertEquals(ref[at++], v, 1e-10 * (1 + Math.abs(v)));
        double[][] ire = new double[n][n], iim = new double[n][n];
        NativeUtilJNI.invert2(re, im, ire, iim);
        for (double[] row : ire)
            for (double v : row) assertEquals(ref[at++], v, 1e-10 * (1 + Math.abs(v)));
        for (double[] row : iim)
            for (double v : row) assertEquals(ref[at++], v, 1e-10 * (1 + Math.abs(v)));
        double[] flat = new double[n * n];
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) flat[i + j * n] = s[i][j];
        double[] values = new double[n];
        double[][] vectors = new double[n][n];
        NativeUtilJNI.eigSymmetric(flat, values, vectors);
        for (int j = 0; j < n; ++j) assertEquals(ref[at++], values[j], 1e-12);
        // A V = V diag(values) and V^T V = I, whatever the signs.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                double av = 0, vtv = 0;
                for (int k = 0; k < n; ++k) {
                    av += s[i][k] * vectors[k][j];
                    vtv += vectors[k][i] * vectors[k][j];
                }
                assertEquals(vectors[i][j] * values[j], av, 1e-12);
                assertEquals(i == j ? 1 : 0, vtv, 1e-12);
            }
        assertEquals((int) ref[at++], NativeUtilJNI.rank(deficient));
        assertEquals(3, NativeUtilJNI.rank(deficient));
        assertEquals((int) ref[at++], NativeUtilJNI.rank(a));
        for (double p : ps) {
            double x = NativeUtilJNI.invNormalCDF(new double[] {p});
            assertEquals(ref[at], x, 1e-14 * Math.abs(ref[at]), "p = " + p);
            ++at;
        }
    }
}

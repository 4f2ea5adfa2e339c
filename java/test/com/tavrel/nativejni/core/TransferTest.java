// Native objects to Java and back: block streams, in-place streams and byte ranges.
package com.tavrel.nativejni.core;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.BlockDeserialization;
import com.tavrel.nativejni.BlockSerialization;
import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.InPlaceBlockDeserialization;
import com.tavrel.nativejni.InPlaceBlockSerialization;
import com.tavrel.nativejni.QnNativeDeserialization;
import com.tavrel.nativejni.QnNativeException;
import com.tavrel.nativejni.QnNativeSerialization;
import com.tavrel.nativejni.SerializableProxy;
import java.io.ByteArrayOutputStream;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.Random;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

class TransferTest extends WorkSpaces {

    @BeforeAll
    static void setUp() {
        Fixtures.start();
    }

    CPointer vector(int... values) {
        CPointer p = ptr();
        Fixtures.makeVectorInt(p, values);
        return p;
    }

    static int[] sample(int n, long seed) {
        Random r = new Random(seed);
        int[] v = new int[n];
        for (int i = 0; i < n; ++i) v[i] = r.nextInt();
        return v;
    }

    // The whole stream of a block sender, asked for in blocks of the given sizes (cycled).
    static byte[] pull(CPointer ws, int... sizes) {
        ByteArrayOutputStream all = new ByteArrayOutputStream();
        for (int k = 0; ; ++k) {
            int size = sizes[k % sizes.length];
            byte[] b = BlockSerialization.getBlock(ws, size);
            assertTrue(b.length <= size);
            if (b.length == 0) return all.toByteArray();
            all.writeBytes(b);
        }
    }

    // Feeds bytes to a receiver in pieces of the given sizes (cycled).
    static void push(CPointer ws, byte[] bytes, boolean inPlace, int... sizes) {
        for (int at = 0, k = 0; at < bytes.length; ++k) {
            int n = Math.min(sizes[k % sizes.length], bytes.length - at);
            byte[] piece = Arrays.copyOfRange(bytes, at, at + n);
            if (inPlace) InPlaceBlockDeserialization.putBlock(ws, piece);
            else BlockDeserialization.putBlock(ws, piece);
            at += n;
        }
    }

    @Test
    void blockStreamsRoundTripWithAnyBlockSizes() {
        Random r = new Random(7);
        for (int trial = 0; trial < 12; ++trial) {
            int[] values = sample(r.nextInt(3000), trial);
            CPointer source = vector(values);
            CPointer out = ptr();
            BlockSerialization.createWS(out, source);
            BlockSerialization.init(out);
            int[] sizes = {8 + r.nextInt(5000), 8 + r.nextInt(40), 8 + r.nextInt(100000)};
            byte[] stream = pull(out, sizes);
            assertEquals(0, BlockSerialization.getBlock(out, 100).length);

            // The count is a little-endian double; the rest is the object's serialized image.
            double count = ByteBuffer.wrap(stream, 0, 8).order(ByteOrder.LITTLE_ENDIAN).getDouble();
            assertEquals(stream.length - 8, (long) count);
            CPointer ranges = ptr();
            QnNativeSerialization.createSerialization(ranges, source);
            assertEquals(stream.length - 8, QnNativeSerialization.getSize(ranges));
            assertArrayEquals(Arrays.copyOfRange(stream, 8, stream.length),
                              QnNativeSerialization.getBlock(ranges, 0, stream.length));

            CPointer target = vector();
            CPointer in = ptr();
            BlockDeserialization.createWS(in, target);
            push(in, stream, false, 8 + r.nextInt(3000), 1 + r.nextInt(20));
            BlockDeserialization.done(in);
            assertArrayEquals(values, Fixtures.vectorIntValues(target), "trial " + trial);
        }
    }

    @Test
    void blockSenderEdges() {
        CPointer out = ptr();
        BlockSerialization.createWS(out, vector(1, 2, 3));
        BlockSerialization.init(out);
        assertEquals("Invalid_block_data", Fixtures.nativeFailure(() -> BlockSerialization.getBlock(out, 7)).getMessage());
        byte[] head = BlockSerialization.getBlock(out, 8);
        assertEquals(8, head.length);
        assertEquals(0, BlockSerialization.getBlock(out, 0).length);
        assertEquals(0, BlockSerialization.getBlock(out, -3).length);
        byte[] rest = BlockSerialization.getBlock(out, Integer.MAX_VALUE);
        assertEquals((long) ByteBuffer.wrap(head).order(ByteOrder.LITTLE_ENDIAN).getDouble(), rest.length);
        assertEquals(0, BlockSerialization.getBlock(out, 8).length);
        // init starts over: everything fits one block of N + 8.
        BlockSerialization.init(out);
        assertEquals(rest.length + 8, BlockSerialization.getBlock(out, rest.length + 8).length);
    }

    @Test
    void blockReceiverRefusals() {
        CPointer in = ptr();
        BlockDeserialization.createWS(in, vector());
        QnNativeException e = Fixtures.nativeFailure(() -> BlockDeserialization.putBlock(in, new byte[3]));
        assertEquals("Invalid_block_data", e.getMessage());

        // An image of a VectorInt read into another class.
        CPointer out = ptr();
        BlockSerialization.createWS(out, vector(5));
        BlockSerialization.init(out);
        byte[] stream = pull(out, 64);
        CPointer pairs = ptr();
        Fixtures.makeEmptyPairs(pairs);
        CPointer wrong = ptr();
        BlockDeserialization.createWS(wrong, pairs);
        BlockDeserialization.putBlock(wrong, stream);
        assertEquals("Incompatible_version", Fixtures.nativeFailure(() -> BlockDeserialization.done(wrong)).getMessage());
        // A proxy without an object is no target.
        CPointer proxy = ptr();
        SerializableProxy.initSerializableProxy(proxy);
        CPointer none = ptr();
        assertEquals("Internal_error_JNI",
                     Fixtures.nativeFailure(() -> BlockDeserialization.createWS(none, proxy)).getMessage());
        assertEquals(0, none.peer);
    }

    static byte[] inPlaceStream(String[] texts, double[] values) {
        ByteBuffer b = ByteBuffer.allocate(1000).order(ByteOrder.LITTLE_ENDIAN);
        int nPairs = texts.length / 2;
        b.putInt(1 + 2 * nPairs + 1).putInt(nPairs);
        for (String t : texts) b.putInt(t.length());
        b.putInt(values.length);
        for (String t : texts) b.put(t.getBytes(StandardCharsets.US_ASCII));
        for (double v : values) b.putDouble(v);
        return Arrays.copyOf(b.array(), b.position());
    }

    @Test
    void inPlaceStreamsHaveTheirLayoutAndRoundTrip() {
        String[] texts = {"ab", "xyz", "", "q"};
        double[] values = {1.5, -2.0, 1e300};
        CPointer source = ptr();
        Fixtures.makePairs(source, texts, values);
        CPointer out = ptr();
        InPlaceBlockSerialization.createWS(out, source);
        InPlaceBlockSerialization.init(out);
        byte[] expected = inPlaceStream(texts, values);
        ByteArrayOutputStream all = new ByteArrayOutputStream();
        for (byte[] b; (b = InPlaceBlockSerialization.getBlock(out, 3)).length > 0; ) all.writeBytes(b);
        assertArrayEquals(expected, all.toByteArray());
        assertEquals("Internal_error_exch_processing",
                     Fixtures.nativeFailure(() -> InPlaceBlockSerialization.getBlock(out, -1)).getMessage());

        // Count split 2 + 2, then the rest in uneven pieces.
        int[][] splits = {{2, 2, 5}, {expected.length}, {1}};
        for (int[] split : splits) {
            CPointer target = ptr();
            Fixtures.makeEmptyPairs(target);
            CPointer in = ptr();
            InPlaceBlockDeserialization.createWS(in, target);
            push(in, expected, true, split);
            InPlaceBlockDeserialization.done(in);
            assertArrayEquals(texts, Fixtures.pairsTexts(target), Arrays.toString(split));
            assertArrayEquals(values, Fixtures.pairsValues(target), 0.0);
        }
    }

    @Test
    void inPlaceWithoutParametersAndSurplusBytes() {
        CPointer source = ptr();
        Fixtures.makeFive(source, new byte[] {1, 2, 3, 4, 5});
        CPointer out = ptr();
        InPlaceBlockSerialization.createWS(out, source);
        InPlaceBlockSerialization.init(out);
        byte[] stream = InPlaceBlockSerialization.getBlock(out, 100);
        assertArrayEquals(new byte[] {0, 0, 0, 0, 1, 2, 3, 4, 5}, stream);

        CPointer target = ptr();
        Fixtures.makeFive(target, new byte[0]);
        CPointer in = ptr();
        InPlaceBlockDeserialization.createWS(in, target);
        InPlaceBlockDeserialization.putBlock(in, stream);
        assertArrayEquals(new byte[] {1, 2, 3, 4, 5}, Fixtures.fiveBytes(target));
        QnNativeException e = Fixtures.nativeFailure(() -> InPlaceBlockDeserialization.putBlock(in, new byte[] {9}));
        assertEquals("Invalid_block_data", e.getMessage());
        assertArrayEquals(new byte[] {1, 2, 3, 4, 5}, Fixtures.fiveBytes(target));
    }

    @Test
    void byteRangesAreClamped() {
        CPointer source = vector(sample(50, 3));
        CPointer ws = ptr();
        QnNativeSerialization.createSerialization(ws, source);
        int n = QnNativeSerialization.getSize(ws);
        byte[] all = QnNativeSerialization.getBlock(ws, 0, n);
        assertEquals(n, all.length);
        // offset, length, first byte, last byte (exclusive)
        int[][] cases = {
            {0, n, 0, n}, {-5, 10, 0, 5}, {n + 3, 4, n, n}, {2, 1000, 2, n}, {3, 0, 3, 3}, {n, 0, n, n},
            {Integer.MIN_VALUE, 4, 0, 0}, {n - 1, Integer.MAX_VALUE, n - 1, n},
        };
        for (int[] c : cases) {
            assertArrayEquals(Arrays.copyOfRange(all, c[2], c[3]), QnNativeSerialization.getBlock(ws, c[0], c[1]),
                              Arrays.toString(c));
        }
        assertEquals("Internal_error_geometry_processing",
                     Fixtures.nativeFailure(() -> QnNativeSerialization.getBlock(ws, 3, -1)).getMessage());

        CPointer buffer = ptr();
        assertEquals("Internal_error_geometry_processing",
                     Fixtures.nativeFailure(() -> QnNativeDeserialization.createDeserialization(buffer, -1)).getMessage());
        assertEquals(0, buffer.peer);
        QnNativeDeserialization.createDeserialization(buffer, n);
        QnNativeDeserialization.setBlock(buffer, Arrays.copyOfRange(all, 0, n - 3), -7);
        byte[] tail = Arrays.copyOf(Arrays.copyOfRange(all, n - 3, n), 10);
        QnNativeDeserialization.setBlock(buffer, tail, n - 3);

        CPointer first = ptr(), second = ptr();
        SerializableProxy.initSerializableProxy(first);
        SerializableProxy.initSerializableProxy(second);
        QnNativeDeserialization.getSerializable(buffer, first);
        QnNativeDeserialization.getSerializable(buffer, second);
        assertArrayEquals(sample(50, 3), Fixtures.vectorIntValues(first));
        assertArrayEquals(sample(50, 3), Fixtures.vectorIntValues(second));
        assertFalse(Fixtures.sameObject(first, second));
        assertEquals("Internal_error_JNI",
                     Fixtures.nativeFailure(() -> QnNativeDeserialization.getSerializable(buffer, new CPointer())).getMessage());
    }

    @Test
    void unknownClassesAreRefused() {
        CPointer source = ptr();
        Fixtures.makeEmptyPairs(source);
        CPointer ws = ptr();
        QnNativeSerialization.createSerialization(ws, source);
        byte[] image = QnNativeSerialization.getBlock(ws, 0, QnNativeSerialization.getSize(ws));
        CPointer buffer = ptr();
        QnNativeDeserialization.createDeserialization(buffer, image.length);
        QnNativeDeserialization.setBlock(buffer, image, 0);
        CPointer proxy = ptr();
        SerializableProxy.initSerializableProxy(proxy);
        assertEquals("Unknown_class",
                     Fixtures.nativeFailure(() -> QnNativeDeserialization.getSerializable(buffer, proxy)).getMessage());
    }
}

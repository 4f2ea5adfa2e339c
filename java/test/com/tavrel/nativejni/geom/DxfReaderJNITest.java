// DXF drawings from Java: a file written by ezdxf becomes one geometry per layer whose
// coordinates are ezdxf's, with its layers and warnings; writeDxf's file read back by ezdxf
// holds the entities the writer's rules give, through every edge's points; getGeoms checks its
// whole target array before it fills any element.
package com.tavrel.nativejni.geom;

import static org.junit.jupiter.api.Assertions.*;

import com.tavrel.nativejni.CPointer;
import com.tavrel.nativejni.server.QnRunnable;
import com.tavrel.nativejni.util.Prop;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

class DxfReaderJNITest {
    @TempDir Path dir;
    private final List<CPointer> geoms = new ArrayList<>();
    private final List<CPointer> props = new ArrayList<>();
    private final CPointer reader = new CPointer();
    private Drawing drawing;

    // Two layers: "lines" with a LINE, a LWPOLYLINE and a TEXT (not imported), "round" with a
    // POINT, a CIRCLE and a CIRCLE of radius 0.
    static final String WRITE = String.join("\n",
        "import sys, ezdxf",
        "doc = ezdxf.new('R2000')",
        "msp = doc.modelspace()",
        "msp.add_line((0, 0), (4, 3), dxfattribs={'layer': 'lines'})",
        "msp.add_lwpolyline([(5, 0), (6, 1), (7, 0)], dxfattribs={'layer': 'lines'})",
        "msp.add_text('note', dxfattribs={'layer': 'lines'})",
        "msp.add_point((-2.5, 7.25), dxfattribs={'layer': 'round'})",
        "msp.add_circle((3, -5), 1.5, dxfattribs={'layer': 'round'})",
        "msp.add_circle((9, 9), 0, dxfattribs={'layer': 'round'})",
        "doc.saveas(sys.argv[1])");

    // Every entity of the file as ezdxf reads it: its kind, layer and numbers.
    static final String DUMP = String.join("\n",
        "import sys, ezdxf",
        "msp = ezdxf.readfile(sys.argv[1]).modelspace()",
        "for e in msp:",
        "    t = e.dxftype(); v = []",
        "    xy = lambda p: [p[0], p[1]]",
        "    if t == 'LINE': v = xy(e.dxf.start) + xy(e.dxf.end)",
        "    elif t == 'LWPOLYLINE':",
        "        pts = list(e.get_points('xyb'))",
        "        if e.closed: pts.append(pts[0])",
        "        v = [c for p in pts for c in (p[0], p[1])]",
        "        assert all(p[2] == 0 for p in pts)",
        "    elif t == 'POINT': v = xy(e.dxf.location)",
        "    elif t == 'CIRCLE': v = xy(e.dxf.center) + [e.dxf.radius]",
        "    elif t == 'ARC': v = xy(e.dxf.center) + [e.dxf.radius, e.dxf.start_angle, e.dxf.end_angle]",
        "    print(t, e.dxf.layer, *['%.17g' % x for x in v])");

    record Entity(String kind, String layer, double[] v) {}

    record Drawing(List<String> layers, List<Entity> entities) {}

    static Drawing dump(Path file) throws Exception {
        List<String> layers = new ArrayList<>();
        List<Entity> entities = new ArrayList<>();
        for (String line : ReaderFixtures.python(DUMP, file.toString()).strip().split("\n")) {
            String[] f = line.split(" ");
            double[] v = Arrays.stream(f).skip(2).mapToDouble(Double::parseDouble).toArray();
            entities.add(new Entity(f[0], f[1], v));
            if (!layers.contains(f[1])) layers.add(f[1]);
        }
        return new Drawing(layers, entities);
    }

    @BeforeAll
    static void setUpAll() {
        ReaderFixtures.setUp();
    }

    @BeforeEach
    void read() throws Exception {
        Path file = dir.resolve("drawing.dxf");
        ReaderFixtures.python(WRITE, file.toString());
        drawing = dump(file);
        DxfReaderJNI.createDxfReader(reader, file.toString());
    }

    @AfterEach
    void tearDown() {
        DxfReaderJNI.cleanupDxfReader(reader);
        for (CPointer g : geoms) Geom.cleanupWS(g);
        for (CPointer p : props) Prop.cleanupProp(p);
    }

    CPointer prop() {
        CPointer p = new CPointer();
        Prop.constructProp(p);
        props.add(p);
        return p;
    }

    // The geometries of a conversion without run information (options none, or the coercion).
    CPointer[] convert(String coercion) {
        CPointer options = prop();
        if (coercion != null) Prop.init(options, "coercion", coercion);
        // Without run information the runnable is not used: any object will do.
        DxfReaderJNI.convertToGeoms(reader, options, new Object(), null);
        CPointer[] out = ReaderFixtures.empties(DxfReaderJNI.getNofGeoms(reader), geoms);
        assertEquals(out.length, DxfReaderJNI.getGeoms(reader, out));
        return out;
    }

    static double distanceToSegment(double x, double y, double[] a, int i) {
        double x0 = a[i], y0 = a[i + 1], dx = a[i + 2] - x0, dy = a[i + 3] - y0;
        double t = Math.max(0, Math.min(1, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)));
        return Math.hypot(x - x0 - t * dx, y - y0 - t * dy);
    }

    // The distance from (x, y) to the nearest curve of the entities.
    static double distance(double x, double y, List<Entity> entities) {
        double best = Double.POSITIVE_INFINITY;
        for (Entity e : entities) {
            double[] v = e.v();
            switch (e.kind()) {
                case "LINE" -> best = Math.min(best, distanceToSegment(x, y, v, 0));
                case "LWPOLYLINE" -> {
                    for (int i = 0; i + 3 < v.length; i += 2) best = Math.min(best, distanceToSegment(x, y, v, i));
                }
                case "CIRCLE", "ARC" -> best = Math.min(best, Math.abs(Math.hypot(x - v[0], y - v[1]) - v[2]));
                default -> {}
            }
        }
        return best;
    }

    static double[][] vertices(CPointer g) {
        double[][] c = Geom.getVtxCoord(g);
        double[][] out = new double[c[0].length][];
        for (int i = 0; i < out.length; ++i) out[i] = new double[] {c[0][i], c[1][i]};
        return out;
    }

    @Test
    void oneGeometryPerLayerWithEzdxfsCoordinates() {
        CPointer[] parts = convert(null);
        assertEquals(List.of("lines", "round"), drawing.layers());
        CPointer layers = prop();
        DxfReaderJNI.getLayers(reader, layers);
        assertArrayEquals(drawing.layers().toArray(), Prop.getVectorString(layers, "layers"));
        CPointer warnings = prop();
        DxfReaderJNI.getWarnings(reader, warnings);
        assertArrayEquals(new String[] {"Ignored_degenerate_entity_X#CIRCLE"}, Prop.getVectorString(warnings, "warnings"));
        assertEquals(2, parts.length);

        // The LINE's ends and the LWPOLYLINE's points as vertices, every edge on them.
        List<Entity> lines = drawing.entities().stream().filter(e -> e.layer().equals("lines")).toList();
        Entity line = lines.get(0), poly = lines.get(1);
        List<double[]> ends = new ArrayList<>(List.of(new double[] {line.v()[0], line.v()[1]},
                                                      new double[] {line.v()[2], line.v()[3]}));
        for (int i = 0; i < poly.v().length; i += 2) ends.add(new double[] {poly.v()[i], poly.v()[i + 1]});
        double[][] got = vertices(parts[0]);
        assertEquals(1, Geom.getType(parts[0]));
        assertEquals(ends.size(), got.length);
        for (double[] e : ends)
            assertTrue(Arrays.stream(got).anyMatch(p -> Math.hypot(p[0] - e[0], p[1] - e[1]) <= 1e-12), Arrays.toString(e));
        assertEquals(3, Geom.getNumEdg(parts[0]));
        double[] samples = ReaderFixtures.sampleEdges(parts[0], 11);
        for (int i = 0; i < samples.length; i += 2) assertEquals(0.0, distance(samples[i], samples[i + 1], lines), 1e-9);

        // The CIRCLE: vertices and edges on ezdxf's circle, the degenerate one left out. The
        // layer's curve object keeps no free point.
        List<Entity> circle = List.of(drawing.entities().stream().filter(e -> e.kind().equals("CIRCLE")).findFirst().orElseThrow());
        for (double[] p : vertices(parts[1])) assertEquals(0.0, distance(p[0], p[1], circle), 1e-12);
        samples = ReaderFixtures.sampleEdges(parts[1], 17);
        for (int i = 0; i < samples.length; i += 2) assertEquals(0.0, distance(samples[i], samples[i + 1], circle), 1e-9);
    }

    @Test
    void withoutCoercionThePointIsAnObjectOfItsOwn() {
        CPointer[] parts = convert("off");
        Entity point = drawing.entities().stream().filter(e -> e.kind().equals("POINT")).findFirst().orElseThrow();
        List<CPointer> points = Arrays.stream(parts).filter(g -> Geom.getType(g) == 0).toList();
        assertEquals(1, points.size());
        assertArrayEquals(new double[][] {point.v()}, vertices(points.get(0)));
        assertEquals(0, Geom.getNumEdg(points.get(0)));
    }

    @Test
    void runInformationCarriesTheLogOfTheConversion() {
        QnRunnable runnable = new QnRunnable();
        CPointer info = new CPointer();
        runnable.createRunInfo(info);
        try {
            runnable.initRun(info, false, true);
            DxfReaderJNI.convertToGeoms(reader, prop(), runnable, info);
            String log = String.join("\n", runnable.getMessages(info));
            assertTrue(log.contains("TEXT"), log);
            assertEquals(2, DxfReaderJNI.getNofGeoms(reader));
        } finally {
            runnable.cleanupWS(info);
        }
    }

    // The kinds of the file's entities, then the largest distance from the points of the second
    // file (x y a line) to the nearest entity: segments, circles, and splines (a golden-section
    // search between the neighbours of the nearest of 201 samples).
    static final String DISTANCES = String.join("\n",
        "import sys, math, ezdxf",
        "msp = ezdxf.readfile(sys.argv[1]).modelspace()",
        "pts = [tuple(map(float, l.split())) for l in open(sys.argv[2]) if l.strip()]",
        "def seg(p, a, b):",
        "    dx, dy = b[0] - a[0], b[1] - a[1]; n = dx * dx + dy * dy",
        "    t = 0 if n == 0 else max(0, min(1, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / n))",
        "    return math.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy)",
        "def spline(s):",
        "    ts = [s.max_t * k / 200 for k in range(201)]",
        "    ps = list(s.points(ts))",
        "    def d(p):",
        "        f = lambda u: math.hypot(s.point(u)[0] - p[0], s.point(u)[1] - p[1])",
        "        i = min(range(len(ps)), key=lambda k: math.hypot(ps[k][0] - p[0], ps[k][1] - p[1]))",
        "        lo, hi = ts[max(i - 1, 0)], ts[min(i + 1, len(ts) - 1)]",
        "        ends = min(f(lo), f(hi)); r = (math.sqrt(5) - 1) / 2",
        "        a, b = lo + (1 - r) * (hi - lo), lo + r * (hi - lo); fa, fb = f(a), f(b)",
        "        for _ in range(100):",
        "            if fa <= fb: hi, b, fb = b, a, fa; a = lo + (1 - r) * (hi - lo); fa = f(a)",
        "            else: lo, a, fa = a, b, fb; b = lo + r * (hi - lo); fb = f(b)",
        "        return min(fa, fb, ends)",
        "    return d",
        "kinds = {}; curves = []",
        "for e in msp:",
        "    t = e.dxftype(); kinds[t] = kinds.get(t, 0) + 1",
        "    if t == 'SPLINE': curves.append(spline(e.construction_tool()))",
        "    elif t == 'LINE': curves.append(lambda p, a=e.dxf.start, b=e.dxf.end: seg(p, a, b))",
        "    elif t == 'LWPOLYLINE':",
        "        v = [(q[0], q[1]) for q in e.get_points('xy')] + ([e[0]] if e.closed else [])",
        "        curves.append(lambda p, v=v: min(seg(p, v[i], v[i + 1]) for i in range(len(v) - 1)))",
        "    elif t in ('CIRCLE', 'ARC'):",
        "        curves.append(lambda p, c=e.dxf.center, r=e.dxf.radius: abs(math.hypot(p[0] - c[0], p[1] - c[1]) - r))",
        "print(' '.join('%s=%d' % kv for kv in sorted(kinds.items())))",
        "print('%.17g' % max(min(c(p) for c in curves) for p in pts))");

    @Test
    void writtenFileHoldsTheWritersEntitiesThroughEveryEdge() throws Exception {
        CPointer[] parts = convert("off");
        Path out = dir.resolve("written \u00e9\ud834\udd1e.dxf");
        DxfWriterJNI.writeDxf(parts, out.toString());
        // The edges' curves are the reader's B-splines, so SPLINEs; the vertex that no edge uses
        // a POINT; the LINE, LWPOLYLINE and CIRCLE of the file first read are not among them.
        List<Entity> back = dump(out).entities();
        Map<String, Integer> kinds = new TreeMap<>();
        for (Entity e : back) kinds.merge(e.kind(), 1, Integer::sum);
        int edges = 0;
        for (CPointer g : parts) edges += Geom.getNumEdg(g);
        assertEquals(Map.of("POINT", 1, "SPLINE", edges), kinds);
        Entity point = back.stream().filter(e -> e.kind().equals("POINT")).findFirst().orElseThrow();
        assertArrayEquals(new double[] {-2.5, 7.25}, point.v(), 0.0);
        StringBuilder samples = new StringBuilder();
        for (CPointer g : parts) {
            double[] s = ReaderFixtures.sampleEdges(g, 23);
            for (int i = 0; i < s.length; i += 2) samples.append(s[i]).append(' ').append(s[i + 1]).append('\n');
        }
        Path points = Files.writeString(dir.resolve("samples.txt"), samples);
        String[] report = ReaderFixtures.python(DISTANCES, out.toString(), points.toString()).strip().split("\n");
        assertEquals("POINT=1 SPLINE=" + edges, report[0]);
        assertTrue(Double.parseDouble(report[1]) <= 1e-9, report[1]);
    }

    @Test
    void writeDxfRefusesANullElementAndWritesNothing() {
        CPointer[] parts = convert(null);
        Path out = dir.resolve("none.dxf");
        assertEquals("JNI_exception",
                     ReaderFixtures.failure(() -> DxfWriterJNI.writeDxf(new CPointer[] {parts[0], null}, out.toString())).key);
        assertEquals("Internal_geometry_error",
                     ReaderFixtures.failure(() -> DxfWriterJNI.writeDxf(new CPointer[] {new CPointer()}, out.toString())).key);
        assertFalse(Files.exists(out));
        assertEquals("Cannot_create_DXF_file_X#" + dir.resolve("no/such.dxf"),
                     ReaderFixtures.failure(() -> DxfWriterJNI.writeDxf(parts, dir.resolve("no/such.dxf").toString())).key);
    }

    @Test
    void getGeomsChecksTheWholeArrayFirst() {
        DxfReaderJNI.convertToGeoms(reader, prop(), null, null);
        CPointer first = new CPointer();
        CPointer taken = new CPointer();
        geoms.add(first);
        geoms.add(taken);
        CPointer second = new CPointer();
        geoms.add(second);
        DxfReaderJNI.getGeoms(reader, new CPointer[] {taken, second});
        Object[][] cases = {
            {"JNI_exception", new CPointer[] {first}},
            {"JNI_exception", null},
            {"Internal_error_JNI", new CPointer[] {first, null}},
            {"Internal_error_JNI", new CPointer[] {first, taken}},
        };
        for (Object[] c : cases) {
            assertEquals(c[0], ReaderFixtures.failure(() -> DxfReaderJNI.getGeoms(reader, (CPointer[]) c[1])).key);
            assertEquals(0, first.peer);
        }
        // Elements past the count are left alone.
        CPointer[] longer = ReaderFixtures.empties(3, geoms);
        longer[2] = taken;
        long held = taken.peer;
        assertEquals(2, DxfReaderJNI.getGeoms(reader, longer));
        assertEquals(held, taken.peer);
        assertNotEquals(0, longer[0].peer);
        // The geometries outlive the reader.
        DxfReaderJNI.cleanupDxfReader(reader);
        assertEquals(0, reader.peer);
        assertEquals(5, Geom.getNumVtx(longer[0]));
    }

    @Test
    void failuresReachJava() {
        CPointer other = new CPointer();
        assertEquals("Cannot_open_file",
                     ReaderFixtures.failure(() -> DxfReaderJNI.createDxfReader(other, dir.resolve("none.dxf").toString())).key);
        assertEquals(0, other.peer);
        assertEquals("Internal_error_JNI",
                     ReaderFixtures.failure(() -> DxfReaderJNI.createDxfReader(reader, dir.resolve("drawing.dxf").toString())).key);
        assertEquals("Internal_error_JNI", ReaderFixtures.failure(() -> DxfReaderJNI.getNofGeoms(other)).key);
        CPointer layers = prop();
        Prop.init(layers, "layers", new int[] {7});
        assertEquals("Invalid_layer_specification",
                     ReaderFixtures.failure(() -> DxfReaderJNI.convertToGeoms(reader, layers, null, null)).key);
        // A property list is no reader.
        assertEquals("Internal_error_JNI", ReaderFixtures.failure(() -> DxfReaderJNI.getNofGeoms(layers)).key);
        DxfReaderJNI.cleanupDxfReader(other);
    }
}

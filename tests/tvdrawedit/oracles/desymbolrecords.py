# Packs symbol records with struct, independently of the C++ writer: for each block of the input
# (a class identifier, then one "field value" line per field, blocks ending in an empty line) it
# prints the hex of the reference form and of the shared-pointer form on one line.
# Encodings of the binary stream: int '<i', double '<d', bool one byte, a string its length and
# then every byte as a signed '<i', a compact string its length and its bytes; a vector is x, y;
# a circle arc c.x, c.y, r, sa, ea, ccw.
import struct
import sys

SIMPLE = [("basePos", "v"), ("displ", "v")]
KINDS = {
    "DESymbolDataDistance": (0, [("aDispl", "d"), ("lPos", "d"), ("int", "b"), ("pos0", "v"), ("pos1", "v"),
                                 ("dir", "v"), ("txt", "s")]),
    "DESymbolDataTotalEdgeLength": (1, [("lDispl", "d"), ("lPos", "d"), ("pos", "v"), ("labelCrd", "v"),
                                        ("txt", "s")]),
    "DESymbolDataAngle": (2, [("aRad", "d"), ("lPos", "d"), ("int", "b"), ("almost", "b"), ("isect", "v"),
                              ("dir0", "v"), ("dir1", "v"), ("txt", "s"), ("straight0", "b"), ("straight1", "b"),
                              ("start0", "v"), ("start1", "v"), ("end0", "v"), ("end1", "v")]),
    "DESymbolDataPosition": (3, SIMPLE + [("vDispl", "v")]),
    "DESymbolDataRadius": (4, [("lr", "d"), ("aDispl", "d"), ("arc", "a"), ("txt", "s")]),
    "DESymbolDataCoincident": (5, SIMPLE + [("ent", "i"), ("ePar", "d"), ("eDispl", "d"), ("vDispl", "v")]),
    "DESymbolDataPerpendicular": (6, SIMPLE + [("ent", "i"), ("ePar", "d"), ("eDispl", "d")]),
    "DESymbolDataTangent": (7, SIMPLE + [("ent", "i"), ("ePar", "d"), ("eDispl", "d")]),
    "DESymbolDataParallel": (8, SIMPLE + [("edg", "i"), ("ePar", "d"), ("eDispl", "d")]),
    "DESymbolDataConcentric": (9, SIMPLE + [("edg", "i"), ("vtx", "i"), ("ePar", "d"), ("eDispl", "d"),
                                            ("vDispl", "v")]),
    "DESymbolDataEqualDistance": (10, [("aDispl0", "d"), ("lPos0", "d"), ("int0", "b"), ("aDispl1", "d"),
                                       ("lPos1", "d"), ("int1", "b"), ("label", "s"), ("start0", "v"),
                                       ("start1", "v"), ("end0", "v"), ("end1", "v")]),
    "DESymbolDataEqualRadius": (11, [("lr0", "d"), ("lr1", "d"), ("aDispl0", "d"), ("aDispl1", "d"),
                                     ("label", "s"), ("posData0", "a"), ("posData1", "a")]),
    "DESymbolDataSquare": (12, [("aDispl", "d"), ("lPos", "d"), ("int", "b"), ("pos", "v"), ("xAxis", "v"),
                                ("text", "s")]),
    "DESymbolDataRectangle": (13, [("aDispl0", "d"), ("lPos0", "d"), ("int0", "b"), ("aDispl1", "d"),
                                   ("lPos1", "d"), ("int1", "b"), ("visible0", "b"), ("visible1", "b"),
                                   ("pos", "v"), ("axis0", "v"), ("axis1", "v"), ("text0", "s"), ("text1", "s")]),
    "DESymbolDataCircle": (14, [("lr", "d"), ("aDispl", "d"), ("arc", "a"), ("txt", "s")]),
    "DESymbolDataEllipse": (15, [("visible0", "b"), ("visible1", "b"), ("pos", "v"), ("axis0", "v"),
                                 ("axis1", "v"), ("text0", "s"), ("text1", "s")]),
}


def string(b):
    return struct.pack("<i", len(b)) + b"".join(struct.pack("<i", c - 256 if c >= 128 else c) for c in b)


def compact(b):
    return struct.pack("<i", len(b)) + b


def pack(kind, t, text):
    if t == "s":
        return string(text)
    words = text.split()
    if t == "i":
        return struct.pack("<i", int(words[0]))
    if t == "b":
        return struct.pack("<B", int(words[0]))
    if t == "d":
        return struct.pack("<d", float(words[0]))
    if t == "v":
        return struct.pack("<2d", float(words[0]), float(words[1]))
    if t == "a":
        return struct.pack("<5dB", *[float(w) for w in words[:5]], int(words[5]))
    raise ValueError(t)


def record(block):
    kind = block[0].decode("latin-1")
    fields = {}
    for line in block[1:]:
        name, _, value = line.partition(b" ")
        fields[name.decode("latin-1")] = value
    symbol_type, layout = KINDS[kind]
    raw = struct.pack("<4i", int(fields["id"]), 8, int(fields["marking"]), int(fields["policy"]))
    raw += struct.pack("<iBB", symbol_type, int(fields["valid"]), int(fields["modified"]))
    for name, t in layout:
        raw += pack(kind, t, fields[name])
    ident = kind.encode("latin-1")
    return (compact(ident) + raw).hex(), (struct.pack("<i", 1) + string(ident) + raw).hex()


blocks, current = [], []
for line in open(sys.argv[1], "rb").read().split(b"\n"):
    if line == b"":
        if current:
            blocks.append(current)
        current = []
    else:
        current.append(line)
for b in blocks:
    print(*record(b))

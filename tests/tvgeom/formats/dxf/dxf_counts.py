"""Counts of DXF files by the reader's section, dispatch and name rules over ezdxf's tag loader.

Usage: dxf_counts.py LIST, LIST holding one path per line. Prints one line per file: the layers
in order of first appearance, the per-type counts of the ENTITIES section, per block of the first
BLOCKS section its name and per-type counts, and the unsupported type names, names as the hex
digits of their bytes ("error" and the message when the pass fails).
"""
import sys

from ezdxf.lldxf.tagger import ascii_tags_loader

KINDS = {"ARC", "CIRCLE", "ELLIPSE", "INSERT", "LINE", "POINT", "SOLID", "LWPOLYLINE", "SPLINE", "POLYLINE"}


def tags_of(path):
    with open(path, encoding="latin-1", newline=None) as f:
        for tag in ascii_tags_loader(f, skip_comments=False):
            keep_high = tag.code in (2, 8)
            value = "".join(ch for ch in tag.value if 32 <= ord(ch) <= 126 or (keep_high and ord(ch) >= 128))
            yield tag.code, value


class Pass:
    def __init__(self, path):
        self.tags = list(tags_of(path))
        self.i = 0
        self.layers = []
        self.unsupported = set()

    def cur(self):
        return self.tags[self.i] if self.i < len(self.tags) else (0, "EOF")

    def step(self):
        self.i += 1

    def is_(self, code, value):
        return self.cur() == (code, value)

    def layer(self, value):
        if value not in self.layers:
            self.layers.append(value)

    def entity(self, counts):
        kind = "".join(chr(ord(c) - 32) if "a" <= c <= "z" else c for c in self.cur()[1])
        if kind not in KINDS:
            self.unsupported.add(kind)
            return False
        self.step()
        if kind == "POLYLINE":
            while not self.is_(0, "SEQEND") and self.i < len(self.tags):
                if self.is_(0, "VERTEX"):
                    self.step()
                    while self.cur()[0] != 0:
                        self.step()
                    continue
                if self.cur()[0] == 8:
                    self.layer(self.cur()[1])
                self.step()
        else:
            while self.cur()[0] != 0:
                if self.cur()[0] == 8:
                    self.layer(self.cur()[1])
                self.step()
        counts[kind] = counts.get(kind, 0) + 1
        return True

    def run(self):
        while True:
            if self.is_(0, "SECTION"):
                self.step()
                if self.is_(2, "BLOCKS") or self.is_(2, "ENTITIES"):
                    break
                continue
            self.step()
        blocks = []
        if self.is_(2, "BLOCKS"):
            self.step()
            while not self.is_(0, "ENDSEC"):
                if self.cur()[0] == 999:
                    self.step()
                    continue
                self.step()  # the BLOCK pair
                name, head, counts = "", True, {}
                while not self.is_(0, "ENDBLK") and not self.is_(0, "ENDSEC"):
                    if self.cur()[0] == 0:
                        head = False
                        if not self.entity(counts):
                            self.step()
                        continue
                    if head and self.cur()[0] == 2:
                        name = self.cur()[1].strip(" ")
                    self.step()
                while not self.is_(0, "BLOCK") and not self.is_(0, "ENDSEC"):
                    self.step()
                blocks.append({"name": name, "counts": counts})
        while not self.is_(2, "ENTITIES"):
            self.step()
        counts = {}
        while not self.is_(0, "ENDSEC"):
            if self.cur()[0] != 0 or not self.entity(counts):
                self.step()
        return "layers=%s counts=%s blocks=%s unsupported=%s" % (
            ",".join(hexed(n) for n in self.layers), counted(counts),
            ",".join(hexed(b["name"]) + "{" + counted(b["counts"]) + "}" for b in blocks),
            ",".join(hexed(n) for n in sorted(self.unsupported)))


def hexed(name):
    return name.encode("latin-1").hex()


def counted(counts):
    return ";".join("%s:%d" % (k, counts[k]) for k in sorted(counts))


def main():
    with open(sys.argv[1]) as f:
        paths = [line.rstrip("\n") for line in f if line.strip()]
    for path in paths:
        try:
            out = Pass(path).run()
        except Exception as e:  # reported to the test as a file the oracle could not pass
            out = "error " + repr(e)
        print(out)


main()

"""Python's xml.etree as a peer of the XML writer and of element trees.

  xmlpeer.py xml FILE       prints the structure of an XML document
  xmlpeer.py elemtree FILE  prints the element tree that an element-tree document holds
  xmlpeer.py write FILE N   writes N random element-tree documents to FILE.i and prints
                            the tree of each, separated by lines "--"

Texts are printed as the hex of their UTF-8 bytes. An element's text is its text and its
children's tails joined and stripped; an attribute value as XML normalises it; a string of an
element tree loses its leading white space, as the reader of the library drops it.
"""
import random
import sys
import xml.etree.ElementTree as ET

WS = " \t\n\r\x0b\x0c"
HEAD = '<?xml version="1.0" encoding="UTF-8"?>\n'


def hx(s):
    return (s or "").encode("utf-8").hex()


def dump_xml(e, depth, out):
    text = (e.text or "") + "".join(c.tail or "" for c in e)
    out.append("E %d %s %s" % (depth, hx(e.tag), hx(text.strip(WS))))
    for k, v in e.attrib.items():
        out.append("A %s %s" % (hx(k), hx(v)))
    for c in e:
        dump_xml(c, depth + 1, out)


def dump_tree(e, out):
    if e.tag == "rec":
        kids = list(e)
        out.append("R %d" % (len(kids) // 2))
        for i in range(0, len(kids), 2):
            out.append("K " + hx((kids[i].text or "").lstrip(WS)))
            dump_tree(kids[i + 1], out)
    elif e.tag == "arr":
        out.append("L %d" % len(e))
        for c in e:
            dump_tree(c, out)
    else:
        out.append("S " + hx((e.text or "").lstrip(WS)))


PIECES = ["a", "Zeta", " ", "\t", "\n", "\r\n", "&", "<", ">", '"', "'", "]]>", "\u00e9", "\u4e2d",
          "\U0001F600", "1.5e-3", "&amp;", "x y"]


def text(rng):
    s = "".join(rng.choice(PIECES) for _ in range(rng.randint(0, 6)))
    return s.lstrip(WS)


def build(rng, depth):
    kind = rng.randint(0, 2) if depth < 4 else 2
    if kind == 0:
        fields = {}
        for _ in range(rng.randint(0, 4)):
            fields[text(rng)] = build(rng, depth + 1)
        return fields
    if kind == 1:
        return [build(rng, depth + 1) for _ in range(rng.randint(0, 4))]
    return text(rng)


def to_element(v):
    if isinstance(v, dict):
        e = ET.Element("rec")
        for k, x in v.items():
            ET.SubElement(e, "str").text = k
            e.append(to_element(x))
    elif isinstance(v, list):
        e = ET.Element("arr")
        for x in v:
            e.append(to_element(x))
    else:
        e = ET.Element("str")
        e.text = v
    return e


def dump_value(v, out):
    if isinstance(v, dict):
        out.append("R %d" % len(v))
        for k in sorted(v, key=lambda k: k.encode("utf-8")):
            out.append("K " + hx(k))
            dump_value(v[k], out)
    elif isinstance(v, list):
        out.append("L %d" % len(v))
        for x in v:
            dump_value(x, out)
    else:
        out.append("S " + hx(v))


def main():
    out = []
    if sys.argv[1] == "write":
        rng = random.Random(7)
        for i in range(int(sys.argv[3])):
            v = build(rng, 0)
            if not isinstance(v, (dict, list)):
                v = {"k": v}
            with open("%s.%d" % (sys.argv[2], i), "wb") as f:
                f.write((HEAD + ET.tostring(to_element(v), encoding="unicode")).encode("utf-8"))
            dump_value(v, out)
            out.append("--")
    else:
        root = ET.parse(sys.argv[2]).getroot()
        if sys.argv[1] == "xml":
            dump_xml(root, 0, out)
        else:
            dump_tree(root, out)
    sys.stdout.write("\n".join(out) + "\n")


main()

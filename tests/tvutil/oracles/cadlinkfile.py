#!/usr/bin/env python3
"""A second reader of the CAD link text file, written from the format rules alone.

Input: documents, each a header line "@@ <allowDuplicateIds 0|1> <bytes>" followed by that
many bytes of file. Output per document: the count of numbers that follow, then the tables
as numbers (strings as length and bytes; maps sorted by key) and a status: 0, or 1 for
"BodyName and KeyPrefix cannot be combined.", 2 "Unknown EdgeColorAttribName",
3 "Unknown ColorAttribName", 4 followed by the id for "Duplicated ID: ".
"""
import sys

INT_MIN, INT_MAX = -2**31, 2**31 - 1


class Failure(Exception):
    def __init__(self, *codes):
        self.codes = list(codes)


def atoi(b):
    i = 0
    while i < len(b) and b[i] in b' \t\n\v\f\r':
        i += 1
    sign = 1
    if i < len(b) and b[i] in b'+-':
        sign = -1 if b[i] == ord('-') else 1
        i += 1
    v = 0
    while i < len(b) and 48 <= b[i] <= 57:
        v = v * 10 + b[i] - 48
        i += 1
    return max(INT_MIN, min(INT_MAX, sign * v))


def three(value):
    a = value.find(b', ')
    if a < 0:
        return None
    b = value.find(b', ', a + 2)
    if b < 0:
        return None
    return value[:a], value[a + 2:b], value[b + 2:]


class Data:
    def __init__(self):
        self.strings = {k: b'' for k in ('container', 'containerValue', 'assoc', 'identifier', 'prefixed')}
        self.flags = {k: False for k in ('edgeColor', 'color', 'trueColor', 'checkMissing', 'bodyName', 'keyPrefix')}
        self.unchangedNames = set()
        self.unchangedIds = set()
        self.blockIndex = {b'': 0}
        self.blocks = [self.new_block()]

    @staticmethod
    def new_block():
        return {'face': {}, 'edge': {}, 'vertex': {}, 'lists': {}}


def parse(text, allow):
    d = Data()
    state = {'block': 0, 'sets': {'face': set(), 'edge': set(), 'vertex': set()}}

    def dup(id_, kind):
        if allow:
            return
        if id_ in state['sets'][kind]:
            raise Failure(4, id_)
        state['sets'][kind].add(id_)

    def start(value, mine, other):
        if d.flags[other]:
            raise Failure(1)
        d.flags[mine] = True
        state['block'] += 1
        d.blockIndex[value] = state['block']
        d.blocks.append(Data.new_block())
        state['sets'] = {'face': set(), 'edge': set(), 'vertex': set()}

    def colour(value, code):
        if value == b'color':
            return False
        if value == b'truecolor':
            return True
        raise Failure(code)

    try:
        lines = text.split(b'\n')
        for line in lines:
            if line.endswith(b'\r'):
                line = line[:-1]
            cur = d.blocks[-1]
            if line.startswith(b'BodyName: '):
                start(line[10:], 'bodyName', 'keyPrefix')
                continue
            if line.startswith(b'KeyPrefix: '):
                start(line[11:], 'keyPrefix', 'bodyName')
                continue
            if line.startswith(b'EntityId: '):
                t = three(line[10:])
                if t:
                    a, b, i = atoi(t[0]), atoi(t[1]), atoi(t[2])
                    # Every check comes before any change.
                    if not allow:
                        for kind in ('vertex', 'edge', 'face'):
                            if i in state['sets'][kind]:
                                raise Failure(4, i)
                    for kind in ('vertex', 'edge', 'face'):
                        dup(i, kind)
                        cur[kind][i] = (a, b)
                    continue
            if line.startswith(b'FaceId: '):
                t = three(line[8:])
                if t:
                    a, b = atoi(t[0]), atoi(t[1])
                    if not d.flags['edgeColor']:
                        i = atoi(t[2])
                        dup(i, 'face')
                        cur['face'][i] = (a, b)
                    else:
                        rest = t[2]
                        key = tuple(sorted(atoi(p) for p in rest.split(b' '))) if rest else ()
                        cur['lists'].setdefault(key, (a, b))
                    continue
            for key, kind in ((b'EdgeId: ', 'edge'), (b'VertexId: ', 'vertex')):
                if line.startswith(key):
                    t = three(line[len(key):])
                    if t:
                        i = atoi(t[2])
                        dup(i, kind)
                        cur[kind][i] = (atoi(t[0]), atoi(t[1]))
                        break
            else:
                for key, name in ((b'ContainerAttribName: ', 'container'), (b'ContainerAttribValue: ', 'containerValue'),
                                  (b'AssocAttribName: ', 'assoc'), (b'IdentifierAttribName: ', 'identifier'),
                                  (b'PrefixedAttribName: ', 'prefixed')):
                    if line.startswith(key):
                        d.strings[name] = line[len(key):]
                        break
                else:
                    if line.startswith(b'EdgeColorAttribName: '):
                        d.flags['trueColor'] = colour(line[21:], 2)
                        d.flags['edgeColor'] = True
                    elif line.startswith(b'ColorAttribName: '):
                        d.flags['trueColor'] = colour(line[17:], 3)
                        d.flags['color'] = True
                    elif line.startswith(b'UnchangedBodyId: '):
                        v = line[17:]
                        if v.startswith(b'BodyName$'):
                            d.unchangedNames.add(v[9:])
                        else:
                            d.unchangedIds.add(v)
                    elif line.startswith(b'CheckMissingPSIDs: '):
                        d.flags['checkMissing'] = line[19:] == b'true'
    except Failure as f:
        return d, f.codes
    return d, [0]


def dump(d, status):
    out = []

    def s(b):
        out.append(len(b))
        out.extend(b)

    for k in ('container', 'containerValue', 'assoc', 'identifier', 'prefixed'):
        s(d.strings[k])
    for k in ('edgeColor', 'color', 'trueColor', 'checkMissing', 'bodyName', 'keyPrefix'):
        out.append(1 if d.flags[k] else 0)
    for group in (d.unchangedNames, d.unchangedIds):
        out.append(len(group))
        for v in sorted(group):
            s(v)
    out.append(len(d.blockIndex))
    for k in sorted(d.blockIndex):
        s(k)
        out.append(d.blockIndex[k])
    out.append(len(d.blocks))
    for blk in d.blocks:
        for kind in ('face', 'edge', 'vertex'):
            m = blk[kind]
            out.append(len(m))
            for i in sorted(m):
                out.extend((i, m[i][0], m[i][1]))
        m = blk['lists']
        out.append(len(m))
        for key in sorted(m):
            out.append(len(key))
            out.extend(key)
            out.extend(m[key])
    out.extend(status)
    return out


def main():
    data = open(sys.argv[1], 'rb').read()
    pos = 0
    result = []
    while pos < len(data):
        end = data.index(b'\n', pos)
        _, allow, size = data[pos:end].split(b' ')
        pos = end + 1
        text = data[pos:pos + int(size)]
        pos += int(size)
        numbers = dump(*parse(text, allow == b'1'))
        result.append(len(numbers))
        result.extend(numbers)
    sys.stdout.write(' '.join(str(v) for v in result) + '\n')


main()

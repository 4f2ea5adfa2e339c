#!/usr/bin/env python3
"""Checks that the native methods of every class in a jar and the Java_ symbols that the given
shared libraries define are the same set: no method without its symbol, no symbol without its
method. Names follow the Java native-interface rule, the long form for overloaded methods.

usage: exportcheck.py JAVAP JAR LIBRARY..."""
import re
import subprocess
import sys
import zipfile


def mangle(text):
    out = []
    for ch in text:
        if ch == '/' or ch == '.':
            out.append('_')
        elif ch == '_':
            out.append('_1')
        elif ch == ';':
            out.append('_2')
        elif ch == '[':
            out.append('_3')
        elif ch.isascii() and ch.isalnum():
            out.append(ch)
        else:
            out.append('_0%04x' % ord(ch))
    return ''.join(out)


def natives(javap, jar):
    """(class, method, argument signature) of every native method in the jar."""
    with zipfile.ZipFile(jar) as z:
        classes = [n[:-6] for n in z.namelist() if n.endswith('.class')]
    if not classes:
        return []
    out = subprocess.run([javap, '-s', '-p', '-cp', jar] + [c.replace('/', '.') for c in classes],
                         check=True, capture_output=True, text=True).stdout
    found, cls, pending = [], None, None
    for line in out.splitlines():
        m = re.match(r'^(?:[\w.$]+ )*(?:class|interface|enum) ([\w.$]+)', line)
        if m and not line.startswith(' '):
            cls = m.group(1).replace('.', '/')
            continue
        if pending is not None:
            d = re.match(r'^\s*descriptor: \((.*)\)', line)
            if d:
                found.append((cls, pending, d.group(1)))
                pending = None
            continue
        if re.search(r'\bnative\b', line):
            m = re.search(r'([\w$]+)\(', line)
            pending = m.group(1)
    return found


def expected(methods):
    count = {}
    for cls, name, _ in methods:
        count[(cls, name)] = count.get((cls, name), 0) + 1
    names = set()
    for cls, name, args in methods:
        sym = 'Java_' + mangle(cls) + '_' + mangle(name)
        if count[(cls, name)] > 1:
            sym += '__' + mangle(args)
        names.add(sym)
    return names


def exported(libraries):
    names = set()
    for lib in libraries:
        out = subprocess.run(['nm', '-D', '--defined-only', lib], check=True, capture_output=True, text=True).stdout
        for line in out.splitlines():
            parts = line.split()
            if len(parts) == 3 and parts[1] in 'TtWi' and parts[2].startswith('Java_'):
                names.add(parts[2])
    return names


def main():
    javap, jar, libraries = sys.argv[1], sys.argv[2], sys.argv[3:]
    want = expected(natives(javap, jar))
    have = exported(libraries)
    missing, extra = sorted(want - have), sorted(have - want)
    for s in missing:
        print('missing: ' + s)
    for s in extra:
        print('extra: ' + s)
    print('%d native methods, %d exported, %d missing, %d extra' % (len(want), len(have), len(missing), len(extra)))
    return 1 if missing or extra else 0


if __name__ == '__main__':
    sys.exit(main())

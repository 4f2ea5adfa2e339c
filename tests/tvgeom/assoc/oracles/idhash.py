#!/usr/bin/env python3
"""Golden hash values and slots of the integer-key hash table (idhashtable_test.cpp).

Computes, with explicit signed 32-bit wrap-around and arithmetic right shifts, the hash h of
each key (before the absolute value) and the slot every key ends in after inserting a fixed
sequence of keys into tables sized for 2, 4 (in reverse order) and 2048 slots, and after
rehashing the largest, and the collision count after each key is looked up once more with
findOrInsert. Among the int vectors, {-1991358768} hashes to INT_MIN and
{82, 25, 2057} shares its first slot of 2048 with {1, 2, 3}, ending below it.
The table is simulated from its rules alone: grow before an insertion once the key count has
reached 0.71 of the slots, rehash by reinserting in slot order, probe from |h| & mask with the
odd step (|h| >> 5) | 1. Prints the C++ rows the test holds.
"""

INT_MIN = -(2 ** 31)
INT_MAX = 2 ** 31 - 1


def s32(x):
    x &= 0xFFFFFFFF
    return x - (1 << 32) if x & 0x80000000 else x


def hash_int(x):
    a = s32(x * 4097)
    a = s32(a ^ (a >> 22))
    a = s32(a * 17)
    a = s32(a ^ (a >> 9))
    a = s32(a * 1025)
    a = s32(a ^ (a >> 2))
    a = s32(a * 129)
    return (a ^ (a >> 12)) & 0x7FFFFFFF


def hash_key(key):
    if isinstance(key, tuple):
        p, q = key
        return s32(hash_int(p) * 69069 + hash_int(q) * 362437)
    h = 1
    for x in key:
        h = s32(h * 31 + hash_int(x))
    return h


def hash_size(n):
    if n < 2:
        return 2
    c = int(n * 1.4)
    p = 2
    while p <= c:
        p <<= 1
    return p


class Table:
    def __init__(self):
        self.slots = []
        self.size = 0
        self.mask = -1
        self.threshold = 0
        self.count = 0
        self.collisions = 0

    def resize(self, n):
        size = hash_size(n)
        if self.count == 0 and self.size == size:
            return
        self.size = size
        self.mask = size - 1
        self.threshold = int(size * 0.71)
        self.slots = [None] * size
        self.count = 0

    def rehash(self, n):
        old = self.slots
        self.slots = []
        self.count = 0
        self.size = 0
        self.resize(n)
        for key in old:
            if key is not None:
                self.find_or_insert(key)

    def find_or_insert(self, key):
        if self.count >= self.threshold:
            self.rehash(2 * self.count if self.count else 2)
        h = s32(abs(hash_key(key)))  # |INT_MIN| stays INT_MIN in 32 bits
        slot = h & self.mask
        step = s32((h >> 5) | 1)
        while self.slots[slot] is not None:
            if self.slots[slot] == key:
                return slot, False
            self.collisions += 1
            slot = (slot + step) & self.mask
        self.slots[slot] = key
        self.count += 1
        return slot, True


VECTOR_KEYS = [[], [0], [1], [-1], [INT_MAX], [INT_MIN], [1, 2, 3], [-7, 0, 123456],
               [INT_MIN, INT_MAX, -1], [3, 2, 1], [1000, 1000, 1000], [-1991358768], [82, 25, 2057]]
PAIR_KEYS = [(0, 0), (0, 1), (1, 0), (-1, -1), (INT_MAX, INT_MIN), (INT_MIN, INT_MAX),
             (1, 2), (-7, 123456), (1000, 1000), (42, -42)]


def cpp_int(x):
    return "INT_MIN" if x == INT_MIN else ("INT_MAX" if x == INT_MAX else str(x))


def cpp_key(key):
    if isinstance(key, tuple):
        return "{%s, %s}" % (cpp_int(key[0]), cpp_int(key[1]))
    return "{" + ", ".join(cpp_int(x) for x in key) + "}"


def scenarios(keys):
    """The 2-slot table takes the keys in order, the 4-slot one in reverse order."""
    out = []
    for sized_for, order in ((1, keys), (2, keys[::-1]), (1000, keys)):
        t = Table()
        t.resize(sized_for)
        start = t.size
        for k in order:
            t.find_or_insert(k)
        out.append(("%d slots%s" % (start, ", reversed" if order is not keys else ""), t))
    big = out[-1][1]
    for n in (3, 1000):
        t = Table()
        t.__dict__ = {**big.__dict__, "slots": list(big.slots)}
        t.rehash(n)
        out.append(("2048 slots, rehash(%d)" % n, t))
    return out


def emit(name, keys):
    print("// %s: key, h" % name)
    for k in keys:
        print("    {%s, %d}," % (cpp_key(k), hash_key(k)))
    for label, t in scenarios(keys):
        slots = [t.slots.index(k) for k in keys]
        collisions = t.collisions
        for k in keys:  # found again: the keys met on the way count as collisions too
            t.find_or_insert(k)
        print("// %s: tableSize %d, collisions %d, after finding every key again %d, slots %s"
              % (label, t.size, collisions, t.collisions, ", ".join(map(str, slots))))


if __name__ == "__main__":
    emit("vector keys", VECTOR_KEYS)
    emit("pair keys", PAIR_KEYS)

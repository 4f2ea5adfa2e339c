#!/usr/bin/env python3
"""Golden checksums of geometry manager graphs, folded from the rules by hand.

The word fold (as filehash.h documents processHash): the bytes are taken as little-endian
32-bit words, two at a time: hash = hash * 13 + w[k], then hash += (41 * w[k+1]) mod 2^32; a
last odd word is folded as hash = hash * 13 + w. Everything is modulo 2^64.

Per live object: i = fold of the ID's ints; p = refCount, then p = p * 1019 + fold(parent) per
parent; k = keepInfo + p * 1019; e = fold(entity counts) + k * 1019; a = hasAdj + e * 1019;
value = i * 10391 + a. The checksum folds the sorted values as 64-bit words (two 32-bit words
each, low word first).
"""

M64 = (1 << 64) - 1
M32 = (1 << 32) - 1


def fold_words(words, h=0):
    n = len(words)
    k = 0
    while k + 1 < n:
        h = (h * 13 + words[k]) & M64
        h = (h + ((41 * words[k + 1]) & M32)) & M64
        k += 2
    if n % 2:
        h = (h * 13 + words[-1]) & M64
    return h


def fold_ints(ints):
    return fold_words([x & M32 for x in ints])


def value(obj_id, ref_count, parents, keep, counts, has_adj):
    i = fold_ints(obj_id)
    p = ref_count & M64
    for q in parents:
        p = (p * 1019 + fold_ints(q)) & M64
    k = ((keep & M64) + p * 1019) & M64
    e = (fold_ints(counts) + k * 1019) & M64
    a = ((1 if has_adj else 0) + e * 1019) & M64
    return (i * 10391 + a) & M64


def checksum(objects):
    words = []
    for v in sorted(value(*o) for o in objects):
        words += [v & M32, v >> 32]
    return fold_words(words)


# (ID, refCount, parents, keepInfo, entity counts, has adjacency information)
ONE_ROOT = [([1], 1, [], 1, [4, 4, 1], False)]
# The scenario graph of the fixtures: R, A and B from R, B2 from B, A' from B2.
SCENARIO = [
    ([1], 3, [], 1, [4, 4, 1], False),
    ([2], 1, [[1]], 1, [5, 6, 1], False),
    ([3], 2, [[1]], 1, [4, 5, 2], False),
    ([3, 1], 2, [[3]], 1, [6, 7, 2], False),
    ([2, 1], 1, [[3, 1]], 1, [6, 8, 1], False),
]
# Negative ints and a negative reference count reach the fold as two's complement words.
NEGATIVE = [([-1, 7], -2, [[-5]], -3, [0, -1, 2], True)]

if __name__ == "__main__":
    print("empty", checksum([]))
    print("one root", checksum(ONE_ROOT))
    print("scenario", checksum(SCENARIO))
    print("negative", checksum(NEGATIVE))

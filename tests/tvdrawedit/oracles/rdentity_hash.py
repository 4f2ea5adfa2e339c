# The RDEntity hash computed independently: FNV-1a 64 of each 32-bit field (little-endian),
# combined boost-style. Input: triples of ints; output: one unsigned hash per triple.
import sys
M = (1 << 64) - 1
v = [int(x) for x in open(sys.argv[1]).read().split()]
def fnv(x):
    h = 0xcbf29ce484222325
    for b in (x & 0xFFFFFFFF).to_bytes(4, "little"):
        h ^= b
        h = (h * 0x100000001b3) & M
    return h
out = []
for i in range(0, len(v), 3):
    seed = 0
    for f in v[i:i + 3]:
        seed ^= (fnv(f) + 0x9e3779b9 + ((seed << 6) & M) + (seed >> 2)) & M
    out.append(str(seed))
print(" ".join(out))

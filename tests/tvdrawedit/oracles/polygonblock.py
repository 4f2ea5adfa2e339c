# Decodes a free polygon's outbound property block with struct, independently of the C++
# reader: the input file holds the block in hex; prints the point count, then x and y of each
# point, one number per line in repr form.
# Layout: int n '<i', then n points of two doubles '<d'.
import struct
import sys

data = bytes.fromhex(open(sys.argv[1]).read().strip())
(n,) = struct.unpack_from('<i', data, 0)
if len(data) != 4 + 16 * n:
    raise SystemExit("block of %d bytes for %d points" % (len(data), n))
print(n)
for i in range(n):
    x, y = struct.unpack_from('<dd', data, 4 + 16 * i)
    print(repr(x))
    print(repr(y))

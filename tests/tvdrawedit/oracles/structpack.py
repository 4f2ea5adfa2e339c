# Packs values with Python's struct in little-endian order. Input: a struct format without
# byte-order mark, then the values (ints for 'i', floats for 'd'). Output: the bytes in hex.
import struct
import sys
tokens = open(sys.argv[1]).read().split()
fmt = tokens[0]
codes = []
count = ''
for c in fmt:
    if c.isdigit():
        count += c
    else:
        codes += [c] * (int(count) if count else 1)
        count = ''
values = [int(t) if code == 'i' else float(t) for code, t in zip(codes, tokens[1:])]
print(struct.pack('<' + fmt, *values).hex())

# The input file of an oracle script (its first argument): whitespace-separated words, read in
# order by the jobs.
import sys
import numpy as np

_tok = open(sys.argv[1]).read().split()
_pos = 0


def more():
    return _pos < len(_tok)


def word():
    global _pos
    _pos += 1
    return _tok[_pos - 1]


def take(k):
    global _pos
    v = np.array(_tok[_pos:_pos + k], dtype=float)
    _pos += k
    return v


def take_int():
    return int(take(1)[0])

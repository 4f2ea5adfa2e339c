# Expressions evaluated with Python's cmath, as the oracle of the constant evaluator's tests.
# Input: one Python expression per line over complex numbers, the names of cmath and the
# constants a, b, c; output: the real and imaginary part of each value.
import cmath
import sys

names = {n: getattr(cmath, n) for n in ("sin", "cos", "tan", "atan", "sinh", "cosh", "tanh", "exp", "log",
                                         "log10", "sqrt")}
names["cmath"] = cmath
names["conj"] = lambda z: z.conjugate()
names["a"] = complex(1.25)
names["b"] = complex(-0.5, 2)
names["c"] = complex(3)
for line in open(sys.argv[1]):
    line = line.strip()
    if not line:
        continue
    v = complex(eval(line, {"__builtins__": {"abs": abs, "complex": complex}}, names))
    print(repr(v.real), repr(v.imag))

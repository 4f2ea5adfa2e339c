# Python's "%.5g" of each number in the input, one text per line.
import sys
for x in open(sys.argv[1]).read().split():
    print("%.5g" % float(x))

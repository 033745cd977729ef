"""A URL handler for the tests: appends each address it is asked to open to a file,
one JSON line per start, so that no real browser or mail program starts; and, first, the
umask it was started with, in octal, to the same file's name with ".umask" added."""
import json
import os
import sys

mask = os.umask(0)
with open(sys.argv[1] + ".umask", "a", encoding="utf-8") as record:
    record.write("%03o\n" % mask)
with open(sys.argv[1], "a", encoding="utf-8") as record:
    record.write(json.dumps(sys.argv[2:]) + "\n")

"""A stand-in default handler (folders, web addresses): appends its arguments as one JSON line to the file in argv[1]."""

import json
import sys

with open(sys.argv[1], "a", encoding="utf-8") as record:
    record.write(json.dumps(sys.argv[2:]) + "\n")

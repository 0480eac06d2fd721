#!/usr/bin/env python3
"""scripts/layers on small trees, each with one fault planted (or none), against a table of
three layers: src's low and high, and a server that may reach only src's low layer."""
import os
import subprocess
import sys
import tempfile

SCRIPT = sys.argv[1]

TABLE = """
layer src 0 low src/low/*
layer src 1 high src/high/*
layer server 0 room server/*
reach server low
"""

# A clean tree: a .cpp includes its own .h and lower layers; system and unknown headers
# are not ours and are not followed.
CLEAN = {
    "src/low/a.h": "#include <vector>\n",
    "src/low/a.cpp": '#include "low/a.h"\n#include "generated/version.h"\n',
    "src/high/b.h": '#include "low/a.h"\n',
    "src/high/b.cpp": '#include "high/b.h"\n#include "c.h"\n',
    "src/high/c.h": "",
    "server/s.cpp": '#include "low/a.h"\n',
}

# name, files changed from CLEAN, lines the output must hold (none: the check passes)
CASES = [
    ("clean", {}, []),
    ("circle between two units through their .cpp files",
     {"src/high/c.cpp": '#include "high/b.h"\n'},
     ["include circle among src/high/b, src/high/c: src/high/b -> src/high/c -> src/high/b",
      'src/high/b.cpp:2: #include "c.h"', 'src/high/c.cpp:1: #include "high/b.h"']),
    ("a lower layer includes a higher one",
     {"src/low/a.cpp": '#include "low/a.h"\n#include "high/c.h"\n'},
     ['src/low/a.cpp:2: #include "high/c.h": layer low (level 0) includes a higher layer, '
      "high (level 1)"]),
    ("a reach into another stack beyond what the table allows",
     {"server/s.cpp": '#include "high/c.h"\n'},
     ['server/s.cpp:1: #include "high/c.h": server may not reach src\'s layer high']),
    ("a file in no layer",
     {"src/other/d.h": ""},
     ["src/other/d.h: in no layer of the table"]),
]


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        table = os.path.join(root, "layers.table")
        with open(table, "w") as f:
            f.write(TABLE)
        done = subprocess.run([sys.executable, SCRIPT, "--root", root, "--table", table],
                              capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


failures = 0
for name, changes, expected in CASES:
    code, out = run({**CLEAN, **changes})
    lines = [line.strip() for line in out.splitlines()]
    wrong = (code != 0) if not expected else (code != 1 or any(e not in lines for e in expected))
    if wrong:
        failures += 1
        print(f"FAIL {name}: exit {code}, expected {expected or 'a pass'}, got:\n{out}")
    else:
        print(f"ok   {name}")
sys.exit(1 if failures else 0)

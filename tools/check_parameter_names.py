#!/usr/bin/python3
"""Checks that a parameter or result-entry name is made from a literal only
where the names are listed.  A `ParameterName` (analyses/ParameterNames.h)
does not convert from text, so a literal or a misspelt constant as the name
argument of FindParameter, GetParameterDouble and the rest fails to compile;
what is left is the two ways a name is made from text:

- its constructor, which defines the constants of the name lists
  (analyses/ParameterNames.h, analyses/ResultNames.h, the 1D viewer's
  OneDParName in graphics/oned/OneDPars.h): a literal there anywhere else is
  a name written a second time, so it fails;
- `ParameterName::FromText`, the door for text that arrives at run time (a
  script's name, a stored list's): a literal through it outside tests/ fails.
  Tests may pass their literal texts, which pins the stored names.

Comments are skipped; string literals are what is looked for.

usage: check_parameter_names.py [PROJECT]   -> prints each finding, exit 1
"""
import os
import re
import sys

from source_text import strip_comments

FOLDERS = ["platform", "document", "analyses", "io", "graphics", "models", "block", "scripting", "views", "app",
           "dialogs", "viewers", "widgets", "qtplatform", "editor", "bugreport", "bench", "fuzz", "tools", "tests"]
SOURCES = (".h", ".cpp")
NAME_LISTS = {"analyses/ParameterNames.h", "analyses/ResultNames.h", "graphics/oned/OneDPars.h"}

LITERAL = r'(?:u8|u|U|L)?R?"'
# ParameterName{"..."}, ParameterName("..."), ParameterName kName{"..."}
CONSTRUCTED = re.compile(r"\bParameterName\s*(?:\w+\s*)?[({]\s*" + LITERAL)
FROM_TEXT = re.compile(r"\bFromText\s*\(\s*" + LITERAL)


def findings(relative, text):
    code = strip_comments(text)
    found = []
    line = lambda m: code.count("\n", 0, m.start()) + 1
    if relative not in NAME_LISTS:
        for m in CONSTRUCTED.finditer(code):
            found.append((line(m), "a ParameterName made from a literal outside the name lists"))
    if not relative.startswith("tests/"):
        for m in FROM_TEXT.finditer(code):
            found.append((line(m), "a literal through ParameterName::FromText: use the constant"))
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    bad = 0
    for folder in FOLDERS:
        for base, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(base, name)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for number, what in findings(relative, text):
                    print(f"{relative}:{number}: {what}")
                    bad += 1
    if bad:
        print(f"{bad} parameter name(s) made from a literal")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())

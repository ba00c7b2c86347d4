#!/usr/bin/python3
"""Tests of check_floors.py on small trees of its own: which includes run up
a floor and which are kept, in both include forms."""
import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_floors  # noqa: E402


def check(files):
    """Writes the files into a fresh tree and returns (exit code, findings)."""
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            code = check_floors.main(root)
        return code, [line for line in out.getvalue().splitlines() if ": includes " in line]


class IncludeForms(unittest.TestCase):
    # (including file, its include line, the included file, findings expected)
    CASES = [
        ("views/data/V.cpp", '#include "app/QelApp.h"', "app/QelApp.h", 1),
        ("views/data/V.cpp", "#include <app/QelApp.h>", "app/QelApp.h", 1),
        ("document/D.cpp", "#  include <scripting/Engine.h>", "scripting/Engine.h", 1),
        ("analyses/A.cpp", "#include <io/Reader.h>", "io/Reader.h", 1),
        ("app/App.cpp", "#include <views/data/V.h>", "views/data/V.h", 0),
        ("block/B.cpp", "#include <platform/Options.h>", "platform/Options.h", 0),
        # Beside the including file: only the quoted form looks there.
        ("document/D.cpp", '#include "../block/Block.h"', "block/Block.h", 1),
        ("document/D.cpp", "#include <../block/Block.h>", "block/Block.h", 0),
        # A path through ".." counts where it ends, not where it starts.
        ("models/M.cpp", '#include "models/../block/BlockHost.h"', "block/BlockHost.h", 1),
        ("models/M.cpp", "#include <models/../block/BlockHost.h>", "block/BlockHost.h", 1),
        ("models/sub/M.cpp", '#include "../../models/../block/BlockHost.h"', "block/BlockHost.h", 1),
        ("block/B.cpp", '#include "block/../models/Model.h"', "models/Model.h", 0),
        # A system header that shares a name with a floor's folder.
        ("document/D.cpp", "#include <app/QelApp.h>", "tools/app/QelApp.h", 0),
        # The numeric library holds numbers only: no drawing header, though
        # its floor is below; the rest of analyses/ is not bound by that.
        ("analyses/numeric/N.h", '#include "platform/DrawingContext.h"', "platform/DrawingContext.h", 1),
        ("analyses/numeric/N.cpp", "#include <platform/RecordingDrawingContext.h>",
         "platform/RecordingDrawingContext.h", 1),
        ("analyses/numeric/N.cpp", '#include "platform/Helpers.h"', "platform/Helpers.h", 0),
        ("analyses/A.cpp", '#include "platform/DrawingContext.h"', "platform/DrawingContext.h", 0),
    ]

    def test_up_includes_are_found_in_either_form(self):
        for source, line, target, expected in self.CASES:
            with self.subTest(source=source, line=line):
                code, findings = check({source: line + "\n", target: "#pragma once\n"})
                self.assertEqual(len(findings), expected, findings)
                self.assertEqual(code, 1 if expected else 0)
                if expected:
                    self.assertIn(source, findings[0])

    def test_standard_headers_are_no_finding(self):
        code, findings = check({"platform/P.cpp": "#include <vector>\n#include <QtWidgets/QWidget>\n"})
        self.assertEqual((code, findings), (0, []))


if __name__ == "__main__":
    unittest.main()

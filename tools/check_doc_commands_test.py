#!/usr/bin/python3
"""A command added to the document group of platform/CommandIds.h is a
document command (IsDocCommand takes it) or the build stops and says what to
add. Checked on a copy of the two headers with one more line in the group,
compiled and run by the compiler the build uses.

Usage: check_doc_commands_test.py <c++ compiler> <source root>"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree

COMPILER = None
ROOT = None
HEADERS = ("platform/CommandIds.h", "document/DocCommands.h")

PROBE = """#include "document/DocCommands.h"
int main() { return IsDocCommand(CommandId::%s) ? 0 : 1; }
"""


def copy_tree(into):
    for rel in HEADERS:
        os.makedirs(os.path.join(into, os.path.dirname(rel)), exist_ok=True)
        shutil.copy(os.path.join(ROOT, rel), os.path.join(into, rel))


def add_document_command(into):
    """Adds kProbeCommand to the end of the document group, valued
    kNextFreeCommandId, and raises kNextFreeCommandId, as a developer does."""
    path = os.path.join(into, "platform/CommandIds.h")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    free = int(re.search(r"kNextFreeCommandId = (\d+);", text).group(1))
    group = re.search(r"#define QEL_DOCUMENT_COMMAND_IDS\(X\).*?\n((?:.*\\\n)*.*\n)", text)
    assert group, "the document group is not found in platform/CommandIds.h"
    last_line = group.group(1).rstrip("\n").split("\n")[-1]
    added = last_line + " \\\n    X(kProbeCommand, %d)" % free
    text = text.replace(last_line, added, 1)
    text = text.replace("kNextFreeCommandId = %d;" % free, "kNextFreeCommandId = %d;" % (free + 1))
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def build_and_run(tree, command):
    """(compiled, compiler output, exit code of the program or None)."""
    source = os.path.join(tree, "probe.cpp")
    program = os.path.join(tree, "probe")
    with open(source, "w", encoding="utf-8") as f:
        f.write(PROBE % command)
    built = subprocess.run([COMPILER, "-std=c++20", "-I", tree, source, "-o", program],
                           capture_output=True, text=True)
    if built.returncode != 0:
        return False, built.stderr, None
    return True, built.stderr, subprocess.run([program]).returncode


class DocumentCommandRange(unittest.TestCase):
    def test_the_group_as_it_stands_is_in_the_range(self):
        with tempfile.TemporaryDirectory() as tree:
            copy_tree(tree)
            compiled, output, code = build_and_run(tree, "kMarkersExtractPositions")
            self.assertTrue(compiled, output)
            self.assertEqual(code, 0)

    def test_a_line_added_to_the_group_is_taken_or_stops_the_build(self):
        with tempfile.TemporaryDirectory() as tree:
            copy_tree(tree)
            add_document_command(tree)
            compiled, output, code = build_and_run(tree, "kProbeCommand")
            if compiled:
                self.assertEqual(code, 0, "a command added to the document group is silently not a document command")
            else:
                self.assertIn("DocCommand", output, "the build stops without saying why:\n" + output)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    COMPILER, ROOT = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])

#!/usr/bin/python3
"""Checks that no code outside analyses/ names an analysis type by its
number: an analysis type is compared with `AnalysisType` or asks its row in
analyses/AnalysisDescriptors.h.  Fails on

- a comparison of an analysis-type expression with an integer literal
  (`m_Type == 7`, `type >= 2 && type <= 10`, `m_Block->m_Type != 20`), and
- a numbered `case` in a switch over one.

An analysis-type expression is `m_AnalysisType` or `analysisType`, or
`m_Type`, `type` or the grid's `AnalysisType()` alone or as a member of a
block (`m_Block->m_Type`, `Block()->m_Type`); `m_Type` of another object
(`var->m_Type`, the kind of a variable) is not one.  Sign tests (`< 0`,
`>= 0`) and the -1 of "no analysis" name no type and pass.  Other "type"s of
these folders (range, reference and filter types) are named for what they are.

usage: check_analysis_types.py [PROJECT]   -> prints each finding, exit 1
"""
import os
import re
import sys

from source_text import strip_comments

# The folders that see analysis types; analyses/ itself keeps the numbers.
FOLDERS = ["block", "graphics", "models", "views", "app", "scripting", "dialogs", "viewers", "widgets", "qtplatform",
           "editor", "bugreport"]
SOURCES = (".h", ".cpp")

NAME = r"(?P<name>m_Type|type|m_AnalysisType|analysisType|AnalysisType\(\))"
# An optional block object in front: m_Block->, block., Block()->, GetBlock()->
OWNER = r"(?:(?P<owner>[A-Za-z_][\w]*(?:\(\))?)\s*(?:->|\.)\s*)?"
OPS = r"(?P<op>==|!=|<=|>=|<|>)"
LITERAL = r"(?P<lit>-?\s*\d+)\b(?![.\w])"
LEFT = re.compile(OWNER + r"\b" + NAME + r"(?!\w)\s*" + OPS + r"\s*" + LITERAL)
RIGHT = re.compile(r"(?<![\w.])" + LITERAL + r"\s*" + OPS + r"\s*" + OWNER + r"\b" + NAME + r"(?!\w)")
SWITCH = re.compile(r"\bswitch\s*\(")
CASE = re.compile(r"\bcase\s+-?\d+\s*:")
WHOLE = re.compile(r"^\s*" + OWNER + NAME + r"\s*$")


def is_analysis(match):
    """m_AnalysisType is one whoever holds it; m_Type and type only alone or in a block."""
    owner = match.group("owner")
    return match.group("name") in ("m_AnalysisType", "analysisType") or owner is None or "block" in owner.lower()


def allowed(op, literal):
    value = int(literal.replace(" ", ""))
    return (value == 0 and op in ("<", ">=")) or (value == -1 and op in ("==", "!="))


def flipped(op):
    return {"<": ">", ">": "<", "<=": ">=", ">=": "<="}.get(op, op)


def switch_findings(text):
    """Numbered cases of switches over an analysis type: (offset, text)."""
    found = []
    for m in SWITCH.finditer(text):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        whole = WHOLE.match(text[m.end():i - 1])
        if not whole or not is_analysis(whole):
            continue
        body = text.find("{", i)
        if body < 0:
            continue
        depth, j = 1, body + 1
        while j < len(text) and depth:
            depth += {"{": 1, "}": -1}.get(text[j], 0)
            j += 1
        for c in CASE.finditer(text, body, j):
            found.append((c.start(), c.group(0)))
    return found


def check_text(text):
    """Findings of one file's text: (line, what)."""
    clean = strip_comments(text, blank_literals=True)
    findings = []
    for m in LEFT.finditer(clean):
        if is_analysis(m) and not allowed(m.group("op"), m.group("lit")):
            findings.append((m.start(), m.group(0)))
    for m in RIGHT.finditer(clean):
        if is_analysis(m) and not allowed(flipped(m.group("op")), m.group("lit")):
            findings.append((m.start(), m.group(0)))
    findings += switch_findings(clean)
    return sorted((clean.count("\n", 0, offset) + 1, what.strip()) for offset, what in findings)


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    failures = 0
    for folder in FOLDERS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, folder)):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for line, what in check_text(text):
                    print(f"{os.path.relpath(path, root)}:{line}: analysis type by number: {what}")
                    failures += 1
    if failures:
        print(f"{failures} analysis type(s) named by number; compare with AnalysisType or ask "
              "DescribeAnalysis (analyses/AnalysisDescriptors.h)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

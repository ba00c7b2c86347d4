#!/usr/bin/python3
"""Checks that a parameter or result-entry name is made only where the names
are listed.  A `ParameterName` (analyses/ParameterNames.h) does not convert
from text, so a literal or a misspelt constant as the name argument of
FindParameter, GetParameterDouble, the default-list helpers and the rest
fails to compile; what is left is the two ways a name is made from text:

- its constructor, which defines the constants of the name lists
  (analyses/ParameterNames.h, analyses/ResultNames.h, the 1D viewer's
  OneDParName in graphics/oned/OneDPars.h).  Anywhere else a construction
  with an argument fails, whatever the argument: `ParameterName{...}`,
  `ParameterName(...)`, `ParameterName name{...}` or `name(...)`,
  `static_cast<ParameterName>(...)`, a member's initializer from text, and
  an alias of the type (which would hide the rest).  A default-made name
  (`ParameterName{}`) and a copy (`= ParamName::kBinSec`) are no new name.
- `ParameterName::FromText`, the door for text that arrives at run time (a
  script's name, a stored list's, the grid's): outside tests/ it fails when
  its argument is text known when compiling, that is
    * an argument with a string literal in it;
    * a constant by this project's naming (`kName`, `ns::kName`, with or
      without `.c_str()`, `.data()` or an index);
    * a name that the same file makes text at compile time: initialised or
      assigned from a literal or a `k` constant, declared `constexpr`, a
      char array, a `const char* const` or a `string_view`.
  A member, a function's parameter, a function's result (`name.c_str()` of
  a parameter, `entry->m_Name.c_str()`) is run-time text and passes.  Tests
  may pass literal texts, which pins the stored names.

Comments are skipped; the contents of string literals are not read as code.

usage: check_parameter_names.py [PROJECT]   -> prints each finding, exit 1
"""
import os
import re
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from source_text import strip_comments  # noqa: E402

FOLDERS = ["platform", "document", "analyses", "io", "graphics", "models", "block", "scripting", "views", "app",
           "dialogs", "viewers", "widgets", "qtplatform", "editor", "bugreport", "bench", "fuzz", "tools", "tests"]
SOURCES = (".h", ".cpp")
NAME_LISTS = {"analyses/ParameterNames.h", "analyses/ResultNames.h", "graphics/oned/OneDPars.h"}

IDENT = r"[A-Za-z_]\w*"
LITERAL = r'(?:u8|u|U|L)?R?"'
KEYWORDS = {"const", "constexpr", "static", "inline", "operator", "return", "explicit", "virtual", "friend"}

# ParameterName( / ParameterName{ : a temporary, never a declaration.
TEMPORARY = re.compile(r"\bParameterName\s*([({])")
# ParameterName name( / ParameterName name{ : a variable, a member or a function.
DECLARED = re.compile(r"\bParameterName\s+(" + IDENT + r")\s*([({])")
CAST = re.compile(r"\bstatic_cast\s*<\s*(?:const\s+)?ParameterName\s*>|"
                  r"\(\s*(?:const\s+)?ParameterName\s*\)\s*[\w\"(]")
ALIAS = re.compile(r"\busing\s+" + IDENT + r"\s*=\s*(?:const\s+)?ParameterName\b|"
                   r"\btypedef\s+(?:const\s+)?ParameterName\b")
# The names declared as ParameterName, whose initializers a constructor may
# write in its member list.
MEMBER = re.compile(r"\bParameterName\s+(" + IDENT + r")\s*[;={\[]")
FROM_TEXT = re.compile(r"\bFromText\s*\(")
# name, ns::name, *name, name.c_str(), name.data(), name[i]
ROOT = re.compile(r"^[\s*&]*(?:" + IDENT + r"\s*::\s*)*(" + IDENT + r")\s*"
                  r"(?:\.\s*(?:c_str|data)\s*\(\s*\)|\[[^\]]*\])?\s*$")
CONSTANT = re.compile(r"^k[A-Z0-9_]")

CONSTRUCTED = ("a ParameterName made outside the name lists: add the name to analyses/ParameterNames.h "
               "(results: ResultNames.h) and use its constant; run-time text comes in through "
               "ParameterName::FromText")
ALIASED = "an alias of ParameterName: write the type's own name, so that what is made of it can be checked"


def closing(code, start):
    """The index of the bracket that closes the one at start."""
    pairs = {"(": ")", "{": "}", "[": "]"}
    stack = []
    for i in range(start, len(code)):
        c = code[i]
        if c in pairs:
            stack.append(pairs[c])
        elif stack and c == stack[-1]:
            stack.pop()
            if not stack:
                return i
    return len(code)


def split_top(text):
    """text split at the commas outside brackets."""
    parts, depth, last = [], 0, 0
    for i, c in enumerate(text):
        if c in "([{<":
            depth += 1
        elif c in ")]}>":
            depth -= 1
        elif c == "," and depth == 0:
            parts.append(text[last:i])
            last = i + 1
    parts.append(text[last:])
    return parts


DECLARATOR = re.compile(r"^(?:[\w:]+\s*(?:<[^()]*>)?[\s*&]+)+[\s*&]*" + IDENT + r"\s*(?:\[[^\]]*\])?$")


def parameter_list(text):
    """Whether the text between a function's parentheses declares its
    parameters (`int page, const std::string& name`), not an expression."""
    text = text.strip()
    if text in ("", "void"):
        return True
    for item in split_top(text):
        item = item.split("=", 1)[0].strip()
        if '"' in item or not DECLARATOR.match(item):
            return False
    return True


def text_names(code):
    """The names this file makes text at compile time."""
    names = set()
    for m in re.finditer(r"\b(" + IDENT + r")\s*(?:\[[^\]]*\])?\s*(?:=|\{|\()\s*"
                         r"(?:[\w:]+\s*[({]\s*)?(?:" + LITERAL + r"|(?:\w+\s*::\s*)*k[A-Z0-9_]\w*\s*[;,)}])", code):
        names.add(m.group(1))
    for m in re.finditer(r"\bconstexpr\b([^;{}()=]*)", code):
        names.update(re.findall(IDENT, m.group(1)))
    for pattern in (r"\bchar\s+(?:const\s+)?(" + IDENT + r")\s*\[",
                    r"\bchar\s*(?:const\s*)?\*\s*const\s+(" + IDENT + r")\b",
                    r"\bstring_view\s+(" + IDENT + r")\b"):
        names.update(re.findall(pattern, code))
    return names


def compile_time_text(argument, names):
    """Why the argument is text known when compiling, or None."""
    if '"' in argument:
        return "a literal"
    m = ROOT.match(argument)
    if not m:
        return None
    root = m.group(1)
    if CONSTANT.match(root):
        return f"the constant {root}"
    if root in names:
        return f"{root}, which this file makes from text known when compiling"
    return None


def findings(relative, code, bare, members=frozenset()):
    """(line, message) of each finding in one file, given as its code
    without comments and as the same with the literals' contents blanked (no
    code is looked for inside a literal, and a literal still shows as its
    quotes); members: the names declared as ParameterName anywhere, whose
    initializers in a constructor's list are checked."""
    names = text_names(code)
    found = []

    def line(pos):
        return bare.count("\n", 0, pos) + 1

    def inside(open_at):
        return bare[open_at + 1:closing(bare, open_at)]

    if relative not in NAME_LISTS:
        for m in TEMPORARY.finditer(bare):
            if inside(m.start(1)).strip():
                found.append((line(m.start()), CONSTRUCTED))
        for m in DECLARED.finditer(bare):
            if m.group(1) in KEYWORDS:
                continue
            argument = inside(m.start(2))
            if m.group(2) == "{" and argument.strip():
                found.append((line(m.start()), CONSTRUCTED))
            elif m.group(2) == "(" and not parameter_list(argument):
                found.append((line(m.start()), CONSTRUCTED))
        for m in CAST.finditer(bare):
            found.append((line(m.start()), CONSTRUCTED))
        for m in ALIAS.finditer(bare):
            found.append((line(m.start()), ALIASED))
        if members:
            # After a constructor's parameters or a member's initializer.
            pattern = re.compile(r"(?:\)\s*(?:noexcept\s*)?:|[)}]\s*,)\s*("
                                 + "|".join(sorted(map(re.escape, members))) + r")\s*([({])")
            for m in pattern.finditer(bare):
                argument = inside(m.start(2))
                if argument.strip() and compile_time_text(argument, names):
                    found.append((line(m.start(1)), CONSTRUCTED))
    if not relative.startswith("tests/"):
        for m in FROM_TEXT.finditer(bare):
            why = compile_time_text(inside(m.end() - 1), names)
            if why:
                found.append((line(m.start()), f"ParameterName::FromText of {why}: FromText is for text that "
                              "arrives at run time; use the constant of analyses/ParameterNames.h "
                              "(add it there if the name is new)"))
    return sorted(set(found))


def sources(root):
    """{path below root: text} of the sources of the checked folders."""
    found = {}
    for folder in FOLDERS:
        for base, dirs, files in os.walk(os.path.join(root, folder)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCES):
                    path = os.path.join(base, name)
                    with open(path, encoding="utf-8", errors="replace") as f:
                        found[os.path.relpath(path, root).replace(os.sep, "/")] = f.read()
    return found


def check(files):
    """"path:line: message" of each finding in {path: text}."""
    stripped = {relative: (strip_comments(text), strip_comments(text, blank_literals=True))
                for relative, text in sorted(files.items())}
    members = set()
    for relative, (_, bare) in stripped.items():
        if relative not in NAME_LISTS:
            members.update(MEMBER.findall(bare))
    return [f"{relative}:{number}: {what}" for relative, (code, bare) in stripped.items()
            for number, what in findings(relative, code, bare, members)]


def main(root):
    found = check(sources(root))
    for finding in found:
        print(finding)
    if found:
        print(f"{len(found)} parameter name(s) made from text outside the name lists")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))

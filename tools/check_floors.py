#!/usr/bin/python3
"""Checks the floor plan of the product folders: a file may include files of
its own floor and of the floors below, never one above, and folders that
share a floor (analyses and io; views and viewers) do not include each other.
A few folders are narrower still (NARROWER): analyses/numeric/ includes no
drawing header.
docs/architecture.md explains the floors.  Tests, benchmarks, fuzz targets and
tools stand outside the plan.

usage: check_floors.py [PROJECT]   -> prints each include that runs up, exit 1
"""
import os
import re
import sys

# (path prefix, floor, name); the longest matching prefix wins.
FLOORS = [
    ("platform/", 1, "platform"),
    ("document/", 2, "document"),
    ("analyses/", 3, "analyses"),
    ("io/", 3, "io"),
    ("graphics/", 4, "graphics"),
    ("models/", 5, "models"),
    ("block/", 6, "block"),
    ("scripting/", 7, "scripting"),
    ("qtplatform/", 8, "qtplatform"),
    ("widgets/", 9, "widgets"),
    ("dialogs/", 10, "dialogs"),
    ("views/", 11, "views"),
    ("viewers/", 11, "viewers"),
    ("app/", 12, "app"),
    # The script editor and the bug reporter are programs of their own that
    # stand on the floors below the application and use nothing of it.
    ("editor/", 12, "editor"),
    ("bugreport/", 12, "bugreport"),
]
# Headers a folder may not include though their floor is below its own:
# (folder prefix, headers, why). analyses/numeric/ holds numbers only; the
# drawing helpers it once held (axis ticks, colour tables, marker shapes)
# live in graphics/.
NARROWER = [
    ("analyses/numeric/", {"platform/DrawingContext.h", "platform/RecordingDrawingContext.h"},
     "numbers only: drawing helpers belong in graphics/"),
]
SOURCES = (".h", ".hpp", ".cpp", ".cc")
# Folders that stand outside the plan: they may include any floor.
OUTSIDE = {"tests", "bench", "fuzz", "tools", "resources", "docs", "cmake"}
# Both forms: a project path in angle brackets (<app/QelApp.h>) runs up a
# floor as surely as one in quotes.
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)', re.M)


def floor_of(rel):
    best = None
    for prefix, floor, name in FLOORS:
        if rel.startswith(prefix) and (best is None or len(prefix) > len(best[0])):
            best = (prefix, floor, name)
    return best


def main(root):
    problems = []
    tops = {p.split("/")[0] for p, _, _ in FLOORS}
    # A new top folder with code must take its place in the plan first.
    for entry in sorted(os.listdir(root)):
        if entry in tops or entry in OUTSIDE or entry.startswith((".", "build")):
            continue
        if os.path.isdir(os.path.join(root, entry)) and any(
                name.endswith(SOURCES) for _, _, files in os.walk(os.path.join(root, entry)) for name in files):
            problems.append(f"{entry}/: a folder of code that has no floor in the plan")
    for top in sorted(tops):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                own = floor_of(rel)
                # Qt code has top folders of its own: a gui/ folder below
                # another floor's folder would hide its floor in its path.
                if "/gui/" in rel:
                    problems.append(f"{rel}: a gui/ folder that is no floor of its own")
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for quoted, angled in INCLUDE.findall(text):
                    included = quoted or angled
                    # The floor is where the path ends: "models/../block/B.h"
                    # is block's header, in either form.
                    target = os.path.normpath(included).replace(os.sep, "/")
                    if not os.path.isfile(os.path.join(root, target)):
                        # Only the quoted form looks beside the including file.
                        local = os.path.normpath(os.path.relpath(os.path.join(folder, included), root))
                        local = local.replace(os.sep, "/")
                        if not quoted or not os.path.isfile(os.path.join(root, local)):
                            continue  # a system, generated or outside header
                        target = local
                    for prefix, headers, why in NARROWER:
                        if rel.startswith(prefix) and target in headers:
                            problems.append(f"{rel}: includes {included} into {prefix} ({why})")
                    other = floor_of(target)
                    if other is None or other[2] == own[2]:
                        continue
                    if other[1] > own[1] or other[1] == own[1]:
                        problems.append(f"{rel}: includes {included} ({other[2]}, floor {other[1]}) "
                                        f"from {own[2]} (floor {own[1]})")
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} finding(s) against the floor plan (docs/architecture.md)")
        return 1
    print("floor plan kept")
    return 0


if __name__ == "__main__":
    sys.exit(main(os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")))

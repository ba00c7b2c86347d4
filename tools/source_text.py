"""C++ source as text for the checks in tools/: comments blanked, lines kept."""


def strip_comments(text, blank_literals=False):
    """Comments become spaces, so line numbers stay. String and character
    literals stay as they are, or become their quotes around spaces when
    blank_literals is set (a check that must not see code inside a text)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            if blank_literals:
                out.append(c + " " * (j - i - 2) + c if j - i >= 2 else " ")
            else:
                out.append(text[i:j])
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)

"""C++ source as text for the checks in tools/: comments blanked, lines kept."""
import re

# A comment, or a string or character literal that runs to its closing quote
# or, unclosed, up to and with the end of its line; a backslash escapes the
# next character.
TOKEN = re.compile(r'//[^\n]*|/\*[\s\S]*?(?:\*/|\Z)|"(?:\\[\s\S]?|[^"\\\n])*(?:["\n]|\Z)|'
                   r"'(?:\\[\s\S]?|[^'\\\n])*(?:['\n]|\Z)")


def strip_comments(text, blank_literals=False):
    """Comments become spaces, so line numbers stay. String and character
    literals stay as they are, or become their quotes around spaces when
    blank_literals is set (a check that must not see code inside a text)."""
    def replace(m):
        token = m.group()
        if token[0] == "/":
            return "".join(ch if ch == "\n" else " " for ch in token)
        if not blank_literals:
            return token
        return token[0] + " " * (len(token) - 2) + token[0] if len(token) >= 2 else " "
    return TOKEN.sub(replace, text)

#!/usr/bin/python3
"""Tests of check_parameter_names.py on small sets of files of its own:
each way a name is made from text outside the name lists is found on its
line, and the run-time texts and copies of constants pass."""
import os
import sys
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_parameter_names import check  # noqa: E402


class Findings(unittest.TestCase):
    # (file, its text, the lines found). A member's initializer is checked
    # against the members of every file, so a header may come with its source.
    CASES = [
        # Through FromText outside tests/: text known when compiling.
        ("analyses/A.cpp", 'const char* n = "Bin (sec)";\nauto p = ParameterName::FromText(n);\n', [2]),
        ("analyses/A.cpp", 'auto p = ParameterName::FromText("Bin (sec)");\n', [1]),
        ("analyses/A.cpp", 'auto p = ParameterName::FromText(u8"Bin (sec)");\n', [1]),
        ("block/B.cpp", "auto p = ParameterName::FromText(kBinText);\n", [1]),
        ("block/B.cpp", "auto p = ParameterName::FromText(ParamName::kBinSec);\n", [1]),
        ("block/B.cpp", "auto p = ParameterName::FromText(kNames[2]);\n", [1]),
        ("block/B.cpp", 'std::string s = "Bin (sec)";\nauto p = ParameterName::FromText(s.c_str());\n', [2]),
        ("block/B.cpp", 'std::string s;\ns = "Bin (sec)";\nauto p = ParameterName::FromText(s.c_str());\n', [3]),
        ("block/B.cpp", "std::string_view v = kOther;\nauto p = ParameterName::FromText(v.data());\n", [2]),
        ("block/B.cpp", "static const char* const n = kBinText;\nauto p = ParameterName::FromText(n);\n", [2]),
        ("block/B.cpp", "constexpr const char* n = Pick();\nauto p = ParameterName::FromText(n);\n", [2]),
        ("block/B.cpp", "const char n[] = {'B', 0};\nauto p = ParameterName::FromText(n);\n", [2]),
        ("block/B.cpp", 'auto p = ParameterName::FromText(c ? "Bin (sec)" : name);\n', [1]),
        ("block/B.cpp", 'auto p = ParameterName::FromText(\n    "Bin (sec)");\n', [1]),
        # Made by the constructor outside the name lists, whatever from.
        ("analyses/A.cpp", 'constexpr char kMyText[] = "X";\nauto p = ParameterName{kMyText};\n', [2]),
        ("analyses/A.cpp", 'auto p = ParameterName("X");\n', [1]),
        ("analyses/A.cpp", "void f(const char* text) { g(ParameterName(text)); }\n", [1]),
        ("analyses/A.cpp", "constexpr ParameterName kMine{kMyText};\n", [1]),
        ("analyses/A.cpp", 'ParameterName name("X");\n', [1]),
        ("analyses/A.cpp", "ParameterName name(text);\n", [1]),
        ("analyses/A.cpp", "auto p = static_cast<ParameterName>(text);\n", [1]),
        ("analyses/A.cpp", "auto p = (ParameterName)text;\n", [1]),
        ("analyses/A.cpp", "using Name = ParameterName;\n", [1]),
        ("analyses/A.cpp", "typedef ParameterName Name;\n", [1]),
        ("tests/T.cpp", 'auto p = ParameterName{"Bin (sec)"};\n', [1]),
        ("tests/T.cpp", "constexpr ParameterName kMine{kMyText};\n", [1]),
        # A member made from text in a constructor's list, the member declared
        # in another file.
        ("block/S.cpp", 'S::S()\n    : m_Name("Bin (sec)") {}\n', [2]),
        ("block/S.cpp", "S::S() : m_Other(1), m_Name(kMyText) {}\n", [1]),
        # Run-time text and copies of the constants.
        ("block/B.cpp", "void f(const std::string& name) { FindParameter(ParameterName::FromText(name.c_str())); }\n",
         []),
        ("block/B.cpp", "auto p = ParameterName::FromText(entry->m_Name.c_str());\n", []),
        ("block/B.cpp", "auto p = ParameterName::FromText(m_Name);\n", []),
        ("block/B.cpp", "auto p = ParameterName::FromText(GetName(row));\n", []),
        ("block/B.cpp", "int n = SrpPidFromText(frame) + p.SetValueFromText(\"1\", nullptr);\n", []),
        ("tests/T.cpp", 'auto p = ParameterName::FromText("Bin (sec)");\n', []),
        ("tests/T.cpp", 'const char* n = "Bin (sec)";\nauto p = ParameterName::FromText(n);\n', []),
        ("analyses/A.cpp", "ParameterName FieldName(int page, int field) const;\n", []),
        ("analyses/A.cpp", "ParameterName AxisTable(Axis axis)\n{\n    return ParamName::kBinSec;\n}\n", []),
        ("analyses/A.cpp", "ParameterName m_Min{};\nParameterName n = ParamName::kBinSec;\nParameterName e = ParameterName{};\n",
         []),
        ("analyses/A.cpp", "void f(ParameterName);\nstd::function<void(ParameterName)> g;\n", []),
        ("block/S.cpp", "S::S(ParameterName name) : m_Name(name) {}\n", []),
        ("analyses/A.cpp", '// ParameterName{"X"} and FromText("X")\nconst char* t = "ParameterName{kX} FromText(kX)";\n',
         []),
        ("analyses/ParameterNames.h", 'inline constexpr ParameterName kBinSec{"Bin (sec)"};\n', []),
        ("analyses/ResultNames.h", 'inline constexpr ParameterName kMean{"Mean"};\n', []),
        ("graphics/oned/OneDPars.h", 'inline constexpr ParameterName kShowCrosshair{"Show Crosshair"};\n', []),
    ]
    HEADER = ("block/S.h", "struct S {\n    S();\n    ParameterName m_Name;\n    int m_Other;\n};\n")

    def test_each_form_is_found_on_its_line(self):
        for path, text, lines in self.CASES:
            with self.subTest(path=path, text=text):
                files = {path: text}
                if path.startswith("block/S."):
                    files[self.HEADER[0]] = self.HEADER[1]
                found = check(files)
                self.assertEqual([f.split(":")[:2] for f in found], [[path, str(n)] for n in lines], found)
                for finding in found:
                    self.assertRegex(finding, r"use (its|the) constant|write the type's own name")

    def test_the_message_says_what_to_do(self):
        found = check({"analyses/A.cpp": 'const char* n = "Bin (sec)";\nauto p = ParameterName::FromText(n);\n'})
        self.assertEqual(found, ["analyses/A.cpp:2: ParameterName::FromText of n, which this file makes from text "
                                 "known when compiling: FromText is for text that arrives at run time; use the "
                                 "constant of analyses/ParameterNames.h (add it there if the name is new)"])


if __name__ == "__main__":
    unittest.main()

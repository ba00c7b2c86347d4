#pragma once
// Private-profile (INI) files as the 3D templates keep them: "[section]"
// headers, one "key=value" line per setting, CR LF line ends. Sections and
// keys match without regard to letter case; a written key replaces its line
// where it stands or is appended to the end of its section.

#include <string>
#include <vector>

// The value of the key, or def when the file, the section or the key is
// missing; cut to maxChars characters.
std::string GetPrivateProfileText(const std::string& section, const std::string& key, const std::string& def,
                                  const std::string& path, size_t maxChars = 255);
// The integer at the start of the value (sign and digits, blanks before it
// allowed); def when the key is missing or its value holds no digits.
int GetPrivateProfileInteger(const std::string& section, const std::string& key, int def, const std::string& path);
// Sets the key, making the file and the section when missing; false when the
// file cannot be read or written (the old file is then unchanged: the new
// one replaces it whole, see platform/SafeFile.h), with what failed and why
// in `error` when given.
bool WritePrivateProfileText(const std::string& section, const std::string& key, const std::string& value,
                             const std::string& path, std::string* error = nullptr);

// A private-profile file held in memory: any number of keys are set and the
// file is then written once, whole (see WriteFileSafely in
// platform/SafeFile.h), instead of once per key.
class CPrivateProfileText {
public:
    // Takes the file's lines; false when it exists but cannot be read. A
    // missing file gives an empty text.
    bool Load(const std::string& path);
    // Sets the key as WritePrivateProfileText does.
    void Set(const std::string& section, const std::string& key, const std::string& value);
    // The whole file, CR LF line ends.
    std::string Text() const;

private:
    std::vector<std::string> m_Lines;
};

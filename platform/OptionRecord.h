#pragma once
#include "platform/Options.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// What a save of options writes, with each value's type, kept from one save
// to the next: the values the last save changed (or wrote first) are
// written on to a store. A save writes its options in one order, so each
// round runs along the record in place.
class COptionRecord : public IProfileStore {
public:
    // A new round of writes over the record: nothing changed yet.
    void Begin();
    // Whether a write of this round gave a value another than the round
    // before's (or one the record lacked).
    bool Changed() const { return m_Changed; }
    // Writes this round's changed values to `store`, each with its type.
    void WriteChanged(IProfileStore& store) const;

    int GetProfileInt(std::string_view section, std::string_view key, int defaultValue) const override;
    double GetProfileDouble(std::string_view section, std::string_view key, double defaultValue) const override;
    std::string GetProfileString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const override;
    void WriteProfileInt(std::string_view section, std::string_view key, int value) override;
    void WriteProfileDouble(std::string_view section, std::string_view key, double value) override;
    void WriteProfileString(std::string_view section, std::string_view key, std::string_view value) override;

private:
    enum class Kind { Int, Double, Text };
    struct Entry {
        std::string m_Section;
        std::string m_Key;
        Kind m_Kind = Kind::Text;
        int m_Int = 0;
        double m_Double = 0;
        std::string m_Text;
        bool m_Changed = false;
    };
    // The entry of section/key, looked for where this round has come to.
    Entry& Place(std::string_view section, std::string_view key, Kind kind);
    const Entry* Find(std::string_view section, std::string_view key) const;

    std::vector<Entry> m_Entries;
    size_t m_Next = 0;
    bool m_Changed = false;
};

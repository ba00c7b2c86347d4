#pragma once
// One option kept in the profile store, described once: where it is stored,
// its default, and how an option page shows it. The options struct of the
// application, the readers' option structs and the option pages take these
// facts from the descriptor and list only which of their fields holds which
// option (an OptionBinding), so that reading, writing and copying between
// them is done here and nowhere else.
#include "platform/Options.h"

#include <string>
#include <variant>
#include <vector>

enum class OptionControl {
    Check, // check box, 0 or 1
    Radio, // radio buttons with ids 0..n-1; the label titles their group ("": none)
    Combo, // drop-down list after its label; value = entry index
    Edit,  // the label and an edit of the value on one line
    None,  // shown by no page, or laid out by hand
};

template <class T>
struct OptionDesc {
    const char* section = "";
    const char* key = "";
    T def{};
    const char* label = "";
    OptionControl control = OptionControl::Check;
    const char* choices = ""; // entries of Radio and Combo, "\n" between
    // The range an Edit accepts when lo < hi.
    double lo = 0.0;
    double hi = 0.0;
    bool Ranged() const { return lo < hi; }
};

using IntOption = OptionDesc<int>;
using DoubleOption = OptionDesc<double>;
using TextOption = OptionDesc<const char*>;

// What a field holding the option is: text options are held as std::string.
template <class T>
struct OptionValueOf {
    using type = T;
};
template <>
struct OptionValueOf<const char*> {
    using type = std::string;
};
template <class T>
using OptionValue = typename OptionValueOf<T>::type;

inline int ReadOption(const IProfileStore& p, const IntOption& o) { return p.GetProfileInt(o.section, o.key, o.def); }
inline double ReadOption(const IProfileStore& p, const DoubleOption& o)
{
    return p.GetProfileDouble(o.section, o.key, o.def);
}
inline std::string ReadOption(const IProfileStore& p, const TextOption& o)
{
    return p.GetProfileString(o.section, o.key, o.def);
}
inline void WriteOption(IProfileStore& p, const IntOption& o, int value) { p.WriteProfileInt(o.section, o.key, value); }
inline void WriteOption(IProfileStore& p, const DoubleOption& o, double value)
{
    p.WriteProfileDouble(o.section, o.key, value);
}
inline void WriteOption(IProfileStore& p, const TextOption& o, const std::string& value)
{
    p.WriteProfileString(o.section, o.key, value);
}

// A field that holds the option of its descriptor. The descriptor's address
// names the option, so two structs' fields of one option find each other.
template <class T>
struct OptionField {
    const OptionDesc<T>* desc;
    OptionValue<T>* field;
};
using OptionBinding = std::variant<OptionField<int>, OptionField<double>, OptionField<const char*>>;
using OptionBindings = std::vector<OptionBinding>;

template <class T>
OptionBinding BindOption(const OptionDesc<T>& desc, OptionValue<T>& field)
{
    return OptionField<T>{&desc, &field};
}

// Every bound field from the store (the descriptor's default when absent).
void ReadOptions(const IProfileStore& profile, const OptionBindings& fields);
void WriteOptions(IProfileStore& profile, const OptionBindings& fields);
// Each field of `to` takes the value of the field of `from` bound to the same
// option; fields without a partner keep theirs.
void CopyOptions(const OptionBindings& from, const OptionBindings& to);

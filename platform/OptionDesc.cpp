/*
 * Moves option values between a profile store and bound fields, or between two sets of fields,
 * with std::visit picking the code for each field's type.
 */
#include "platform/OptionDesc.h"

void ReadOptions(const IProfileStore& profile, const OptionBindings& fields)
{
    for (const OptionBinding& b : fields)
        std::visit([&](const auto& f) { *f.field = ReadOption(profile, *f.desc); }, b);
}

void WriteOptions(IProfileStore& profile, const OptionBindings& fields)
{
    for (const OptionBinding& b : fields)
        std::visit([&](const auto& f) { WriteOption(profile, *f.desc, *f.field); }, b);
}

void CopyOptions(const OptionBindings& from, const OptionBindings& to)
{
    for (const OptionBinding& target : to) {
        std::visit(
            [&](const auto& t) {
                using Field = std::decay_t<decltype(t)>;
                // Bindings of another type are skipped by get_if; the first source with the same
                // descriptor address wins.
                for (const OptionBinding& source : from)
                    if (const Field* s = std::get_if<Field>(&source); s && s->desc == t.desc) {
                        *t.field = *s->field;
                        // Leaves only the lambda; the outer loop goes on.
                        return;
                    }
            },
            target);
    }
}

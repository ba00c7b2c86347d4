/*
 * Parses the comma-separated criteria text of MarkerExtract into groups, one per marker field, and
 * tests a marker's field values against them. ParseMarkerQuery fills the query, and
 * MatchesMarkerQuery evaluates it for one set of values, first within each group and then across
 * the groups. Both levels combine strictly from left to right, with no precedence of AND over OR.
 */
#include "scripting/MarkerQuery.h"

#include <cstring>

#include "platform/Helpers.h"

namespace {

std::string Untranslatable(const std::string& token)
{
    return "MarkerExtract: Unable to translate " + token + ".";
}

// The token must not be empty, which ParseMarkerQuery ensures. A '$' after the operator selects
// text comparison: =$12 compares text, =12 compares numbers.
bool ReadCriterion(const std::string& token, CMarkerCriterion& criterion)
{
    const char op = token[0];
    if (op != '=' && op != '>' && op != '<')
        return false;
    criterion.m_Operator = op;
    if (token.size() > 1 && token[1] == '$') {
        criterion.m_Text = true;
        criterion.m_Value = token.substr(2);
        return true;
    }
    criterion.m_Value = token.substr(1);
    // A value with a NUL inside is no number, whatever comes before it.
    return criterion.m_Value.find('\0') == std::string::npos &&
           ParseDoubleStrict(criterion.m_Value, criterion.m_Number) != 0;
}

// Text is ordered by bytes, so "10" is less than "9" as text but greater as a number. A field
// value that is no number fails a numeric criterion whatever the operator.
bool Holds(const CMarkerCriterion& c, const std::string& value)
{
    if (c.m_Text) {
        const int order = std::strcmp(value.c_str(), c.m_Value.c_str());
        return c.m_Operator == '=' ? order == 0 : c.m_Operator == '>' ? order > 0 : order < 0;
    }
    double number = 0.0;
    if (value.find('\0') != std::string::npos || !ParseDoubleStrict(value, number))
        return false;
    return c.m_Operator == '=' ? number == c.m_Number : c.m_Operator == '>' ? number > c.m_Number : number < c.m_Number;
}

bool GroupHolds(const CMarkerFieldGroup& group, const std::string& value)
{
    if (group.m_Criteria.empty())
        return true;
    bool r = Holds(group.m_Criteria[0], value);
    // For the value 3, the criteria =3 OR =4 AND >5 give (true or false) and false, which is
    // false.
    for (size_t i = 1; i < group.m_Criteria.size(); ++i) {
        const bool next = Holds(group.m_Criteria[i], value);
        r = group.m_Or[i - 1] ? (r || next) : (r && next);
    }
    return r;
}

} // namespace

bool ParseMarkerQuery(const std::string& text, CMarkerQuery& query, std::string& error)
{
    query = CMarkerQuery();
    query.m_Groups.emplace_back();
    bool betweenGroups = false;
    size_t k = 0;
    size_t from = 0;
    while (from < text.size()) {
        size_t comma = text.find(',', from);
        if (comma == std::string::npos)
            comma = text.size();
        const std::string token = text.substr(from, comma - from);
        from = comma + 1;
        // Empty tokens from doubled or trailing commas are skipped and do not advance k.
        if (token.empty())
            continue;
        if (token == "END")
            break;
        if (betweenGroups) {
            if (token != "AND" && token != "OR") {
                error = Untranslatable(token);
                return false;
            }
            query.m_Or.push_back(token == "OR");
            query.m_Groups.emplace_back();
            betweenGroups = false;
            k = 0;
            continue;
        }
        if (token == "EOF") {
            betweenGroups = true;
            continue;
        }
        CMarkerFieldGroup& group = query.m_Groups.back();
        // Within a group, even k expects a criterion and odd k a connector; k returns to 0 with
        // each new group.
        if (k % 2 == 0) {
            CMarkerCriterion criterion;
            if (!ReadCriterion(token, criterion)) {
                error = Untranslatable(token);
                return false;
            }
            group.m_Criteria.push_back(std::move(criterion));
            // AND where the query gives no connector.
            group.m_Or.push_back(false);
        } else {
            if (token != "AND" && token != "OR") {
                error = Untranslatable(token);
                return false;
            }
            // The last entry was added with the preceding criterion, so m_Or[i] joins criteria i
            // and i + 1.
            group.m_Or.back() = token == "OR";
        }
        ++k;
    }
    return true;
}

// The pointers in fields must not be null. A field without a group counts as true, surplus groups
// are ignored, and no fields at all is a match.
bool MatchesMarkerQuery(const CMarkerQuery& query, const std::vector<const std::string*>& fields)
{
    bool total = true;
    for (size_t j = 0; j < fields.size(); ++j) {
        const bool field = j < query.m_Groups.size() ? GroupHolds(query.m_Groups[j], *fields[j]) : true;
        if (j == 0)
            total = field;
        else
            total = (j - 1 < query.m_Or.size() && query.m_Or[j - 1]) ? (field || total) : (field && total);
    }
    return total;
}

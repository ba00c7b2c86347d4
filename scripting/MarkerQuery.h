#pragma once

// The field query of MarkerExtract: comma-separated tokens, criteria on the
// marker's fields by position ("=$text", ">2.5", ...), joined by AND and OR
// within a field, EOF closing a field's group, AND or OR between groups, END
// (or the text's end) closing the query. Any number of fields and criteria
// reads, so every line the criteria grid records (any field count, up to 32
// criteria per field) replays.

#include <string>
#include <vector>

struct CMarkerCriterion {
    char m_Operator = '='; // '=', '>' or '<'
    bool m_Text = false;   // compared as texts (after "$"), else as numbers
    std::string m_Value;
    double m_Number = 0.0;
};

struct CMarkerFieldGroup {
    std::vector<CMarkerCriterion> m_Criteria;
    std::vector<bool> m_Or; // connector after criterion i: true OR, false AND
};

struct CMarkerQuery {
    std::vector<CMarkerFieldGroup> m_Groups;
    std::vector<bool> m_Or; // connector between group j and j + 1
};

// Reads the query; false with the message ("MarkerExtract: ...") at the
// first token it cannot take.
bool ParseMarkerQuery(const std::string& text, CMarkerQuery& query, std::string& error);
// Whether an event whose field texts are `fields` (one per marker field)
// passes: fields beyond the query's groups, and empty groups, pass.
bool MatchesMarkerQuery(const CMarkerQuery& query, const std::vector<const std::string*>& fields);

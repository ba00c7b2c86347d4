#pragma once

// The scenario of a simulated client library: a text file whose path is in
// an environment variable. One directive per line, '#' starts a comment.
// "batch" starts the records the next fetch returns; after the last batch a
// fetch returns nothing (unless "generate" made the batches endless).

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace sim {

struct Batch {
    std::vector<std::vector<std::string>> m_Records; // the words of each record line
    bool m_HasCount = false;                         // else the count of the records
    long long m_Count = 0;                           // the count the library reports
    bool m_Nothing = false;                          // the library reports no data
    bool m_Throw = false;                            // the library fails inside
};

struct Scenario {
    std::vector<std::pair<std::string, std::vector<std::string>>> m_Settings;
    std::vector<Batch> m_Batches;
    size_t m_Next = 0;
    long long m_Generate = 0; // records of every generated batch
    std::string m_Error;      // why the file could not be read

    const std::vector<std::string>* Setting(const std::string& key) const
    {
        for (const auto& [k, v] : m_Settings)
            if (k == key)
                return &v;
        return nullptr;
    }
    long long Number(const std::string& key, long long fallback) const
    {
        const auto* v = Setting(key);
        return v && !v->empty() ? std::strtoll((*v)[0].c_str(), nullptr, 0) : fallback;
    }
};

inline Scenario LoadScenario(const char* variable, const std::vector<std::string>& recordWords)
{
    Scenario s;
    const char* path = std::getenv(variable);
    if (!path) {
        s.m_Error = std::string("no scenario: ") + variable + " is not set";
        return s;
    }
    std::ifstream in(path);
    if (!in) {
        s.m_Error = std::string("cannot read the scenario ") + path;
        return s;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty())
            continue;
        const std::string key = w[0];
        w.erase(w.begin());
        if (key == "batch") {
            s.m_Batches.emplace_back();
        } else if (key == "count" || key == "nothing" || key == "throw") {
            if (s.m_Batches.empty())
                s.m_Batches.emplace_back();
            if (key == "count") {
                s.m_Batches.back().m_HasCount = true;
                s.m_Batches.back().m_Count = w.empty() ? 0 : std::strtoll(w[0].c_str(), nullptr, 0);
            }
            s.m_Batches.back().m_Nothing |= key == "nothing";
            s.m_Batches.back().m_Throw |= key == "throw";
        } else if (key == "generate") {
            s.m_Generate = w.empty() ? 0 : std::strtoll(w[0].c_str(), nullptr, 0);
        } else {
            bool record = false;
            for (const std::string& r : recordWords)
                record |= key == r;
            if (record) {
                if (s.m_Batches.empty())
                    s.m_Batches.emplace_back();
                w.insert(w.begin(), key);
                s.m_Batches.back().m_Records.push_back(w);
            } else {
                s.m_Settings.emplace_back(key, w);
            }
        }
    }
    return s;
}

inline long long Word(const std::vector<std::string>& w, size_t i)
{
    return i < w.size() ? std::strtoll(w[i].c_str(), nullptr, 0) : 0;
}

} // namespace sim

/*
 * Turns analysis results into named matrices of doubles, stored column by column with a fixed row
 * count. BuildResultsMatrices first settles the row count from the results, then feeds value
 * arrays to a CColumns builder that makes each one fit that height. Modes 0 and 3 take one main
 * column per result, and mode 3 adds two more matrices of the same shape. Modes 2 and 4 put the
 * sub-values of results side by side in one matrix. Results that do not fit the mode give an empty
 * vector.
 */
#include "app/ResultsMatrix.h"

#include "analyses/ResultNames.h"
#include "document/Par.h"

#include <algorithm>

namespace {

// Null stands for a result that is not a list or has no usable first sub-value. An empty array is
// not null, so callers test for it separately.
const std::vector<double>* FirstValues(const CPar* result) {
  if (!result || result->m_Type != PAR_LIST || result->m_SubValues.empty() || !result->m_SubValues.front())
    return nullptr;
  return &result->m_SubValues.front()->m_Values;
}

const std::vector<double>* NamedValues(const CPar* result, const char* name) {
  if (!result)
    return nullptr;
  for (const CPar* sub : result->m_SubValues)
    if (sub && sub->m_Name == name)
      return &sub->m_Values;
  return nullptr;
}

class CColumns {
public:
  CColumns(std::string name, int rows, double missing) : m_Missing(missing) {
    m_Matrix.m_Name = std::move(name);
    m_Matrix.m_Rows = rows;
  }
  // A column from values (null: an empty column), padded or cut to the rows.
  void Add(const std::vector<double>* values) {
    const size_t rows = static_cast<size_t>(m_Matrix.m_Rows);
    // With 5 rows, an array of 3 values is copied whole and followed by 2 missing values; an array
    // of 8 keeps its first 5. Each call therefore appends exactly one full column.
    const size_t n = values ? std::min(values->size(), rows) : 0;
    if (n)
      m_Matrix.m_Data.insert(m_Matrix.m_Data.end(), values->begin(), values->begin() + static_cast<long>(n));
    m_Matrix.m_Data.insert(m_Matrix.m_Data.end(), rows - n, m_Missing);
    ++m_Matrix.m_Columns;
  }
  CResultsMatrix Take() { return std::move(m_Matrix); }

private:
  CResultsMatrix m_Matrix;
  double m_Missing;
};

} // namespace

std::vector<CResultsMatrix> BuildResultsMatrices(const std::vector<CPar*>& results, int mode, const std::string& name,
                                                 int first, double missing) {
  std::vector<CResultsMatrix> out;
  if (results.empty())
    return out;
  switch (mode) {
  case 0:
  case 3: {
    size_t rows = 0;
    // The longest array sets the height, so nothing is cut in these modes. One result without a
    // first array cancels the whole send.
    for (const CPar* r : results) {
      const std::vector<double>* values = FirstValues(r);
      if (!values)
        return out;
      rows = std::max(rows, values->size());
    }
    if (rows == 0)
      return out;
    CColumns main(name, static_cast<int>(rows), missing);
    for (const CPar* r : results)
      main.Add(FirstValues(r));
    out.push_back(main.Take());
    if (mode == 3) {
      CColumns low(name + "_spred", static_cast<int>(rows), missing);
      CColumns high(name + "_sconf", static_cast<int>(rows), missing);
      for (const CPar* r : results) {
        // A result without the named array still gets a column of missing values, which keeps
        // column k of all three matrices on result k.
        low.Add(NamedValues(r, ResultName::kConfLow));
        high.Add(NamedValues(r, ResultName::kConfHigh));
      }
      out.push_back(low.Take());
      out.push_back(high.Take());
    }
    return out;
  }
  case 2:
  case 4: {
    // A negative first counts as 0, while one past the last result gives no matrix.
    const size_t at = mode == 2 ? 0 : static_cast<size_t>(std::max(0, first));
    if (at >= results.size())
      return out;
    const std::vector<double>* rowSource = FirstValues(results[at]);
    if (!rowSource || rowSource->empty())
      return out;
    CColumns matrix(name, static_cast<int>(rowSource->size()), missing);
    const size_t perResult = results.front() ? results.front()->m_SubValues.size() : 0;
    for (size_t i = 0; i < results.size(); ++i) {
      const CPar* r = results[i];
      if (mode == 4 && i < at) {
        matrix.Add(FirstValues(r));
        continue;
      }
      // Mode 2 gives every result as many columns as the first has sub-values.
      const size_t count = mode == 2 ? perResult : (r ? r->m_SubValues.size() : 0);
      // In mode 2, results with 3 and 2 sub-values give 6 columns, the last all missing. In mode 4
      // with first = 1, three results with 3 sub-values each give 1 + 3 + 3 = 7 columns.
      for (size_t s = 0; s < count; ++s) {
        const CPar* sub = r && s < r->m_SubValues.size() ? r->m_SubValues[s] : nullptr;
        matrix.Add(sub ? &sub->m_Values : nullptr);
      }
    }
    out.push_back(matrix.Take());
    return out;
  }
  default: return out;
  }
}

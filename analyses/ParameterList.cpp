/*
 * Finds parameters in a list by exact name, and by caption where several share one, and reads or
 * writes a single member of the entry found. The getters and setters go through the same few
 * searches, so a missing entry gives the default on reading and changes nothing on writing. The
 * searches are linear, skip null entries and return pointers that the list still owns.
 */
#include "analyses/ParameterList.h"

#include "analyses/ParameterNames.h"
#include "document/Par.h"

namespace {

// Indexed by which, 0 to 2; the texts must equal the captions the entries were created with, or
// the flags are not found.
const char* const kBinCaptions[3] = {"Bin left", "Bin middle", "Bin right"};
const char* const kFreqBinCaptions[3] = {"Freq. bin left", "Freq. bin middle", "Freq. bin right"};

// An index outside 0..2 is treated like a missing entry: the getters return their default and the
// setters do nothing.
CPar* FindFlag(const ParList& list, const char* const captions[3], int which)
{
    if (which < 0 || which > 2)
        return nullptr;
    return FindParameterWithText(list, ParamName::kAddToResults, captions[which]);
}

} // namespace

CPar* FindParameter(const ParList& list, ParameterName name)
{
    if (!name.Text())
        return nullptr;
    for (CPar* par : list)
        if (par && par->m_Name == name.Text())
            return par;
    return nullptr;
}

CPar* FindParameterWithText(const ParList& list, ParameterName name, const char* caption)
{
    if (!name.Text() || !caption)
        return nullptr;
    for (CPar* par : list)
        if (par && par->m_Name == name.Text() && par->m_Choices == caption)
            return par;
    return nullptr;
}

// Counts the entries of the name first. A single one matches even if its caption differs; among
// the three "Add to Results" flags the caption decides, and if none has it the result is null.
CPar* FindMatchingParameter(const ParList& list, const CPar* model)
{
    if (!model || list.empty())
        return nullptr;
    int count = 0;
    CPar* only = nullptr;
    for (CPar* par : list) {
        if (par && par->m_Name == model->m_Name) {
            ++count;
            only = par;
        }
    }
    if (count == 1)
        return only;
    for (CPar* par : list)
        if (par && par->m_Name == model->m_Name && par->m_Choices == model->m_Choices)
            return par;
    return nullptr;
}

double GetParameterDouble(const ParList& list, ParameterName name, double defaultValue)
{
    const CPar* par = FindParameter(list, name);
    return par ? par->m_Value : defaultValue;
}

// Reads m_IntValue, which SetParameterDouble does not write, so an entry must be set and read
// through the same kind of function.
int GetParameterInt(const ParList& list, ParameterName name, int defaultValue)
{
    const CPar* par = FindParameter(list, name);
    return par ? par->m_IntValue : defaultValue;
}

// The pointer is good only until the entry's text changes or the entry is deleted; copy the text
// to keep it longer.
const char* GetParameterString(const ParList& list, ParameterName name, const char* defaultValue)
{
    const CPar* par = FindParameter(list, name);
    return par ? par->m_Text.c_str() : defaultValue;
}

int SetParameterDouble(const ParList& list, ParameterName name, double value)
{
    CPar* par = FindParameter(list, name);
    if (!par)
        return 0;
    par->m_Value = value;
    return 1;
}

int SetParameterInt(const ParList& list, ParameterName name, int value)
{
    CPar* par = FindParameter(list, name);
    if (!par)
        return 0;
    par->m_IntValue = value;
    return 1;
}

int SetParameterChoice(const ParList& list, ParameterName name, int line)
{
    CPar* par = FindParameter(list, name);
    if (!par)
        return 0;
    par->m_IntValue = line;
    // Only a choice entry has lines to select from; for other types just the index is stored.
    if (par->m_Type == PAR_CHOICE)
        par->SelectChoice(line);
    return 1;
}

int SetParameterString(const ParList& list, ParameterName name, const char* text)
{
    CPar* par = FindParameter(list, name);
    if (!par)
        return 0;
    // A null text is stored as an empty one.
    par->m_Text = text ? text : "";
    return 1;
}

int GetAddToResultsFlag(const ParList& list, int which, int defaultValue)
{
    const CPar* par = FindFlag(list, kBinCaptions, which);
    return par ? par->m_IntValue : defaultValue;
}

int GetAddFreqToResultsFlag(const ParList& list, int which, int defaultValue)
{
    const CPar* par = FindFlag(list, kFreqBinCaptions, which);
    return par ? par->m_IntValue : defaultValue;
}

void SetAddToResultsFlag(const ParList& list, int which, int value)
{
    if (CPar* par = FindFlag(list, kBinCaptions, which))
        par->m_IntValue = value;
}

void SetAddFreqToResultsFlag(const ParList& list, int which, int value)
{
    if (CPar* par = FindFlag(list, kFreqBinCaptions, which))
        par->m_IntValue = value;
}

// The list owns its entries, so pointers from the searches are invalid afterwards. An entry must
// not be in the list twice, or in two lists that are both deleted, since it would be deleted
// twice.
void DeleteParameters(ParList& list)
{
    for (CPar* par : list)
        delete par;
    list.clear();
}

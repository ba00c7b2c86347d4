#pragma once

// IDocData: the read-only view of a document that analyses, views and
// graphics elements use to reach its variables and time base. CQelDoc
// implements it; tests may fake it.

#include <cstdint>
#include <string>
#include <vector>

class CPar;

class IDocData {
public:
    virtual ~IDocData() = default;

    // Time base: every time is an integer tick count at the timestamp
    // frequency (ticks per second).
    virtual double GetTimestampFrequency() = 0;
    virtual int32_t GetStartTick() = 0;
    virtual int32_t GetEndTick() = 0;
    virtual double GetStartTime() = 0;
    virtual double GetEndTime() = 0;
    virtual double TicksToSeconds(int32_t ticks) = 0;
    // Rounded to the nearest tick, halves upwards.
    virtual int32_t SecondsToTicks(double seconds) = 0;
    // "None\n" followed by one line per interval variable.
    virtual std::string GetIntervalFilterList() = 0;
    // 1 above the 32-bit tick range, -1 below it, 0 inside.
    virtual int CheckTickRange(double seconds) = 0;
    virtual double GetTickDuration() = 0;

    // Variables by index; an index outside the list gives null.
    virtual int GetIntervalCount() = 0;
    virtual CPar* GetInterval(int index) = 0;
    virtual int GetTimestampVarCount() = 0;
    virtual CPar* GetTimestampVar(int index) = 0;
    virtual int GetReferenceVarCount() = 0;
    virtual CPar* GetReferenceVar(int index) = 0;
    virtual int GetIntervalVariableIndex(const std::string& name) = 0;
    virtual CPar* FindTimestampVariable(const std::string& name) = 0;
    // The variable of that exact name, of any kind; null when there is none.
    virtual CPar* FindVariableByName(const std::string& /*name*/) { return nullptr; }
    // Every variable, of any kind, in the order FindVariableByName looks
    // through them; null where the document cannot list them.
    virtual const std::vector<CPar*>* GetAllVariables() { return nullptr; }

    // Interval filters: filter numbers count from 1, 0 means no filter.
    virtual int IsInIntervalFilter(int32_t fromTick, int32_t toTick, int filter) = 0;
    virtual int GetDefaultReferenceIndex() = 0;
    virtual std::string GetReferenceVarList() = 0;
    virtual int GetDefaultTimestampVarIndex() = 0;
    virtual std::string GetTimestampVarList() = 0;
    // Pauses for the online delay while the data still grows.
    virtual void WaitIfOnline() = 0;
    virtual int MarkSelectedTimestamps(std::vector<int>& marks, CPar* var, int filter,
                                       int32_t fromTick, int32_t toTick) = 0;
    virtual double FilterTimeInRange(int filter, int32_t fromTick, int32_t toTick,
                                     int32_t selectFrom, int32_t selectTo) = 0;

    // Results to the outside programs (through the application).
    virtual void SendResultsToMatlab(std::vector<CPar*>& results, const std::string& matrixName,
                                     int layout, int first) = 0;
    virtual void RunMatlabCommand(const std::string& command) = 0;

    virtual double GetIntervalFilterCoverage(int32_t fromTick, int32_t toTick, int filter) = 0;
    virtual int GetPopVectorCount() = 0;
    virtual CPar* GetPopVector(int index) = 0;
};

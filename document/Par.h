#pragma once

// CPar: the one value class of Qel. The same object is an analysis parameter,
// an analysis result, a script value or a document variable; m_Type says
// which members are in use.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/Archive.h"
#include "platform/Object.h"

class IErrorReporting;
class IProgressReporting;

// Type codes held in CPar::m_Type. They are stored in files, so the numbers
// never change.
enum ParType : int32_t {
    PAR_NUMBER = 1,        // m_Value
    PAR_INTEGER = 2,       // m_IntValue
    PAR_FLAG = 3,          // m_IntValue 0/1, m_Choices = caption
    PAR_CHOICE = 4,        // m_IntValue = line of m_Choices, m_Text = its text
    PAR_TEXT = 5,          // m_Text
    PAR_TIMESTAMPS = 6,    // neuron, event or marker
    PAR_VECTOR = 7,        // m_Values with origin m_X and step m_Y
    PAR_REFERENCE = 8,     // m_pObject
    PAR_LIST = 9,          // m_SubValues
    PAR_WAVEFORMS = 10,
    PAR_INTERVALS = 11,
    PAR_POPVECTOR = 12,
    PAR_CONTINUOUS = 13,
};

class CPar : public CObject {
    QEL_DECLARE_SERIAL(CPar);

public:
    // Every constructor starts from Reset(name). The type constructor takes a
    // ParType so that it cannot be confused with the integer-value one:
    //   new CPar("Bins", 100)            integer parameter (type 2)
    //   new CPar("Result", PAR_LIST)     empty list (type 9)
    // A code held in an int (m_Type) needs the cast, or it makes an integer:
    //   new CPar(name, static_cast<ParType>(other->m_Type))
    explicit CPar(const char* name = nullptr, const char* text = nullptr); // 5
    CPar(const char* name, int value);                                     // 2
    CPar(const char* name, int value, double number);                      // 2
    CPar(const char* name, void* object);                                  // 8
    CPar(const char* name, ParType type);                                  // any
    CPar(const char* name, short flag, const char* caption);               // 3
    CPar(const char* name, int index, const char* choices);                // 4
    CPar(const char* name, double number);                                 // 1
    CPar(const char* name, int n, double origin, double step, int random); // 7
    CPar(const char* name, double frequency, int n);                       // 6
    ~CPar() override;

    CPar(const CPar&) = delete;
    CPar& operator=(const CPar&) = delete;

    void Serialize(CArchive& ar) override;

    // Scalars back to their defaults, caches to NaN, name to "(unnamed)" or
    // the given name; arrays and sub-values are left alone.
    void Reset(const char* name);
    // Parameters and result groups: scalars and sub-values, no data arrays.
    CPar* Clone() const;

    const std::string& GetText() const { return m_Text; }
    int GetInt() const { return m_IntValue; }
    double GetDouble() const { return m_Value; }
    const std::string& GetChoiceList() const { return m_Choices; }
    void SetNumber(double value) { m_Value = value; }
    void SetChannelNumber(int channel) { m_Channel = channel; }
    void SetUnitNumber(int unit) { m_Unit = unit; }
    int GetChannelNumber() const { return m_Channel; }
    int GetUnitNumber() const { return m_Unit; }

    // Statistics over m_Values.
    double GetVectorEnd() const;
    double GetVectorMax() const;
    double GetVectorMin() const;
    double GetVectorMean() const;
    double GetVectorStdDev() const;
    double GetVectorStdErr() const;

    // Time conversion with this variable's own frequency (m_Value).
    int SecondsToTicks(double seconds) const;
    double TicksToSeconds(int ticks) const;

    // No variable carries an automation object, so this returns null.
    CObject* GetAutoDispatch(int addRef);

    // Both store the text in m_DisplayText as well.
    std::string GetDisplayName();
    std::string GetValueText();

    // Choice list: lines of m_Choices separated by "\n", numbered from 0.
    int FindChoice(const std::string& text) const;
    int FindChoiceByShortName(const std::string& text) const;
    // Ignoring case and surrounding blanks, the whole line or its name part
    // ("Event1" finds "Event1 [12]"); -1 when no line matches.
    int FindChoiceNoCase(const std::string& text) const;
    int SelectChoice(int n);

    // Types 1 to 5: parse a typed value; messages go to errors->ReportVerbose.
    int SetValueFromText(const std::string& text, IErrorReporting* errors);

    // Variable data: timestamps and intervals
    bool IsEventOrInterval() const;
    // Inserts in order; a tick already present changes nothing.
    void AddTimestamp(int tick);
    // Strictly increasing, repeats and negative ticks removed (repeats listed
    // in the report). Returns the last tick, 0 when none, -1 when a waveform
    // variable's sample count does not fit its timestamps.
    int SortTimestamps(std::string* report = nullptr);
    // 1 valid, 0 cut at the first bad interval, -1 not an interval variable.
    int CheckIntervals();
    // Keeps the timestamps below the tick.
    void TruncateTimestamps(int tick);
    // Timestamp counts in bins laid end to end through the intervals; counts
    // gets nbins entries.
    void GetBinCountsInIntervalsTicks(const CPar* intervals, int bin, int nbins, std::vector<double>& counts,
                                      IProgressReporting* progress = nullptr) const;
    void GetBinCountsInIntervals(const CPar* intervals, double bin, int nbins, std::vector<double>& counts,
                                 IProgressReporting* progress = nullptr) const;
    // Importers collect into the buffers and move them over in one step.
    void FlushTimestampBuffer();
    void FlushSampleBuffer();
    void FlushFragmentBuffer();
    void ResetOnlineBuffers();

    // Waveforms and markers
    double RawToMV(double raw) const;
    double MVToRaw(double mv) const;
    double GetWaveValue(int wave, int point) const;
    // Millivolts, cached in m_MinRaw, m_MaxRaw and m_MeanMV.
    double GetMinValue();
    double GetMaxValue();
    double GetMeanValue();
    void UpdateSampleStats();
    // Sets the cached statistics from the raw minimum, maximum and sum of the
    // samples (for a reader that met them on the way in); no samples: no-op.
    void SetSampleStats(int16_t minRaw, int16_t maxRaw, int64_t sum);
    void ClearSampleData();
    double GetWaveMeanInRange(int from, int to);
    // Min/max envelope for drawing, level-0 blocks of w ticks.
    void BuildMinMaxEnvelope(int w);
    void GetEnvelopeMinMax(int level, int block, short& mn, short& mx) const;
    int CheckMarkerFields() const;
    void SortMarkerTimestamps();
    // 1 keep (repaired), 0 drop; what was found goes to the report.
    int ValidateMarker(std::string& report);
    void PadMarkerNumbers(int minWidth);

    // Continuous signals
    int UpdateFragmentEndIndex();
    int GetFragmentPointCount(int f) const;
    int GetFragmentEndTick(int f) const;
    void SetSamplingRate(double rate);
    double GetContValue(int f, int j) const;
    double GetContPointTime(int i) const;
    int GetContPointTick(int i) const;
    void GetContSampleTicks(std::vector<int>& out) const;
    int FindContPointInFragment(int tick, int& fragment, int& point) const;
    int FindContSampleIndex(int tick, int& fragment, int& index) const;
    void JoinAdjacentFragments();
    // These fill this variable (type 13) as a result; errors come back as text.
    int JoinContinuous(const CPar* first, const CPar* second, std::string& error);
    void FilterContinuous(const CPar* source, const CPar* intervals);
    void ShiftContinuous(const CPar* source, double seconds);
    int MakePositionSpeed(const CPar* x, const CPar* y, double dt, double smoothing, std::string& error);
    // Mean millivolts in count bins from tick from; valid[b] = 1 when out[b] holds a value.
    void GetContBinAverages(int from, double bin, int count, std::vector<double>& out, const CPar* intervals,
                            std::vector<int>& valid) const;
    void GetContBinAveragesTicks(int from, int bin, int count, std::vector<double>& out, const CPar* intervals,
                                 std::vector<int>& valid) const;
    // Mean millivolts in bins laid end to end through the intervals.
    void GetContBinAveragesInIntervals(const CPar* intervals, double bin, int count, std::vector<double>& out,
                                       IProgressReporting* progress = nullptr) const;
    void GetContBinAveragesInIntervalsTicks(const CPar* intervals, int bin, int count, std::vector<double>& out,
                                            IProgressReporting* progress = nullptr) const;

public:
    int32_t m_Type = PAR_TEXT;
    void* m_pObject = nullptr;        // not owned
    int32_t m_ExtraInt = 0;
    double m_Low = 0.0;
    double m_High = 1.0;
    double m_Extra1 = 0.5;
    double m_Extra2 = 0.0;
    double m_Extra3 = 1.0;
    double m_Extra4 = 0.0;
    double m_Extra5 = 1.0;
    std::vector<double> m_Values;
    std::vector<int32_t> m_Timestamps;
    std::vector<int32_t> m_Ends;
    std::vector<int32_t> m_FragmentBuffer;
    std::vector<int16_t> m_Samples;
    std::vector<int16_t> m_SampleBuffer;
    std::vector<std::string> m_Strings;
    int32_t m_MaxLength = 0;
    // Owned: the destructor deletes every entry. Whoever removes an entry
    // from the list without deleting it takes it over.
    std::vector<CPar*> m_SubValues;
    std::vector<int16_t> m_EnvMin;
    std::vector<int16_t> m_EnvMax;
    std::vector<int32_t> m_EnvLevelStart;
    std::vector<int32_t> m_EnvLevelCount;
    std::vector<int16_t> m_Spare;     // always empty, kept for the file layout
    int32_t m_FileOffset = 0;
    CObject* m_pAuto = nullptr;       // owned; nothing attaches one today
    int32_t m_ExtraFlag = 0;
    int32_t m_AlwaysRecompute = 0;
    int32_t m_Channel = 0;
    int32_t m_Unit = 0;
    std::vector<int32_t> m_TimestampBuffer;
    double m_MinRaw = std::numeric_limits<double>::quiet_NaN();
    double m_MaxRaw = std::numeric_limits<double>::quiet_NaN();
    double m_MeanMV = std::numeric_limits<double>::quiet_NaN();
    int32_t m_IsNeuron = 0;
    std::string m_Name = "(unnamed)";
    std::string m_DisplayText;
    std::string m_Text;
    int32_t m_IntValue = 0;
    double m_Value = 0.0;
    std::string m_Choices;
    double m_X = 0.0;
    double m_Y = 1.0;
    int32_t m_Selected = 0;
    double m_ADFactor = 1.0;
    int32_t m_PointsPerWave = 0;
    double m_MVOffset = 0.0;
    CPar* m_pVar = nullptr;           // not owned
    double m_Extra6 = 0.0;
    double m_Extra7 = 1.0;
    CPar* m_pRefVar = nullptr;        // not owned
    int32_t m_OnlineTsCapacity = 0;
    int32_t m_OnlineSampleCapacity = 0;
    int32_t m_OnlineCounters[3] = {0, 0, 0};

    // Whether m_Timestamps were in time order when an analysis last looked,
    // and at what: the same buffer, count and order epoch (below) mean the
    // same answer without another look at a long train.
    struct OrderSeen {
        const int32_t* m_Data = nullptr;
        size_t m_Size = 0;
        uint64_t m_Epoch = 0;
        bool m_InOrder = false;
    };
    mutable OrderSeen m_OrderSeen;
};

// The order epoch: moved on wherever timestamps may be rewritten in place
// without a look at their order (a script's call or assignment, a change to
// a document), so an order seen before it is looked at again.
void TimestampsMayHaveMoved();
uint64_t TimestampsOrderEpoch();

// Orders by channel, then unit, when any entry has a channel above 0.
void SortByChannelAndUnit(std::vector<CPar*>& list);

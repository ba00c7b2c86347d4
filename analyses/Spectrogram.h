#pragma once
// Spectrograms (analysis type 24): for each variable of the graph window the
// power spectra of a Hann window moved along the signal in equal shifts. A
// train is binned at the sample period set by the maximum frequency, which
// the first continuous variable of the window decides.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analyses/ParameterList.h"

class CPar;
class CBlock;
class CQelDoc;
class IAnalysisView;

class CSpectrogram {
public:
    explicit CSpectrogram(CQelDoc* doc);
    virtual ~CSpectrogram();
    CSpectrogram(const CSpectrogram&) = delete;
    CSpectrogram& operator=(const CSpectrogram&) = delete;

    // 1, or 0 after a message. Says nothing of what it only notes (the
    // normalisation), so that the parameters' check says nothing twice.
    int ReadParameters(const ParList& params);
    // "Normalization", said and taken as raw PSD when it is none of the
    // choices.
    void TakeNormalization(const ParList& params);
    int SetupFrequencyGrid(const ParList& vars);
    // m counts of timestamps from the start tick in bins of s seconds.
    void BinTimestamps(const CPar* var, int64_t start, double s, int64_t m, double* buffer) const;
    // The same over ticks in time order.
    void BinTimestamps(const std::vector<int32_t>& ticks, int64_t start, double s, int64_t m, double* buffer) const;
    // m samples (millivolts) from the start tick, placed fragment by fragment.
    void FillContinuous(const CPar* var, int64_t start, int64_t m, double* buffer) const;
    // The spectra of one series into list; smallest and largest follow the
    // values kept.
    void CalcShiftSpectra(const std::string& name, int64_t m, const double* series, int64_t d, CPar* list,
                          double& smallest, double& largest);
    // Places first .. first + count - 1 of a series into out; called with
    // first never going back.
    using SeriesWindow = std::function<void(int64_t first, int64_t count, double* out)>;
    // The same, the series read a batch of windows at a time.
    void ShiftSpectra(const std::string& name, int64_t d, const SeriesWindow& fill, CPar* list, double& smallest,
                      double& largest);
    int CalcSpectrograms(ParList& params, ParList& results, int* firstGraph, const ParList& vars);

    // The window whose results go to Excel; null outside one.
    CBlock* m_Block = nullptr;

protected:
    // Bins per shift and the series length, checked against what memory can
    // hold; 0 after a message.
    int SizeSeries(int64_t& d, int64_t& m, int variables) const;
    // The window, its power and the kernel for 2G points.
    void PrepareWindow();
    // The spectra of shifts first .. first + count - 1 (count at most
    // BatchShifts()) into m_Spectra, G values each, normalised and smoothed.
    void BatchSpectra(const double* series, int64_t d, int first, int count);
    // The same for count windows that start stride places apart.
    void WindowSpectra(const double* windows, int64_t stride, int count);
    int BatchShifts() const;
    std::string ShiftName(const std::string& name, double seconds) const;
    // Half the rate of a continuous variable, 0 when it has none.
    static double HalfRate(const CPar* var);
    // The numbers shared by both forms, "XMin" to "Rate Histogram\nBin (sec)".
    void AddGridNumbers(CPar* group, int64_t d, double colorMin, double colorMax) const;
    void AddShiftNumbers(CPar* group, int64_t d) const;
    void Deliver(const ParList& params, ParList& results, int firstGraph, int skipped) const;

    CQelDoc* m_Doc;
    double m_MaxF = 0.0;
    int m_G = 0;
    int m_Normalization = 0;
    double m_StartTime = 0.0;
    double m_Shift = 0.0;
    int m_NumberOfShifts = 0;
    double m_S = 0.0;
    int m_SmoothType = 0;
    double m_SmoothWidth = 0.0;
    double m_ShowFrom = 0.0;
    double m_ShowTo = 0.0;
    double m_Df = 0.0;
    double m_FirstFrequency = 0.0;
    int m_FirstIndex = 0;
    int m_N = 0;
    double m_UpperFrequency = 0.0;

    // Working arrays of one run.
    std::vector<double> m_Window;
    double m_WindowPower = 0.0;
    std::vector<double> m_Kernel;
    std::vector<double> m_Work;
    std::vector<double> m_Spectra;
    std::vector<double> m_Windows; // the stretch of series of one batch
};

// The largest number of values a spectrogram's series or its shift vectors
// may have: beyond it memory, not the data, would decide the result.
inline constexpr int64_t kMaxSpectrogramValues = 100000000;

// The checks of ReadParameters (AnalysisCheck).
int CheckSpectrogramAnalysis(CQelDoc& doc, const ParList& params);
int CalcSpectrogramAnalysis(CQelDoc& doc, ParList& params, ParList& results, int* firstGraph, IAnalysisView* view,
                            CBlock* block = nullptr);

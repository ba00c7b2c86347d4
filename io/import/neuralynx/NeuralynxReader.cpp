#include "io/import/neuralynx/NeuralynxReader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "document/DataFile.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/ReaderOptions.h"
#include "io/import/ImportHelpers.h"
#include "platform/AppServices.h"
#include "platform/Format.h"

namespace {

constexpr int64_t kHeaderBytes = 16384;
// Ticks stay this far below 2^31.
constexpr int64_t kTickLimit = (int64_t{1} << 31) - 2000000;

// A sample of an inverted input with its sign turned; -32768 saturates.
int16_t Negated(int16_t s) { return s == std::numeric_limits<int16_t>::min() ? int16_t{32767} : static_cast<int16_t>(-s); }

template <class T>
T Load(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool ScriptOrAutomation()
{
    const IAppServices& app = GetAppServices();
    return app.GetRunningScriptCount() > 0 || app.IsAutomationCallActive();
}

// A number at the start of the text, as far as it reads; false when none.
bool LeadingNumber(const char* p, const char* end, double& value, const char*& after)
{
    const char* q = p;
    if (q < end && *q == '+')
        ++q;
    const auto r = std::from_chars(q, end, value, std::chars_format::general);
    if (r.ec != std::errc())
        return false;
    after = r.ptr;
    return true;
}

struct LynxFile {
    std::string m_Path;
    std::string m_Name; // with extension
    std::string m_Base; // without
    CQelFileSource m_Source;
    int64_t m_First = 0; // offset of the first record
    std::string m_Header;

    int64_t Records(int64_t size) const { return (m_Source.Size() - m_First) / size; }
};

class CLynxImport {
public:
    CLynxImport(CQelDoc& doc, const CNeuralynxOptions& o) : m_Doc(doc), m_Options(o)
    {
        m_Resolution = NeuralynxResolution(o.m_LynxRes);
    }

    bool ReadFile(LynxFile& f, const std::string& kind);
    bool ReadMClust(const std::string& path);
    // Lowers the earliest timestamp to those of the file's records that
    // the reader of its kind uses; returns false when it cannot be read.
    bool FindEarliest(LynxFile& f, const std::string& kind);
    void FindEarliestMClust(const std::string& path);
    // Ticks count from the earliest timestamp found (the option
    // "LynxUseMinTSAsBeg").
    void CountFromEarliest() { m_FromEarliest = m_Found; }
    int64_t m_EndTick = 0;
    std::string m_Problems; // the data-error report
    // Records of unit 0 that "Import Unsorted Units (Cluster = 0)" left out.
    bool m_UnsortedLeftOut = false;

private:
    // Microseconds since the recording's earliest timestamp when
    // "LynxUseMinTSAsBeg" is on (negative for a timestamp before it, which
    // only a file changed while it is read can give), else as they stand.
    int64_t Relative(uint64_t us) const
    {
        if (!m_FromEarliest)
            return static_cast<int64_t>(us);
        return us >= m_Earliest ? static_cast<int64_t>(us - m_Earliest) : -1;
    }
    // The tick of a timestamp in microseconds, with the two checks. The
    // 50-day test looks at what remains after the earliest timestamp is
    // taken off, so recordings with absolute timestamps read when the
    // option is on.
    bool BeyondFiftyDays(uint64_t us) const
    {
        const uint64_t since = m_FromEarliest && us >= m_Earliest ? us - m_Earliest : us;
        return (since >> 32) > 1000;
    }
    bool Tick(uint64_t us, const LynxFile& f, int32_t& tick)
    {
        if (BeyondFiftyDays(us)) {
            if (m_FromEarliest)
                GetAppServices().ShowMessage(
                    "Unable to load file '%s':\n\nTimestamp corresponds to the time which is more than 50 days "
                    "after the earliest timestamp of the recording.\n\nThe files of the folder may not belong to "
                    "one recording.",
                    f.m_Name.c_str());
            else
                GetAppServices().ShowMessage(
                    "Unable to load file '%s':\n\nTimestamp corresponds to the time which is more than 50 days.\n\n"
                    "The timestamps of the file are probably absolute times. Check \"Use minimum file timestamp "
                    "as the beginning of the recording session\" in View > Data Import Options > Neuralynx Files "
                    "and reload the files.",
                    f.m_Name.c_str());
            return false;
        }
        return TickOf(Relative(us) / m_Resolution, f.m_Name, tick);
    }
    bool TickOf(int64_t t, const std::string& name, int32_t& tick)
    {
        if (t >= kTickLimit || t < 0) {
            GetAppServices().ShowMessage(
                "Unable to load file '%s':\n\nTimestamp exceeds 32-bit resolution.\n\nTry to lower the timestamp "
                "resolution in Neuralynx import options:\n\n - select  View | Data Import Options menu command\n - "
                "select Neuralynx page\n - select larger timestamp resolution\n\n",
                name.c_str());
            return false;
        }
        tick = static_cast<int32_t>(t);
        return true;
    }
    void Raise(int64_t tick) { m_EndTick = std::max(m_EndTick, tick); }

    // Calls visit(record, index) for each whole record, read in large pieces.
    template <class Visit>
    bool ForEachRecord(LynxFile& f, int64_t size, Visit&& visit)
    {
        const int64_t n = f.Records(size);
        const int64_t perPiece = std::max<int64_t>(1, (int64_t{1} << 20) / size);
        std::vector<uint8_t> piece(static_cast<size_t>(std::min(n, perPiece) * size));
        for (int64_t done = 0; done < n;) {
            const int64_t k = std::min(perPiece, n - done);
            if (f.m_Source.ReadAt(f.m_First + done * size, piece.data(), k * size) != k * size) {
                GetAppServices().ShowMessage("Unable to load file '%s':\n\nThe file could not be read to its end.",
                                             f.m_Name.c_str());
                return false;
            }
            for (int64_t i = 0; i < k; ++i)
                if (!visit(piece.data() + i * size, done + i))
                    return false;
            done += k;
        }
        return true;
    }

    bool ReadTimestamps(LynxFile& f);
    bool ReadEvents(LynxFile& f);
    bool ReadVideo(LynxFile& f);
    bool ReadSpikes(LynxFile& f, int channels, const char* tag, const char* badUnit);
    bool ReadContinuous(LynxFile& f);

    void Earliest(uint64_t us)
    {
        if (!m_Found || us < m_Earliest)
            m_Earliest = us;
        m_Found = true;
    }

    CQelDoc& m_Doc;
    CNeuralynxOptions m_Options;
    int m_Resolution = 1;
    uint64_t m_Earliest = 0;
    bool m_Found = false;
    bool m_FromEarliest = false;
};

// Bytes of one record of each kind.
int64_t RecordSize(const std::string& kind)
{
    if (kind == "tt") return 304;
    if (kind == "st") return 176;
    if (kind == "se") return 112;
    if (kind == "csc") return 1044;
    if (kind == "event") return 184;
    if (kind == "nts") return 8;
    return 1828; // video tracker
}

// Where a record of the kind keeps its timestamp.
int64_t TimestampOffset(const std::string& kind) { return kind == "event" || kind == "nvt" ? 6 : 0; }

bool CLynxImport::ReadTimestamps(LynxFile& f)
{
    auto var = std::make_unique<CPar>(f.m_Base.c_str(), m_Doc.m_TimestampFrequency, 0);
    var->m_Timestamps.reserve(static_cast<size_t>(f.Records(8)));
    const bool ok = ForEachRecord(f, 8, [&](const uint8_t* r, int64_t) {
        int32_t tick = 0;
        if (!TickOf(Relative(Load<uint64_t>(r)) / m_Resolution, f.m_Name, tick))
            return false;
        var->m_Timestamps.push_back(tick);
        Raise(tick);
        return true;
    });
    m_Doc.m_Neurons.push_back(var.release());
    return ok;
}

bool CLynxImport::ReadEvents(LynxFile& f)
{
    constexpr int64_t kSize = 184;
    const std::string name = m_Options.m_LynxUseFileNameForMarker == 1 ? f.m_Base : std::string("EvMarker");
    auto* marker = new CPar(name.c_str(), m_Doc.m_TimestampFrequency, 0);
    auto* ttl = new CPar("TTLValue", 0, 0.0, 1.0, 0);
    auto* comment = new CPar("Comment", 0, 0.0, 1.0, 0);
    marker->m_SubValues = {ttl, comment};
    m_Doc.m_Markers.push_back(marker);
    return ForEachRecord(f, kSize, [&](const uint8_t* r, int64_t) {
        int32_t tick = 0;
        if (!Tick(Load<uint64_t>(r + 6), f, tick))
            return false;
        const int32_t value = Load<int16_t>(r + 16);
        ttl->m_Strings.push_back(FormatString("%08X", static_cast<unsigned>(value)));
        marker->m_Timestamps.push_back(tick);
        const char* text = reinterpret_cast<const char*>(r + 56);
        comment->m_Strings.emplace_back(text, strnlen(text, kSize - 56));
        Raise(tick);
        return true;
    });
}

bool CLynxImport::ReadVideo(LynxFile& f)
{
    constexpr int64_t kSize = 1828;
    auto x = std::make_unique<CPar>("PositionX", PAR_CONTINUOUS);
    auto y = std::make_unique<CPar>("PositionY", PAR_CONTINUOUS);
    for (CPar* v : {x.get(), y.get()}) {
        v->m_Value = m_Doc.m_TimestampFrequency;
        v->SetSamplingRate(m_Doc.m_TimestampFrequency);
        v->m_ADFactor = 1.0;
    }
    if (!ForEachRecord(f, kSize, [&](const uint8_t* r, int64_t index) {
            int32_t tick = 0;
            if (!Tick(Load<uint64_t>(r + 6), f, tick))
                return false;
            for (CPar* v : {x.get(), y.get()}) {
                v->m_Timestamps.push_back(tick);
                v->m_Ends.push_back(static_cast<int32_t>(index));
            }
            x->m_Samples.push_back(static_cast<int16_t>(Load<uint32_t>(r + 1616) & 0xFFFF));
            y->m_Samples.push_back(static_cast<int16_t>(Load<uint32_t>(r + 1620) & 0xFFFF));
            Raise(tick);
            return true;
        }))
        return false;
    for (CPar* v : {x.get(), y.get()})
        v->m_Ends.push_back(static_cast<int32_t>(v->m_Samples.size()));
    m_Doc.m_Continuous.push_back(x.release());
    m_Doc.m_Continuous.push_back(y.release());
    return true;
}

bool CLynxImport::ReadSpikes(LynxFile& f, int channels, const char* tag, const char* badUnit)
{
    const int64_t size = 48 + 64 * channels;
    std::array<int64_t, 64> counts{};
    if (!ForEachRecord(f, size, [&](const uint8_t* r, int64_t) {
            const int32_t cell = Load<int32_t>(r + 12);
            if (cell < 0 || cell > 63) {
                GetAppServices().ShowMessage(badUnit, f.m_Name.c_str(), cell);
                return false;
            }
            ++counts[static_cast<size_t>(cell)];
            int32_t tick = 0;
            return Tick(Load<uint64_t>(r), f, tick);
        }))
        return false;

    double rate = 0.0;
    std::vector<double> bitVolts;
    const bool waves = m_Options.m_LynxImportWaves == 1 &&
                       ReadNeuralynxHeaderValue(f.m_Header, "-SamplingFrequency", rate) && rate > 0.0 &&
                       ReadNeuralynxHeaderList(f.m_Header, "-ADBitVolts", bitVolts) == channels;
    struct Cell {
        CPar* m_Neuron = nullptr;
        std::vector<CPar*> m_Waves;
        size_t m_Next = 0;
    };
    std::array<Cell, 64> cells;
    static const char* const kWaveSuffix[4] = {"_W", "_X", "_Y", "_Z"};
    std::array<bool, 4> inverted{};
    for (int k = 0; k < channels; ++k)
        inverted[static_cast<size_t>(k)] = ReadNeuralynxInputInverted(f.m_Header, k);
    return ForEachRecord(f, size, [&](const uint8_t* r, int64_t) {
        const int32_t unit = Load<int32_t>(r + 12);
        const int32_t tick = static_cast<int32_t>(Relative(Load<uint64_t>(r)) / m_Resolution);
        Raise(tick);
        if (unit == 0 && m_Options.m_LynxImpZero != 1) {
            m_UnsortedLeftOut = true;
            return true;
        }
        Cell& c = cells[static_cast<size_t>(unit)];
        const size_t count = static_cast<size_t>(counts[static_cast<size_t>(unit)]);
        if (!c.m_Neuron) {
            const std::string name = FormatString("%s_%s_%02d", f.m_Base.c_str(), tag, unit);
            c.m_Neuron = new CPar(name.c_str(), m_Doc.m_TimestampFrequency, 0);
            c.m_Neuron->m_Timestamps.resize(count);
            m_Doc.m_Neurons.push_back(c.m_Neuron);
            if (waves) {
                for (int k = 0; k < channels; ++k) {
                    auto* w = new CPar((name + kWaveSuffix[k]).c_str(), PAR_WAVEFORMS);
                    w->m_Value = m_Doc.m_TimestampFrequency;
                    w->m_Y = rate;
                    w->m_PointsPerWave = 32;
                    w->m_ADFactor = bitVolts[static_cast<size_t>(k)] * 1000.0;
                    w->m_Timestamps.resize(count);
                    w->m_Samples.resize(count * 32);
                    m_Doc.m_Waveforms.push_back(w);
                    c.m_Waves.push_back(w);
                }
            }
        }
        if (c.m_Next >= count) // the file changed between the passes
            return true;
        c.m_Neuron->m_Timestamps[c.m_Next] = tick;
        for (size_t k = 0; k < c.m_Waves.size(); ++k) {
            CPar& w = *c.m_Waves[k];
            w.m_Timestamps[c.m_Next] = tick;
            for (size_t i = 0; i < 32; ++i) {
                const int16_t s = Load<int16_t>(r + 48 + 2 * (i * static_cast<size_t>(channels) + k));
                w.m_Samples[c.m_Next * 32 + i] = inverted[k] ? Negated(s) : s;
            }
        }
        ++c.m_Next;
        return true;
    });
}

bool CLynxImport::ReadContinuous(LynxFile& f)
{
    constexpr int64_t kSize = 1044;
    IAppServices& app = GetAppServices();
    double frequency = 0.0; // unset
    if (m_Options.m_LynxHeader == 1 && ReadNeuralynxHeaderValue(f.m_Header, "-SamplingFrequency", frequency)) {
        double interleave = 0.0;
        if (ReadNeuralynxHeaderValue(f.m_Header, "-SubSamplingInterleave", interleave) && interleave > 0.0)
            frequency /= interleave;
    } else {
        frequency = 0.0;
    }
    double channelNumber = 0.0;
    const bool namedByHeader =
        m_Options.m_LynxHeader == 1 && ReadNeuralynxHeaderValue(f.m_Header, "-ADChannel", channelNumber);
    double bitVolts = 0.0;
    const double factor = m_Options.m_LynxHeader == 1 && ReadNeuralynxHeaderValue(f.m_Header, "-ADBitVolts", bitVolts)
                              ? bitVolts * 1000.0
                              : 1.0;
    const bool inverted = m_Options.m_LynxHeader == 1 && ReadNeuralynxInputInverted(f.m_Header, 0);
    struct Channel {
        CPar* m_Var = nullptr;
        int64_t m_Records = 0;
        int64_t m_Samples = 0;
        double m_Previous = -1.0;
        int64_t m_Next = 0;
    };
    std::vector<Channel> table(256);
    int64_t last = 0;
    if (!ForEachRecord(f, kSize, [&](const uint8_t* r, int64_t index) {
            const int32_t channel = Load<int32_t>(r + 8);
            const int32_t fileFrequency = Load<int32_t>(r + 12);
            const int32_t valid = Load<int32_t>(r + 16);
            if (valid == 0 || fileFrequency == 0)
                return true;
            if (channel < 0 || channel > 255) {
                app.ShowMessage("Unable to load file '%s':\n\nInvalid channel number (%d)", f.m_Name.c_str(), channel);
                return false;
            }
            const uint64_t us = Load<uint64_t>(r);
            // Only the first record with samples counted towards the
            // earliest timestamp: one before it goes back in time.
            if (m_FromEarliest && us < m_Earliest) {
                app.ShowMessage("Timestamp of the record %lld in file %s\nis smaller than one of the previous "
                                "timestamps in the same file.\n\nUnable to load file",
                                static_cast<long long>(index + 1), f.m_Name.c_str());
                return false;
            }
            if (BeyondFiftyDays(us)) {
                int32_t ignored = 0;
                return Tick(us, f, ignored);
            }
            if (valid < 0 || valid > 512) {
                app.ShowMessage("Unable to load file '%s':\n\nInvalid number of samples (%d) in a record",
                                f.m_Name.c_str(), valid);
                return false;
            }
            if (!(frequency > 0.0)) {
                if (fileFrequency < 1 || fileFrequency > 1000000) {
                    app.ShowMessage("Unable to load file '%s':\n\nInvalid frequency (%d)", f.m_Name.c_str(),
                                    fileFrequency);
                    return false;
                }
                frequency = fileFrequency;
            }
            Channel& c = table[static_cast<size_t>(channel)];
            const double seconds = static_cast<double>(us) * 0.000001;
            if (c.m_Previous >= 0.0 && c.m_Records == 1 && m_Options.m_LynxUseFirst2TimestampsToAdjContFreq == 1 &&
                seconds > c.m_Previous && c.m_Var) {
                const double h = valid / (seconds - c.m_Previous);
                if (h / frequency < 0.99 || h / frequency > 1.01)
                    c.m_Var->SetSamplingRate(h);
            }
            c.m_Previous = seconds;
            int32_t tick = 0;
            if (!Tick(us, f, tick))
                return false;
            if (!c.m_Var) {
                const std::string name =
                    namedByHeader ? FormatString("%s_%03d", f.m_Base.c_str(), static_cast<int>(channelNumber))
                                  : FormatString("%s_ad_%03d", f.m_Base.c_str(), channel);
                c.m_Var = new CPar(name.c_str(), PAR_CONTINUOUS);
                c.m_Var->m_Value = m_Doc.m_TimestampFrequency;
                c.m_Var->SetSamplingRate(frequency);
                c.m_Var->m_ADFactor = factor;
                m_Doc.m_Continuous.push_back(c.m_Var);
            }
            if (tick < last) {
                app.ShowMessage("Timestamp of the record %lld in file %s\nis smaller than one of the previous "
                                "timestamps in the same file.\n\nUnable to load file",
                                static_cast<long long>(index + 1), f.m_Name.c_str());
                return false;
            }
            last = tick;
            ++c.m_Records;
            c.m_Samples += valid;
            Raise(int64_t{tick} + m_Doc.SecondsToTicks(valid / frequency));
            return true;
        }))
        return false;
    for (Channel& c : table) {
        if (!c.m_Var)
            continue;
        if (c.m_Samples > std::numeric_limits<int32_t>::max()) {
            app.ShowMessage("Unable to load file '%s':\n\nA channel holds more samples than Velmora can keep "
                            "(2147483647).",
                            f.m_Name.c_str());
            return false;
        }
        c.m_Var->m_Samples.resize(static_cast<size_t>(c.m_Samples));
        c.m_Var->m_Timestamps.reserve(static_cast<size_t>(c.m_Records));
        c.m_Var->m_Ends.reserve(static_cast<size_t>(c.m_Records) + 1);
    }
    if (!ForEachRecord(f, kSize, [&](const uint8_t* r, int64_t) {
            const int32_t channel = Load<int32_t>(r + 8);
            const int32_t valid = Load<int32_t>(r + 16);
            if (valid <= 0 || valid > 512 || Load<int32_t>(r + 12) == 0 || channel < 0 || channel > 255)
                return true;
            Channel& c = table[static_cast<size_t>(channel)];
            // The file changed between the passes: nothing past the counted sizes.
            if (!c.m_Var || c.m_Next + valid > c.m_Samples)
                return true;
            c.m_Var->m_Timestamps.push_back(static_cast<int32_t>(Relative(Load<uint64_t>(r)) / m_Resolution));
            c.m_Var->m_Ends.push_back(static_cast<int32_t>(c.m_Next));
            int16_t* out = c.m_Var->m_Samples.data() + c.m_Next;
            std::memcpy(out, r + 20, static_cast<size_t>(valid) * 2);
            if (inverted)
                std::transform(out, out + valid, out, Negated);
            c.m_Next += valid;
            return true;
        }))
        return false;
    for (Channel& c : table)
        if (c.m_Var)
            c.m_Var->m_Ends.push_back(static_cast<int32_t>(c.m_Var->m_Samples.size()));
    return true;
}

bool CLynxImport::ReadFile(LynxFile& f, const std::string& kind)
{
    if (kind == "tt")
        return ReadSpikes(f, 4, "tt", "Unable to load file '%s':\n\nInvalid unit number (%d)\n\n");
    if (kind == "st")
        return ReadSpikes(f, 2, "st", "Unable to load file '%s':\n\nInvalid unit number(%d)\n\n");
    if (kind == "se")
        return ReadSpikes(f, 1, "se", "Unable to load file '%s':\n\nInvalid unit number(%d)\n\n");
    if (kind == "csc")
        return ReadContinuous(f);
    if (kind == "event")
        return ReadEvents(f);
    if (kind == "nts")
        return ReadTimestamps(f);
    return ReadVideo(f);
}

bool CLynxImport::ReadMClust(const std::string& path)
{
    IAppServices& app = GetAppServices();
    const std::string name = std::filesystem::path(path).filename().string();
    CQelFileSource file;
    if (!file.Open(path)) {
        app.ShowMessage("Unable to open file %s", path.c_str());
        return false;
    }
    if (file.Size() == 0)
        return true;
    std::string head(static_cast<size_t>(std::min<int64_t>(file.Size(), 1048575)), '\0');
    if (file.ReadAt(0, head.data(), static_cast<int64_t>(head.size())) != static_cast<int64_t>(head.size()))
        throw std::runtime_error("The file could not be read: " + path);
    const size_t at = head.find("ENDHEADER\n");
    if (at == std::string::npos) {
        app.ShowMessage("Unable to find end of the file header in %s.", name.c_str());
        throw std::invalid_argument("header");
    }
    const int64_t first = static_cast<int64_t>(at + 10);
    const int64_t n = (file.Size() - first) / 4;
    if (n <= 0)
        return true;
    std::vector<uint8_t> bytes(static_cast<size_t>(n * 4));
    if (file.ReadAt(first, bytes.data(), n * 4) != n * 4)
        throw std::runtime_error("The file could not be read: " + path);
    const std::string base = std::filesystem::path(path).stem().string();
    auto* var = new CPar(base.c_str(), m_Doc.m_TimestampFrequency, 0);
    m_Doc.m_Neurons.push_back(var);
    var->m_Timestamps.reserve(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        const uint8_t* b = bytes.data() + 4 * i;
        const uint64_t v = (uint64_t{b[0]} << 24) | (uint64_t{b[1]} << 16) | (uint64_t{b[2]} << 8) | b[3];
        int32_t tick = 0;
        // In 64 bits: 32 bits overflow after about 71 minutes of 100 us units.
        if (!TickOf(Relative(v * 100) / m_Resolution, name, tick))
            throw std::invalid_argument("tick");
        var->m_Timestamps.push_back(tick);
        Raise(tick);
    }
    return true;
}

bool CLynxImport::FindEarliest(LynxFile& f, const std::string& kind)
{
    const int64_t at = TimestampOffset(kind);
    if (kind == "csc") {
        // The continuous reader refuses a file whose records go back in
        // time, so the first record with samples is the file's earliest: the
        // large files need not be read a third time.
        ForEachRecord(f, RecordSize(kind), [&](const uint8_t* r, int64_t) {
            if (Load<int32_t>(r + 16) == 0 || Load<int32_t>(r + 12) == 0)
                return true; // no fragment: look further
            Earliest(Load<uint64_t>(r));
            return false;
        });
        return true;
    }
    return ForEachRecord(f, RecordSize(kind), [&](const uint8_t* r, int64_t) {
        Earliest(Load<uint64_t>(r + at));
        return true;
    });
}

void CLynxImport::FindEarliestMClust(const std::string& path)
{
    CQelFileSource file;
    if (!file.Open(path) || file.Size() == 0)
        return;
    std::string head(static_cast<size_t>(std::min<int64_t>(file.Size(), 1048575)), '\0');
    if (file.ReadAt(0, head.data(), static_cast<int64_t>(head.size())) != static_cast<int64_t>(head.size()))
        return;
    const size_t at = head.find("ENDHEADER\n");
    if (at == std::string::npos)
        return;
    const int64_t first = static_cast<int64_t>(at + 10);
    const int64_t n = (file.Size() - first) / 4;
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(n, 0) * 4));
    if (n <= 0 || file.ReadAt(first, bytes.data(), n * 4) != n * 4)
        return;
    for (int64_t i = 0; i < n; ++i) {
        const uint8_t* b = bytes.data() + 4 * i;
        Earliest(((uint64_t{b[0]} << 24) | (uint64_t{b[1]} << 16) | (uint64_t{b[2]} << 8) | b[3]) * 100);
    }
}

// True when the bytes begin with 8 characters of text, as every Neuralynx
// header does ("######## Neuralynx Data File Header"); a record begins
// with a timestamp, whose high bytes are never all text.
bool BeginsWithText(const char* p, size_t n)
{
    if (n < 8)
        return false;
    for (size_t i = 0; i < 8; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (!(c == '\t' || c == '\n' || c == '\r' || (c >= 32 && c < 127)))
            return false;
    }
    return true;
}

// The reader's kind of a file by its extension, or by the first letters of a
// ".dat" file's name; empty when unknown.
std::string KindOf(const std::string& path, bool& badDat)
{
    const std::filesystem::path p(path);
    const std::string ext = Lower(p.extension().string());
    const std::string stem = Lower(p.stem().string());
    badDat = false;
    if (ext == ".ntt") return "tt";
    if (ext == ".nst") return "st";
    if (ext == ".nse") return "se";
    if (ext == ".ncs") return "csc";
    if (ext == ".nev") return "event";
    if (ext == ".nts") return "nts";
    if (ext == ".nvt") return "nvt";
    if (ext == ".dat") {
        for (const char* prefix : {"tt", "st", "se", "csc", "event"})
            if (stem.rfind(prefix, 0) == 0)
                return prefix;
        badDat = true;
    }
    return {};
}

// The text every header of the Neuralynx systems begins with.
constexpr char kHeaderText[] = "######## Neuralynx";
constexpr size_t kHeaderTextBytes = sizeof kHeaderText - 1;

// Read: the options want the file read; Skip: not read (the import goes
// on); LeftOut: it cannot be a Neuralynx file of the recording, is not read
// and is named in a note; Fail: the import ends.
enum class Prepared { Read, Skip, LeftOut, Fail };

// The extensions of the folder scan, in the order of reading.
constexpr const char* kScannedExtensions[] = {".dat", ".ntt", ".nst", ".nse", ".ncs", ".nev", ".nts", ".nvt"};

// What a ".nev" file of another system is, by its first bytes: Blackrock
// (Cyberkinetics) systems write their own NEV files under the extension of
// the Neuralynx event files. Empty for any other file.
std::string ForeignNevFile(LynxFile& f)
{
    if (Lower(std::filesystem::path(f.m_Path).extension().string()) != ".nev")
        return {};
    char mark[8] = {};
    if (f.m_Source.ReadAt(0, mark, 8) != 8)
        return {};
    if (std::memcmp(mark, "NEURALEV", 8) == 0)
        return "a Blackrock (Cyberkinetics) NEV 2.x file";
    if (std::memcmp(mark, "BREVENTS", 8) == 0)
        return "a Blackrock NEV 3.0 file";
    return {};
}

// Why a file was left out: the line of the note, and the refusal when it is
// the picked file and nothing else of the folder is read (empty when a
// picked file of that kind leaves an empty document, as a ".dat" file of
// another name does).
struct LeftOut {
    std::string m_Note;
    std::string m_Refusal;
    // A file of records that an import option leaves out, without a word
    // unless nothing else is read.
    const IntOption* m_Option = nullptr;
};

// Opens a file of the folder, looks at its name, reads its header and finds
// its kind. A file that cannot be a Neuralynx file of the recording (a
// ".dat" file of another name, an empty one, another system's ".nev", one
// too short for the header or without the header the file type wants, or,
// with headerText, one whose header does not begin with the Neuralynx
// header text that other files of the folder begin with) is left out with
// its reason in `why`: one stray file does not end the import of the
// folder. Quiet (the look for the earliest timestamp) shows nothing and
// skips what would fail: the reading after it says why.
Prepared PrepareFile(const std::string& file, const CNeuralynxOptions& o, LynxFile& f, std::string& kind, bool quiet,
                     bool headerText, LeftOut* why = nullptr)
{
    IAppServices& app = GetAppServices();
    const Prepared fail = quiet ? Prepared::Skip : Prepared::Fail;
    LeftOut ignored;
    LeftOut& out = why ? *why : ignored;
    if (file.size() <= 4)
        return Prepared::Skip;
    f.m_Path = file;
    f.m_Name = std::filesystem::path(file).filename().string();
    f.m_Base = std::filesystem::path(file).stem().string();
    // The name first: a ".dat" file is a Neuralynx file only by its first
    // letters, whatever it holds.
    bool badDat = false;
    kind = KindOf(file, badDat);
    if (badDat) {
        out.m_Note = FormatString("File %s is not named as a Neuralynx .dat file (whose name begins with TT, ST, SE, "
                                  "CSC or EVENT) and is left out.",
                                  f.m_Name.c_str());
        return Prepared::LeftOut;
    }
    if (kind.empty()) {
        if (!quiet)
            app.ShowMessage("Unable to determine file type of file '%s'.\n\nFile name should be one of the "
                            "following:\nTT*.DAT, ST*.DAT, SE*.DAT, CSC*.DAT, EVENT*.DAT\n*.NTT, *.NST, *.NSE, "
                            "*.NCS, *.NTS, *.NVT or *.NEV",
                            f.m_Name.c_str());
        return fail;
    }
    if (!f.m_Source.Open(file)) {
        if (!quiet)
            app.ShowMessage("Unable to open file %s", file.c_str());
        return fail;
    }
    if (f.m_Source.Size() == 0) {
        out.m_Note = FormatString("File %s is empty and is left out.", f.m_Name.c_str());
        out.m_Refusal = FormatString("Unable to load file:\n\nFile '%s' is empty.", f.m_Name.c_str());
        return Prepared::LeftOut;
    }
    if (const std::string foreign = ForeignNevFile(f); !foreign.empty()) {
        out.m_Note = FormatString("File %s is %s, not a Neuralynx event file, and is left out.", f.m_Name.c_str(),
                                  foreign.c_str());
        return Prepared::LeftOut;
    }
    std::string start(8, '\0');
    if (o.m_LynxHeader == 1) {
        if (f.m_Source.Size() < kHeaderBytes) {
            out.m_Note = FormatString("File '%s' is too short to be a valid Neuralynx data file and is left out.",
                                      f.m_Name.c_str());
            out.m_Refusal = FormatString(
                "Unable to load file:\n\nFile '%s' is too short to be a valid Neuralynx data file", f.m_Name.c_str());
            return Prepared::LeftOut;
        }
        std::string header(static_cast<size_t>(kHeaderBytes), '\0');
        if (f.m_Source.ReadAt(0, header.data(), kHeaderBytes) != kHeaderBytes) {
            if (quiet)
                return Prepared::Skip;
            throw std::runtime_error("The header could not be read: " + file);
        }
        start = header.substr(0, 8);
        header.resize(strnlen(header.data(), header.size()));
        f.m_Header = std::move(header);
        f.m_First = kHeaderBytes;
    } else {
        start.resize(static_cast<size_t>(std::max<int64_t>(f.m_Source.ReadAt(0, start.data(), 8), 0)));
    }
    const bool spikes = kind == "tt" || kind == "st" || kind == "se" || kind == "nts";
    const bool wanted = spikes ? o.m_LynxUseTT == 1 : kind == "csc" ? o.m_ImpAdc == 1 : true;
    if (!wanted) {
        if (kind == "csc" && f.m_Source.Size() - f.m_First >= RecordSize(kind))
            out.m_Option = &kLynxImpAdc;
        return Prepared::Skip;
    }
    // A text file or one of records under a Neuralynx name, beside files
    // whose headers the Neuralynx systems wrote, is no part of their
    // recording: read, it would give values of the wrong bytes.
    if (headerText && o.m_LynxHeader == 1 && f.m_Header.compare(0, kHeaderTextBytes, kHeaderText) != 0) {
        out.m_Note = FormatString("File %s does not begin with the Neuralynx header text (\"%s\") that the other "
                                  "files of the folder begin with, and is left out.",
                                  f.m_Name.c_str(), kHeaderText);
        out.m_Refusal = FormatString("Unable to load file '%s':\n\nThe file does not begin with the Neuralynx header "
                                     "text (\"%s\").",
                                     f.m_Name.c_str(), kHeaderText);
        return Prepared::LeftOut;
    }
    // Read with the other file type, a header would be taken for records
    // (or records for a header) and give nonsense values: say what is wrong
    // instead. A header that begins with a zero byte tells nothing.
    const bool text = BeginsWithText(start.data(), start.size());
    const bool headerWanted = o.m_LynxHeader == 1;
    if (headerWanted ? (!text && start[0] != '\0') : text) {
        const char* type = headerWanted ? "New Files (version 1.25 and higher)" : "Old Files (prior to version 1.25)";
        const char* it = headerWanted ? "does not begin with a text header" : "begins with a text header";
        out.m_Note = FormatString("File %s does not look like a Neuralynx file of the chosen type, \"%s\": it %s. It "
                                  "is left out.",
                                  f.m_Name.c_str(), type, it);
        out.m_Refusal = FormatString("Unable to load file '%s':\n\nThe file does not look like a Neuralynx file of "
                                     "the chosen type, \"%s\": it %s.\n\nCheck the Neuralynx File Type in View > "
                                     "Data Import Options > Neuralynx Files and reload the files.",
                                     f.m_Name.c_str(), type, it);
        return Prepared::LeftOut;
    }
    return Prepared::Read;
}

// True when a file of the list that the reader would take by its name
// begins with the Neuralynx header text.
bool AnyHeaderText(const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        bool badDat = false;
        if (KindOf(file, badDat).empty())
            continue;
        CQelFileSource source;
        char start[kHeaderTextBytes] = {};
        if (source.Open(file) && source.ReadAt(0, start, kHeaderTextBytes) == static_cast<int64_t>(kHeaderTextBytes) &&
            std::memcmp(start, kHeaderText, kHeaderTextBytes) == 0)
            return true;
    }
    return false;
}

} // namespace

int NeuralynxResolution(int index)
{
    static const int kTable[7] = {1, 10, 20, 50, 100, 200, 500};
    return index >= 0 && index < 7 ? kTable[index] : 1;
}

bool ReadNeuralynxHeaderValue(const std::string& header, const std::string& key, double& value)
{
    const size_t at = header.find(key);
    if (at == std::string::npos)
        return false;
    const char* p = header.data() + at + key.size();
    const char* end = header.data() + header.size();
    if (end - p <= 2)
        return false;
    while (p < end && !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '+' || *p == '-' || *p == '.'))
        ++p;
    double v = 0.0;
    const char* after = nullptr;
    if (p >= end || !LeadingNumber(p, end, v, after))
        return false;
    if (v == 0.0) {
        const char* q = p;
        if (*q == '+' || *q == '-')
            ++q;
        if (q < end && *q == '.')
            ++q;
        if (q >= end || *q != '0')
            return false;
    }
    value = v;
    return true;
}

int ReadNeuralynxHeaderList(const std::string& header, const std::string& key, std::vector<double>& values)
{
    const size_t at = header.find(key);
    if (at == std::string::npos)
        return 0;
    const size_t lineEnd = header.find_first_of("\r\n", at);
    const char* p = header.data() + at + key.size();
    const char* end = header.data() + (lineEnd == std::string::npos ? header.size() : lineEnd);
    int n = 0;
    for (;;) {
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        double v = 0.0;
        const char* after = nullptr;
        if (p >= end || !LeadingNumber(p, end, v, after) || v == 0.0)
            break;
        values.push_back(v);
        ++n;
        p = after;
    }
    return n;
}

bool ReadNeuralynxInputInverted(const std::string& header, int channel)
{
    const std::string key = "-InputInverted";
    const size_t at = header.find(key);
    if (at == std::string::npos)
        return false;
    const size_t lineEnd = header.find_first_of("\r\n", at);
    std::vector<std::string> words;
    std::string word;
    for (size_t i = at + key.size(); i < std::min(lineEnd, header.size()); ++i) {
        const char c = header[i];
        if (c == ' ' || c == '\t') {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    if (words.empty())
        return false;
    const size_t k = channel >= 0 && static_cast<size_t>(channel) < words.size() ? static_cast<size_t>(channel) : 0;
    return words[k] == "true";
}

void ListFilesWithExtension(const std::string& folder, const std::string& extension, std::vector<std::string>& paths)
{
    std::vector<std::string> found;
    std::error_code ec;
    const std::string wanted = Lower(extension);
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::error_code typeError;
        if (!entry.is_regular_file(typeError))
            continue;
        const std::string name = entry.path().filename().string();
        if (name.size() >= wanted.size() && Lower(name.substr(name.size() - wanted.size())) == wanted)
            found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    paths.insert(paths.end(), found.begin(), found.end());
}

int ImportNeuralynx(CQelDoc& doc, const std::string& path, const ImportOptions& options)
{
    IAppServices& app = GetAppServices();
    if (IsNevFile(path))
        return doc.ImportNev(path, options);
    CNeuralynxOptions o = options.m_Neuralynx;
    o.m_LynxUseTT = options.LynxUseTT();
    // The switch after asking goes back to the caller.
    auto setUseTT = [&](int value) {
        o.m_LynxUseTT = value;
        options.m_Changes.m_LynxUseTT = value;
    };
    const std::filesystem::path picked(path);
    const std::string folder = picked.has_parent_path() ? picked.parent_path().string() : std::string(".");
    // An empty picked file of the folder scan's extensions is left out of
    // the folder's recording like any other (and refused when nothing else
    // is read, below); one of another extension (".t") holds no recording.
    std::error_code sizeError;
    const bool pickedEmpty = std::filesystem::file_size(picked, sizeError) == 0 && !sizeError;
    const std::string pickedExtension = Lower(picked.extension().string());
    bool scanned = false;
    for (const char* ext : kScannedExtensions)
        scanned = scanned || pickedExtension == ext;
    if (pickedEmpty && !scanned) {
        app.ShowMessage("Unable to load file:\n\nFile '%s' is empty.", picked.filename().string().c_str());
        return 0;
    }
    if (pickedExtension == ".t" && o.m_LynxUseTT == 1 && !ScriptOrAutomation()) {
        if (app.AskYesNoCancel("You have selected MCLUST *.t file, but the current preference is\nto import spike "
                               "trains from NeuraLynx files (*.dat,*.ntt,*.nst, etc.).\n\nWould you like to change "
                               "this preference and import spike trains from MCLUST (*.t) files?") != kAnswerYes)
            return 0;
        setUseTT(0);
    }
    std::string problems;
    std::string notes;
    std::string pickedRefusal;
    int filesRead = 0;
    try {
        CImportProgress progress("Loading files...");
        const int resolution = NeuralynxResolution(o.m_LynxRes);
        doc.m_TimestampFrequency = 1000000.0 / resolution;
        doc.m_StartTick = 0;
        doc.m_EndTick = 0;
        std::vector<std::string> files;
        for (const char* ext : kScannedExtensions)
            ListFilesWithExtension(folder, ext, files);
        if (!files.empty() && o.m_LynxUseTT == 0) {
            std::vector<std::string> clusters;
            ListFilesWithExtension(folder, ".t", clusters);
            if (clusters.empty() && !ScriptOrAutomation()) {
                const int answer = app.AskYesNoCancel(
                    "The current preference is to import spike trains from MCLUST files (*.t).\n\nHowever, no "
                    "MCLUST  (*.t)  files found in the directory.\n\nWould you like to change this preference and "
                    "import spike trains\nfrom NeuraLynx files (*.dat,*.ntt,*.nst, etc.)?");
                if (answer == kAnswerCancel)
                    return 0;
                if (answer == kAnswerYes)
                    setUseTT(1);
            }
        }
        CLynxImport import(doc, o);
        const bool headerText = o.m_LynxHeader == 1 && AnyHeaderText(files);
        if (o.m_LynxUseMinTSAsBeg == 1) {
            // The earliest timestamp of everything that will be read comes
            // off every timestamp; files that will fail say so below.
            for (const std::string& file : files) {
                LynxFile f;
                std::string kind;
                if (PrepareFile(file, o, f, kind, true, headerText) == Prepared::Read)
                    import.FindEarliest(f, kind);
            }
            if (o.m_LynxUseTT == 0) {
                std::vector<std::string> clusters;
                ListFilesWithExtension(folder, ".t", clusters);
                for (const std::string& file : clusters)
                    import.FindEarliestMClust(file);
            }
            import.CountFromEarliest();
        }
        for (size_t i = 0; i < files.size(); ++i) {
            LynxFile f;
            std::string kind;
            LeftOut why;
            const Prepared prepared = PrepareFile(files[i], o, f, kind, false, headerText, &why);
            if (prepared == Prepared::Fail)
                return 0;
            if (why.m_Option)
                doc.NoteLeftOutByOption(why.m_Option->label, kLynxOptionsPage);
            if (prepared == Prepared::LeftOut) {
                AddProblemLine(notes, "\n" + why.m_Note);
                if (std::filesystem::path(files[i]).filename() == picked.filename())
                    pickedRefusal = why.m_Refusal;
            }
            if (prepared == Prepared::Read) {
                ++filesRead;
                if (!import.ReadFile(f, kind))
                    return 0;
                const int64_t size = RecordSize(kind);
                const int64_t bytes = f.m_Source.Size() - f.m_First;
                if (bytes % size != 0)
                    AddProblemLine(import.m_Problems,
                                   FormatString("File %s ends inside record %lld: the file is cut short, and only its "
                                                "first %lld whole records (of %lld bytes) were read.\r\n",
                                                f.m_Name.c_str(), static_cast<long long>(bytes / size + 1),
                                                static_cast<long long>(bytes / size), static_cast<long long>(size)));
            }
            if (!progress.Update(static_cast<int>(100 * (i + 1) / files.size())))
                return 0;
        }
        if (o.m_LynxUseTT == 0) {
            std::vector<std::string> clusters;
            ListFilesWithExtension(folder, ".t", clusters);
            for (const std::string& file : clusters) {
                try {
                    if (!import.ReadMClust(file))
                        break;
                } catch (const std::invalid_argument&) {
                    return 0;
                }
            }
        }
        // A picked file that is left out is the reason to refuse only when
        // nothing else of the folder is read.
        if (!pickedRefusal.empty() && filesRead == 0 && doc.m_Neurons.empty()) {
            app.ShowMessage("%s", pickedRefusal.c_str());
            return 0;
        }
        doc.m_EndTick = static_cast<int32_t>(std::min<int64_t>(import.m_EndTick + 1, std::numeric_limits<int32_t>::max()));
        problems = std::move(import.m_Problems);
        if (import.m_UnsortedLeftOut)
            doc.NoteLeftOutByOption(kLynxImpZero.label, kLynxOptionsPage);
    } catch (const std::exception& e) {
        return ReportImportException(e, "Unable to load file", path);
    }
    // Files left out were not repaired: a note, which never fails the open.
    if (!notes.empty())
        app.ShowNote("Notes on file %s:\n%s", path.c_str(), notes.c_str());
    for (CPar* v : doc.m_Continuous)
        v->JoinAdjacentFragments();
    if (o.m_LynxUseMinTSAsBeg == 1)
        doc.SetStartToFirstTimestamp();
    CQelDoc::ShowDataReport(problems);
    doc.FinishImport();
    return 1;
}

/*
 * Turns a recording served through IMcsServer into the spike train, waveform, continuous and event
 * variables of a document. ImportMcs gets a server from the installed factory, or a reason why
 * there is none, and runs one CMcsImport over it. Run opens the file, fixes the tick frequency
 * that later time conversions depend on, reads the sweeps and sends each stream to the reader for
 * its kind. The readers share Tick, the latest time seen and the problem text, and they collect
 * variables inside the object. The document's lists receive them only after the last stream has
 * been read.
 */
#include "io/import/mcs/McsImport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/import/ImportHelpers.h"
#include "io/import/mcs/McsServer.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/Options.h"

namespace {

// Channel indexes are cast to int16_t when the server is asked, so this limit also keeps them in
// range.
constexpr int kMaxChannels = 1024;
constexpr int64_t kMaxTick = std::numeric_limits<int32_t>::max();

McsServerFactory& Factory()
{
    // A static inside the function is built on first use, so a factory can be installed at any
    // point of start-up. It begins empty, which selects NoServer.
    static McsServerFactory factory;
    return factory;
}

// The application's backend: the maker's server exists only on Windows.
std::unique_ptr<IMcsServer> NoServer(std::string& reason)
{
    // A filled reason makes ImportMcs show this text instead of its message about registering the
    // library.
    reason = "Multi Channel Systems .mcd files cannot be read on this platform.";
    return nullptr;
}

using Owned = std::unique_ptr<CPar>;

class CMcsImport {
public:
    CMcsImport(CQelDoc& doc, IMcsServer& server, const std::string& path, const CMcsOptions& o)
        : m_Doc(doc), m_Server(server), m_Path(path), m_Options(o)
    {
    }
    // False after a message.
    bool Run();

private:
    // Converts a server time with the file's frequency, so m_F must be set first. A time outside 0
    // to 2147483647 ticks adds a line to the problem report and gives -1; callers test for that
    // and leave the event out.
    int32_t Tick(const McsTime& t, bool roundDown)
    {
        const int64_t tick = McsTicks(t.Microseconds(), m_F, roundDown);
        if (tick < 0 || tick > kMaxTick) {
            AddProblemLine(m_Problems, FormatString("Time %d s %d ms %d us does not fit in 32 bits\r\n", t.m_Seconds,
                                                    t.m_Milliseconds, t.m_Microseconds));
            return -1;
        }
        // Only accepted times move the end of the recording.
        m_End = std::max<int64_t>(m_End, tick);
        return static_cast<int32_t>(tick);
    }
    bool Channels(IMcsStream& s, bool analog, int count, std::vector<int32_t>& ids, std::vector<std::string>& names);
    bool Spikes(IMcsStream& s, CImportProgress& progress);
    bool Analog(IMcsStream& s, CImportProgress& progress);
    bool Trigger(IMcsStream& s);
    // The number of events is not known in advance, so the percentage goes round: event 10000
    // shows 1, event 990000 shows 99 and event 1000000 shows 0 again. False when the progress
    // object tells the reader to stop.
    bool Progress(CImportProgress& progress, int64_t events)
    {
        return events % 10000 != 0 || progress.Update(static_cast<int>((events / 10000) % 100));
    }

    CQelDoc& m_Doc;
    IMcsServer& m_Server;
    std::string m_Path;
    CMcsOptions m_Options;
    double m_F = 0.0;
    // Starting at 1 gives a file without a usable time an end tick of 1 instead of 0.
    int64_t m_End = 1;
    int m_Triggers = 0;
    std::string m_Problems;
    // Owned here until Run succeeds, so a failed or stopped import frees them with this object.
    std::vector<Owned> m_Neurons, m_Waveforms, m_Continuous, m_Events;
};

bool CMcsImport::Channels(IMcsStream& s, bool analog, int count, std::vector<int32_t>& ids, std::vector<std::string>& names)
{
    if (count > kMaxChannels) {
        ShowMessage("Unable to import file %s:\n\nA stream has %d channels; at most %d can be read.", m_Path.c_str(),
                    count, kMaxChannels);
        return false;
    }
    // ids and names grow together, so one index serves both. A channel the server does not return
    // still takes its place, with id -1 and hardware number 0; otherwise the later names would
    // belong to the wrong channels.
    for (int k = 0; k < count; ++k) {
        std::unique_ptr<IMcsChannel> c = s.Channel(static_cast<int16_t>(k));
        const int hardware = c ? c->HardwareNumber() : 0;
        ids.push_back(c ? c->Id() : -1);
        names.push_back(McsChannelName(s.ChannelName(static_cast<int16_t>(k)), analog, hardware, m_Options));
    }
    return true;
}

bool CMcsImport::Spikes(IMcsStream& s, CImportProgress& progress)
{
    std::vector<int32_t> ids;
    std::vector<std::string> names;
    if (!Channels(s, false, s.ChannelCount(), ids, names))
        return false;
    const int zero = s.AdZero();
    const bool volts = std::toupper(s.UnitLetter() & 0xFF) == 'V';
    const float step = static_cast<float>(s.ValuePerStep());
    struct Unit {
        Owned m_Neuron;
        Owned m_Wave;
    };
    // One neuron per (channel, unit), or per channel.
    std::map<std::pair<int, int>, Unit> units;
    // Keeps the units in the order of their first spikes, while the map sorts by key. The pointers
    // stay valid because std::map does not move its elements on insertion.
    std::vector<Unit*> order;
    std::vector<int16_t> raw;
    int64_t events = 0;
    for (auto e = s.FirstEvent(); e;) {
        const int32_t tick = Tick(e->Time(), false);
        const int32_t id = e->ChannelId();
        const int unitId = e->UnitId();
        // Events carry a channel id, not an index. A spike whose id is not in the stream's list is
        // skipped.
        const auto k = std::find(ids.begin(), ids.end(), id);
        if (tick >= 0 && k != ids.end()) {
            const int channel = static_cast<int>(k - ids.begin());
            const bool byUnit = m_Options.m_UseUnitIDs == 1;
            // The lookup creates an empty entry, and the null neuron below marks it as new.
            // Without unit ids each spike of a channel goes to unit 0, so the channel gives one
            // neuron.
            Unit& u = units[{channel, byUnit ? unitId : 0}];
            if (!u.m_Neuron) {
                const std::string& base = names[static_cast<size_t>(channel)];
                const std::string name = byUnit ? FormatString("%s_unit_%d", base.c_str(), unitId) : base;
                u.m_Neuron = std::make_unique<CPar>(name.c_str(), m_F, 0);
                if (m_Options.m_ImportWaves == 1) {
                    u.m_Wave = std::make_unique<CPar>((name + "_wf").c_str(), PAR_WAVEFORMS);
                    u.m_Wave->m_Value = m_F;
                    u.m_Wave->m_Y = m_F;
                    u.m_Wave->m_ADFactor = step * (volts ? 1000000.0 : 1.0);
                    // The first spike fixes the points of every waveform.
                    u.m_Wave->m_PointsPerWave = std::clamp(e->SampleCount(), 0, 32767);
                }
                order.push_back(&u);
            }
            u.m_Neuron->m_Timestamps.push_back(tick);
            if (u.m_Wave) {
                const size_t points = static_cast<size_t>(u.m_Wave->m_PointsPerWave);
                // The buffer has the size of this spike, which may differ from that of the first
                // one.
                raw.assign(static_cast<size_t>(std::clamp(e->SampleCount(), 0, 32767)), 0);
                if (!e->Waveform(raw))
                    raw.clear();
                // Cuts or pads to the common length, so that sample blocks stay in step with
                // timestamps. With 40 points fixed, a spike of 32 gets 8 values at the converter's
                // zero, which the subtraction below turns into 0. A waveform that could not be
                // read becomes all zeros.
                raw.resize(points, static_cast<int16_t>(zero));
                u.m_Wave->m_Timestamps.push_back(tick);
                // Raw values are unsigned 16-bit numbers carried in int16_t. With a zero of 32768,
                // a stored -32768 reads as 32768 and gives 0, and a stored -1 reads as 65535 and
                // gives 32767.
                for (int16_t v : raw)
                    u.m_Wave->m_Samples.push_back(static_cast<int16_t>(static_cast<uint16_t>(v) - zero));
            }
        }
        if (!Progress(progress, ++events))
            return false;
        if (!e->Next())
            break;
    }
    for (Unit* u : order) {
        m_Neurons.push_back(std::move(u->m_Neuron));
        if (u->m_Wave) {
            u->m_Wave->UpdateSampleStats();
            m_Waveforms.push_back(std::move(u->m_Wave));
        }
    }
    return true;
}

bool CMcsImport::Analog(IMcsStream& s, CImportProgress& progress)
{
    // The first pass only counts events, so the sample arrays can be allocated once; the second
    // asks for the first event again and fills them.
    int64_t n = 0;
    for (auto e = s.FirstEvent(); e;) {
        if (!Progress(progress, ++n))
            return false;
        if (!e->Next())
            break;
    }
    std::vector<int32_t> ids;
    std::vector<std::string> names;
    const int count = s.ChannelCount();
    if (!Channels(s, true, count, ids, names))
        return false;
    const int zero = s.AdZero();
    const bool volts = std::toupper(s.UnitLetter() & 0xFF) == 'V';
    const float step = static_cast<float>(s.ValuePerStep());
    std::vector<Owned> channels;
    for (const std::string& name : names) {
        auto v = std::make_unique<CPar>(name.c_str(), PAR_CONTINUOUS);
        v->m_Value = m_F;
        v->SetSamplingRate(m_F);
        // Volts are scaled by 1000, to millivolts; another unit keeps the server's step.
        v->m_ADFactor = step * (volts ? 1000.0 : 1.0);
        v->m_Samples.resize(static_cast<size_t>(n));
        channels.push_back(std::move(v));
    }
    std::vector<int16_t> values;
    int64_t i = 0;
    int64_t previous = 0;
    for (auto e = s.FirstEvent(); e && i < n;) {
        const int32_t tick = Tick(e->Time(), false);
        if (tick >= 0) {
            // Samples one tick apart belong to one fragment, and a larger step opens a new one.
            // Ticks 10, 11, 12, 20 give fragment times 10 and 20 with start indexes 0 and 3; the
            // count 4 is added after the loop.
            if (i == 0 || tick > previous + 1) {
                for (Owned& v : channels) {
                    v->m_Timestamps.push_back(tick);
                    v->m_Ends.push_back(static_cast<int32_t>(i));
                }
            }
            previous = tick;
            values.assign(static_cast<size_t>(count), static_cast<int16_t>(zero));
            // A failed read may have changed part of the buffer, so it is filled again. The sample
            // then becomes 0 on each channel and the following ones keep their places.
            if (!e->ChannelValues(values))
                values.assign(static_cast<size_t>(count), static_cast<int16_t>(zero));
            // The server gets the vector itself and could resize it; the loop below needs one
            // value per channel.
            values.resize(static_cast<size_t>(count), static_cast<int16_t>(zero));
            for (int k = 0; k < count; ++k)
                channels[static_cast<size_t>(k)]->m_Samples[static_cast<size_t>(i)] =
                    static_cast<int16_t>(static_cast<uint16_t>(values[static_cast<size_t>(k)]) - zero);
            // Advances only for events with a usable time, so the arrays have no holes and may end
            // shorter than counted.
            ++i;
        }
        if (!e->Next())
            break;
    }
    for (Owned& v : channels) {
        v->m_Samples.resize(static_cast<size_t>(i));
        // The total closes the list of start indexes, which so has one entry more than the
        // timestamps. It is added before the fragments are joined.
        v->m_Ends.push_back(static_cast<int32_t>(i));
        v->JoinAdjacentFragments();
        v->UpdateSampleStats();
        m_Continuous.push_back(std::move(v));
    }
    return true;
}

bool CMcsImport::Trigger(IMcsStream& s)
{
    const std::string name = m_Triggers == 0 ? std::string("Trigger") : FormatString("Trigger_%d", m_Triggers);
    // Counted even if the stream is dropped below as empty, so names follow the position among the
    // trigger streams: the second one is Trigger_1 whether or not the first was kept.
    ++m_Triggers;
    auto ev = std::make_unique<CPar>(name.c_str(), m_F, 0);
    for (auto e = s.FirstEvent(); e;) {
        const int32_t tick = Tick(e->Time(), true);
        if (tick >= 0)
            ev->m_Timestamps.push_back(tick);
        if (!e->Next())
            break;
    }
    if (ev->m_Timestamps.empty() && m_Options.m_CreateEventsForEmptyTriggers != 1)
        return true;
    ev->SortTimestamps();
    m_Events.push_back(std::move(ev));
    return true;
}

bool CMcsImport::Run()
{
    if (m_Server.Open(m_Path) != 1) {
        ShowMessage("Unable to open MCS data file.");
        return false;
    }
    const int32_t sweeps = m_Server.SweepCount();
    m_Server.PrepareSweeps();
    CWaitCursor wait;
    m_Doc.m_StartTick = 0;
    m_Doc.m_Comment = m_Server.Comment();
    // The server gives thousandths of a hertz: 25000000 becomes 25000 ticks per second.
    m_F = m_Server.SamplingRate() * 0.001;
    if (!(m_F > 0.0)) {
        ShowMessage("Unable to import file %s:\n\nThe file's sampling rate is not above 0.", m_Path.c_str());
        m_Server.Close();
        return false;
    }
    m_Doc.m_TimestampFrequency = m_F;
    if (sweeps > 0) {
        auto start = std::make_unique<CPar>("Sweep_Start", m_F, sweeps);
        auto stop = std::make_unique<CPar>("Sweep_Stop", m_F, sweeps);
        // Sweep events are kept as a pair or not at all. The first missing or unusable time ends
        // the loop and both variables are dropped, so a start is never left without its stop.
        bool whole = true;
        for (int32_t j = 0; j < sweeps && whole; ++j) {
            const std::optional<McsTime> a = m_Server.SweepStart(j);
            const std::optional<McsTime> b = m_Server.SweepEnd(j);
            const int32_t ta = a ? Tick(*a, false) : -1;
            const int32_t tb = b ? Tick(*b, false) : -1;
            whole = ta >= 0 && tb >= 0;
            start->m_Timestamps[static_cast<size_t>(j)] = ta;
            stop->m_Timestamps[static_cast<size_t>(j)] = tb;
        }
        if (whole) {
            m_Events.push_back(std::move(start));
            m_Events.push_back(std::move(stop));
        }
    }
    const int32_t streams = m_Server.StreamCount();
    for (int32_t j = 0; j < streams; ++j) {
        std::unique_ptr<IMcsStream> s = m_Server.Stream(j);
        if (!s)
            continue;
        const std::string kind = s->Kind();
        CImportProgress progress(FormatString("Reading Stream %d of %d (%s, %d channel(s)...", j + 1, streams,
                                              kind.c_str(), s->ChannelCount()));
        bool ok = true;
        // Continuous streams switched off by the option are noted only if they hold an event.
        // Streams of other kinds are passed over silently.
        if (kind == "spikes")
            ok = Spikes(*s, progress);
        else if ((kind == "analog" || kind == "filter") && m_Options.m_ImportCont == 1)
            ok = Analog(*s, progress);
        else if ((kind == "analog" || kind == "filter") && s->FirstEvent())
            m_Doc.NoteLeftOutByOption(kMcsImportCont.label, kMcsOptionsPage);
        else if (kind == "trigger")
            ok = Trigger(*s);
        if (!ok) {
            m_Server.Close();
            return false;
        }
    }
    m_Server.Close();
    // release gives up ownership as the pointer enters the document's list, so the variable is not
    // freed with this object.
    const auto take = [](std::vector<Owned>& from, ParList& to) {
        for (Owned& v : from)
            to.push_back(v.release());
        from.clear();
    };
    take(m_Neurons, m_Doc.m_Neurons);
    take(m_Waveforms, m_Doc.m_Waveforms);
    take(m_Continuous, m_Doc.m_Continuous);
    take(m_Events, m_Doc.m_Events);
    m_Doc.m_EndTick = static_cast<int32_t>(std::min(m_End, kMaxTick));
    // Times that did not fit are reported, but the import still succeeds with the rest.
    if (!m_Problems.empty())
        CQelDoc::ShowDataReport(m_Problems);
    m_Doc.FinishImport();
    return true;
}

} // namespace

void SetMcsServerFactory(McsServerFactory factory) { Factory() = std::move(factory); }

// At 25000 Hz, 1260 microseconds are 31.5 ticks: 32 rounded half up, 31 rounded down. Values that
// are not finite or are huge give -1 before the cast, because converting a double outside the
// range of int64_t is undefined.
int64_t McsTicks(double microseconds, double f, bool roundDown)
{
    const double ticks = microseconds * f / 1000000.0;
    if (!std::isfinite(ticks) || std::fabs(ticks) > 1e15)
        return -1;
    return roundDown ? static_cast<int64_t>(std::floor(ticks)) : static_cast<int64_t>(RoundHalfUp(ticks));
}

// The order of the steps shapes the name. With both options on and hardware number 7, spike
// channel "12A" becomes "ch_12A", then "Ach_12", then "Ach_12_7". Adding the number earlier would
// hide the final letter. A name that is only "A" or "B" stays as it is.
std::string McsChannelName(const std::string& serverName, bool analog, int hardwareNumber, const CMcsOptions& o)
{
    std::string name = serverName;
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0])))
        name = (analog ? "adch_" : "ch_") + name;
    if (o.m_MoveABSuffix == 1 && name.size() > 1 && (name.back() == 'A' || name.back() == 'B')) {
        const char suffix = name.back();
        name.pop_back();
        name.insert(name.begin(), suffix);
    }
    if (o.m_UseChannelID == 1)
        name = FormatString("%s_%d", name.c_str(), hardwareNumber);
    return name;
}

int ImportMcs(CQelDoc& doc, const std::string& path, const CMcsOptions& options)
{
    std::string reason;
    // An empty factory falls back to NoServer, which returns no server but fills in the reason.
    std::unique_ptr<IMcsServer> server = Factory() ? Factory()(reason) : NoServer(reason);
    if (!server) {
        if (reason.empty())
            ShowMessage("Unable to initialize MCStream library.\nPlease make sure that MCStream.dll is registered.");
        else
            ShowMessage("%s", reason.c_str());
        return 0;
    }
    try {
        // The importer keeps a reference to the server, which lives in this function and so
        // outlasts it.
        return CMcsImport(doc, *server, path, options).Run() ? 1 : 0;
    } catch (const std::exception& e) {
        return ReportImportException(e, "Unable to load file using MCStream DLL", path);
    }
}


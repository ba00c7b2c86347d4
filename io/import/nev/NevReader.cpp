/*
 * Imports a NEV file of recorded packets into a document as neurons, events, digital markers and
 * continuous variables. ImportNev opens the file and either hands it to a Neuroshare library or
 * falls through to ReadNevPackets, which runs a CNevImport over the bytes. Run checks the header,
 * then goes through the packets twice: the first pass collects timestamps so that PlanNevClock can
 * find clock restarts and odd packets, the second places each packet on one common time line and
 * passes it to LayoutA or LayoutB. Those two fill variables held by the importer, and
 * AddToDocument moves them into the document once reading has succeeded. Oddities met on the way
 * gather in one problem text that is shown as a data report at the end.
 */
#include "io/import/nev/NevReader.h"
#include "io/import/nev/NevClockPlan.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "document/DataFile.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/BinaryReader.h"
#include "io/import/ImportHelpers.h"
#include "io/import/neuroshare/NeuroshareImport.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/Options.h"

namespace {

constexpr int64_t kBasicHeaderBytes = 336;
constexpr int64_t kExtendedHeaderBytes = 32;
// The smallest packet size Run accepts. The furthest field read is the five 16-bit samples from
// byte 10, which end at byte 20, so the layout methods can read their fields without further
// bounds checks.
constexpr int64_t kDigitalPacketBytes = 20;
// Target size of one read. Run turns it into whole packets, at least one, so a packet is not split
// between two chunks.
constexpr int64_t kChunkBytes = 1048576;

const char* const kNeuroshareHelp =
    "\n - download the latest version of NEV Neuroshare.dll from:\n"
    "   the Neuroshare project's download page (neuroshare.sourceforge.net)\n"
    " - specify the path of nsNEVLibrary.dll in View | Data Import Options | Cyberkinetics.";

// Refusal of the file: the text is shown and nothing joins the document.
struct CNevRefused {
    std::string m_Text;
};

// Copies the value out byte by byte because packet fields may lie at any address, where a direct
// cast would risk a misaligned read. The bytes are taken in the machine's own order, with no
// swapping.
template <class T>
T Load(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The sampling rate stays 0 here because one packet does not tell the period;
// PeriodicChannels::Add sets it at the second packet. Until then m_Value carries the timestamp
// frequency.
std::unique_ptr<CPar> MakeContinuous(const std::string& name, double frequency)
{
    auto v = std::make_unique<CPar>(name.c_str(), PAR_CONTINUOUS);
    v->m_Value = frequency;
    v->SetSamplingRate(0.0);
    v->m_ADFactor = 1.0;
    return v;
}

// The five continuous variables of periodic-sampling packets.
struct PeriodicChannels {
    std::array<std::unique_ptr<CPar>, 5> m_Vars;
    // Tick of the first packet, kept so that the second can give the period and so that a refusal
    // can name both timestamps.
    int32_t m_First = 0;
    int32_t m_Previous = 0;
    // Ticks between the first two packets; 0 means not yet known. It is not measured again later,
    // so it is the yardstick for every later interval.
    double m_Period = 0.0;
    bool m_Started = false;

    // newFragments: a changed interval between packets starts a fragment.
    void Add(const char* format, double frequency, int32_t tick, const uint8_t* values, bool newFragments,
             const std::string& path)
    {
        // The first packet makes all five variables and opens their first fragment. m_Timestamps
        // holds the start tick of a fragment and m_Ends the index of its first sample, hence the 0
        // before a sample is stored.
        if (!m_Started) {
            for (int i = 0; i < 5; ++i) {
                m_Vars[static_cast<size_t>(i)] = MakeContinuous(FormatString(format, i + 1), frequency);
                m_Vars[static_cast<size_t>(i)]->m_Timestamps.push_back(tick);
                m_Vars[static_cast<size_t>(i)]->m_Ends.push_back(0);
            }
            m_Started = true;
            m_First = m_Previous = tick;
            Append(values);
            return;
        }
        // The samples go in before the interval is examined, since a new fragment's index below is
        // counted back from the end of m_Samples.
        Append(values);
        if (m_Period <= 0.0) {
            const int64_t period = int64_t{tick} - m_First;
            // A second packet at the same tick or an earlier one would give a zero or negative
            // period and no usable rate, so the whole import is refused through Run's handler.
            if (period <= 0)
                throw CNevRefused{FormatString("Unable to load file %s:\n\nTwo periodic sampling packets have "
                                               "the timestamps %d and %d; the sampling period cannot be found.",
                                               path.c_str(), m_First, tick)};
            m_Period = static_cast<double>(period);
            for (auto& v : m_Vars)
                v->SetSamplingRate(frequency / m_Period);
        } else if (newFragments && static_cast<double>(int64_t{tick} - m_Previous) != m_Period) {
            // The packet just appended becomes the first sample of a new fragment. With ticks 0,
            // 300, 600 and 1500 the period is 300; the last interval is 900, so 1500 is added to
            // m_Timestamps and 4 - 1 = 3 to m_Ends.
            for (auto& v : m_Vars) {
                v->m_Timestamps.push_back(tick);
                v->m_Ends.push_back(static_cast<int32_t>(v->m_Samples.size() - 1));
            }
        }
        m_Previous = tick;
    }
    void Append(const uint8_t* values)
    {
        for (size_t i = 0; i < 5; ++i)
            m_Vars[i]->m_Samples.push_back(Load<int16_t>(values + 2 * i));
    }
    // The variables with a sampling rate, closed and measured.
    void Finish(ParList& out)
    {
        // A single packet leaves the period unknown, so its variables are dropped rather than
        // added with a rate of 0.
        if (!m_Started || m_Period <= 0.0)
            return;
        for (auto& v : m_Vars) {
            // A closing entry equal to the sample count gives m_Ends one entry more than
            // m_Timestamps, so that the last fragment has an end too: 0, 3, 4 for four samples in
            // two fragments. Release then hands each variable to the list.
            v->m_Ends.push_back(static_cast<int32_t>(v->m_Samples.size()));
            v->UpdateSampleStats();
            v->JoinAdjacentFragments();
            out.push_back(v.release());
        }
    }
};

// The data report's lines on odd packets: one per run, the first twenty.
void AddOutOfOrderLines(const NevClockPlan& plan, const std::string& name, std::string& problems)
{
    // Each run's sentence is put together from its neighbours (where) and, if needed, a warning
    // about the packets after it (stay). A negative m_Before or m_After means there is no
    // neighbour on that side, and must be tested before the value is printed as a timestamp.
    for (size_t r = 0; r < plan.m_Odd.size(); ++r) {
        const NevOddRun& o = plan.m_Odd[r];
        const bool one = o.m_Count == 1;
        std::string where;
        if (o.m_Before < 0)
            where = FormatString("%s before %lld, at the start of %s", one ? "stands" : "stand",
                                 static_cast<long long>(o.m_After), o.m_PartStart ? "a clock part" : "the file");
        else if (o.m_After < 0)
            where = FormatString("%s after %lld, at the end of the file", one ? "stands" : "stand",
                                 static_cast<long long>(o.m_Before));
        else if (o.m_BeforeOdd) // the packet before it is one of a run named before it
            where = FormatString("%s out of step with the packet before %s, stamped %lld (itself out of time order), "
                                 "and the packet after %s, stamped %lld",
                                 one ? "is" : "are", one ? "it" : "them", static_cast<long long>(o.m_Before),
                                 one ? "it" : "them", static_cast<long long>(o.m_After));
        else // where the clock stood before the run (its last timestamp in sequence), then the packet after it
            where = FormatString("%s out of step with the clock, which stood at %lld before %s; the packet after %s "
                                 "is stamped %lld",
                                 one ? "is" : "are", static_cast<long long>(o.m_Before), one ? "it" : "them",
                                 one ? "it" : "them", static_cast<long long>(o.m_After));
        // Packets that stay in a clock that may not be theirs: how many, and
        // from where.
        std::string stay;
        if (o.m_Following > 0) {
            // Packet numbers are counted from 0 in the plan and from 1 in the report. With
            // m_FollowingFrom 10 and m_Following 5 the text names packets 11 to 15.
            const auto from = static_cast<long long>(o.m_FollowingFrom + 1);
            const auto last = static_cast<long long>(o.m_FollowingFrom + o.m_Following);
            const std::string span = o.m_ToTheEnd ? FormatString("from packet %lld to the end of the file", from)
                                              : FormatString("from packet %lld to packet %lld", from, last);
            stay = FormatString(" %s %lld packets %s stay in the clock of the packets before packet %lld; had the "
                                "clock restarted there, they would be a recording of their own.",
                                o.m_EndsTheFile ? "The file ends before it comes back to where it was: the" : "The",
                                static_cast<long long>(o.m_Following), span.c_str(), from);
        }
        if (o.m_Count == 1)
            AddProblemLine(problems, FormatString("Packet %lld of file %s is out of time order: its timestamp %lld "
                                                  "%s. It is placed by its own timestamp; the clock does not "
                                                  "restart there.%s\r\n",
                                                  static_cast<long long>(o.m_First + 1), name.c_str(),
                                                  static_cast<long long>(o.m_Stamp), where.c_str(), stay.c_str()));
        else
            AddProblemLine(problems,
                           FormatString("Packets %lld to %lld of file %s (%lld packets) are out of time order: their "
                                        "timestamps, from %lld on, %s. They are placed by their own "
                                        "timestamps; the clock does not restart there.%s\r\n",
                                        static_cast<long long>(o.m_First + 1),
                                        static_cast<long long>(o.m_First + o.m_Count), name.c_str(),
                                        static_cast<long long>(o.m_Count), static_cast<long long>(o.m_Stamp),
                                        where.c_str(), stay.c_str()));
    }
    // m_OddRuns and m_OddPackets count all runs, while m_Odd holds only those listed above. Taking
    // the listed packets from the total leaves the number for the closing line.
    if (plan.m_OddRuns > static_cast<int64_t>(plan.m_Odd.size())) {
        int64_t rest = plan.m_OddPackets;
        for (const NevOddRun& o : plan.m_Odd)
            rest -= o.m_Count;
        AddProblemLine(problems, FormatString("File %s holds %lld more packets out of time order in %lld more "
                                              "places, placed by their own timestamps.\r\n",
                                              name.c_str(), static_cast<long long>(rest),
                                              static_cast<long long>(plan.m_OddRuns) -
                                                  static_cast<long long>(plan.m_Odd.size())));
    }
}

// The data report's lines on packets of zero bytes alone: one per run of
// them, the first twenty.
void AddBlankLines(const std::vector<NevPacketRun>& blank, const std::string& name, std::string& problems)
{
    // Unlike the odd runs, the blank runs arrive here in full, so the limit is applied in this
    // function: runs past it only add to restPackets for the summary line.
    constexpr size_t kListed = 20;
    long long restPackets = 0;
    for (size_t r = 0; r < blank.size(); ++r) {
        const auto count = static_cast<long long>(blank[r].m_Count);
        const auto first = static_cast<long long>(blank[r].m_First + 1);
        if (r >= kListed)
            restPackets += count;
        else if (count == 1)
            AddProblemLine(problems, FormatString("Packet %lld of file %s holds only zero bytes: it carries nothing, "
                                                  "and its timestamp takes no part in the file's clock.\r\n",
                                                  first, name.c_str()));
        else
            AddProblemLine(problems, FormatString("Packets %lld to %lld of file %s (%lld packets) hold only zero "
                                                  "bytes: they carry nothing, and their timestamps take no part in "
                                                  "the file's clock.\r\n",
                                                  first, first + count - 1, name.c_str(), count));
    }
    if (blank.size() > kListed)
        AddProblemLine(problems, FormatString("File %s holds %lld more packets of zero bytes alone in %lld more "
                                              "places.\r\n",
                                              name.c_str(), restPackets,
                                              static_cast<long long>(blank.size() - kListed)));
}

// Holds the state of one import. The document and the byte source are kept by reference and must
// outlive the object. The variables build up across packets, so an object serves for one Run.
class CNevImport {
public:
    CNevImport(CQelDoc& doc, IQelByteSource& file, const std::string& path, const CNevOptions& o)
        : m_Doc(doc), m_File(file), m_Path(path), m_Options(o)
    {
    }
    int Run();

private:
    void LayoutB(const uint8_t* p, int32_t tick);
    void LayoutA(const uint8_t* p, int32_t tick);
    void AddToDocument();

    CQelDoc& m_Doc;
    IQelByteSource& m_File;
    std::string m_Path;
    CNevOptions m_Options;
    // Set from header byte 8. It picks the packet decoder and also affects the end tick, the
    // overflow report's channel number and the message for a failed read.
    bool m_LayoutA = false;
    // Timestamp ticks per second, from the header's resolution field; every variable made here
    // gets it.
    double m_Frequency = 0.0;
    std::string m_Problems;

    // Neuron slots: layout B by (packet ID, unit), layout A by (first
    // address byte, second address byte, unit); made at their first packet.
    std::map<int, std::unique_ptr<CPar>> m_Neurons;
    // Layout B uses slot b for bit b and makes all seven at once. Layout A uses slots 1 to 5, each
    // made when first needed, so the others stay null.
    std::array<std::unique_ptr<CPar>, 7> m_Events;
    std::unique_ptr<CPar> m_Digital;
    // A view into m_Digital's sub-value, not an owner; it is used only while packets are being
    // read, before m_Digital is released to the document.
    CPar* m_DigitalField = nullptr;
    // Used by layout A, which makes one event for each distinct digital value instead of a marker
    // variable.
    std::map<std::string, std::unique_ptr<CPar>> m_DioEvents;
    PeriodicChannels m_Periodic;
    // Packets the import options left out: of unit 0, of sampled values.
    bool m_UnsortedLeftOut = false;
    bool m_SamplesLeftOut = false;
};

// Sorts a packet by its 16-bit ID at byte 4: 1 to 255 is a spike with its unit in byte 6, 0 is a
// digital or sampling packet with reason bits in byte 6, and higher IDs are ignored. The tick is
// already placed on the common time line by Run.
void CNevImport::LayoutB(const uint8_t* p, int32_t tick)
{
    const int id = Load<uint16_t>(p + 4);
    const int bits = p[6];
    if (id >= 1 && id <= 255) {
        const int unit = bits;
        // Units 0 to 16 fill the 17 map slots of one ID: ID 3, unit 2 gives 53, and ID 4 starts at
        // 68. Unit 17 of ID 3 would also give 68 and mix two neurons, so larger units are dropped
        // before the key is formed.
        if (unit > 16 || (unit == 0 && m_Options.m_ImpUnsorted == 0)) {
            m_UnsortedLeftOut = m_UnsortedLeftOut || unit == 0;
            return;
        }
        auto& n = m_Neurons[id * 17 + unit];
        if (!n)
            n = std::make_unique<CPar>(FormatString("nr_%03d_%02d", id, unit).c_str(), m_Frequency, 0);
        n->m_Timestamps.push_back(tick);
        return;
    }
    if (id != 0)
        return;
    // Slot 0 stands for all seven, as they are made together at the first packet of ID 0. Those
    // that get no timestamp are left out by AddToDocument.
    if (!m_Events[0]) {
        static const char* const kNames[7] = {"DIO_Changed",     "AD_1_CrossedThr", "AD_2_CrossedThr",
                                              "AD_3_CrossedThr", "AD_4_CrossedThr", "AD_5_CrossedThr",
                                              "Periodic_Sampling"};
        for (int b = 0; b < 7; ++b) {
            const std::string name = m_Options.m_CreateEventsForID0 != 0 ? std::string(kNames[b])
                                                                         : FormatString("ev_%d", b + 1);
            m_Events[static_cast<size_t>(b)] = std::make_unique<CPar>(name.c_str(), m_Frequency, 0);
        }
    }
    // The bits are independent, so one packet can feed several events: a value of 65 puts its tick
    // into slots 0 and 6.
    for (int b = 0; b < 7; ++b)
        if (bits & (1 << b))
            m_Events[static_cast<size_t>(b)]->m_Timestamps.push_back(tick);
    // Timestamp and string are pushed together, which keeps the marker's two lists the same
    // length. The value is padded to five digits, so 7 becomes 00007.
    if (bits & 1) {
        m_Digital->m_Timestamps.push_back(tick);
        m_DigitalField->m_Strings.push_back(FormatString("%05d", static_cast<int>(Load<uint16_t>(p + 8))));
    }
    // Here a changed interval starts a new fragment, so samples after a gap keep their own time.
    if ((bits & 64) && m_Options.m_ImpAdc != 0)
        m_Periodic.Add("AD_%d", m_Frequency, tick, p + 10, true, m_Path);
    // Remembered so that AddToDocument can tell the user which option kept the samples out, but
    // only if the file had some.
    m_SamplesLeftOut = m_SamplesLeftOut || ((bits & 64) && m_Options.m_ImpAdc == 0);
}

// The address is two bytes here, at 4 and 5, and the unit is in byte 7. Both address bytes nonzero
// means a spike, both zero a digital or sampling packet; a packet with just one of them zero is
// skipped.
void CNevImport::LayoutA(const uint8_t* p, int32_t tick)
{
    const int a = p[4];
    const int b = p[5];
    if (a != 0 && b != 0) {
        const int unit = p[7];
        if (unit > 16 || (unit == 0 && m_Options.m_ZeroUnits == 0))
            return;
        // Seventeen slots per address pair, as in layout B: bytes 1 and 2 with unit 3 give (256 +
        // 2) * 17 + 3 = 4389. The unit check above keeps neighbouring pairs apart.
        auto& n = m_Neurons[(a * 256 + b) * 17 + unit];
        if (!n)
            n = std::make_unique<CPar>(FormatString("nr%02d_%02d_%02d", a, b, unit).c_str(), m_Frequency, 0);
        n->m_Timestamps.push_back(tick);
        return;
    }
    if (a != 0 || b != 0)
        return;
    const int bits = p[6];
    if (bits & 1) {
        // The digital word becomes part of the event's name, so a word of 7 adds its tick to
        // DIO_00007, and repeated values share one event.
        const std::string name = FormatString("DIO_%05d", static_cast<int>(Load<uint16_t>(p + 8)));
        auto& e = m_DioEvents[name];
        if (!e)
            e = std::make_unique<CPar>(name.c_str(), m_Frequency, 0);
        e->m_Timestamps.push_back(tick);
    }
    // Layout A passes false for newFragments: all samples stay in one fragment, running on at the
    // first period even where the packet interval changes. m_ImpAdc is not consulted here.
    if (bits & 64)
        m_Periodic.Add("per_%d", m_Frequency, tick, p + 10, false, m_Path);
    // Bits 0 and 6 were handled above. The name takes the bit number itself, so bit 3 is ev_3
    // here, while layout B's numbered names count from 1 and call it ev_4.
    for (int bit = 1; bit <= 5; ++bit) {
        if (!(bits & (1 << bit)))
            continue;
        auto& e = m_Events[static_cast<size_t>(bit)];
        if (!e)
            e = std::make_unique<CPar>(FormatString("ev_%d", bit).c_str(), m_Frequency, 0);
        e->m_Timestamps.push_back(tick);
    }
}

// Moves the finished variables into the document. Run calls it only after both passes, so a
// refused file leaves no variables behind. Neurons come out in ascending key order, that is by
// channel and then by unit.
void CNevImport::AddToDocument()
{
    for (auto& [slot, n] : m_Neurons)
        m_Doc.m_Neurons.push_back(n.release());
    // A slot may be null in layout A, or made but empty in layout B; neither is added. The
    // m_DioEvents below need no such test, since each is made together with its first timestamp.
    for (auto& e : m_Events)
        if (e && !e->m_Timestamps.empty())
            m_Doc.m_Events.push_back(e.release());
    for (auto& [name, e] : m_DioEvents)
        m_Doc.m_Events.push_back(e.release());
    if (!m_Digital->m_Timestamps.empty()) {
        m_Digital->PadMarkerNumbers(0);
        m_Doc.m_Markers.push_back(m_Digital.release());
    }
    m_Periodic.Finish(m_Doc.m_Continuous);
    if (m_UnsortedLeftOut)
        m_Doc.NoteLeftOutByOption(kNevImpUnsorted.label, kNevOptionsPage);
    if (m_SamplesLeftOut)
        m_Doc.NoteLeftOutByOption(kNevImpAdc.label, kNevOptionsPage);
}

// Returns 1 when the file was imported and 0 when it was refused with a message; other exceptions
// return what ReportImportException gives. The header checks come first because the packet
// arithmetic below divides by the packet size and relies on its minimum.
int CNevImport::Run()
{
    IAppServices& app = GetAppServices();
    if (m_File.Size() < kBasicHeaderBytes) {
        app.ShowMessage("File is too short to be a valid NEV file");
        return 0;
    }
    std::vector<uint8_t> bytes(kBasicHeaderBytes);
    if (m_File.ReadAt(0, bytes.data(), kBasicHeaderBytes) != kBasicHeaderBytes) {
        app.ShowMessage("Unable to read doc header");
        return 0;
    }
    // Current Blackrock systems write NEV 3.0: another layout of packets and
    // 64-bit times, named for what it is rather than sent to Neuralynx.
    if (std::memcmp(bytes.data(), "BREVENTS", 8) == 0) {
        app.ShowMessage("%s is a NEV 3.0 file, which Velmora does not read; only NEV 2.x files (NEURALEV) can be "
                        "imported.",
                        m_Path.c_str());
        return 0;
    }
    // Byte 8 alone selects layout A; the NEURALEV signature is demanded only of the other files.
    m_LayoutA = bytes[8] == 1;
    if (!m_LayoutA && std::memcmp(bytes.data(), "NEURALEV", 8) != 0) {
        app.ShowMessage("%s is not a valid Cyberkinetics NEV file.\n\nIf you are trying to import a NeuraLynx NEV "
                        "file,\nplease select View | Data Import Options menu command,\npress 'File Extensions...' "
                        "button and assign NEV extension to NeuraLynx.",
                        m_Path.c_str());
        return 0;
    }
    const CBinaryRecord h(std::move(bytes));
    const uint32_t packetSize = h.UInt32At(16);
    const uint32_t resolution = h.UInt32At(20);
    const uint32_t extended = h.UInt32At(332);
    if (packetSize < kDigitalPacketBytes) {
        app.ShowMessage("Unable to load file %s:\n\nThe file header gives a packet size of %u bytes; a packet "
                        "needs at least %d.",
                        m_Path.c_str(), packetSize, static_cast<int>(kDigitalPacketBytes));
        return 0;
    }
    if (resolution == 0) {
        app.ShowMessage("Unable to load file %s:\n\nThe file header gives a timestamp resolution of 0.",
                        m_Path.c_str());
        return 0;
    }
    // Computed in 64 bits, as a 32-bit header count times 32 could overflow. Ten extended headers
    // put the first packet at 336 + 320 = 656. A start equal to the file size is accepted and
    // simply means no packets.
    const int64_t start = kBasicHeaderBytes + kExtendedHeaderBytes * int64_t{extended};
    if (start > m_File.Size()) {
        app.ShowMessage("Unable to read doc header");
        return 0;
    }
    m_Frequency = static_cast<double>(resolution);
    m_Doc.m_TimestampFrequency = m_Frequency;
    m_Doc.m_Comment = h.TextAt(76, 255);
    m_Doc.m_StartTick = 0;
    m_Digital = std::make_unique<CPar>("Digital", m_Frequency, 0);
    auto* field = new CPar("DIO", 0, 0.0, 1.0, 0);
    m_Digital->m_SubValues.push_back(field);
    m_DigitalField = field;

    // Whole packets only: the division drops a partial one at the end, which is reported further
    // down.
    const int64_t packets = (m_File.Size() - start) / packetSize;
    // Highest tick placed so far, over all parts. It decides where the next clock part starts and
    // where the document ends.
    int64_t largest = 0;
    // A restart of the recording system's clock starts a part of its own,
    // whose clock zero lies one tick after the end of everything before
    // it, so that the parts are not laid over one another (see PlanClock).
    struct ClockPart {
        int64_t m_Start;  // tick of the part's clock 0
        int64_t m_Packet; // its first packet, from 1
        int64_t m_From;   // the timestamps before and at the restart
        int64_t m_To;
    };
    // The first part starts at tick 0 with packet 1. Its last two values are unused, because only
    // later parts have a restart to report.
    std::vector<ClockPart> parts{{0, 1, 0, 0}};
    try {
        CImportProgress progress;
        // A packet larger than the chunk size would give 0 packets per chunk, and the loop below
        // would not advance; hence at least 1.
        const int64_t perChunk = std::max<int64_t>(1, kChunkBytes / packetSize);
        std::vector<uint8_t> chunk(static_cast<size_t>(std::min(packets, perChunk) * packetSize));
        int lastPercent = -1;
        // Each chunk in turn: the first pass reads the timestamps alone, the
        // second the packets.
        auto eachPacket = [&](int pass, auto&& use) {
            for (int64_t done = 0; done < packets;) {
                const int64_t k = std::min(perChunk, packets - done);
                const int64_t want = k * packetSize;
                if (m_File.ReadAt(start + done * packetSize, chunk.data(), want) != want)
                    throw CBinaryReadError("The file could not be read to its end.", start + done * packetSize);
                for (int64_t i = 0; i < k; ++i) {
                    const int64_t number = done + i;
                    if (number % 200 == 0) {
                        // Each pass fills half of the bar. With 1000 packets, number 500 of the
                        // second pass gives (1000 + 500) * 50 / 1000 = 75. Packets is above 0
                        // whenever this runs, since the loop is not entered otherwise.
                        const int percent = static_cast<int>((pass * packets + number) * 50 / packets);
                        if (percent != lastPercent)
                            progress.Update(percent);
                        lastPercent = percent;
                    }
                    use(number, chunk.data() + i * packetSize);
                }
                done += k;
            }
        };
        // A packet of zero bytes alone (a page an unclean shutdown left
        // unwritten) carries nothing, and its timestamp is no time.
        auto isBlank = [&](const uint8_t* p) {
            // The timestamp is tested first because it is nonzero in most packets, which spares
            // them the scan of all their bytes.
            return Load<uint32_t>(p) == 0 && std::all_of(p, p + packetSize, [](uint8_t b) { return b == 0; });
        };
        std::vector<int32_t> stamps;
        // Packets with no entry in stamps. The plan needs them because its restarts are matched
        // against packet numbers in the file, not positions in stamps.
        std::vector<NevPacketRun> skipped;
        std::vector<NevPacketRun> blank;
        stamps.reserve(static_cast<size_t>(packets));
        // Ticks are signed 32-bit, so a timestamp above 2147483647 is kept out of the plan here
        // and reported in the second pass.
        eachPacket(0, [&](int64_t number, const uint8_t* p) {
            const uint32_t stamp = Load<uint32_t>(p);
            if (isBlank(p)) {
                AddToNevRuns(blank, number);
                AddToNevRuns(skipped, number);
            } else if (stamp > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
                AddToNevRuns(skipped, number);
            } else {
                stamps.push_back(static_cast<int32_t>(stamp));
            }
        });
        const NevClockPlan plan = PlanNevClock(stamps, skipped, resolution);
        // Swapping with an empty vector really frees the memory, four bytes per packet, before the
        // second pass; clear would keep it.
        std::vector<int32_t>().swap(stamps);
        const std::string name = std::filesystem::path(m_Path).filename().string();
        AddBlankLines(blank, name, m_Problems);
        AddOutOfOrderLines(plan, name, m_Problems);
        size_t nextRestart = 0;
        int64_t previous = 0;
        // The same packets must be passed over here as in the first pass, or the plan would not
        // fit what is being placed.
        eachPacket(1, [&](int64_t number, const uint8_t* p) {
            if (isBlank(p))
                return;
            const uint32_t stamp = Load<uint32_t>(p);
            if (stamp > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
                AddTimestampOverflowError(m_Problems, m_LayoutA ? p[4] : Load<uint16_t>(p + 4),
                                          start + number * packetSize);
                return;
            }
            // Only the next restart is compared, so m_Restarts must ascend and must name packets
            // that were not skipped; a number that was passed by would block all those after it.
            if (nextRestart < plan.m_Restarts.size() && plan.m_Restarts[nextRestart] == number) {
                // The new part's zero lies one tick past everything placed so far. If largest is
                // 90000 and the restarted clock shows 5, the part starts at 90001 and the packet
                // lands on tick 90006.
                parts.push_back({largest + 1, number + 1, previous, stamp});
                ++nextRestart;
            }
            // The raw timestamp, not the placed tick, because the report quotes the clock as it
            // stands in the file.
            previous = stamp;
            const int64_t placed = parts.back().m_Start + stamp;
            // A timestamp that fits by itself can still pass the 32-bit limit once the part's
            // start is added; the sum is made in 64 bits, and such a packet is reported and left
            // out.
            if (placed > std::numeric_limits<int32_t>::max()) {
                AddTimestampOverflowError(m_Problems, m_LayoutA ? p[4] : Load<uint16_t>(p + 4),
                                          start + number * packetSize);
                return;
            }
            const auto tick = static_cast<int32_t>(placed);
            // The maximum rather than the latest tick, since a packet out of time order may lie
            // before ones already placed.
            largest = std::max<int64_t>(largest, tick);
            if (m_LayoutA)
                LayoutA(p, tick);
            else
                LayoutB(p, tick);
        });
    } catch (const CNevRefused& r) {
        // CNevRefused does not derive from std::exception, so it needs this handler of its own.
        // The text goes in as an argument because it holds the path, where a percent sign would
        // otherwise be read as a format.
        app.ShowMessage("%s", r.m_Text.c_str());
        return 0;
    } catch (const std::exception& e) {
        if (m_LayoutA && dynamic_cast<const CBinaryReadError*>(&e)) {
            app.ShowMessage("Error reading file %s", m_Path.c_str());
            return 0;
        }
        return ReportImportException(e, FormatString("Unable to load file %s", m_Path.c_str()), m_Path);
    }
    // A partial packet at the end is left, but the report says the file is cut.
    if ((m_File.Size() - start) % packetSize != 0)
        AddProblemLine(m_Problems,
                       FormatString("File %s ends inside packet %lld: the file is cut short, and only its first %lld "
                                    "whole packets (of %u bytes) were read.\r\n",
                                    std::filesystem::path(m_Path).filename().string().c_str(),
                                    static_cast<long long>(packets + 1), static_cast<long long>(packets),
                                    packetSize));
    // Layout B ends the document one tick after the last packet, layout A on it: a largest tick of
    // 1000 gives 1001 or 1000. The limit matters when the last tick is already the highest 32-bit
    // value.
    m_Doc.m_EndTick = static_cast<int32_t>(std::min<int64_t>(m_LayoutA ? largest : largest + 1,
                                                             std::numeric_limits<int32_t>::max()));
    AddToDocument();
    // Without a restart there is one part covering everything, and no intervals are made.
    if (parts.size() > 1) {
        const std::string name = std::filesystem::path(m_Path).filename().string();
        for (size_t k = 0; k < parts.size(); ++k) {
            // One interval per part, so that each can be selected.
            const int64_t last = k + 1 < parts.size() ? parts[k + 1].m_Start - 1 : largest;
            auto* part = new CPar(FormatString("ClockPart_%d", static_cast<int>(k + 1)).c_str(), PAR_INTERVALS);
            part->m_Value = m_Frequency;
            // If no packet of the last part could be placed, its start is largest + 1, past its
            // own end and perhaps past 32 bits; the minimum pulls it back to largest. Normally
            // parts starting at 0 and 90001 give a first interval from 0 to 90000.
            part->m_Timestamps = {static_cast<int32_t>(std::min<int64_t>(parts[k].m_Start, largest))};
            part->m_Ends = {static_cast<int32_t>(last)};
            m_Doc.m_Intervals.push_back(part);
            if (k == 0)
                continue;
            AddProblemLine(m_Problems,
                           FormatString("The clock of file %s restarts at packet %lld: its timestamp %lld follows "
                                        "%lld. The packets from there on are placed after the part before, from "
                                        "the part's clock zero at tick %lld on, and the interval ClockPart_%d "
                                        "holds them.\r\n",
                                        name.c_str(), static_cast<long long>(parts[k].m_Packet),
                                        static_cast<long long>(parts[k].m_To), static_cast<long long>(parts[k].m_From),
                                        static_cast<long long>(parts[k].m_Start), static_cast<int>(k + 1)));
        }
    }
    if (!m_Problems.empty())
        CQelDoc::ShowDataReport(m_Problems);
    m_Doc.FinishImport();
    return 1;
}

bool IsAbsolutePath(const std::string& path) { return std::filesystem::path(path).is_absolute(); }

} // namespace

// Reads from an already opened byte source, so the built-in reader can be used without ImportNev.
// The bytes come from file; path names the recording in messages and reports.
int ReadNevPackets(CQelDoc& doc, IQelByteSource& file, const std::string& path, const CNevOptions& options)
{
    return CNevImport(doc, file, path, options).Run();
}

// Returns 0 if the file cannot be opened. With the Neuroshare option off, or its library path
// unusable, the built-in reader does the work.
int ImportNev(CQelDoc& doc, const std::string& path, const CNevOptions& o)
{
    IAppServices& app = GetAppServices();
    CQelFileSource file;
    if (!file.Open(path)) {
        app.ShowMessage("Unable to open file %s", path.c_str());
        return 0;
    }
    if (o.m_UseNeuroshare != 0) {
        const std::string& library = o.m_NeuroshareLibrary;
        // With an error code, is_regular_file returns false instead of throwing when the path
        // cannot be examined, so that case also ends in the note and the built-in reader.
        std::error_code ec;
        // Only an absolute path: a short or relative name would be looked
        // up along the loader's search path. The file is read all the same,
        // by our own reader: a note, not a failure.
        if (library.size() < 5 || !IsAbsolutePath(library)) {
            app.ShowNote("%s", (FormatString("Invalid Neuroshare DLL path '%s'.\nVelmora will use internal "
                                             "implementation of NEV import.\n\nTo setup NEV Neuroshare import:",
                                             library.c_str()) +
                                kNeuroshareHelp)
                                   .c_str());
        } else if (!std::filesystem::is_regular_file(library, ec)) {
            app.ShowNote("%s", (FormatString("Unable to find Neuroshare DLL '%s'.\nVelmora will use internal "
                                             "implementation of NEV import.\n\nTo setup NEV Neuroshare import:",
                                             library.c_str()) +
                                kNeuroshareHelp)
                                   .c_str());
        } else {
            CNeuroshareOptions ns;
            ns.m_ImportNeuronalEntities = o.m_ImportNeuronalEntities;
            ns.m_CreateNeuronsForSegments = o.m_CreateNeuronsForSegments;
            try {
                // Once the library is used its result is final: a failure is reported and returns
                // 0, without a second attempt by the built-in reader.
                return ImportNeuroshare(doc, library, path, o.m_ImpSegmentEntities, o.m_ImpContEntities, ns);
            } catch (const CCallerMessage&) {
                // Must stand before the general handler, so that this exception reaches the caller
                // instead of being reported here as a library failure.
                throw;
            } catch (const std::exception& e) {
                CErrorReporting().ReportException("Unable to load file using Neuroshare DLL", e);
                return 0;
            }
        }
    }
    return ReadNevPackets(doc, file, path, o);
}

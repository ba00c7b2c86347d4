// Writes the seed files of the Plexon, Spike2, NEV and Neuralynx fuzz
// targets into <folder>/plx, spk, ddt, smr, nev and lynx, built with the
// tests' file builders, and further seeds of the Alpha Omega map and online
// targets into <folder>/aomap and online (beside their kept seeds).

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "io/online/NeuralynxClientApi.h"
#include "io/online/PlexClientApi.h"
#include "tests/import/VendorFiles.h"
#include "tests/io/NevFiles.h"
#include "tests/io/Spike2Files.h"
#include "tests/support/PlexonFiles.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const fs::path root = argv[1];
    // Made first, since the writes below put files straight into these folders. A folder that
    // already exists is no error and keeps its files.
    for (const char* kind : {"plx", "spk", "ddt", "smr", "nev", "lynx", "aomap", "online"})
        fs::create_directories(root / kind);

    // The blocks include cases the definitions do not cover: the spike at 160 is on channel 2 with
    // no samples, while dsp lists channel 1, and the last Continuous uses 9, a number plx.slow
    // does not have.
    PlxTestFile plx;
    plx.dsp = {{"DSP001", 1, 20}};
    plx.events = {{"Start", 3}, {"Strobed", 257}};
    plx.slow = {{"AD01", 1, 1000, 2, 500}};
    plx.Spike(100, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    plx.Spike(150, 1, 0, {1, 2, 3});
    plx.Spike(160, 2, 2, {});
    plx.Event(170, 3, 0);
    plx.Strobed(180, 0x4C64);
    plx.Strobed(190, 0x8005);
    plx.Continuous(200, 1, {1, 2, 3, 4});
    plx.Continuous(360, 1, {5, 6});
    plx.Continuous(2000, 9, {7});
    plx.Build().WriteTo((root / "plx" / "mixed.plx").string());
    // A copy, so the changed version and wave length stay out of plx, which is copied again below
    // for the cut file.
    PlxTestFile old = plx;
    old.version = 102;
    old.pointsPerWave = 600;
    old.Build().WriteTo((root / "plx" / "old.plx").string());
    PlxTestFile().Build().WriteTo((root / "plx" / "empty.plx").string());
    // The header's counts, and a file cut inside its last block.
    PlxTestFile counted = plx;
    counted.headerCounts = true;
    const std::string countedBytes = counted.Build().Str();
    CBinaryFileBuilder cut;
    // The last block added above is the one-sample Continuous at 2000, so the order of those calls
    // decides which block loses its final 6 bytes.
    cut.Bytes(countedBytes.substr(0, countedBytes.size() - 6));
    cut.WriteTo((root / "plx" / "cut.plx").string());

    using W = SpkTestFile;
    SpkTestFile spk;
    spk.Ver().Cmt("comment").Lnt({{"Left", 133}});
    // Time words rise 5, 6, 8 here; in the next list 998 is followed by 1, so a time word smaller
    // than the one before it is covered too.
    spk.Tim().Int(101, {W::TimeWord(5), W::SpikeWord(1, 10), W::EventWord(2, 3), W::TimeWord(6), W::TimeWord(8)});
    spk.Tim().Int(108, {W::TimeWord(998), W::SpikeWord(4, 1), W::TimeWord(1)}, 0).Int(400, {W::TimeWord(0)});
    spk.Cls();
    spk.bytes.WriteTo((root / "spk" / "frames.spk").string());

    DdtTestFile ddt;
    ddt.channels = 3;
    // Seven samples over three channels make two full scans and one value left over (7 = 2 * 3 +
    // 1), an incomplete last scan.
    ddt.samples = {1, 2, 3, 4, 5, 6, 7};
    ddt.Build().WriteTo((root / "ddt" / "v103.ddt").string());
    DdtTestFile gains;
    gains.version = 102;
    gains.channels = 2;
    // Three gains for two channels, one of them zero: the list is longer than the channel count
    // and holds a value that cannot be divided by.
    gains.channelGains = {10, 0, 20};
    gains.samples = {1, 2, 3, 4};
    gains.Build().WriteTo((root / "ddt" / "gains.ddt").string());

    SmrTestFile smr;
    smr.comments = {"seed"};
    SmrTestChannel wave;
    wave.title = "EEG";
    wave.divider = 10;
    wave.blockSize = 40;
    // With divider 10 the four samples from 0 reach tick 40, where the second block carries on
    // without a break. That one ends at 60, so the block at 400 comes after a gap.
    wave.Samples(0, {1, 2, 3, 4}).Samples(40, {5, 6}).Samples(400, {7});
    SmrTestChannel events;
    events.kind = 3;
    events.blockSize = 36;
    events.Times({5, 9}).Times({70});
    SmrTestChannel marks;
    marks.kind = 5;
    marks.title = "Keyboard";
    marks.blockSize = 52;
    marks.Markers({{10, 65}, {20, 0}});
    SmrTestChannel shapes;
    shapes.kind = 6;
    shapes.extra = 8;
    shapes.blockSize = 52;
    shapes.Markers({{30, 1}, {31, 2}});
    // The order matters: wave must stay first, because the units are changed through channels[0]
    // below.
    smr.channels = {wave, events, marks, shapes};
    smr.Build().WriteTo((root / "smr" / "mixed.smr").string());
    // The same object is changed step by step between builds, so version 5 and U = 10 also hold
    // for millivolts.smr, which differs from v5.smr just in the units of its first channel.
    smr.version = 5;
    smr.U = 10;
    smr.Build().WriteTo((root / "smr" / "v5.smr").string());
    smr.channels[0].units = "mV";
    smr.Build().WriteTo((root / "smr" / "millivolts.smr").string());

    NevTestFile nev;
    nev.extendedCount = 1;
    nev.packetSize = 24;
    // The packets with 64 carry five values, the others here none. Their times, 120, 130 and 160,
    // are unevenly spaced, and 1 | 2 puts two flags into one packet.
    nev.Neural(100, 5, 1).Neural(105, 5, 0).Digital(110, 1 | 2, 7).Digital(120, 64, 0, {1, 2, 3, 4, 5});
    nev.Digital(130, 64, 0, {2, 3, 4, 5, 6}).Digital(160, 64, 0, {3, 4, 5, 6, 7});
    nev.Build().WriteTo((root / "nev" / "later.nev").string());
    NevTestFile old1;
    old1.major = 1;
    old1.packetSize = 20;
    // The major 1 file takes its packets from the NeuralA and DigitalA calls and is 20 bytes per
    // packet, against 24 above; keep the two sets of calls apart.
    old1.NeuralA(100, 1, 2, 3).DigitalA(110, 1 | 4, 3).DigitalA(120, 64, 0, {1, 1, 1, 1, 1});
    old1.DigitalA(125, 64, 0, {2, 2, 2, 2, 2});
    old1.Build().WriteTo((root / "nev" / "first.nev").string());

    // Neuralynx: the first byte picks the kind (0 .ncs, 3 .ntt, 4 .nev).
    auto lynx = [&](unsigned kind, const std::string& header, const CBinaryFileBuilder& records,
                    const std::string& name) {
        // The kind byte comes before the file image, so the 16384-byte Neuralynx header ends at 1
        // + 16384 and the records start at offset 16385. Without the extra 1 they would start one
        // byte early.
        CBinaryFileBuilder b;
        b.UInt8(kind).Bytes(header);
        b.PadTo(1 + 16384);
        b.Bytes(records.Str());
        b.WriteTo((root / "lynx" / name).string());
    };
    CBinaryFileBuilder csc;
    for (int r = 0; r < 2; ++r) {
        // A record is 8 + 3 * 4 + 512 * 2 = 1044 bytes. At 512 Hz its samples last one second, so
        // the second record, stamped 1000000 microseconds, follows the first without a gap.
        csc.UInt64(1000000u * static_cast<unsigned>(r)).Int32(0).Int32(512).Int32(8);
        for (int i = 0; i < 512; ++i)
            csc.Int16(i);
    }
    lynx(0, "-SamplingFrequency 512\r\n-ADBitVolts 0.000000061\r\n", csc, "csc.bin");
    lynx(0, "-SamplingFrequency 512\r\n-ADBitVolts 0.000000061\r\n-InputInverted True\r\n", csc, "inverted.bin");
    // Cut inside its second record.
    CBinaryFileBuilder cscCut;
    // Keeps the first record of 1044 bytes and 500 bytes of the second: its 20 bytes of fields and
    // 240 of its 512 samples.
    cscCut.Bytes(csc.Str().substr(0, 1044 + 500));
    lynx(0, "-SamplingFrequency 512\r\n", cscCut, "csc_cut.bin");
    // Absolute microseconds, read from the earliest (bit 16).
    CBinaryFileBuilder absolute;
    for (int r = 0; r < 2; ++r) {
        // The same one-second step as in csc, from a start far too large for 32 bits.
        absolute.UInt64(1600000000000000u + 1000000u * static_cast<unsigned>(r)).Int32(0).Int32(512).Int32(8);
        for (int i = 0; i < 512; ++i)
            absolute.Int16(i);
    }
    lynx(0 | 16, "######## Neuralynx Data File Header\r\n-SamplingFrequency 512\r\n", absolute, "csc_absolute.bin");
    CBinaryFileBuilder tt;
    for (int r = 0; r < 2; ++r) {
        // A record is 8 + 4 + 4 + 32 + 256 = 304 bytes; the 128 values are 32 points on four
        // wires, which is why the headers below give four ADBitVolts. The second integer is 0,
        // then 1.
        tt.UInt64(5000u + 100u * static_cast<unsigned>(r)).Int32(0).Int32(r).Zeros(32);
        for (int i = 0; i < 128; ++i)
            tt.Int16(i);
    }
    // Kind 3 with option bit 8 makes the first byte 11.
    lynx(3 | 8, "-SamplingFrequency 32000\r\n-ADBitVolts 0.1 0.1 0.1 0.1\r\n", tt, "tt.bin");
    lynx(3 | 8, "-SamplingFrequency 32000\r\n-ADBitVolts 0.1 0.1 0.1 0.1\r\n-InputInverted True False True False\r\n", tt,
         "tt_inverted.bin");
    CBinaryFileBuilder ev;
    // The fields add up to 6 + 8 + 2 + 2 + 38 + 128 = 184 bytes, one event record. The value
    // -32768 has just the top bit of its 16 set, which tests the sign.
    ev.Zeros(6).UInt64(500000).Zeros(2).Int16(-32768).Zeros(38).Text("Start", 128);
    lynx(4, "######## Neuralynx\r\n", ev, "ev.bin");

    // Alpha Omega maps: every kind of definition and data block, in both
    // header versions, so that each run reaches the block readers at once.
    for (int version : {1, 2}) {
        MapTestFile f;
        f.version = version;
        f.Board().Continuous(5, 1.0f, 5, 0, "Eeg").Digital(10001, 1.0f, "Din").Digital(20001, 1.0f, "Port");
        f.Spike(1, 3, 10.0f, 0.2f, 0.2f, "Unit1.").Spike(2, 4, 10.0f, 0.2f, 0.2f).Spike(3, 6, 10.0f, 0.2f, 0.2f, "W");
        // Number 10001 is now defined twice, as the digital "Din" and the continuous "Pos", and
        // the block below uses it both ways.
        f.Continuous(10001, 1.0f, 6, 4096 + 3, "Pos").Continuous(10003, 1.0f, 6, 8192 + 1, "Pos");
        f.Multiplexed(MapWords()
                          .Samples(5, {1, 2, 3}, 100)
                          .Digital(10001, 5, 1)
                          .Samples(3, {1, 2, 3, 4}, 110)
                          .Samples(4, {5, 6, 7, 8}, 200)
                          .Samples(6, {9, 9, 9, 9}, 300)
                          .Port(22005, 0x1F, 310)
                          .Samples(10001, {1, 2, 3, 4}, 320)
                          .Digital(10001, 330, 0));
        f.Single(6, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}).Single(22000, {0x2A, 50, 0}).Single(5, {4, 5, 6, 5, 0});
        // No definition above has the number 99, so the second mark belongs to an unknown channel.
        f.Mark(5, 250).Mark(99, 500);
        // Raw appends two loose words, so the block ends in a short rest that starts with channel
        // number 5 and has no complete record behind it.
        f.Multiplexed(MapWords().Samples(5, {4, 5, 6}, 400).Raw({5, 1}));
        f.Build().WriteTo((root / "aomap" / ("all-blocks-v" + std::to_string(version) + ".map")).string());
    }
    {
        MapTestFile f;
        f.system = "TeleSpike";
        f.start = 12.5;
        f.end = 13.0;
        // "Quiet" is defined but gets no samples below, while "Odd" gets single samples at 5, 2000
        // and 50000, far apart.
        f.Continuous(7, 2.0f, 3, 2000, "Odd").Continuous(8, 1.0f, 3, 0, "Quiet").Digital(10001, 1.0f, "Din");
        f.Multiplexed(MapWords().Samples(7, {1}, 5).Digital(10001, 6, 1).Samples(7, {2}, 2000).Samples(7, {3}, 50000));
        f.Build().WriteTo((root / "aomap" / "gaps.map").string());
    }

    // Online batches: the first byte picks the client and its options, then
    // each batch is a claimed count and its records.
    auto online = [&](const std::string& name, uint8_t flags, const std::vector<std::vector<uint8_t>>& batches) {
        // Binary mode keeps bytes equal to a line feed as they are on every platform. A file of
        // the same name is replaced.
        std::ofstream out((root / "online" / name).string(), std::ios::binary);
        // The Plexon files below get odd flags and the Neuralynx files even ones; keep that when
        // adding flags.
        out.put(static_cast<char>(flags));
        for (const std::vector<uint8_t>& batch : batches)
            out.write(reinterpret_cast<const char*>(batch.data()), static_cast<std::streamsize>(batch.size()));
    };
    auto plexon = [](const std::vector<PL_Event>& records) {
        // One count byte, then the records as they lie in memory. The count holds at most 255: 256
        // records would be written behind a count of 0.
        std::vector<uint8_t> b(1 + records.size() * sizeof(PL_Event));
        b[0] = static_cast<uint8_t>(records.size());
        if (!records.empty())
            std::memcpy(b.data() + 1, records.data(), records.size() * sizeof(PL_Event));
        return b;
    };
    auto pl = [](int type, uint32_t time, int channel, int unit) {
        // The braces zero the fields not set here. The cast to 16 bits keeps the bit pattern, so
        // unit 0x8005 is stored as -32763.
        PL_Event e{};
        e.Type = static_cast<int8_t>(type);
        e.TimeStamp = time;
        e.Channel = static_cast<int16_t>(channel);
        e.Unit = static_cast<int16_t>(unit);
        return e;
    };
    const std::vector<uint8_t> first = plexon({pl(1, 100, 1, 1), pl(1, 120, 1, 2), pl(4, 130, 3, 0),
                                               pl(4, 140, 257, 0x4C64), pl(1, 150, 2, 0), pl(4, 160, 257, 0x8005)});
    // Starts at 40 although the first batch ended at 160, so time runs backwards between batches;
    // sending first again afterwards goes from 99 on to 100. File names carry the flags in
    // decimal: 0x5B gives plexon-91.
    const std::vector<uint8_t> second = plexon({pl(1, 40, 1, 1), pl(4, 60, 2, 0), pl(4, 70, 257, 5),
                                                pl(1, 90, 3, 4), pl(5, 95, 1, 0), pl(4, 99, 257, 7)});
    // Options: reset by none, event, strobe; positions; strobed; SE format.
    for (uint8_t flags : {0x01, 0x03, 0x05, 0x09, 0x11, 0x21, 0x5B, 0xF7})
        online("plexon-" + std::to_string(flags), flags, {first, second, first});
    auto lynxBatch = [](const std::vector<NlxRecord>& records) {
        // Laid out like the Plexon batches, with the same limit of 255 records. The copy is
        // skipped for an empty batch, whose data pointer may be null.
        std::vector<uint8_t> b(1 + records.size() * sizeof(NlxRecord));
        b[0] = static_cast<uint8_t>(records.size());
        if (!records.empty())
            std::memcpy(b.data() + 1, records.data(), records.size() * sizeof(NlxRecord));
        return b;
    };
    auto nlx = [](int type, const char* name, int electrode, int cell, int64_t time) {
        NlxRecord r{};
        r.Type = type;
        // Copies at most one byte less than the field; the record was zeroed, so even a name that
        // fills it stays terminated.
        std::strncpy(r.Name, name, sizeof(r.Name) - 1);
        r.Electrode = electrode;
        r.Cell = cell;
        r.TimeStamp = time;
        return r;
    };
    // Besides the plain spikes and events there is a record with an empty name, known just by its
    // electrode, and one of type 3.
    const std::vector<uint8_t> spikes = lynxBatch({nlx(1, "TT1", 0, 1, 1000), nlx(1, "TT1", 0, 2, 1500),
                                                   nlx(2, "Events", 0, 3, 1600), nlx(1, "", 1, 0, 2000),
                                                   nlx(2, "Events", 0, 0, 2500), nlx(3, "Other", 0, 0, 2600)});
    // Goes back from 2600 to 900, and from 6000 to 1000 when spikes is sent again; "TT2" is a name
    // the first batch did not have.
    const std::vector<uint8_t> later = lynxBatch({nlx(1, "TT1", 0, 1, 900), nlx(2, "Start", 0, 1, 5000),
                                                  nlx(1, "TT2", 2, 0, 6000)});
    for (uint8_t flags : {0x00, 0x02})
        online("neuralynx-" + std::to_string(flags), flags, {spikes, later, spikes});
    return 0;
}

// Writes the seed files of the Plexon, Spike2, NEV and Neuralynx fuzz
// targets into <folder>/plx, spk, ddt, smr, nev and lynx, built with the
// tests' file builders.

#include <filesystem>
#include <string>

#include "tests/io/NevFiles.h"
#include "tests/io/Spike2Files.h"
#include "tests/support/PlexonFiles.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const fs::path root = argv[1];
    for (const char* kind : {"plx", "spk", "ddt", "smr", "nev", "lynx"})
        fs::create_directories(root / kind);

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
    cut.Bytes(countedBytes.substr(0, countedBytes.size() - 6));
    cut.WriteTo((root / "plx" / "cut.plx").string());

    using W = SpkTestFile;
    SpkTestFile spk;
    spk.Ver().Cmt("comment").Lnt({{"Left", 133}});
    spk.Tim().Int(101, {W::TimeWord(5), W::SpikeWord(1, 10), W::EventWord(2, 3), W::TimeWord(6), W::TimeWord(8)});
    spk.Tim().Int(108, {W::TimeWord(998), W::SpikeWord(4, 1), W::TimeWord(1)}, 0).Int(400, {W::TimeWord(0)});
    spk.Cls();
    spk.bytes.WriteTo((root / "spk" / "frames.spk").string());

    DdtTestFile ddt;
    ddt.channels = 3;
    ddt.samples = {1, 2, 3, 4, 5, 6, 7};
    ddt.Build().WriteTo((root / "ddt" / "v103.ddt").string());
    DdtTestFile gains;
    gains.version = 102;
    gains.channels = 2;
    gains.channelGains = {10, 0, 20};
    gains.samples = {1, 2, 3, 4};
    gains.Build().WriteTo((root / "ddt" / "gains.ddt").string());

    SmrTestFile smr;
    smr.comments = {"seed"};
    SmrTestChannel wave;
    wave.title = "EEG";
    wave.divider = 10;
    wave.blockSize = 40;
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
    smr.channels = {wave, events, marks, shapes};
    smr.Build().WriteTo((root / "smr" / "mixed.smr").string());
    smr.version = 5;
    smr.U = 10;
    smr.Build().WriteTo((root / "smr" / "v5.smr").string());
    smr.channels[0].units = "mV";
    smr.Build().WriteTo((root / "smr" / "millivolts.smr").string());

    NevTestFile nev;
    nev.extendedCount = 1;
    nev.packetSize = 24;
    nev.Neural(100, 5, 1).Neural(105, 5, 0).Digital(110, 1 | 2, 7).Digital(120, 64, 0, {1, 2, 3, 4, 5});
    nev.Digital(130, 64, 0, {2, 3, 4, 5, 6}).Digital(160, 64, 0, {3, 4, 5, 6, 7});
    nev.Build().WriteTo((root / "nev" / "later.nev").string());
    NevTestFile old1;
    old1.major = 1;
    old1.packetSize = 20;
    old1.NeuralA(100, 1, 2, 3).DigitalA(110, 1 | 4, 3).DigitalA(120, 64, 0, {1, 1, 1, 1, 1});
    old1.DigitalA(125, 64, 0, {2, 2, 2, 2, 2});
    old1.Build().WriteTo((root / "nev" / "first.nev").string());

    // Neuralynx: the first byte picks the kind (0 .ncs, 3 .ntt, 4 .nev).
    auto lynx = [&](unsigned kind, const std::string& header, const CBinaryFileBuilder& records,
                    const std::string& name) {
        CBinaryFileBuilder b;
        b.UInt8(kind).Bytes(header);
        b.PadTo(1 + 16384);
        b.Bytes(records.Str());
        b.WriteTo((root / "lynx" / name).string());
    };
    CBinaryFileBuilder csc;
    for (int r = 0; r < 2; ++r) {
        csc.UInt64(1000000u * static_cast<unsigned>(r)).Int32(0).Int32(512).Int32(8);
        for (int i = 0; i < 512; ++i)
            csc.Int16(i);
    }
    lynx(0, "-SamplingFrequency 512\r\n-ADBitVolts 0.000000061\r\n", csc, "csc.bin");
    lynx(0, "-SamplingFrequency 512\r\n-ADBitVolts 0.000000061\r\n-InputInverted True\r\n", csc, "inverted.bin");
    CBinaryFileBuilder tt;
    for (int r = 0; r < 2; ++r) {
        tt.UInt64(5000u + 100u * static_cast<unsigned>(r)).Int32(0).Int32(r).Zeros(32);
        for (int i = 0; i < 128; ++i)
            tt.Int16(i);
    }
    lynx(3 | 8, "-SamplingFrequency 32000\r\n-ADBitVolts 0.1 0.1 0.1 0.1\r\n", tt, "tt.bin");
    lynx(3 | 8, "-SamplingFrequency 32000\r\n-ADBitVolts 0.1 0.1 0.1 0.1\r\n-InputInverted True False True False\r\n", tt,
         "tt_inverted.bin");
    CBinaryFileBuilder ev;
    ev.Zeros(6).UInt64(500000).Zeros(2).Int16(-32768).Zeros(38).Text("Start", 128);
    lynx(4, "######## Neuralynx\r\n", ev, "ev.bin");
    return 0;
}

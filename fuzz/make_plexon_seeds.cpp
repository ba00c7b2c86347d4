// Writes the seed files of the Plexon fuzz targets into <folder>/plx,
// <folder>/spk and <folder>/ddt, built with the tests' file builder.

#include <filesystem>
#include <string>

#include "tests/support/PlexonFiles.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const fs::path root = argv[1];
    for (const char* kind : {"plx", "spk", "ddt"})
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
    return 0;
}

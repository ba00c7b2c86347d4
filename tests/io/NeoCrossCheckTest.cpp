// The .plx reader against an independent reader, neo's PlexonRawIO (Debian's
// python3-neo), on the same bytes: every timestamp, waveform sample, gain and
// continuous sample must agree. Skips only where neo is not installed.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <sstream>

#include "ImportTestUtil.h"
#include "tests/support/RunProgram.h"

namespace {

// Writes random but repeatable .plx files, reads them once through the application's reader and
// once through neo in a Python process, and compares the two. Fixture builds the file from a seed,
// ReadWithNeo runs the script and hands its text to Parse, and Parse sorts the rows into a
// NeoFile. The test then looks up neo's entry for what the document holds: spikes by channel and
// unit, signals by name, events by channel and label. Sample values are compared exactly, gains
// within rounding.
const char* const kPython = "/usr/bin/python3";

// What neo read, by kind.
struct NeoSpikes {
    // The waveforms lie end to end in wf, the layout of a waveform variable's m_Samples, so the
    // two vectors can be compared directly.
    double gain = 0;
    std::vector<int32_t> ts;
    std::vector<int16_t> wf;
};
struct NeoSignal {
    double gain = 0;
    std::vector<int16_t> samples;
};
// labels runs parallel to ts: entry i of both describes the same event.
struct NeoEvents {
    std::vector<int32_t> ts;
    std::vector<int> labels;
};
struct NeoFile {
    std::map<std::pair<int, int>, NeoSpikes> spikes; // (channel, unit)
    std::map<std::string, NeoSignal> signals;        // by name
    std::map<int, NeoEvents> events;                 // by channel
};

// Reads integers up to the end of the row or the first word that is no number. A row with nothing
// left gives an empty vector.
template <class T>
std::vector<T> Values(std::istringstream& line)
{
    std::vector<T> out;
    long long v;
    while (line >> v)
        out.push_back(static_cast<T>(v));
    return out;
}

// A "spike", "signal" or "event" row opens an entry, and the rows after it fill that entry until
// the next such row. The pointers to the open entries stay valid as the maps grow, because
// std::map does not move its elements.
NeoFile Parse(const std::string& text)
{
    NeoFile f;
    std::istringstream in(text);
    std::string row, word;
    NeoSpikes* spikes = nullptr;
    NeoSignal* signal = nullptr;
    NeoEvents* events = nullptr;
    while (std::getline(in, row)) {
        std::istringstream line(row);
        line >> word;
        if (word == "spike") {
            int channel, unit;
            line >> channel >> unit;
            spikes = &f.spikes[{channel, unit}];
            line >> spikes->gain;
        } else if (word == "signal") {
            std::string name, id;
            // The id is read only to reach the gain behind it. Names must be single words, as >>
            // stops at a blank.
            line >> name >> id;
            signal = &f.signals[name];
            line >> signal->gain;
        } else if (word == "event") {
            int channel;
            line >> channel;
            events = &f.events[channel];
            // Both spikes and events have "ts" rows, and the spike branch is tested first. Without
            // this reset, the times of an event channel would overwrite those of the last unit
            // read.
            spikes = nullptr;
        } else if (word == "ts" && spikes) {
            spikes->ts = Values<int32_t>(line);
        } else if (word == "wf" && spikes) {
            spikes->wf = Values<int16_t>(line);
        } else if (word == "samples" && signal) {
            signal->samples = Values<int16_t>(line);
        } else if (word == "ts" && events) {
            events->ts = Values<int32_t>(line);
        } else if (word == "labels" && events) {
            events->labels = Values<int>(line);
        }
    }
    return f;
}

class NeoCrossCheck : public ImportTest {
protected:
    // neo's reading of the file; skips the test when neo is missing.
    bool ReadWithNeo(const std::string& path, NeoFile& out)
    {
        std::string text;
        const std::string script = std::string(QEL_TEST_DATA_DIR) + "/../io/neo_plexon_dump.py";
        const int status = RunProgram({kPython, script, path}, text);
        // These two statuses mean that neo cannot be used, and the caller skips. Another status
        // than 0 fails the test below instead, so a broken script does not pass for a missing
        // package.
        if (status == 3 || status == -1)
            return false;
        EXPECT_EQ(status, 0) << text;
        out = Parse(text);
        return true;
    }

    // Several units with waveforms of 8 points, events, strobed words and two
    // slow channels, one with a gap; all in time order.
    static PlxTestFile Fixture(unsigned seed)
    {
        // The seed fixes the whole file, so a failure for one seed can be run again with the same
        // data.
        std::mt19937 random(seed);
        // Gives -2048 to 2047, the range of the 12 bits per sample set below. The cast to int
        // comes before the subtraction, which would wrap around in unsigned arithmetic.
        auto sample = [&random] { return static_cast<int16_t>(static_cast<int>(random() % 4096) - 2048); };
        PlxTestFile f;
        f.version = 106;
        f.bitsPerSpikeSample = f.bitsPerSlowSample = 12;
        f.spikeMaxMV = 3000;
        f.slowMaxMV = 5000;
        f.spikePreampGain = 1000;
        f.pointsPerWave = 8;
        // The channel numbers here, 1 to 3 for spikes and 3, 5 and 257 for events, are the ones
        // the loop below draws from; the slow channels are 1 and 2.
        f.dsp = {{"Left", 1, 20}, {"Right", 2, 32}, {"Deep", 3, 5}};
        f.events = {{"Start", 3}, {"Lever", 5}, {"Strobed", 257}};
        f.slow = {{"AD01", 1, 1000, 2, 500}, {"AD02", 2, 2000, 4, 100}};
        int32_t t = 100;
        for (int i = 0; i < 600; ++i) {
            // The step is 1 to 400 ticks, so no two records share a tick and the file is in time
            // order. At about 200 ticks a step, 600 records reach some 120000, well past the pause
            // of AD02.
            t += 1 + static_cast<int32_t>(random() % 400);
            // Of ten picks, six give a spike, one an event, one a strobed word and two a
            // continuous block.
            const int pick = static_cast<int>(random() % 10);
            if (pick < 6) {
                std::vector<int16_t> wave(8);
                for (int16_t& s : wave)
                    s = sample();
                // Three channels with units 0 to 3 make up to twelve trains, unit 0 among them.
                f.Spike(t, 1 + static_cast<int>(random() % 3), static_cast<int>(random() % 4), wave);
            } else if (pick == 6) {
                f.Event(t, random() % 2 ? 3 : 5, static_cast<int>(random() % 3));
            } else if (pick == 7) {
                f.Strobed(t, static_cast<unsigned>(random() % 0x4000)); // no position words
            } else {
                // AD02 pauses between 40,000 and 80,000 ticks.
                const int channel = (pick == 8 || (t > 40000 && t < 80000)) ? 1 : 2;
                // Blocks of 1 to 64 samples, never empty, so the last sample of a block can be
                // read in the test.
                std::vector<int16_t> block(static_cast<size_t>(1 + random() % 64));
                for (int16_t& s : block)
                    s = sample();
                f.Continuous(t, channel, block);
            }
        }
        return f;
    }
};

TEST_F(NeoCrossCheck, EveryValueAgreesWithNeo)
{
    // Three seeds vary the order and the sizes of the records; the seed is part of the file name.
    for (unsigned seed : {1u, 2u, 3u}) {
        const PlxTestFile fixture = Fixture(seed);
        const std::string path = Write("neo" + std::to_string(seed) + ".plx", fixture.Build());
        NeoFile neo;
        if (!ReadWithNeo(path, neo))
            GTEST_SKIP() << "neo is not installed (Debian package python3-neo): the cross-check did not run";
        auto doc = Open(path);
        ASSERT_TRUE(doc) << Messages();

        // Spike trains and waveforms, unit by unit.
        size_t units = 0;
        for (const CPar* neuron : doc->m_Neurons) {
            auto it = neo.spikes.find({neuron->m_Channel, neuron->m_Unit});
            ASSERT_NE(it, neo.spikes.end()) << neuron->m_Name;
            EXPECT_EQ(neuron->m_Timestamps, it->second.ts) << neuron->m_Name;
            // The waveforms of a unit are a variable of their own, named after the neuron with
            // "_wf" added.
            const CPar* wave = Find(doc->m_Waveforms, neuron->m_Name + "_wf");
            ASSERT_NE(wave, nullptr) << neuron->m_Name;
            EXPECT_EQ(wave->m_Timestamps, it->second.ts);
            EXPECT_EQ(wave->m_Samples, it->second.wf) << neuron->m_Name;
            // The tolerance is relative, a few times the precision of a double: it lets the last
            // digits differ but not the way the gain is worked out.
            EXPECT_NEAR(wave->m_ADFactor, it->second.gain, 1e-15 * std::fabs(it->second.gain)) << neuron->m_Name;
            ++units;
        }
        // The loop shows that neo has the document's units; the equal count shows that neo has no
        // others.
        EXPECT_EQ(units, neo.spikes.size());

        // Continuous channels: the same samples, the same gains. neo gives
        // all but the last sample, which the fixture's last block holds.
        ASSERT_EQ(doc->m_Continuous.size(), neo.signals.size());
        for (const CPar* cont : doc->m_Continuous) {
            auto it = neo.signals.find(cont->m_Name);
            ASSERT_NE(it, neo.signals.end()) << cont->m_Name;
            // The extra sample is the one neo does not give. This check also makes sure that the
            // comparison below does not run past the end of m_Samples.
            ASSERT_EQ(cont->m_Samples.size(), it->second.samples.size() + 1) << cont->m_Name;
            EXPECT_TRUE(std::equal(it->second.samples.begin(), it->second.samples.end(), cont->m_Samples.begin()))
                << cont->m_Name;
            // Goes backwards to the channel's last block in the file, whose final sample must be
            // the one neo left out.
            for (auto k = fixture.blocks.rbegin(); k != fixture.blocks.rend(); ++k) {
                if (k->type == 5 && k->channel == cont->m_Channel) {
                    EXPECT_EQ(cont->m_Samples.back(), k->samples.back()) << cont->m_Name;
                    break;
                }
            }
            EXPECT_NEAR(cont->m_ADFactor, it->second.gain, 1e-15 * std::fabs(it->second.gain)) << cont->m_Name;
        }
        // The gap gives AD02 two fragments at least.
        EXPECT_GE(Find(doc->m_Continuous, "AD02")->m_Timestamps.size(), 2u);

        // Events by channel and value, strobed words as the marker's words.
        for (const auto& [channel, events] : neo.events) {
            // The labels of this channel are the strobed words. The document keeps them as text in
            // the marker's first field, so they are turned into numbers before comparing.
            if (channel == 257) {
                const CPar* strobed = Find(doc->m_Markers, "Strobed");
                ASSERT_NE(strobed, nullptr);
                EXPECT_EQ(strobed->m_Timestamps, events.ts);
                std::vector<int> words;
                for (const std::string& text : strobed->m_SubValues.at(0)->m_Strings)
                    words.push_back(std::stoi(text));
                EXPECT_EQ(words, events.labels);
                continue;
            }
            // neo gives one list per channel, the document one variable per channel and unit.
            // Times 5, 9, 12 with labels 0, 1, 0 become 5, 12 for unit 0 and 9 for unit 1, still
            // in time order.
            std::map<int, std::vector<int32_t>> byUnit;
            for (size_t i = 0; i < events.ts.size(); ++i)
                byUnit[events.labels[i]].push_back(events.ts[i]);
            for (const auto& [unit, ts] : byUnit) {
                const CPar* var = nullptr;
                for (const CPar* e : doc->m_Events)
                    if (e->m_Channel == channel && e->m_Unit == unit)
                        var = e;
                // Stops here if no variable has this channel and unit, as the next line reads
                // through the pointer.
                ASSERT_NE(var, nullptr) << channel << " " << unit;
                EXPECT_EQ(var->m_Timestamps, ts) << var->m_Name;
            }
        }
    }
}

} // namespace

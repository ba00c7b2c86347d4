/*
 * Loads a .ddt recording in one pass; the path overload opens the file and hands it to the
 * overload that works on a byte source. Header fields are checked before they size anything, then
 * each channel gets a variable with its full sample array, and the frames are split among these
 * arrays chunk by chunk. The variables stay in a local list until every sample is read, so a
 * failed or cancelled read adds none to the document, though its time base and comment may be set
 * by then.
 */
#include "io/import/plexon/DdtReader.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>

#include "document/DataFile.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/BinaryReader.h"
#include "io/import/ImportHelpers.h"
#include "platform/AppServices.h"
#include "platform/Format.h"
#include "platform/MemoryStatus.h"
#include "platform/TextCodec.h"

namespace {

constexpr int64_t kHeaderSize = 432;
constexpr int64_t kHdVersion = 0;
constexpr int64_t kHdDataOffset = 4;
constexpr int64_t kHdFrequency = 8;
constexpr int64_t kHdChannels = 16;
constexpr int64_t kHdGain = 44;
constexpr int64_t kHdComment = 48;
constexpr int64_t kHdCommentSize = 128;
constexpr int64_t kHdBitsPerSample = 176;  // version 101 and later
constexpr int64_t kHdChannelGains = 177;   // version 102 and later, 64 of them
constexpr int64_t kHdMaxMagnitude = 242;   // version 103 and later
constexpr int kGainCount = 64;
// More channels than any recorder writes: a header asking for them is damaged.
constexpr int32_t kMaxChannels = 4096;
constexpr int64_t kChunkFrames = 65536;

struct Channel {
    std::string m_Name;
    double m_Gain;
};

void Refuse(const char* text) { GetAppServices().ShowMessage("%s", text); }

} // namespace

int ImportPlexonDdt(CQelDoc& doc, const std::string& path)
{
    CQelFileSource file;
    if (!file.Open(path)) {
        GetAppServices().ShowMessage("Unable to open file %s", path.c_str());
        return 0;
    }
    return ImportPlexonDdt(doc, file, path);
}

int ImportPlexonDdt(CQelDoc& doc, IQelByteSource& file, const std::string& path)
{
    const int64_t size = file.Size();
    CWaitCursor wait;
    // Sizes are compared in whole megabytes with 100 to spare: with 500 available, a 600 MB file
    // passes and a 601 MB file is refused.
    if (QueryMemoryStatus().m_AvailableMB + 100 < size / 1048576) {
        Refuse("File is too big to fit into RAM.");
        return 0;
    }
    CBinaryReader reader(file);
    if (size < kHeaderSize) {
        Refuse("Unable to read doc header");
        return 0;
    }
    std::vector<std::unique_ptr<CPar>> vars;
    std::string problems;
    try {
        const CBinaryRecord h = reader.ReadRecord(kHeaderSize);
        const int32_t version = h.Int32At(kHdVersion);
        const int64_t dataOffset = h.Int32At(kHdDataOffset);
        const double frequency = h.DoubleAt(kHdFrequency);
        const int32_t channels = h.Int32At(kHdChannels);
        // A zero or negative gain counts as 1, since the gain goes into the scale divisor below.
        int32_t gain = h.Int32At(kHdGain);
        if (gain <= 0)
            gain = 1;
        if (channels < 1 || channels > kMaxChannels) {
            GetAppServices().ShowMessage("Unable to import file: invalid number of channels (%d) in the file header",
                                         channels);
            return 0;
        }
        if (dataOffset < kHeaderSize || dataOffset > size) {
            GetAppServices().ShowMessage("Unable to import file: invalid data offset (%lld) in the file header",
                                         static_cast<long long>(dataOffset));
            return 0;
        }
        // The negated comparison also refuses NaN, which a plain test for zero or less would let
        // through.
        if (!(frequency > 0.0) || !std::isfinite(frequency)) {
            Refuse("Unable to import file: invalid sampling frequency in the file header");
            return 0;
        }
        // The division drops a partial last frame: 1000 data bytes of 3 channels give 166 frames
        // and leave 4 bytes over. The count must fit 32 bits because m_EndTick and m_Ends store it
        // so.
        const int64_t n = (size - dataOffset) / (2 * int64_t{channels});
        if (n > std::numeric_limits<int32_t>::max()) {
            Refuse("Unable to import file: the file holds more samples per channel than Velmora can keep "
                   "(2147483647).");
            return 0;
        }
        // Trailing bytes that do not make a whole frame are left, as ever,
        // but the report says the file is cut.
        const int64_t frameBytes = 2 * int64_t{channels};
        if ((size - dataOffset) % frameBytes != 0)
            AddProblemLine(problems,
                           FormatString("File %s ends inside sample frame %lld: the file is cut short, and only its "
                                        "first %lld whole frames (one sample of each of its %d channels) were "
                                        "read.\r\n",
                                        std::filesystem::path(path).filename().string().c_str(),
                                        static_cast<long long>(n + 1), static_cast<long long>(n), channels));
        const int bits = version >= 101 ? h.UInt8At(kHdBitsPerSample) : 12;
        const int maxMagnitude = version >= 103 ? h.Int16At(kHdMaxMagnitude) : 5000;

        doc.m_TimestampFrequency = frequency;
        doc.m_StartTick = 0;
        // Ticks run at the sampling frequency, so one tick is one sample and the end tick equals
        // the samples per channel.
        doc.m_EndTick = static_cast<int32_t>(n);
        doc.m_Comment = DecodeLegacyText(h.TextAt(kHdComment, kHdCommentSize));

        std::vector<Channel> listed;
        if (version >= 102) {
            for (int i = 0; i < kGainCount; ++i) {
                // Entries of 0 and 255 are skipped, and names keep the entry's position: if only
                // entries 1 and 3 are used, the names are Ch01 and Ch03.
                const int channelGain = h.UInt8At(kHdChannelGains + i);
                if (channelGain != 0 && channelGain != 255)
                    listed.push_back({FormatString("Ch%02d", i + 1), static_cast<double>(channelGain) * gain});
            }
        }
        // The list must match the channel count exactly, which also keeps the index below in
        // range. Otherwise channels are numbered from Ch01 in file order and take the header gain
        // alone.
        const bool useList = version >= 102 && static_cast<int32_t>(listed.size()) == channels;
        for (int32_t i = 0; i < channels; ++i) {
            const Channel c = useList ? listed[static_cast<size_t>(i)] : Channel{FormatString("Ch%02d", i + 1), double(gain)};
            auto var = std::make_unique<CPar>(c.m_Name.c_str(), PAR_CONTINUOUS);
            var->m_Value = frequency;
            var->SetSamplingRate(frequency);
            // With 12 bits, a gain of 1 and a magnitude of 5000, the factor is 5000 / 2048, about
            // 2.44 per raw step.
            const double divisor = c.m_Gain * std::ldexp(1.0, bits - 1);
            var->m_ADFactor = divisor > 0.0 && std::isfinite(divisor) ? maxMagnitude / divisor : 1.0;
            // The recording is a single fragment from tick 0; m_Ends holds its first sample index,
            // then the total count.
            var->m_Timestamps = {0};
            var->m_Ends = {0, static_cast<int32_t>(n)};
            var->m_Samples.resize(static_cast<size_t>(n));
            vars.push_back(std::move(var));
        }

        reader.Seek(dataOffset);
        CImportProgress progress;
        std::vector<int16_t> chunk;
        for (int64_t done = 0; done < n;) {
            // The last chunk takes what is left: 100000 frames are read as 65536 and then 34464.
            const int64_t frames = std::min(kChunkFrames, n - done);
            chunk.resize(static_cast<size_t>(frames * channels));
            reader.ReadInt16s(chunk.data(), static_cast<int64_t>(chunk.size()));
            for (int32_t c = 0; c < channels; ++c) {
                int16_t* out = vars[static_cast<size_t>(c)]->m_Samples.data() + done;
                // Channel c starts at index c and recurs every frame: of 3 channels, channel 1
                // takes samples 1, 4, 7.
                const int16_t* in = chunk.data() + c;
                for (int64_t f = 0; f < frames; ++f)
                    out[f] = in[f * channels];
            }
            done += frames;
            if (!progress.Update(static_cast<int>(done * 100 / n)))
                return 0;
        }
    } catch (const std::exception& e) {
        return ReportImportException(e, "Unable to load file", path);
    }
    for (auto& var : vars) {
        var->UpdateSampleStats();
        // Ownership passes to the document here.
        doc.m_Continuous.push_back(var.release());
    }
    CQelDoc::ShowDataReport(problems);
    doc.FinishImport();
    return 1;
}

/*
 * Loads a Stranger data file into a document in two passes. The first reads the file header and
 * each variable header, checks that the data lie within the file and makes an empty variable for
 * each neuron, event or interval entry. The second fills those variables with their tick arrays.
 * Until both passes succeed, a local vector owns the variables, so a failed or cancelled load adds
 * none to the document's lists, though its comment, tick range and frequency may already be set.
 */
#include "io/import/StrangerReader.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <vector>

#include "document/DataFile.h"
#include "document/Par.h"
#include "document/QelDoc.h"
#include "io/BinaryReader.h"
#include "io/StrangerLayout.h"
#include "io/import/ImportHelpers.h"
#include "platform/AppServices.h"
#include "platform/MemoryStatus.h"
#include "platform/TextCodec.h"

namespace {

// Count and offset are 32-bit in the file but kept in 64 bits here, so the byte arithmetic on them
// cannot overflow.
struct StrangerVar {
    std::unique_ptr<CPar> m_Var;
    int32_t m_Kind = 0;
    int64_t m_Count = 0;
    int64_t m_Offset = 0;
};

// count ticks from the offset into a fresh array, without filling it with
// zeros first; a big one is filled on huge pages. Throws on a short read.
void ReadTicks(IQelByteSource& file, int64_t offset, int64_t count, std::vector<int32_t>& out)
{
    out.clear();
    out.reserve(static_cast<size_t>(count));
    // The advice comes after the reserve, when the block exists, and before the first insert
    // writes to it. The inserts stay within the reserved capacity, so the block does not move.
    AdviseHugePages(out.data(), count * 4);
    // Reading goes through a buffer of at most 65536 ticks (256 KB): 150000 ticks arrive as 65536,
    // 65536 and 18928.
    std::vector<int32_t> piece(static_cast<size_t>(std::min<int64_t>(count, 65536)));
    for (int64_t done = 0; done < count;) {
        const int64_t k = std::min<int64_t>(static_cast<int64_t>(piece.size()), count - done);
        const int64_t at = offset + done * 4;
        if (file.ReadAt(at, piece.data(), k * 4) != k * 4)
            throw CBinaryReadError("The file could not be read to its end", at);
        if constexpr (std::endian::native != std::endian::little)
            for (int64_t i = 0; i < k; ++i)
                piece[static_cast<size_t>(i)] = binary::FromLittleEndian(piece[static_cast<size_t>(i)]);
        out.insert(out.end(), piece.begin(), piece.begin() + k);
        done += k;
    }
}

// Text up to the first zero byte within the field.
std::string FieldText(const CBinaryRecord& r, int64_t offset, int64_t width)
{
    return DecodeLegacyText(r.TextAt(offset, width));
}

} // namespace

// Opens the file and hands it to the overload below; the source lives until that call returns.
int ReadStrangerFile(CQelDoc& doc, const std::string& path)
{
    CQelFileSource file;
    if (!file.Open(path)) {
        GetAppServices().ShowMessage("Unable to open file %s", path.c_str());
        return 0;
    }
    return ReadStrangerFile(doc, file, path);
}

int ReadStrangerFile(CQelDoc& doc, IQelByteSource& file, const std::string& path)
{
    using namespace stranger;
    IAppServices& app = GetAppServices();
    const int64_t size = file.Size();
    if (size < kFileHeaderSize) {
        app.ShowMessage("File is too short to be a valid Stranger data file");
        return 0;
    }
    std::vector<StrangerVar> vars;
    try {
        CBinaryReader reader(file);
        const CBinaryRecord h = reader.ReadRecord(kFileHeaderSize);
        // The integer division drops the last three decimal digits, so values that differ only
        // there are accepted alike.
        if (h.Int32At(kMagic) / 1000 != kMagicThousands) {
            app.ShowMessage("Invalid Stranger file.");
            return 0;
        }
        const int32_t tick = h.Int32At(kTickMicroseconds);
        // The tick duration is a divisor below, so zero must stop here.
        if (tick <= 0) {
            app.ShowMessage("Invalid Stranger file: the tick duration (%d microseconds) must be positive.", tick);
            return 0;
        }
        const int32_t varCount = h.Int32At(kVarCount);
        // Widening the count to 64 bits keeps the product from overflowing, and the test bounds
        // the header loop by the file's real size.
        if (varCount < 0 || kFileHeaderSize + kVarHeaderSize * int64_t{varCount} > size) {
            app.ShowMessage("Unable to read var headers");
            return 0;
        }
        doc.m_Comment = FieldText(h, kComment, kCommentSize);
        doc.m_StartTick = h.Int32At(kStartTick);
        doc.m_EndTick = h.Int32At(kEndTick);
        // Ticks per second: a tick of 25 microseconds gives 40000.
        doc.m_TimestampFrequency = 1000000.0 / tick;
        CImportProgress progress;

        for (int32_t i = 0; i < varCount; ++i) {
            const CBinaryRecord v = reader.ReadRecord(kVarHeaderSize);
            StrangerVar s;
            s.m_Kind = v.Int32At(kKind);
            // The whole header record has been read by now, so skipping another kind leaves the
            // reader at the next header.
            if (s.m_Kind != kNeuron && s.m_Kind != kEvent && s.m_Kind != kInterval)
                continue;
            const std::string name = FieldText(v, kName, kNameSize);
            s.m_Count = v.Int32At(kCount);
            s.m_Offset = v.Int32At(kDataOffset);
            // The data must lie inside the file before anything is made for them.
            const int64_t bytes = s.m_Count * (s.m_Kind == kInterval ? 8 : 4);
            // An interval takes 8 bytes, a start and an end, any other item 4: 1000 intervals at
            // offset 5000 need a file of at least 13000 bytes. An empty variable may carry any
            // non-negative offset, since nothing is read for it.
            if (s.m_Count < 0 || s.m_Offset < 0 || (s.m_Count > 0 && s.m_Offset + bytes > size)) {
                app.ShowMessage("Invalid Stranger file: the data of variable %s (%lld items at offset %lld) "
                                "lie outside the file.",
                                name.c_str(), static_cast<long long>(s.m_Count),
                                static_cast<long long>(s.m_Offset));
                return 0;
            }
            const double frequency = doc.m_TimestampFrequency;
            if (s.m_Kind == kInterval) {
                s.m_Var = std::make_unique<CPar>(name.c_str(), PAR_INTERVALS);
                s.m_Var->m_Value = frequency;
            } else {
                s.m_Var = std::make_unique<CPar>(name.c_str(), frequency, 0);
            }
            vars.push_back(std::move(s));
        }

        app.SetCancelFlag(0);
        int handled = 0;
        for (int32_t kind : {kEvent, kNeuron, kInterval}) {
            for (StrangerVar& s : vars) {
                if (s.m_Kind != kind)
                    continue;
                // The percentage is taken over all headers, skipped kinds included, so it may end
                // below 100. A false result means the user cancelled, and the local vector frees
                // what was loaded.
                if (!progress.Update(varCount > 0 ? 100 * handled / varCount : 0))
                    return 0;
                ++handled;
                // An empty variable keeps its empty arrays and still reaches the document.
                if (s.m_Count == 0)
                    continue;
                ReadTicks(file, s.m_Offset, s.m_Count, s.m_Var->m_Timestamps);
                // All starts come first, then all ends: 100 intervals at offset 5000 have starts
                // in bytes 5000 to 5399 and ends from 5400.
                if (kind == kInterval)
                    ReadTicks(file, s.m_Offset + 4 * s.m_Count, s.m_Count, s.m_Var->m_Ends);
            }
        }
        progress.End();
    } catch (const std::exception& e) {
        return ReportImportException(e, "Unable to load file", path);
    }
    // Nothing can be refused any more, so ownership passes to the document's lists, each in the
    // order of the file's headers.
    for (StrangerVar& s : vars) {
        ParList& list = s.m_Kind == kNeuron ? doc.m_Neurons : s.m_Kind == kEvent ? doc.m_Events : doc.m_Intervals;
        list.push_back(s.m_Var.release());
    }
    doc.FinishImport();
    return 1;
}

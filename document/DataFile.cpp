#include "document/DataFile.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <string_view>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "document/Par.h"
#include "platform/Format.h"
#include "platform/Helpers.h"
#include "platform/MemoryPolicy.h"
#include "platform/MemoryStatus.h"
#include "platform/PrivateFolder.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"

static_assert(std::endian::native == std::endian::little, "the data file is little-endian");

namespace {

// Files whose arrays take less than this are read without asking how much
// memory is left (a look at the system's and the cgroup's files).
constexpr int64_t kMemoryCheckBytes = int64_t{1} << 20;

// ---- Field offsets of the file header (544 bytes) ----
constexpr int kFhMagic = 0;
constexpr int kFhVersion = 4;
constexpr int kFhComment = 8;          // char[256]
constexpr int kFhFrequency = 264;
constexpr int kFhStartTick = 272;
constexpr int kFhEndTick = 276;
constexpr int kFhVarCount = 280;
// 284: int32 reserved, 288: 256 bytes reserved

// ---- Field offsets of a variable header (208 bytes) ----
constexpr int kVhKind = 0;
constexpr int kVhVersion = 4;
constexpr int kVhName = 8;             // char[64]
constexpr int kVhDataOffset = 72;
constexpr int kVhCount = 76;
constexpr int kVhChannel = 80;
constexpr int kVhUnit = 84;
// 88: 8 bytes reserved
constexpr int kVhX = 96;
constexpr int kVhY = 104;
constexpr int kVhSamplingRate = 112;
constexpr int kVhADFactor = 120;
constexpr int kVhSampleCount = 128;
constexpr int kVhFieldCount = 132;
constexpr int kVhValueLength = 136;
constexpr int kVhMVOffset = 140;
// 148: 60 bytes reserved

constexpr char kMagic[4] = {'Q', 'E', 'L', '1'};
constexpr int32_t kHeaderVersionPlain = 100;
constexpr int32_t kHeaderVersionChannels = 101;
constexpr int64_t kMaxOffset = std::numeric_limits<int32_t>::max();
constexpr int64_t kBlockLimit = int64_t(1) << 62;

template <class T> T Load(const uint8_t* p, int offset)
{
    T value;
    std::memcpy(&value, p + offset, sizeof(T));
    return value;
}

template <class T> void Store(uint8_t* p, int offset, T value) { std::memcpy(p + offset, &value, sizeof(T)); }

// A text field: up to the first zero byte, decoded when it is not UTF-8.
std::string LoadText(const uint8_t* p, int offset, int width)
{
    const char* s = reinterpret_cast<const char*>(p + offset);
    return DecodeLegacyText(std::string(s, strnlen(s, static_cast<size_t>(width))));
}

// A text as a zero-ended field holds it: up to its first zero byte.
std::string_view FieldText(const std::string& text) { return {text.c_str(), strnlen(text.c_str(), text.size())}; }

// The bytes a text field stores: 8-bit Windows-1252 whenever the text has
// that form, so older readers see the right letters; at most maxBytes.
std::string StoredText(const std::string& text, size_t maxBytes, bool* storedAsUtf8 = nullptr)
{
    return EncodeLegacyText(FieldText(text), maxBytes, storedAsUtf8);
}

size_t StoredLength(const std::string& text, bool* storedAsUtf8 = nullptr)
{
    return EncodedLegacyLength(FieldText(text), storedAsUtf8);
}

void StoreText(uint8_t* p, int offset, int width, const std::string& text)
{
    const std::string bytes = StoredText(text, static_cast<size_t>(width - 1));
    std::memcpy(p + offset, bytes.data(), bytes.size());
}

bool StoredAsUtf8(const std::string& text, size_t maxBytes)
{
    bool utf8 = false;
    StoredText(text, maxBytes, &utf8);
    return utf8;
}

// a * b + acc, or -1 once anything goes negative or past 2^62.
int64_t MulAdd(int64_t acc, int64_t a, int64_t b)
{
    if (acc < 0 || a < 0 || b < 0)
        return -1;
    if (a != 0 && b > (kBlockLimit - acc) / a)
        return -1;
    return acc + a * b;
}

bool IsFloatSampleVersion(int32_t version)
{
    return version == kQelVersionBeta || version == kQelVersionMarkers;
}

// float32 samples of the older versions: truncated towards zero and held
// to the 16-bit range (NaN becomes 0).
int16_t FloatToSample(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 32767.0f)
        return 32767;
    if (value <= -32768.0f)
        return -32768;
    return static_cast<int16_t>(value);
}

CDataFileError Damaged(const std::string& text) { return CDataFileError(CDataFileError::Kind::Damaged, text); }


// The one way in to the bytes of a file being read: every read is checked
// against the file's size; small reads are buffered, arrays go straight
// into their vectors in one read.
class CQelFileCursor {
public:
    explicit CQelFileCursor(IQelByteSource& source) : m_Source(source), m_Size(source.Size()) {}

    int64_t Size() const { return m_Size; }
    int64_t Position() const { return m_Pos; }
    int64_t Remaining() const { return m_Size - m_Pos; }

    void Seek(int64_t position)
    {
        if (position < 0 || position > m_Size)
            throw Damaged("A data offset lies beyond the end of the file");
        m_Pos = position;
    }

    // Throws when fewer than n bytes are left.
    void Need(int64_t n, const char* what) const
    {
        if (n < 0 || n > Remaining())
            throw Damaged(FormatString("The file ends inside %s", what));
    }

    void ReadBytes(void* dst, int64_t n, const char* what)
    {
        Need(n, what);
        auto* out = static_cast<uint8_t*>(dst);
        while (n > 0) {
            if (m_Pos >= m_BufStart && m_Pos < m_BufStart + m_BufLen) {
                int64_t k = std::min(n, m_BufStart + m_BufLen - m_Pos);
                std::memcpy(out, m_Buf.data() + (m_Pos - m_BufStart), static_cast<size_t>(k));
                out += k;
                m_Pos += k;
                n -= k;
            } else if (n >= kBufferSize) {
                FillFromSource(out, n);
                m_Pos += n;
                return;
            } else {
                int64_t want = std::min<int64_t>(kBufferSize, Remaining());
                if (static_cast<int64_t>(m_Buf.size()) < want)
                    m_Buf.resize(static_cast<size_t>(want));
                m_BufStart = m_Pos;
                m_BufLen = 0;
                FillFromSource(m_Buf.data(), want);
                m_BufLen = want;
            }
        }
    }

    // Sizes the array to count elements (with room for `extra` more, which
    // the caller appends) and fills it; the size is checked against the
    // bytes left before anything is allocated.
    template <class T> void ReadArray(std::vector<T>& array, int64_t count, const char* what, int64_t extra = 0)
    {
        if (count < 0 || count > Remaining() / static_cast<int64_t>(sizeof(T)))
            throw Damaged(FormatString("The file ends inside %s", what));
        // A vector zeroes whatever resize adds; appending a range is the
        // one way to grow it without that extra pass. So each piece is read
        // into a buffer that stays in the cache and appended from there.
        array.clear();
        array.reserve(static_cast<size_t>(count + extra));
        // The array's pages come in with one call (on huge pages where the
        // system gives them) rather than a fault each as the pieces land. In
        // the heap prepared for the file's arrays they are in place already
        // and this costs next to nothing.
        const int64_t bytes = count * static_cast<int64_t>(sizeof(T));
        if (bytes >= kPopulateBytes)
            PopulatePages(array.data(), static_cast<size_t>(bytes));
        std::vector<T> piece(static_cast<size_t>(std::min(count, kArrayPieceBytes / static_cast<int64_t>(sizeof(T)))));
        for (int64_t done = 0; done < count;) {
            const int64_t k = std::min(static_cast<int64_t>(piece.size()), count - done);
            ReadBytes(piece.data(), k * static_cast<int64_t>(sizeof(T)), what);
            array.insert(array.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(k));
            done += k;
        }
    }

private:
    static constexpr int64_t kBufferSize = 64 * 1024;
    static constexpr int64_t kArrayPieceBytes = 256 * 1024;
    // Smaller arrays take a few faults at most, fewer than a call costs.
    static constexpr int64_t kPopulateBytes = 64 * 1024;

    void FillFromSource(uint8_t* dst, int64_t n)
    {
        int64_t offset = m_Pos;
        while (n > 0) {
            int64_t got = m_Source.ReadAt(offset, dst, n);
            if (got <= 0)
                throw CDataFileError(CDataFileError::Kind::Io, "The file could not be read to its end");
            dst += got;
            offset += got;
            n -= got;
        }
    }

    IQelByteSource& m_Source;
    int64_t m_Size;
    int64_t m_Pos = 0;
    std::vector<uint8_t> m_Buf;
    int64_t m_BufStart = 0;
    int64_t m_BufLen = 0;
};

} // namespace

bool HasQelMagic(const uint8_t* p) { return std::memcmp(p + kFhMagic, kMagic, 4) == 0; }

QelFileHeader DecodeFileHeader(const uint8_t* p)
{
    QelFileHeader h;
    h.m_Version = Load<int32_t>(p, kFhVersion);
    h.m_Comment = LoadText(p, kFhComment, kQelCommentField);
    h.m_TimestampFrequency = Load<double>(p, kFhFrequency);
    h.m_StartTick = Load<int32_t>(p, kFhStartTick);
    h.m_EndTick = Load<int32_t>(p, kFhEndTick);
    h.m_VarCount = Load<int32_t>(p, kFhVarCount);
    return h;
}

QelVarHeader DecodeVarHeader(const uint8_t* p)
{
    QelVarHeader h;
    h.m_Kind = Load<int32_t>(p, kVhKind);
    h.m_HeaderVersion = Load<int32_t>(p, kVhVersion);
    h.m_Name = LoadText(p, kVhName, kQelNameField);
    h.m_DataOffset = Load<int32_t>(p, kVhDataOffset);
    h.m_Count = Load<int32_t>(p, kVhCount);
    h.m_Channel = Load<int32_t>(p, kVhChannel);
    h.m_Unit = Load<int32_t>(p, kVhUnit);
    h.m_X = Load<double>(p, kVhX);
    h.m_Y = Load<double>(p, kVhY);
    h.m_SamplingRate = Load<double>(p, kVhSamplingRate);
    h.m_ADFactor = Load<double>(p, kVhADFactor);
    h.m_SampleCount = Load<int32_t>(p, kVhSampleCount);
    h.m_FieldCount = Load<int32_t>(p, kVhFieldCount);
    h.m_ValueLength = Load<int32_t>(p, kVhValueLength);
    h.m_MVOffset = Load<double>(p, kVhMVOffset);
    return h;
}

namespace {

double PositionOrZero(double v) { return (v >= 0.0 && v <= 100.0) ? v : 0.0; }

// Files whose arrays take less of the heap than this are read without
// preparing it.
constexpr int64_t kPrepareHeapBytes = int64_t{8} << 20;

// Bytes that an array of `bytes` takes from the heap: one of its own mapping
// takes none.
int64_t HeapBytes(int64_t bytes) { return bytes < static_cast<int64_t>(kOwnMappingBytes) ? bytes : 0; }

// The heap bytes of a variable's arrays, as its header sizes them (a marker
// value is a string object besides its text).
int64_t HeapArrayBytes(const QelVarHeader& h)
{
    const int64_t n = h.m_Count;
    switch (h.m_Kind) {
    case QELVAR_NEURON:
    case QELVAR_EVENT:
        return HeapBytes(4 * n);
    case QELVAR_INTERVAL:
        return 2 * HeapBytes(4 * n);
    case QELVAR_WAVEFORM:
        return HeapBytes(4 * n) + HeapBytes(2 * n * int64_t{h.m_SampleCount});
    case QELVAR_POPVECTOR:
        return HeapBytes(8 * n);
    case QELVAR_CONTINUOUS:
        return HeapBytes(4 * n) + HeapBytes(4 * (n + 1)) + HeapBytes(2 * int64_t{h.m_SampleCount});
    case QELVAR_MARKER:
        return HeapBytes(4 * n) +
               int64_t{h.m_FieldCount} * HeapBytes(n * static_cast<int64_t>(sizeof(std::string)));
    default:
        return 0;
    }
}

// A variable with its header, ready for its data.
struct Pending {
    QelVarHeader header;
    CPar* var;
};

std::unique_ptr<CPar> MakeVariable(const QelVarHeader& h, double frequency)
{
    const char* name = h.m_Name.c_str();
    const bool channels = h.m_HeaderVersion > kHeaderVersionPlain;
    std::unique_ptr<CPar> var;
    switch (h.m_Kind) {
    case QELVAR_NEURON:
        var = std::make_unique<CPar>(name, frequency, 0);
        var->m_X = PositionOrZero(h.m_X);
        var->m_Y = PositionOrZero(h.m_Y);
        if (channels) {
            var->m_Channel = h.m_Channel;
            var->m_Unit = h.m_Unit;
        }
        break;
    case QELVAR_EVENT:
    case QELVAR_MARKER:
        var = std::make_unique<CPar>(name, frequency, 0);
        if (h.m_Kind == QELVAR_MARKER) {
            var->m_MaxLength = h.m_ValueLength;
            for (int32_t f = 0; f < h.m_FieldCount; ++f)
                var->m_SubValues.push_back(new CPar("temp", 0, 0.0, 1.0, 0));
        }
        break;
    case QELVAR_INTERVAL:
        var = std::make_unique<CPar>(name, PAR_INTERVALS);
        var->m_Value = frequency;
        break;
    case QELVAR_WAVEFORM:
    case QELVAR_CONTINUOUS:
        var = std::make_unique<CPar>(name, h.m_Kind == QELVAR_WAVEFORM ? PAR_WAVEFORMS : PAR_CONTINUOUS);
        var->m_Value = frequency;
        var->m_Y = h.m_SamplingRate;
        var->m_ADFactor = h.m_ADFactor;
        var->m_MVOffset = h.m_MVOffset;
        if (h.m_Kind == QELVAR_WAVEFORM) {
            var->m_PointsPerWave = h.m_SampleCount;
            if (channels) {
                var->m_Channel = h.m_Channel;
                var->m_Unit = h.m_Unit;
            }
        }
        break;
    case QELVAR_POPVECTOR:
        var = std::make_unique<CPar>(name, PAR_POPVECTOR);
        break;
    default:
        break;
    }
    return var;
}

void ReadContinuousSamples(CQelFileCursor& cur, CPar& var, int64_t total, bool asFloat)
{
    if (!asFloat) {
        cur.ReadArray(var.m_Samples, total, "the samples of a continuous variable");
        return;
    }
    if (total > cur.Remaining() / 4)
        throw Damaged("The file ends inside the samples of a continuous variable");
    var.m_Samples.resize(static_cast<size_t>(total));
    // Converted chunk by chunk, so the float copy never exists whole.
    std::vector<float> chunk(static_cast<size_t>(std::min<int64_t>(total, 16384)));
    for (int64_t done = 0; done < total;) {
        int64_t k = std::min<int64_t>(total - done, static_cast<int64_t>(chunk.size()));
        cur.ReadBytes(chunk.data(), k * 4, "the samples of a continuous variable");
        for (int64_t i = 0; i < k; ++i)
            var.m_Samples[static_cast<size_t>(done + i)] = FloatToSample(chunk[static_cast<size_t>(i)]);
        done += k;
    }
}

void ReadBlock(CQelFileCursor& cur, const QelVarHeader& h, CPar& var, int32_t version)
{
    const int64_t n = h.m_Count;
    // An empty block's offset is never used, whatever it says.
    if (QelBlockSize(h, version) > 0)
        cur.Seek(h.m_DataOffset);
    switch (h.m_Kind) {
    case QELVAR_NEURON:
    case QELVAR_EVENT:
        cur.ReadArray(var.m_Timestamps, n, "timestamps");
        break;
    case QELVAR_INTERVAL:
        cur.ReadArray(var.m_Timestamps, n, "interval starts");
        cur.ReadArray(var.m_Ends, n, "interval ends");
        break;
    case QELVAR_WAVEFORM:
        cur.ReadArray(var.m_Timestamps, n, "waveform timestamps");
        cur.ReadArray(var.m_Samples, n * h.m_SampleCount, "waveform samples");
        break;
    case QELVAR_POPVECTOR:
        cur.ReadArray(var.m_Values, n, "population vector weights");
        break;
    case QELVAR_CONTINUOUS: {
        const int64_t total = h.m_SampleCount;
        cur.ReadArray(var.m_Timestamps, n, "fragment timestamps");
        cur.ReadArray(var.m_Ends, n, "fragment start indexes", 1);
        // Fragments must lie inside the samples, in order.
        int32_t previous = 0;
        for (int32_t start : var.m_Ends) {
            if (start < previous || start > total)
                throw Damaged(FormatString("The fragments of continuous variable '%s' lie outside its samples",
                                           var.m_Name.c_str()));
            previous = start;
        }
        ReadContinuousSamples(cur, var, total, IsFloatSampleVersion(version));
        var.m_Ends.push_back(static_cast<int32_t>(total));
        break;
    }
    case QELVAR_MARKER: {
        cur.ReadArray(var.m_Timestamps, n, "marker timestamps");
        const int64_t length = h.m_ValueLength;
        // The length is only bounded by the file when there are values.
        std::vector<char> value;
        if (n > 0 && !var.m_SubValues.empty()) {
            cur.Need(length, "marker values");
            value.assign(static_cast<size_t>(length) + 1, 0);
        }
        uint8_t name[kQelNameField];
        for (CPar* field : var.m_SubValues) {
            cur.ReadBytes(name, kQelNameField, "a marker field name");
            field->m_Name = LoadText(name, 0, kQelNameField);
            cur.Need(MulAdd(0, n, length), "marker values");
            field->m_Strings.reserve(static_cast<size_t>(n));
            for (int64_t i = 0; i < n; ++i) {
                cur.ReadBytes(value.data(), length, "marker values");
                field->m_Strings.push_back(DecodeLegacyText(std::string(value.data(), strnlen(value.data(), static_cast<size_t>(length)))));
            }
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Layout

void EncodeFileHeader(const QelFileHeader& h, uint8_t* p)
{
    std::memset(p, 0, kQelFileHeaderSize);
    std::memcpy(p + kFhMagic, kMagic, 4);
    Store<int32_t>(p, kFhVersion, h.m_Version);
    StoreText(p, kFhComment, kQelCommentField, h.m_Comment);
    Store<double>(p, kFhFrequency, h.m_TimestampFrequency);
    Store<int32_t>(p, kFhStartTick, h.m_StartTick);
    Store<int32_t>(p, kFhEndTick, h.m_EndTick);
    Store<int32_t>(p, kFhVarCount, h.m_VarCount);
}

void EncodeVarHeader(const QelVarHeader& h, uint8_t* p)
{
    std::memset(p, 0, kQelVarHeaderSize);
    Store<int32_t>(p, kVhKind, h.m_Kind);
    Store<int32_t>(p, kVhVersion, h.m_HeaderVersion);
    StoreText(p, kVhName, kQelNameField, h.m_Name);
    Store<int32_t>(p, kVhDataOffset, h.m_DataOffset);
    Store<int32_t>(p, kVhCount, h.m_Count);
    Store<int32_t>(p, kVhChannel, h.m_Channel);
    Store<int32_t>(p, kVhUnit, h.m_Unit);
    Store<double>(p, kVhX, h.m_X);
    Store<double>(p, kVhY, h.m_Y);
    Store<double>(p, kVhSamplingRate, h.m_SamplingRate);
    Store<double>(p, kVhADFactor, h.m_ADFactor);
    Store<int32_t>(p, kVhSampleCount, h.m_SampleCount);
    Store<int32_t>(p, kVhFieldCount, h.m_FieldCount);
    Store<int32_t>(p, kVhValueLength, h.m_ValueLength);
    Store<double>(p, kVhMVOffset, h.m_MVOffset);
}

int64_t QelBlockSize(const QelVarHeader& h, int32_t fileVersion)
{
    const int64_t n = h.m_Count;
    switch (h.m_Kind) {
    case QELVAR_NEURON:
    case QELVAR_EVENT:
        return MulAdd(0, n, 4);
    case QELVAR_INTERVAL:
    case QELVAR_POPVECTOR:
        return MulAdd(0, n, 8);
    case QELVAR_WAVEFORM:
        return MulAdd(MulAdd(0, n, 4), MulAdd(0, n, h.m_SampleCount), 2);
    case QELVAR_CONTINUOUS:
        return MulAdd(MulAdd(0, n, 8), h.m_SampleCount, IsFloatSampleVersion(fileVersion) ? 4 : 2);
    case QELVAR_MARKER:
        return MulAdd(MulAdd(0, n, 4), h.m_FieldCount, MulAdd(kQelNameField, n, h.m_ValueLength));
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Sources and sinks

int64_t CQelMemorySource::ReadAt(int64_t offset, void* dst, int64_t n)
{
    if (offset < 0 || n < 0 || offset >= static_cast<int64_t>(m_Size))
        return 0;
    int64_t k = std::min<int64_t>(n, static_cast<int64_t>(m_Size) - offset);
    std::memcpy(dst, m_Data + offset, static_cast<size_t>(k));
    return k;
}

CQelFileSource::~CQelFileSource()
{
    if (m_Fd >= 0)
        ::close(m_Fd);
}

bool CQelFileSource::Open(const std::string& path)
{
    int fd = OpenRegularFileForReading(path, &m_NotRegular);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    if (m_Fd >= 0)
        ::close(m_Fd);
    m_Fd = fd;
    m_Size = static_cast<int64_t>(st.st_size);
    return true;
}

int64_t CQelFileSource::ReadAt(int64_t offset, void* dst, int64_t n)
{
    int64_t total = 0;
    auto* out = static_cast<uint8_t*>(dst);
    while (n > 0) {
        // One call of the full size; the kernel may still return less.
        ssize_t got = ::pread(m_Fd, out, static_cast<size_t>(n), static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        out += got;
        offset += got;
        n -= got;
        total += got;
    }
    return total;
}

void CQelMemorySink::Write(const void* data, int64_t n)
{
    const auto* p = static_cast<const uint8_t*>(data);
    m_Bytes.insert(m_Bytes.end(), p, p + n);
}

void CQelHashingSink::Write(const void* data, int64_t n)
{
    if (n <= 0)
        return;
    m_Hash.Add(data, static_cast<size_t>(n));
    m_Size += n;
}

// ---------------------------------------------------------------------------
// Reader

void CDataFileReader::Read(IQelByteSource& source, QelFileContents& out)
{
    CQelFileCursor cur(source);
    QelFileContents result;

    uint8_t fileHeader[kQelFileHeaderSize];
    if (cur.Size() < kQelFileHeaderSize)
        throw CDataFileError(CDataFileError::Kind::Refused, "Unable to read data file header.");
    cur.ReadBytes(fileHeader, kQelFileHeaderSize, "the file header");
    if (!HasQelMagic(fileHeader))
        throw CDataFileError(CDataFileError::Kind::NotQelFile, "not a data file");
    QelFileHeader& fh = result.m_Header;
    fh = DecodeFileHeader(fileHeader);
    const int32_t version = fh.m_Version;
    if (version == kQelVersionBeta && m_OnNotice)
        m_OnNotice("This is a beta file version. Markers will be ignored.");
    if (version < kQelVersionMin || version > kQelVersionMax)
        throw CDataFileError(CDataFileError::Kind::Refused,
                             FormatString("File version (%d) is not supported by this version of Velmora.\n"
                                          "Please check Velmora web site for updates.",
                                          version));

    // Every time in the document is converted with it.
    if (!std::isfinite(fh.m_TimestampFrequency) || fh.m_TimestampFrequency <= 0.0)
        throw Damaged("The timestamp frequency of the file is not a positive number");

    const int64_t n = fh.m_VarCount;
    if (n < 0 || n > cur.Remaining() / kQelVarHeaderSize)
        throw CDataFileError(CDataFileError::Kind::Refused, "Unable to read variable header.");

    std::vector<Pending> pending;
    pending.reserve(static_cast<size_t>(n));
    const int64_t dataStart = kQelFileHeaderSize + n * kQelVarHeaderSize;
    int64_t dataBytes = 0;
    int64_t memoryBytes = 0;
    int64_t heapBytes = 0; // of the arrays the heap will hold
    std::vector<std::pair<int64_t, int64_t>> blocks; // offset and size of each non-empty block
    uint8_t varHeader[kQelVarHeaderSize];
    for (int64_t i = 0; i < n; ++i) {
        cur.ReadBytes(varHeader, kQelVarHeaderSize, "the variable headers");
        QelVarHeader h = DecodeVarHeader(varHeader);
        if (h.m_Kind < 0 || h.m_Kind >= kQelKindCount)
            continue;
        if (h.m_Kind == QELVAR_MARKER && version == kQelVersionBeta)
            continue;
        if (h.m_Count < 0 || (h.m_Kind == QELVAR_WAVEFORM && h.m_SampleCount < 0)
            || (h.m_Kind == QELVAR_CONTINUOUS && h.m_SampleCount < 0)
            || (h.m_Kind == QELVAR_MARKER && (h.m_FieldCount < 0 || h.m_ValueLength < 0)))
            throw Damaged(FormatString("The header of variable '%s' holds a negative count", h.m_Name.c_str()));
        // Every stored marker value takes at least its closing zero byte.
        if (h.m_Kind == QELVAR_MARKER && h.m_ValueLength < 1 && h.m_FieldCount > 0 && h.m_Count > 0)
            throw Damaged(FormatString("The marker values of variable '%s' have no length", h.m_Name.c_str()));
        const int64_t block = QelBlockSize(h, version);
        if (block < 0 || (block > 0 && (h.m_DataOffset < dataStart || block > cur.Size() - h.m_DataOffset)))
            throw Damaged(FormatString("The data of variable '%s' lie outside the file", h.m_Name.c_str()));
        // Blocks of a sound file never share bytes, so together they fit in
        // the data area; this also bounds what the arrays may take.
        dataBytes += block;
        if (dataBytes > cur.Size() - dataStart)
            throw Damaged("The data blocks of the variables overlap");
        if (block > 0)
            blocks.push_back({h.m_DataOffset, block});
        // In memory each value takes what it takes in the file, but a marker
        // value is a string object of its own.
        memoryBytes += block;
        if (h.m_Kind == QELVAR_MARKER)
            memoryBytes += int64_t{h.m_FieldCount} * h.m_Count * static_cast<int64_t>(sizeof(std::string));
        heapBytes += HeapArrayBytes(h);
        std::unique_ptr<CPar> var = MakeVariable(h, fh.m_TimestampFrequency);
        var->m_FileOffset = h.m_DataOffset;
        pending.push_back({h, var.get()});
        result.m_Vars[static_cast<size_t>(h.m_Kind)].push_back(std::move(var));
    }

    // A block that begins inside another would give one variable the
    // bytes of the other.
    if (!std::is_sorted(blocks.begin(), blocks.end()))
        std::sort(blocks.begin(), blocks.end());
    for (size_t i = 1; i < blocks.size(); ++i)
        if (blocks[i].first < blocks[i - 1].first + blocks[i - 1].second)
            throw Damaged("The data blocks of the variables overlap");

    // A file whose data will not fit in the memory the program may still
    // take (the system's, or a container's limit, where the kernel would end
    // the program) is refused before any of it is read, as an allocation
    // would fail under an address-space limit.
    // The gate keeps its margin here too.
    if (memoryBytes >= kMemoryCheckBytes)
        AskForRoom(memoryBytes);

    // The variables' arrays are often hundreds of blocks of a few MB, under
    // the size that gets a mapping of its own: taken one by one from the
    // heap, each of their 4 kB pages would cost a fault when first written.
    // So the heap brings in their whole size at once, on huge pages, and
    // the arrays are carved from it as they are read (within the memory
    // policy's share; what it leaves out comes in array by array).
    if (heapBytes >= kPrepareHeapBytes)
        PrepareHeap(static_cast<size_t>(heapBytes) + static_cast<size_t>(heapBytes / 32) + (size_t{1} << 20));

    // Data in the order of the document's lists.
    constexpr int32_t kListOrder[kQelKindCount] = {QELVAR_NEURON,    QELVAR_EVENT,      QELVAR_INTERVAL,
                                                   QELVAR_WAVEFORM,  QELVAR_POPVECTOR,  QELVAR_CONTINUOUS,
                                                   QELVAR_MARKER};
    int64_t done = 0;
    int lastPercent = -1;
    for (int32_t kind : kListOrder) {
        for (const Pending& p : pending) {
            if (p.header.m_Kind != kind)
                continue;
            // Told once per percent: a file of many small variables would
            // spend more time on the clock than on its data.
            const int percent = static_cast<int>(done * 100 / std::max<int64_t>(n, 1));
            if (m_OnProgress && percent != lastPercent)
                m_OnProgress(percent);
            lastPercent = percent;
            ReadBlock(cur, p.header, *p.var, version);
            ++done;
        }
    }
    out = std::move(result);
}

// ---------------------------------------------------------------------------
// Writer

int32_t CDataFileWriter::ChooseVersion(const QelWriteSource& source)
{
    auto count = [&source](int kind) {
        const std::vector<CPar*>* list = source.m_Lists[static_cast<size_t>(kind)];
        return list ? list->size() : size_t(0);
    };
    int32_t version = kQelVersionBase;
    if (count(QELVAR_MARKER) > 0)
        version = count(QELVAR_CONTINUOUS) > 0 ? kQelVersionContinuous : kQelVersionMarkers;
    for (int kind : {QELVAR_WAVEFORM, QELVAR_CONTINUOUS}) {
        const std::vector<CPar*>* list = source.m_Lists[static_cast<size_t>(kind)];
        if (list && std::any_of(list->begin(), list->end(), [](const CPar* v) { return v->m_MVOffset != 0.0; }))
            version = kQelVersionOffsets;
    }
    return version;
}

double CDataFileWriter::EstimateSize(const QelWriteSource& source)
{
    double size = static_cast<double>(kQelFileHeaderSize);
    for (int32_t kind = 0; kind < kQelKindCount; ++kind) {
        const std::vector<CPar*>* list = source.m_Lists[static_cast<size_t>(kind)];
        if (!list)
            continue;
        for (const CPar* var : *list) {
            if (!var)
                continue;
            const double n = static_cast<double>(var->m_Timestamps.size());
            double block = 0.0;
            switch (kind) {
            case QELVAR_NEURON:
            case QELVAR_EVENT:
                block = 4.0 * n;
                break;
            case QELVAR_INTERVAL:
                block = 8.0 * n;
                break;
            case QELVAR_WAVEFORM:
                block = 2.0 * n * (static_cast<double>(var->m_PointsPerWave) + 2.0);
                break;
            case QELVAR_POPVECTOR:
                block = 8.0 * static_cast<double>(var->m_Values.size());
                break;
            case QELVAR_CONTINUOUS:
                block = 2.0 * (static_cast<double>(var->m_Samples.size()) + 4.0 * n);
                break;
            case QELVAR_MARKER: {
                size_t longest = 0;
                for (const CPar* field : var->m_SubValues)
                    for (const std::string& s : field->m_Strings)
                        longest = std::max(longest, StoredLength(s));
                const double fields = static_cast<double>(var->m_SubValues.size());
                block = 4.0 * n + fields * (kQelNameField + n * static_cast<double>(longest + 1));
                break;
            }
            default:
                break;
            }
            size += static_cast<double>(kQelVarHeaderSize) + block;
        }
    }
    return size;
}

namespace {

CDataFileError Unsaveable(const CPar& var, const char* what)
{
    return CDataFileError(CDataFileError::Kind::Refused,
                          FormatString("Unable to save file: variable '%s' %s.", var.m_Name.c_str(), what));
}

int32_t CountOf(const CPar& var, size_t size)
{
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw Unsaveable(var, "holds too many values for a Velmora data file");
    return static_cast<int32_t>(size);
}

// The header of one variable, after checking what the layout relies on.
// Texts that must be stored as UTF-8 are named in utf8Texts.
QelVarHeader MakeVarHeader(CPar& var, int32_t kind, std::vector<std::string>& utf8Texts)
{
    if (StoredAsUtf8(var.m_Name, kQelNameField - 1))
        utf8Texts.push_back(FormatString("variable '%s'", var.m_Name.c_str()));
    QelVarHeader h;
    h.m_Kind = kind;
    h.m_HeaderVersion = (kind == QELVAR_NEURON || kind == QELVAR_WAVEFORM) ? kHeaderVersionChannels
                                                                           : kHeaderVersionPlain;
    h.m_Name = var.m_Name;
    h.m_Count = CountOf(var, kind == QELVAR_POPVECTOR ? var.m_Values.size() : var.m_Timestamps.size());
    const size_t n = static_cast<size_t>(h.m_Count);
    switch (kind) {
    case QELVAR_NEURON:
        h.m_Channel = var.m_Channel;
        h.m_Unit = var.m_Unit;
        h.m_X = var.m_X;
        h.m_Y = var.m_Y;
        break;
    case QELVAR_INTERVAL:
        if (var.m_Ends.size() != n)
            throw Unsaveable(var, "has different numbers of interval starts and ends");
        break;
    case QELVAR_WAVEFORM:
        h.m_Channel = var.m_Channel;
        h.m_Unit = var.m_Unit;
        h.m_SamplingRate = var.m_Y;
        h.m_ADFactor = var.m_ADFactor;
        h.m_MVOffset = var.m_MVOffset;
        h.m_SampleCount = var.m_PointsPerWave;
        if (var.m_PointsPerWave < 0 || var.m_Samples.size() != n * static_cast<size_t>(var.m_PointsPerWave))
            throw Unsaveable(var, "does not hold one full waveform per timestamp");
        break;
    case QELVAR_CONTINUOUS: {
        h.m_SamplingRate = var.m_Y;
        h.m_ADFactor = var.m_ADFactor;
        h.m_MVOffset = var.m_MVOffset;
        h.m_SampleCount = CountOf(var, var.m_Samples.size());
        bool ordered = var.m_Ends.size() >= n;
        int32_t previous = 0;
        for (size_t i = 0; ordered && i < n; ++i) {
            ordered = var.m_Ends[i] >= previous && var.m_Ends[i] <= h.m_SampleCount;
            previous = var.m_Ends[i];
        }
        if (!ordered)
            throw Unsaveable(var, "has fragments outside its samples");
        break;
    }
    case QELVAR_MARKER: {
        h.m_FieldCount = CountOf(var, var.m_SubValues.size());
        size_t longest = 0;
        for (const CPar* field : var.m_SubValues) {
            if (field->m_Strings.size() != n)
                throw Unsaveable(var, "does not hold one value per timestamp in every field");
            bool utf8 = StoredAsUtf8(field->m_Name, kQelNameField - 1);
            for (const std::string& s : field->m_Strings) {
                bool valueUtf8 = false;
                longest = std::max(longest, StoredLength(s, &valueUtf8));
                utf8 = utf8 || valueUtf8;
            }
            if (utf8)
                utf8Texts.push_back(
                    FormatString("field '%s' of marker '%s'", field->m_Name.c_str(), var.m_Name.c_str()));
        }
        h.m_ValueLength = CountOf(var, longest + 1);
        break;
    }
    default:
        break;
    }
    return h;
}

class CBufferedSink {
public:
    explicit CBufferedSink(IQelByteSink& sink) : m_Sink(sink) {}
    void Write(const void* data, int64_t n)
    {
        if (n <= 0)
            return;
        if (static_cast<int64_t>(m_Buf.size()) + n > kSize)
            Flush();
        if (n >= kSize) {
            m_Sink.Write(data, n);
            return;
        }
        const auto* p = static_cast<const uint8_t*>(data);
        m_Buf.insert(m_Buf.end(), p, p + n);
    }
    template <class T> void WriteArray(const T* data, size_t count)
    {
        Write(data, static_cast<int64_t>(count * sizeof(T)));
    }
    void Flush()
    {
        if (!m_Buf.empty())
            m_Sink.Write(m_Buf.data(), static_cast<int64_t>(m_Buf.size()));
        m_Buf.clear();
    }

private:
    static constexpr int64_t kSize = 256 * 1024;
    IQelByteSink& m_Sink;
    std::vector<uint8_t> m_Buf;
};

} // namespace

CDataFileWriter::CDataFileWriter(const QelWriteSource& source)
{
    m_Header.m_Version = ChooseVersion(source);
    m_Header.m_Comment = source.m_Comment;
    m_Header.m_TimestampFrequency = source.m_TimestampFrequency;
    m_Header.m_StartTick = source.m_StartTick;
    m_Header.m_EndTick = source.m_EndTick;
    if (StoredAsUtf8(m_Header.m_Comment, kQelCommentField - 1))
        m_Utf8Texts.push_back("the comment");

    for (int32_t kind = 0; kind < kQelKindCount; ++kind) {
        const std::vector<CPar*>* list = source.m_Lists[static_cast<size_t>(kind)];
        if (!list)
            continue;
        for (CPar* var : *list) {
            if (var)
                m_Entries.push_back({var, kind});
        }
    }
    if (m_Entries.size() > static_cast<size_t>((kMaxOffset - kQelFileHeaderSize) / kQelVarHeaderSize))
        throw CDataFileError(CDataFileError::Kind::Refused,
                             "Unable to save file: the document holds too many variables for a Velmora data file.");
    m_Header.m_VarCount = static_cast<int32_t>(m_Entries.size());

    int64_t offset = kQelFileHeaderSize + kQelVarHeaderSize * static_cast<int64_t>(m_Entries.size());
    for (const Entry& e : m_Entries) {
        QelVarHeader h = MakeVarHeader(*e.var, e.kind, m_Utf8Texts);
        // Offsets are stored in 32 bits; wrapping them would corrupt the file.
        if (offset > kMaxOffset)
            throw CDataFileError(CDataFileError::Kind::Refused,
                                 FormatString("Unable to save file: the data are too large for a Velmora data file "
                                              "(the data of variable '%s' would begin beyond 2 GB).",
                                              e.var->m_Name.c_str()));
        h.m_DataOffset = static_cast<int32_t>(offset);
        const int64_t block = QelBlockSize(h, m_Header.m_Version);
        if (block < 0)
            throw Unsaveable(*e.var, "holds too much data for a Velmora data file");
        offset += block;
        m_VarHeaders.push_back(std::move(h));
    }
    m_FileSize = offset;
}

void CDataFileWriter::Write(IQelByteSink& rawSink)
{
    CBufferedSink sink(rawSink);
    uint8_t buffer[kQelFileHeaderSize];
    EncodeFileHeader(m_Header, buffer);
    sink.Write(buffer, kQelFileHeaderSize);
    for (const QelVarHeader& h : m_VarHeaders) {
        EncodeVarHeader(h, buffer);
        sink.Write(buffer, kQelVarHeaderSize);
    }

    const int total = static_cast<int>(m_Entries.size());
    std::vector<char> value;
    for (int i = 0; i < total; ++i) {
        CPar& var = *m_Entries[static_cast<size_t>(i)].var;
        const QelVarHeader& h = m_VarHeaders[static_cast<size_t>(i)];
        if (m_OnProgress && !m_OnProgress(i, total, h.m_Kind != QELVAR_POPVECTOR))
            throw CDataFileError(CDataFileError::Kind::Cancelled, "Saving was cancelled.");
        const size_t n = static_cast<size_t>(h.m_Count);
        switch (h.m_Kind) {
        case QELVAR_NEURON:
        case QELVAR_EVENT:
            sink.WriteArray(var.m_Timestamps.data(), n);
            break;
        case QELVAR_INTERVAL:
            sink.WriteArray(var.m_Timestamps.data(), n);
            sink.WriteArray(var.m_Ends.data(), n);
            break;
        case QELVAR_WAVEFORM:
            sink.WriteArray(var.m_Timestamps.data(), n);
            sink.WriteArray(var.m_Samples.data(), var.m_Samples.size());
            break;
        case QELVAR_POPVECTOR:
            sink.WriteArray(var.m_Values.data(), n);
            break;
        case QELVAR_CONTINUOUS:
            sink.WriteArray(var.m_Timestamps.data(), n);
            sink.WriteArray(var.m_Ends.data(), n);
            sink.WriteArray(var.m_Samples.data(), var.m_Samples.size());
            break;
        case QELVAR_MARKER: {
            var.m_MaxLength = h.m_ValueLength;
            sink.WriteArray(var.m_Timestamps.data(), n);
            value.assign(static_cast<size_t>(h.m_ValueLength), 0);
            uint8_t name[kQelNameField];
            for (const CPar* field : var.m_SubValues) {
                std::memset(name, 0, sizeof(name));
                StoreText(name, 0, kQelNameField, field->m_Name);
                sink.Write(name, kQelNameField);
                for (const std::string& s : field->m_Strings) {
                    std::fill(value.begin(), value.end(), 0);
                    const std::string bytes = StoredText(s, value.size() - 1);
                    std::memcpy(value.data(), bytes.data(), bytes.size());
                    sink.Write(value.data(), static_cast<int64_t>(value.size()));
                }
            }
            break;
        }
        default:
            break;
        }
    }
    sink.Flush();
}

// ---------------------------------------------------------------------------
// Safe save

CQelSafeFileSink::CQelSafeFileSink(const std::string& path) : m_Path(path)
{
    // Saving through a link replaces the file it points to, not the link.
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
        std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
        if (!ec)
            m_Path = target.string();
    }
}

CQelSafeFileSink::~CQelSafeFileSink() { Discard(); }

namespace {

constexpr const char kCopySuffix[] = ".old";
constexpr const char kNoteSuffix[] = ".path";
// Appended to the note once the save's new contents are on the disk.
constexpr const char kNoteSaved[] = "saved";
// Appended to the note before the last data write (and so before the file
// is cut to size): "whole <size> <checksum in hex>", what the file holds
// once the new contents are all in it.
constexpr const char kNoteWhole[] = "whole";

// Takes the lock of a file just made for a save (its copy of the old bytes,
// its note), held while fd stays open: the sign that the save runs. False
// when a process that looked at the folder first holds it or has removed
// the file; true also where the file system keeps no locks (there no one
// can take the file for a leftover by its lock either).
bool HoldNewFile(int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return errno != EWOULDBLOCK;
    struct stat st {};
    return ::fstat(fd, &st) != 0 || st.st_nlink > 0;
}

std::string FolderOf(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// Reads exactly n bytes at offset; false on an error or an early end.
bool ReadFully(int fd, uint8_t* dst, int64_t n, int64_t offset)
{
    while (n > 0) {
        const ssize_t got = ::pread(fd, dst, static_cast<size_t>(std::min<int64_t>(n, int64_t{1} << 30)), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        dst += got;
        offset += got;
        n -= got;
    }
    return true;
}

bool WriteFully(int fd, const uint8_t* src, int64_t n, int64_t offset)
{
    while (n > 0) {
        const ssize_t done = ::pwrite(fd, src, static_cast<size_t>(std::min<int64_t>(n, int64_t{1} << 30)), offset);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        src += done;
        offset += done;
        n -= done;
    }
    return true;
}

// Copies n bytes at the start of one file to the start of another.
bool CopyBytes(int from, int to, int64_t n)
{
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(n, int64_t{1} << 20)));
    for (int64_t done = 0; done < n;) {
        const int64_t k = std::min<int64_t>(n - done, static_cast<int64_t>(buffer.size()));
        if (!ReadFully(from, buffer.data(), k, done) || !WriteFully(to, buffer.data(), k, done))
            return false;
        done += k;
    }
    return true;
}

// Makes the names made in a folder last through a crash of the system.
bool FsyncFolder(const std::string& folder)
{
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    const bool ok = ::fsync(dir) == 0;
    ::close(dir);
    return ok;
}

} // namespace

void (*CQelSafeFileSink::s_BeforeCommitStep)(CommitStep) = nullptr;

std::string CQelSafeFileSink::CopyFolder()
{
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    std::string base;
    if (cacheHome && *cacheHome == '/') {
        base = cacheHome;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "") + "/.cache";
    }
    return base + "/Qel";
}

bool CQelSafeFileSink::QueryFolderSpace(const std::string& folder, FolderSpace& space)
{
    struct statvfs fs {};
    struct stat st {};
    if (::statvfs(folder.c_str(), &fs) != 0 || ::stat(folder.c_str(), &st) != 0)
        return false;
    space.m_Available = static_cast<uint64_t>(fs.f_bavail) * static_cast<uint64_t>(fs.f_frsize);
    space.m_Device = static_cast<uint64_t>(st.st_dev);
    return true;
}

std::function<bool(const std::string&, CQelSafeFileSink::FolderSpace&)> CQelSafeFileSink::s_FreeSpaceQuery =
    &CQelSafeFileSink::QueryFolderSpace;

bool CQelSafeFileSink::Open()
{
    // A FIFO, socket, device or folder is no data file to replace; a FIFO
    // would also hold every open of it until another process opened it.
    if (IsSpecialFile(m_Path)) {
        std::error_code ec;
        m_Refusal = SaveRefusedMessage(m_Path, std::filesystem::is_directory(m_Path, ec));
        return false;
    }
    // A file-size limit must fail the write (EFBIG) and leave the old file,
    // not end the program with its unsaved documents.
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        ::signal(SIGXFSZ, SIG_IGN);
    m_InPlace = false;
    m_Committed = false;
    m_Restored = true;
    m_Refusal.clear();
    const std::string folder = FolderOf(m_Path);
    RemoveStaleSaveFiles(folder);
    m_Fd = OpenNewSaveFile(m_Path, 0666, m_TempPath);
    const int error = m_Fd < 0 ? errno : 0;
    struct stat st {};
    const bool exists = ::stat(m_Path.c_str(), &st) == 0;
    // A file nobody may write is protected: it is not replaced either.
    if (exists && ((st.st_mode & 0222) == 0 || ::access(m_Path.c_str(), W_OK) != 0)) {
        m_Refusal = FormatString("Unable to save file %s: the file is read-only. The file was not changed.",
                                 m_Path.c_str());
        Discard();
        return false;
    }
    if (m_Fd < 0) {
        // No new file can be made beside it (a folder the user may not
        // write to): a file the user may write is written over in place,
        // once a copy of its old bytes is safe on the disk.
        if (!exists || !S_ISREG(st.st_mode) || (error != EACCES && error != EPERM)) {
            m_Refusal = FormatString("Unable to open file %s: %s.", m_Path.c_str(), std::strerror(error));
            return false;
        }
        if (!HasRoomInPlace(static_cast<int64_t>(st.st_size)))
            return false;
        m_Fd = ::open(m_Path.c_str(), O_WRONLY | O_CLOEXEC);
        if (m_Fd < 0) {
            m_Refusal = FormatString("Unable to open file %s: %s.", m_Path.c_str(), std::strerror(errno));
            return false;
        }
        if (!KeepOldBytes(static_cast<int64_t>(st.st_size))) {
            ::close(m_Fd);
            m_Fd = -1;
            return false;
        }
        m_InPlace = true;
        m_Changed = 0;
        m_Written = CContentHash();
        m_Held.clear();
        return true;
    }
    // The old file stays until the new one takes its place: all of the new
    // one must fit beside it.
    FolderSpace space;
    if (m_NewSize > 0 && s_FreeSpaceQuery && s_FreeSpaceQuery(folder, space)
        && space.m_Available < static_cast<uint64_t>(m_NewSize)) {
        m_Refusal = NoSpaceMessage(folder);
        Discard();
        return false;
    }
    if (exists) {
        // The new file takes the place of the old one with its owner, group
        // and permissions (the owner only when we may give files away, as
        // root may); the mode comes last, as a change of owner clears the
        // set-id bits.
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid())
            (void)::fchown(m_Fd, st.st_uid, st.st_gid);
        (void)::fchmod(m_Fd, st.st_mode & 07777);
        // The old file's cached pages go at the rename anyway; dropping them
        // now leaves the memory to the pages being written.
        int old = ::open(m_Path.c_str(), O_RDONLY | O_CLOEXEC);
        if (old >= 0) {
            (void)::posix_fadvise(old, 0, 0, POSIX_FADV_DONTNEED);
            ::close(old);
        }
    }
    return true;
}

std::string CQelSafeFileSink::NoSpaceMessage(const std::string& folder)
{
    return FormatString("Unable to save file: there is not enough disk space available on %s drive", folder.c_str());
}

bool CQelSafeFileSink::HasRoomInPlace(int64_t oldSize)
{
    // The copy of the old bytes goes to the cache folder, and the file grows
    // by what the new contents add; on one disk both come from the same room.
    const std::string folder = FolderOf(m_Path);
    const std::string copies = CopyFolder();
    std::string reason;
    if (!MakePrivateFolder(copies, &reason)) {
        m_Refusal = CopyRefusal(copies, reason);
        return false;
    }
    if (!s_FreeSpaceQuery)
        return true;
    const uint64_t growth = m_NewSize > oldSize ? static_cast<uint64_t>(m_NewSize - oldSize) : 0;
    const uint64_t copy = static_cast<uint64_t>(oldSize);
    FolderSpace here, there;
    const bool knowHere = s_FreeSpaceQuery(folder, here);
    const bool knowThere = s_FreeSpaceQuery(copies, there);
    if (knowHere && knowThere && here.m_Device == there.m_Device) {
        if (here.m_Available < copy + growth) {
            m_Refusal = NoSpaceMessage(folder);
            return false;
        }
        return true;
    }
    if (knowHere && here.m_Available < growth) {
        m_Refusal = NoSpaceMessage(folder);
        return false;
    }
    if (knowThere && there.m_Available < copy) {
        m_Refusal = NoSpaceMessage(copies);
        return false;
    }
    return true;
}

std::string CQelSafeFileSink::CopyRefusal(const std::string& copies, const std::string& reason) const
{
    return FormatString("Unable to save file %s: new files cannot be made in the folder %s, so the file would be "
                        "written over in place, and no copy of its old contents can be kept in %s to put back "
                        "should the save fail (%s). The file was not changed.",
                        m_Path.c_str(), FolderOf(m_Path).c_str(), copies.c_str(), reason.c_str());
}

bool CQelSafeFileSink::KeepOldBytes(int64_t size)
{
    m_OldSize = size;
    m_CopyPath.clear();
    m_NotePath.clear();
    const std::string folder = FolderOf(m_Path);
    const int in = ::open(m_Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        m_Refusal = FormatString("Unable to save file %s: new files cannot be made in the folder %s, and the file "
                                 "cannot be read to keep a copy of it (%s). The file was not changed.",
                                 m_Path.c_str(), folder.c_str(), std::strerror(errno));
        return false;
    }
    // "<name>.<pid>-<n>.path" names the file and its size; "<name>.<pid>-<n>.old"
    // is the copy. The note comes first: a copy shorter than its note says
    // was cut short before the file was touched.
    const std::string copies = CopyFolder();
    static unsigned counter = 0;
    const std::string stem = FormatString("%s/%s.%ld-%u", copies.c_str(),
                                          std::filesystem::path(m_Path).filename().c_str(),
                                          static_cast<long>(::getpid()), ++counter);
    std::error_code ec;
    std::string target = std::filesystem::absolute(m_Path, ec).lexically_normal().string();
    if (ec)
        target = m_Path;
    std::string note = target;
    note.push_back('\0');
    note += std::to_string(size);
    note.push_back('\0');
    const std::string notePath = stem + kNoteSuffix;
    const std::string copyPath = stem + kCopySuffix;
    std::string reason;
    errno = 0;
    // The note is held (its lock) until the copy is made and held: a copy
    // or a note whose lock can be taken, with the other's, is a leftover to
    // every process that looks, in whatever process-id namespace.
    const int noteFd = ::open(notePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool kept = noteFd >= 0 && HoldNewFile(noteFd)
                && WriteFully(noteFd, reinterpret_cast<const uint8_t*>(note.data()),
                              static_cast<int64_t>(note.size()), 0)
                && ::fsync(noteFd) == 0;
    if (noteFd >= 0)
        m_NotePath = notePath;
    if (kept) {
        m_CopyFd = ::open(copyPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_CopyFd >= 0) {
            m_CopyPath = copyPath;
            kept = HoldNewFile(m_CopyFd) && CopyBytes(in, m_CopyFd, size) && ::fsync(m_CopyFd) == 0;
        } else {
            kept = false;
        }
    }
    if (noteFd >= 0 && ::close(noteFd) != 0)
        kept = false;
    if (kept) {
        // Both names reach the disk before the first byte of the file changes.
        kept = FsyncFolder(copies);
    }
    if (!kept) {
        reason = errno != 0 ? std::strerror(errno) : "the copy is incomplete";
        DropOldBytes();
        m_Refusal = CopyRefusal(copies, reason);
    }
    ::close(in);
    return kept;
}

void CQelSafeFileSink::AppendToNote(const std::string& text, bool sync)
{
    if (m_NotePath.empty())
        return;
    const int fd = ::open(m_NotePath.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    const std::string record = text + '\0';
    if (::fstat(fd, &st) == 0
        && WriteFully(fd, reinterpret_cast<const uint8_t*>(record.data()), static_cast<int64_t>(record.size()),
                      static_cast<int64_t>(st.st_size))
        && sync)
        (void)::fsync(fd);
    ::close(fd);
}

void CQelSafeFileSink::NoteSaveFinished() { AppendToNote(kNoteSaved, true); }

void CQelSafeFileSink::NoteNewContents(int64_t size, uint64_t checksum, bool sync)
{
    // It is believed only where the file's bytes prove it; made before the
    // writes, it is synced so that it is on the disk before any of them.
    AppendToNote(FormatString("%s %lld %016llx", kNoteWhole, static_cast<long long>(size),
                              static_cast<unsigned long long>(checksum)),
                 sync);
    m_ContentsNoted = true;
}

void CQelSafeFileSink::RecordNewContents(int64_t size, uint64_t checksum)
{
    if (!m_InPlace || m_ContentsNoted || m_Changed > 0 || !m_Held.empty())
        return;
    NoteNewContents(size, checksum, true);
}

void CQelSafeFileSink::DropOldBytes()
{
    // Removed while its lock is still held.
    if (!m_CopyPath.empty()) {
        (void)::unlink(m_CopyPath.c_str());
        m_CopyPath.clear();
    }
    if (m_CopyFd >= 0) {
        ::close(m_CopyFd);
        m_CopyFd = -1;
    }
    // The note goes last: a note without its copy is removed when found.
    if (!m_NotePath.empty()) {
        (void)::unlink(m_NotePath.c_str());
        m_NotePath.clear();
    }
}

bool CQelSafeFileSink::RestoreOldBytes()
{
    int fd = m_Fd;
    if (fd < 0)
        fd = ::open(m_Path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Only what the save changed goes back: under a file-size limit the
    // bytes past it could not be written, and were never touched.
    const int64_t n = std::min(m_Changed, m_OldSize);
    bool ok = m_CopyFd >= 0 && CopyBytes(m_CopyFd, fd, n);
    ok = ok && ::ftruncate(fd, static_cast<off_t>(m_OldSize)) == 0 && ::fsync(fd) == 0;
    if (fd != m_Fd)
        ::close(fd);
    return ok;
}

namespace {

// What an in-place save holds back of its last bytes until their record is
// made: any amount works, and a small one costs nothing.
constexpr size_t kHeldBytes = 4096;

} // namespace

void CQelSafeFileSink::WriteNow(const uint8_t* p, int64_t n)
{
    while (n > 0) {
        ssize_t done = ::write(m_Fd, p, static_cast<size_t>(n));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            throw CDataFileError(CDataFileError::Kind::Io, done < 0 ? std::strerror(errno) : "Nothing was written");
        p += done;
        n -= done;
        m_Changed += done;
    }
}

void CQelSafeFileSink::Write(const void* data, int64_t n)
{
    const auto* p = static_cast<const uint8_t*>(data);
    if (n <= 0)
        return;
    if (!m_InPlace) {
        WriteNow(p, n);
        return;
    }
    m_Written.Add(p, static_cast<size_t>(n));
    // The last kHeldBytes of everything handed over so far stay back.
    const size_t count = static_cast<size_t>(n);
    if (count >= kHeldBytes) {
        WriteNow(m_Held.data(), static_cast<int64_t>(m_Held.size()));
        m_Held.clear();
        WriteNow(p, static_cast<int64_t>(count - kHeldBytes));
        m_Held.assign(p + (count - kHeldBytes), p + count);
        return;
    }
    if (m_Held.size() + count > kHeldBytes) {
        const size_t out = m_Held.size() + count - kHeldBytes;
        WriteNow(m_Held.data(), static_cast<int64_t>(out));
        m_Held.erase(m_Held.begin(), m_Held.begin() + static_cast<std::ptrdiff_t>(out));
    }
    m_Held.insert(m_Held.end(), p, p + count);
}

void CQelSafeFileSink::Commit()
{
    if (m_Fd < 0)
        throw CDataFileError(CDataFileError::Kind::Io, "The file is not open");
    if (m_InPlace) {
        // What the file holds once its last bytes are in and it is cut to
        // size, recorded before the last data write: from that write on a
        // kill may leave a complete file, which the copy must not be put
        // back over. Before it the file lacks those bytes.
        if (s_BeforeCommitStep)
            s_BeforeCommitStep(CommitStep::NewContentsNote);
        if (!m_ContentsNoted)
            NoteNewContents(m_Changed + static_cast<int64_t>(m_Held.size()), m_Written.Value(), false);
        if (s_BeforeCommitStep)
            s_BeforeCommitStep(CommitStep::LastWrite);
        WriteNow(m_Held.data(), static_cast<int64_t>(m_Held.size()));
        m_Held.clear();
        // The new contents may be shorter: the old tail goes, and would have
        // to come back with the rest.
        const int64_t written = m_Changed;
        m_Changed = std::max(m_Changed, m_OldSize);
        if (s_BeforeCommitStep)
            s_BeforeCommitStep(CommitStep::Truncate);
        if (::ftruncate(m_Fd, static_cast<off_t>(written)) != 0 || ::fsync(m_Fd) != 0)
            throw CDataFileError(CDataFileError::Kind::Io, std::strerror(errno));
        ::close(m_Fd);
        m_Fd = -1;
        m_Committed = true;
        // The new contents are on the disk: the note says so before the
        // copy goes.
        if (s_BeforeCommitStep)
            s_BeforeCommitStep(CommitStep::SavedMark);
        NoteSaveFinished();
        if (s_BeforeCommitStep)
            s_BeforeCommitStep(CommitStep::RemoveCopy);
        DropOldBytes();
        return;
    }
    if (::fsync(m_Fd) != 0)
        throw CDataFileError(CDataFileError::Kind::Io, std::strerror(errno));
    // Renamed while its lock is held: a save in another process takes only
    // a new file whose lock no process holds for a leftover.
    if (::rename(m_TempPath.c_str(), m_Path.c_str()) != 0)
        throw CDataFileError(CDataFileError::Kind::Io, std::strerror(errno));
    // Its data reached the disk with the fsync above.
    ::close(m_Fd);
    m_Fd = -1;
    m_Committed = true;
    m_TempPath.clear();
    // The rename itself reaches the disk with the folder.
    (void)FsyncFolder(FolderOf(m_Path));
}

void CQelSafeFileSink::Discard()
{
    if (m_InPlace && !m_Committed) {
        // Once only: the old bytes go back over whatever was written.
        m_Committed = true;
        m_Restored = RestoreOldBytes();
        if (m_Restored) {
            DropOldBytes();
        } else if (m_CopyFd >= 0) {
            // The copy stays for the user, who is told where it is.
            ::close(m_CopyFd);
            m_CopyFd = -1;
        }
    }
    // Removed while its lock is still held.
    if (!m_TempPath.empty()) {
        ::unlink(m_TempPath.c_str());
        m_TempPath.clear();
    }
    if (m_Fd >= 0) {
        ::close(m_Fd);
        m_Fd = -1;
    }
}

// ---------------------------------------------------------------------------
// Other files written in place

namespace {

// Saves of other files (templates, scripts, exports, settings) whose folder
// takes no new file go through the same in-place write, with its copy of
// the old bytes.
bool SaveOtherFileInPlace(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error)
{
    CQelSafeFileSink sink(path);
    sink.SetNewSize(static_cast<int64_t>(bytes.size()));
    if (!sink.Open()) {
        error = !sink.Refusal().empty() ? sink.Refusal()
                                        : FormatString("Unable to save file %s. The file was not changed.",
                                                       path.c_str());
        return false;
    }
    try {
        CQelHashingSink whole;
        whole.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
        sink.RecordNewContents(whole.Size(), whole.Checksum());
        sink.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
        sink.Commit();
        return true;
    } catch (const CDataFileError& e) {
        sink.Discard();
        if (sink.OldFileRestored())
            error = FormatString("Unable to save file %s: %s. The file was not changed.", path.c_str(), e.what());
        else if (!sink.KeptCopyPath().empty())
            error = FormatString("Unable to save file %s: %s. Its old contents could not be written back; a copy "
                                 "of them is in %s.",
                                 path.c_str(), e.what(), sink.KeptCopyPath().c_str());
        else
            error = FormatString("Unable to save file %s: %s. Its old contents could not be written back; the "
                                 "file may be incomplete.",
                                 path.c_str(), e.what());
        return false;
    }
}

// Installed as the program starts; this file is part of every program that
// saves documents.
[[maybe_unused]] const bool g_OtherFilesInPlace = (CSafeFile::SetInPlaceSaver(&SaveOtherFileInPlace), true);

} // namespace

// ---------------------------------------------------------------------------
// Copies left behind

namespace {

// What the file holds once a save's new contents are all in it.
struct WholeContents {
    bool m_Known = false;
    int64_t m_Size = 0;
    uint64_t m_Checksum = 0;
};

// "whole <size> <checksum>"; false for any other text.
bool ReadWholeRecord(std::string_view text, WholeContents& whole)
{
    const std::string_view head = std::string_view(kNoteWhole);
    if (!text.starts_with(head) || text.size() < head.size() + 2 || text[head.size()] != ' ')
        return false;
    text.remove_prefix(head.size() + 1);
    const size_t blank = text.find(' ');
    if (blank == std::string_view::npos)
        return false;
    const std::string_view size = text.substr(0, blank);
    const std::string_view sum = text.substr(blank + 1);
    auto [sizeEnd, sizeError] = std::from_chars(size.data(), size.data() + size.size(), whole.m_Size);
    auto [sumEnd, sumError] = std::from_chars(sum.data(), sum.data() + sum.size(), whole.m_Checksum, 16);
    whole.m_Known = sizeError == std::errc() && sizeEnd == size.data() + size.size() && whole.m_Size >= 0
                    && sumError == std::errc() && sumEnd == sum.data() + sum.size() && !sum.empty();
    return whole.m_Known;
}

// Whether the file at path holds exactly the contents recorded.
bool HoldsWholeContents(const std::string& path, const WholeContents& whole)
{
    bool special = false;
    const int fd = OpenRegularFileForReading(path, &special);
    if (fd < 0)
        return false;
    struct stat st {};
    bool same = ::fstat(fd, &st) == 0 && static_cast<int64_t>(st.st_size) == whole.m_Size;
    CContentHash hash;
    std::vector<uint8_t> buffer(same ? static_cast<size_t>(std::min<int64_t>(whole.m_Size, 1 << 20)) : 0);
    for (int64_t at = 0; same && at < whole.m_Size;) {
        const int64_t k = std::min<int64_t>(whole.m_Size - at, static_cast<int64_t>(buffer.size()));
        same = ReadFully(fd, buffer.data(), k, at);
        hash.Add(buffer.data(), static_cast<size_t>(k));
        at += k;
    }
    ::close(fd);
    return same && hash.Value() == whole.m_Checksum;
}

// The note of a copy: the file's path, its size at the save, what the file
// holds once the new contents are all in it (when the save came that far),
// and whether the save's new contents reached the disk.
bool ReadCopyNote(const std::string& path, std::string& target, int64_t& size, WholeContents& whole, bool& saved)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string text;
    char buffer[4096];
    for (ssize_t n; text.size() < 65536 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    // "<path>\0<size>\0", then "whole <size> <checksum>\0" before the
    // last data write, then "saved\0" once the new contents were synced. A
    // record cut short by a kill counts as not written.
    const size_t end = text.find('\0');
    if (end == std::string::npos || end == 0 || text[0] != '/')
        return false;
    const size_t sizeEnd = text.find('\0', end + 1);
    if (sizeEnd == std::string::npos)
        return false;
    const std::string_view digits = std::string_view(text).substr(end + 1, sizeEnd - end - 1);
    auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
    if (error != std::errc() || stop != digits.data() + digits.size() || size < 0)
        return false;
    whole = WholeContents();
    saved = false;
    std::string_view rest = std::string_view(text).substr(sizeEnd + 1);
    for (size_t next; (next = rest.find('\0')) != std::string_view::npos; rest.remove_prefix(next + 1)) {
        const std::string_view record = rest.substr(0, next);
        if (record == std::string_view(kNoteSaved))
            saved = true;
        else if (!ReadWholeRecord(record, whole))
            return false;
    }
    target = text.substr(0, end);
    return true;
}

// Whether two files hold the same bytes.
bool SameBytes(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0 || !S_ISREG(sa.st_mode)
        || !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size)
        return false;
    const int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
    const int fb = ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
    bool same = fa >= 0 && fb >= 0;
    std::vector<uint8_t> ba(1 << 20), bb(1 << 20);
    for (int64_t at = 0; same && at < static_cast<int64_t>(sa.st_size);) {
        const int64_t k = std::min<int64_t>(static_cast<int64_t>(sa.st_size) - at, 1 << 20);
        same = ReadFully(fa, ba.data(), k, at) && ReadFully(fb, bb.data(), k, at)
               && std::memcmp(ba.data(), bb.data(), static_cast<size_t>(k)) == 0;
        at += k;
    }
    if (fa >= 0)
        ::close(fa);
    if (fb >= 0)
        ::close(fb);
    return same;
}

// "<name>.<pid>-<n><suffix>": the pid, or 0 for another name.
long CopyNamePid(const std::string& name, const char* suffix)
{
    if (!name.ends_with(suffix))
        return 0;
    const std::string_view stem = std::string_view(name).substr(0, name.size() - std::strlen(suffix));
    const size_t dot = stem.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return 0;
    return SaveNamePid(stem.substr(dot + 1));
}

} // namespace

bool SameFilePath(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    std::error_code ea, eb;
    const std::filesystem::path ca = std::filesystem::weakly_canonical(a, ea);
    const std::filesystem::path cb = std::filesystem::weakly_canonical(b, eb);
    return !ea && !eb && ca == cb;
}

std::vector<LeftSaveCopy> FindLeftSaveCopies(const std::string& target)
{
    std::vector<LeftSaveCopy> found;
    const std::string folder = CQelSafeFileSink::CopyFolder();
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const bool isCopy = CopyNamePid(name, kCopySuffix) != 0;
        const bool isNote = CopyNamePid(name, kNoteSuffix) != 0;
        if (!isCopy && !isNote)
            continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        const std::string stem = path.substr(0, path.size() - std::strlen(isCopy ? kCopySuffix : kNoteSuffix));
        if (isNote) {
            // A note whose copy went first at the end of a save, or never
            // came: of a save that has ended. A running one holds the note
            // until its copy is made, so under the note's lock no copy
            // comes any more.
            const int fd = TakeFileLock(path);
            struct stat cs {};
            if (fd >= 0 && ::lstat((stem + kCopySuffix).c_str(), &cs) != 0 && errno == ENOENT)
                (void)::unlink(path.c_str());
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        // The copy of a save that runs: it holds the copy, and its note
        // until the copy is held.
        const std::string notePath = stem + kNoteSuffix;
        struct stat ns {};
        if (FileLockIsHeld(path) || (::lstat(notePath.c_str(), &ns) == 0 && FileLockIsHeld(notePath)))
            continue;
        LeftSaveCopy copy;
        copy.m_CopyPath = path;
        copy.m_Size = static_cast<int64_t>(st.st_size);
        copy.m_Made = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        int64_t noted = 0;
        WholeContents whole;
        bool saved = false;
        if (ReadCopyNote(notePath, copy.m_TargetPath, noted, whole, saved))
            copy.m_NotePath = notePath;
        // Copies of other files are not even compared.
        if (!target.empty() && (copy.m_TargetPath.empty() || !SameFilePath(copy.m_TargetPath, target)))
            continue;
        // Cut short while copying: the file was not touched yet. Or the file
        // holds these very bytes. Or the save finished, only its copy was
        // not removed; or it was killed after its last data write, and the
        // file holds all of its new contents. Either way nothing is missing.
        if (!copy.m_NotePath.empty()
            && (saved || copy.m_Size < noted || (whole.m_Known && HoldsWholeContents(copy.m_TargetPath, whole))
                || SameBytes(copy.m_CopyPath, copy.m_TargetPath))) {
            RemoveSaveCopy(copy);
            continue;
        }
        found.push_back(std::move(copy));
    }
    // Oldest first: the order the saves made them in.
    std::stable_sort(found.begin(), found.end(),
                     [](const LeftSaveCopy& a, const LeftSaveCopy& b) { return a.m_Made < b.m_Made; });
    return found;
}

bool PutSaveCopyBack(const LeftSaveCopy& copy, std::string& error)
{
    if (copy.m_TargetPath.empty()) {
        error = "the file it belongs to is not known";
        return false;
    }
    // Written over in place, as its folder may not take a new file; the
    // copy stays until the file holds all of it.
    const int from = ::open(copy.m_CopyPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (from < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    const int64_t size = ::fstat(from, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
    // Only over a regular file or where no file is: a FIFO put there since
    // would hold the open until another process opened its other end, and a
    // device or socket is no place for the bytes. Opened without waiting and
    // looked at again on the open file, in case it was swapped meanwhile.
    struct stat ts {};
    if (::lstat(copy.m_TargetPath.c_str(), &ts) == 0 && !S_ISREG(ts.st_mode)) {
        ::close(from);
        error = "it is no longer a regular file";
        return false;
    }
    const int to = ::open(copy.m_TargetPath.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (to >= 0 && (::fstat(to, &ts) != 0 || !S_ISREG(ts.st_mode))) {
        ::close(to);
        ::close(from);
        error = "it is no longer a regular file";
        return false;
    }
    errno = 0;
    const bool ok = size >= 0 && to >= 0 && CopyBytes(from, to, size)
                    && ::ftruncate(to, static_cast<off_t>(size)) == 0 && ::fsync(to) == 0;
    if (!ok)
        error = errno != 0 ? std::strerror(errno) : "the copy could not be read";
    ::close(from);
    if (to >= 0 && ::close(to) != 0 && ok) {
        error = std::strerror(errno);
        return false;
    }
    if (ok)
        RemoveSaveCopy(copy);
    return ok;
}

void RemoveSaveCopy(const LeftSaveCopy& copy)
{
    (void)::unlink(copy.m_CopyPath.c_str());
    if (!copy.m_NotePath.empty())
        (void)::unlink(copy.m_NotePath.c_str());
}

// ---------------------------------------------------------------------------
// Paths

bool ProbeDataFile(const std::string& path, double& sizeMB)
{
    CQelFileSource file;
    if (!file.Open(path))
        return false;
    sizeMB = static_cast<double>(file.Size()) / 1e6;
    return true;
}

bool HasQelExtension(const std::string& path) { return path.size() >= 4 && UpperTail(path, 4) == ".QEL"; }

std::string MakeSaveAsName(const std::string& title)
{
    size_t dot = title.rfind('.');
    return (dot == std::string::npos ? title : title.substr(0, dot)) + ".qel";
}

std::string MakeQelSavePath(const std::string& path)
{
    if (HasQelExtension(path))
        return path;
    size_t slash = path.find_last_of('/');
    size_t dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return path.substr(0, dot) + ".qel";
    return path + ".qel";
}

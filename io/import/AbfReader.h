#pragma once

// Axon Instruments ABF files (CQelDoc::ImportAbf): episodic and gap-free
// recordings of up to 16 A/D channels as continuous variables, one fragment
// per episode. The reader drives the seven operations of an ABF file
// library; ours (CAbfFileLibrary) reads the published ABF 1.x and 2.x
// layouts itself and fills the header record the reader looks at.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CQelDoc;
class IQelByteSource;

// The library's header record: the reader reads four fields of it.
struct AbfHeaderRecord {
    static constexpr size_t kSize = 6161;
    static constexpr size_t kNumChannels = 126;     // int16
    static constexpr size_t kSampleInterval = 128;  // float, microseconds per sample of one channel
    static constexpr size_t kPtoLMap = 1097;        // int16[16], logical number of physical channel p
    static constexpr size_t kSamplingSeq = 1129;    // int16[16], physical channel at position i
    std::array<uint8_t, kSize> m_Bytes{};

    int16_t Int16(size_t offset) const;
    float Float(size_t offset) const;
    void SetInt16(size_t offset, int16_t value);
    void SetFloat(size_t offset, float value);
    void SetInt32(size_t offset, int32_t value);
};

// The error codes of the ABF library.
enum : int {
    ABF_EUNKNOWNFILETYPE = 1001,
    ABF_EBADPARAMETERS = 1005,
    ABF_EREADDATA = 1006,
    ABF_EEPISODERANGE = 1011,
    ABF_EINVALIDCHANNEL = 1012,
    ABF_EEPISODESIZE = 1013,
};
std::string AbfErrorName(int code);

// The seven operations of an ABF file library. All but the scaling and the
// close return nonzero on success and set error otherwise.
class IAbfLibrary {
public:
    virtual ~IAbfLibrary() = default;
    virtual int ReadOpen(const std::string& path, int* file, AbfHeaderRecord& header, uint32_t* maxEpisodeSize,
                         uint32_t* episodes, int* error) = 0;
    virtual int HasOverlappedData(int file, int* overlapped, int* error) = 0;
    virtual void GetADCtoUUFactors(const AbfHeaderRecord& header, int channel, float* factor, float* shift) = 0;
    virtual int GetNumSamples(int file, const AbfHeaderRecord& header, uint32_t episode, uint32_t* samples,
                              int* error) = 0;
    virtual int GetStartTime(int file, const AbfHeaderRecord& header, int channel, uint32_t episode, double* ms,
                             int* error) = 0;
    virtual int MultiplexRead(int file, const AbfHeaderRecord& header, uint32_t episode, int16_t* buffer,
                              uint32_t* samplesRead, int* error) = 0;
    virtual void Close(int file, int* error) = 0;
    // Why the last call failed, in words, when the code alone would mislead
    // (a file cut short reports ABF_EREADDATA); empty when there is nothing to add.
    virtual std::string ErrorDetail() const { return {}; }
};

// Our library over the file layouts. One file open at a time.
class CAbfFileLibrary : public IAbfLibrary {
public:
    CAbfFileLibrary();
    ~CAbfFileLibrary() override;
    // Reads from bytes already open instead of the path (tests, fuzzing).
    void UseSource(IQelByteSource* source) { m_Source = source; }

    int ReadOpen(const std::string& path, int* file, AbfHeaderRecord& header, uint32_t* maxEpisodeSize,
                 uint32_t* episodes, int* error) override;
    int HasOverlappedData(int file, int* overlapped, int* error) override;
    void GetADCtoUUFactors(const AbfHeaderRecord& header, int channel, float* factor, float* shift) override;
    int GetNumSamples(int file, const AbfHeaderRecord& header, uint32_t episode, uint32_t* samples,
                      int* error) override;
    int GetStartTime(int file, const AbfHeaderRecord& header, int channel, uint32_t episode, double* ms,
                     int* error) override;
    int MultiplexRead(int file, const AbfHeaderRecord& header, uint32_t episode, int16_t* buffer,
                      uint32_t* samplesRead, int* error) override;
    void Close(int file, int* error) override;
    std::string ErrorDetail() const override { return m_Detail; }

    struct Layout; // what the file's header says, in one form for both versions

private:
    void FindLargestValues(IQelByteSource& source);

    std::unique_ptr<Layout> m_Layout;
    std::string m_Detail;
    std::unique_ptr<IQelByteSource> m_Owned;
    IQelByteSource* m_Source = nullptr;
};

// 1 when the file opens and fits in memory, else 0 after a message.
int CheckAbfFileSize(const std::string& path);
// 1 when the library and its seven operations are there: ours always is.
int LoadAbfLibrary();
// Closes an open file and frees the read buffer.
void ReleaseAbfFile();

int ImportAbf(CQelDoc& doc, const std::string& path);
// The same through a given library (tests and fuzzing).
int ImportAbf(CQelDoc& doc, const std::string& path, IAbfLibrary& library);

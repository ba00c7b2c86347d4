#pragma once

// What the Multi Channel Systems import asks of the maker's data server: the
// objects it walks (file, streams, channels, events, time stamps) and the
// values it reads from them. The layout of .mcd files is not public, so the
// server is behind this interface; the application's backend says that such
// files cannot be read here, and the tests script a fake.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A time of the server: seconds, milliseconds and microseconds.
struct McsTime {
    int32_t m_Seconds = 0;
    int16_t m_Milliseconds = 0;
    int16_t m_Microseconds = 0;
    double Microseconds() const { return m_Seconds * 1000000.0 + m_Milliseconds * 1000.0 + m_Microseconds; }
};

// An event of a stream; the object is positioned on one event at a time.
class IMcsEvent {
public:
    virtual ~IMcsEvent() = default;
    virtual McsTime Time() = 0;
    // Moves to the next event; false when there is none.
    virtual bool Next() = 0;
    // Spike events: the channel id and unit id, the number of waveform
    // samples and the raw waveform.
    virtual int32_t ChannelId() = 0;
    virtual int16_t UnitId() = 0;
    virtual int32_t SampleCount() = 0;
    virtual bool Waveform(std::vector<int16_t>& samples) = 0;
    // Analog events: one raw value per channel of the stream.
    virtual bool ChannelValues(std::vector<int16_t>& values) = 0;
};

class IMcsChannel {
public:
    virtual ~IMcsChannel() = default;
    virtual int32_t HardwareNumber() = 0;
    virtual int32_t Id() = 0;
};

class IMcsStream {
public:
    virtual ~IMcsStream() = default;
    // "spikes", "analog", "filter", "trigger" or another kind.
    virtual std::string Kind() = 0;
    virtual int32_t ChannelCount() = 0;
    virtual int32_t AdZero() = 0;
    // The low byte is the unit letter of the values ('V' for volts).
    virtual int16_t UnitLetter() = 0;
    virtual double ValuePerStep() = 0;
    virtual std::unique_ptr<IMcsChannel> Channel(int16_t index) = 0;
    virtual std::string ChannelName(int16_t index) = 0;
    // Positioned on the first event; null when the stream has none.
    virtual std::unique_ptr<IMcsEvent> FirstEvent() = 0;
};

class IMcsServer {
public:
    virtual ~IMcsServer() = default;
    // 1 when the file is open.
    virtual int16_t Open(const std::string& path) = 0;
    virtual void Close() = 0;
    virtual std::string Comment() = 0;
    // Thousandths of a hertz.
    virtual int32_t SamplingRate() = 0;
    virtual int32_t StreamCount() = 0;
    virtual std::unique_ptr<IMcsStream> Stream(int32_t index) = 0;
    virtual int32_t SweepCount() = 0;
    // Called once before the sweep times are asked.
    virtual void PrepareSweeps() = 0;
    virtual std::optional<McsTime> SweepStart(int32_t sweep) = 0;
    virtual std::optional<McsTime> SweepEnd(int32_t sweep) = 0;
};

// Makes the server for one import; null (with a reason, or empty for the
// usual message) when there is none.
using McsServerFactory = std::function<std::unique_ptr<IMcsServer>(std::string& reason)>;
// An empty function restores the application's backend.
void SetMcsServerFactory(McsServerFactory factory);

#pragma once
// The interfaces through which long computations report progress and errors,
// and their implementations over the application (IAppServices).
#include <cstdint>
#include <exception>
#include <string>

#include "platform/Format.h"

class IProgressReporting {
public:
    virtual ~IProgressReporting() = default;
    virtual void SetPercent(int percent) = 0;
    // Adds n to the position.
    virtual void Step(int n) = 0;
    virtual void Begin(const std::string& text) = 0;
    virtual void End() = 0;
    // Lets the user interface run; nonzero when the user asked to stop.
    virtual int IsCancelled() = 0;
};

class IErrorReporting {
public:
    enum class Level { Error, Verbose, Warning };

    virtual ~IErrorReporting() = default;
    void ReportError(const char* format, ...) QEL_PRINTF_FORMAT(2, 3);
    // Shown only while a script or an automation call runs.
    void ReportVerbose(const char* format, ...) QEL_PRINTF_FORMAT(2, 3);
    void ReportWarning(const char* format, ...) QEL_PRINTF_FORMAT(2, 3);
    virtual void ReportException(const char* context, const std::exception& e) = 0;
    // The formatted text of ReportError, ReportVerbose and ReportWarning.
    virtual void Report(Level level, const std::string& text) = 0;
};

// Progress in the application's status bar, made on the caller's stack.
class CProgressReporting : public IProgressReporting {
public:
    CProgressReporting() = default;
    ~CProgressReporting() override;
    void SetPercent(int percent) override;
    // Every step counts; only the display is throttled.
    void Step(int n) override;
    void Begin(const std::string& text) override;
    void End() override;
    int IsCancelled() override;

    static constexpr std::uint32_t kIntervalMs = 200;

private:
    std::uint32_t m_LastTick = 0;
    bool m_Begun = false;
};

// Errors shown as messages, made on the caller's stack.
class CErrorReporting : public IErrorReporting {
public:
    void ReportException(const char* context, const std::exception& e) override;
    void Report(Level level, const std::string& text) override;

    // The text ReportException shows.
    static std::string ExceptionText(const char* context, const std::exception& e);
    static constexpr std::size_t kMaxExceptionMessage = 1023;
};

// Progress of readers that report percents: pumps messages and moves the bar
// at most once per interval, and only when the percent changed.
class ProgressThrottle {
public:
    ProgressThrottle(const std::string& text, std::uint32_t intervalMs);
    ~ProgressThrottle();
    ProgressThrottle(const ProgressThrottle&) = delete;
    ProgressThrottle& operator=(const ProgressThrottle&) = delete;
    void Update(int percent);
    void End();

private:
    std::uint32_t m_Interval;
    std::int64_t m_LastTick = -1;
    int m_LastPercent = 0;
    bool m_Ended = false;
};

#pragma once

// The system's text for an error code (errno), taken once when the error
// happens and shared by the copies that pass it on.

#include <memory>
#include <string>

class CSysErrorText {
public:
    explicit CSysErrorText(int code);

    int GetCode() const { return m_Code; }
    const std::string& GetText() const { return *m_Text; }

private:
    int m_Code;
    std::shared_ptr<const std::string> m_Text;
};

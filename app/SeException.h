#pragma once
#include <cstdint>
#include <exception>
#include <string>

#include "platform/AppServices.h"

// A processor fault (access violation, division by zero...) described by its
// classic code and the faulting address, so that ordinary handlers can report it.
class CSeException : public std::exception {
public:
  CSeException(uint32_t code, uint64_t address);

  uint32_t GetSeCode() const { return m_Code; }
  uint64_t GetAddress() const { return m_Address; }
  // The message for this code, e.g. "Float division by zero at address 0x0040a1b2."
  std::string GetErrorMessage() const { return m_Message; }
  const char* what() const noexcept override { return m_Message.c_str(); }

  static std::string MessageFor(uint32_t code, uint64_t address);

  enum : uint32_t { kFloatUnderflow = 0xC0000093 };

private:
  uint32_t m_Code;
  uint64_t m_Address;
  std::string m_Message;
};

// Thrown when a message must reach an automation client instead of a box.
class CAutomationError : public CCallerMessage {
public:
  CAutomationError(int code, std::string description) : m_Code(code), m_Description(std::move(description)) {}
  int Code() const { return m_Code; }
  const char* what() const noexcept override { return m_Description.c_str(); }

private:
  int m_Code;
  std::string m_Description;
};

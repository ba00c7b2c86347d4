/*
 * Turns a fault code and address into a readable message, once, when the exception is built. The
 * constructor stores the text from MessageFor, so what() can return a pointer into it without
 * allocating while the fault is handled.
 */
#include "app/SeException.h"

#include <cinttypes>
#include <cstdio>

namespace {
struct SeText {
  uint32_t code;
  const char* text;
};
// Searched from the top by code, so order does not matter. Each text ends in "at address " with
// its space, because the address is appended directly.
const SeText kSeTexts[] = {
    {0x80000001, "Unable to access guarded memory page at address "},
    {0x80000002, "Data type misalignment at address "},
    {0x80000003, "A breakpoint is encountered at address "},
    {0x80000004, "Single step was executed at address "},
    {0xC0000005, "Unable to access memory at address "},
    {0xC0000006, "Unable to load page at address "},
    {0xC0000008, "Invalid handle at address "},
    {0xC000001D, "Unable execute invalid instruction at address "},
    {0xC0000025, "Unable to continue after previous error at address "},
    {0xC0000026, "Invalid disposition at address "},
    {0xC000008C, "Array bounds exceeded at address "},
    {0xC000008D, "Denormalized operand in floating point operation at address "},
    {0xC000008E, "Float division by zero at address "},
    {0xC000008F, "Inexact result of floating point operation at address "},
    {0xC0000090, "Invalid float operation at address "},
    {0xC0000091, "Float overflow at address "},
    {0xC0000092, "Stack overflow due to float operation at address "},
    {0xC0000093, "Float underflow at address "},
    {0xC0000094, "Integer division by zero at address "},
    {0xC0000095, "Integer overflow at address "},
    {0xC0000096, "Unable to execute instruction at address "},
    {0xC00000FD, "Stack overflow at address "},
};
} // namespace

CSeException::CSeException(uint32_t code, uint64_t address)
    : m_Code(code), m_Address(address), m_Message(MessageFor(code, address)) {}

std::string CSeException::MessageFor(uint32_t code, uint64_t address) {
  for (const SeText& t : kSeTexts) {
    if (t.code == code) {
      char addr[32];
      // At least 8 hex digits, more when needed: 0x1234 becomes "0x00001234." and 0x7ff612345678
      // is written in full. The longest result takes 19 characters, well within the buffer.
      std::snprintf(addr, sizeof addr, "0x%.8" PRIx64 ".", address);
      return std::string(t.text) + addr;
    }
  }
  // A code outside the table loses its address in the text, but GetSeCode and GetAddress still
  // give both.
  return "Unknown exception.";
}

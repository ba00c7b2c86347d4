#pragma once
// The rules for a variable name typed by the user.

#include <string>

// Empty when the name is acceptable, else the message of the first rule it
// breaks: longer than maxLength characters, empty, a byte other than an ASCII
// letter, digit or "_", a leading digit, or (unused false) another variable
// of the document already has it.
std::string CheckVariableName(const std::string& name, int maxLength, bool unused);

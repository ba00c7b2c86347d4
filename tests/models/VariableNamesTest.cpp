/*
 * Runs CheckVariableName over fixed names and compares the whole text it returns, where an empty
 * text means the name is accepted. The length limit and the flag for a name still free are
 * arguments, so no document is needed.
 */
#include <gtest/gtest.h>

#include <string>

#include "models/sheets/VariableNames.h"

namespace {

// The flag unused goes in as the third argument; false stands for a name the file already has, as
// with "sig002".
struct NameCase {
    std::string name;
    bool unused;
    std::string message;
};

TEST(VariableNames, RulesInOrder)
{
    const std::string a63(63, 'a');
    const std::string a64(64, 'a');
    // 63 characters pass and 64 fail, which pins the limit as inclusive. The two bytes of the
    // accented letter fall under the character rule.
    const NameCase cases[] = {
        {a63, true, ""},
        {a64, true,
         "The name '" + a64 + "' is too long.\nVariable names in Velmora cannot be longer than 63 characters."},
        {"", true, "Empty variable names are not allowed in Velmora."},
        {"my var", true,
         "The name 'my var' is invalid.\nVariable names in Velmora can only contain digits, letters and the "
         "undescore character."},
        {"caf\xc3\xa9", true,
         "The name 'caf\xc3\xa9' is invalid.\nVariable names in Velmora can only contain digits, letters and the "
         "undescore character."},
        {"1abc", true,
         "The name '1abc' is invalid.\nVariable names in Velmora should start with a letter or the underscore "
         "character."},
        {"sig002", false,
         "Please provide a unique variable name.\nA variable with the name 'sig002' already exists in the file"},
        {"_x9", true, ""},
        // The character rule comes before the leading digit.
        {"1 a", true,
         "The name '1 a' is invalid.\nVariable names in Velmora can only contain digits, letters and the "
         "undescore character."},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(CheckVariableName(c.name, 63, c.unused), c.message) << c.name;
}

TEST(VariableNames, TheLimitIsAParameter)
{
    // With a limit of 31 the text must name 31, not 63.
    EXPECT_EQ(CheckVariableName(std::string(31, 'b'), 31, true), "");
    EXPECT_EQ(CheckVariableName(std::string(32, 'b'), 31, true),
              "The name '" + std::string(32, 'b')
                  + "' is too long.\nVariable names in Velmora cannot be longer than 31 characters.");
}

} // namespace

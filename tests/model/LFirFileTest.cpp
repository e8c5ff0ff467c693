// The FIR coefficient file reader: a table of small texts and what each gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LFirFile.h"

namespace l_fir_file_test {

using ostrel::FirFileError;
using ostrel::ReadFirCoefficientFile;

namespace {

// Repeats a piece of text to build files at or over the tap limits.
std::string Repeat(const std::string& value, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += value;
    return s;
}

// One table row: a description for the trace, the file text, whether it is for an input (limit
// 2048) or an output (limit 1024), the expected error, and the values expected when the file is
// taken.
struct Case {
    const char* what;
    std::string text;
    bool input;
    FirFileError error;
    std::vector<float> values;  // checked when the file is taken
};

}  // namespace

// Commas, tabs, line breaks and blanks separate tokens, and an empty token gives nothing. A token
// is read up to its first non-numeric character, so "1.0A" gives 1.0 and "A" gives 0.0. Values
// from -50 to 50 inclusive pass. A non-ASCII byte, a 52-character value, infinity, float overflow,
// or a file with no values is refused as a coefficient error.
TEST(FirCoefficientFile, ReadsAndRefusesAsTheTableSays) {
    using E = FirFileError;
    const Case cases[] = {
        {"mixed separators, empty token gives nothing",
         "0.5,-0.25\n1e-3\t,",
         false,
         E::none,
         {0.5f, -0.25f, 0.001f}},
        {"blanks inside a token: atof stops", " 1.5 2.5\n", true, E::none, {1.5f}},
        {"letters A..E end the number", "1.0A\nA,B\n", true, E::none, {1.0f, 0.0f, 0.0f}},
        {"comma and line break per line, blank lines",
         "1,\n2,\n\n\n3,\n",
         false,
         E::none,
         {1.0f, 2.0f, 3.0f}},
        {"carriage returns dropped", "0.25\r\n0.5\r\n", false, E::none, {0.25f, 0.5f}},
        {"a zero byte is skipped",
         std::string("0.\0"
                     "5\n",
                     5),
         false,
         E::none,
         {0.5f}},
        {"a token starting with DEL gives nothing",
         "\x7f"
         "1\n2\n",
         false,
         E::none,
         {2.0f}},
        {"Ctrl-Z ends the file",
         "1\n2\n\x1a"
         "zzz",
         false,
         E::none,
         {1.0f, 2.0f}},
        {"last value without a separator is taken", "1\n0.5", false, E::none, {1.0f, 0.5f}},
        {"50 and -50 pass", "50.0\n-50.0\n", false, E::none, {50.0f, -50.0f}},
        {"below -50 is refused like above 50", "50.0\n-1000.0\n", false, E::coefficient, {}},
        {"50.5 is refused", "1\n50.5\n", false, E::coefficient, {}},
        {"a header of words is refused", "Coefficients\n1\n", true, E::coefficient, {}},
        {"a byte above 0x7F is refused", "1\n\xc3\xa9\n", true, E::coefficient, {}},
        {"overflow to infinity is refused", "-1e999\n", true, E::coefficient, {}},
        {"float overflow is refused", "-1e39\n", false, E::coefficient, {}},
        {"a value of 52 characters is refused", Repeat("0", 52) + "\n", true, E::coefficient, {}},
        {"an empty file is refused", "", true, E::coefficient, {}},
        {"only separators is refused", ",\n\t\n", false, E::coefficient, {}},
        {"1025 values on an output", Repeat("0.1\n", 1025), false, E::tapsOver1024, {}},
        {"2049 values on an input", Repeat("0.1\n", 2049), true, E::tapsOver2048, {}},
        {"output: the value check comes first",
         "60\n" + Repeat("0.1\n", 1024),
         false,
         E::coefficient,
         {}},
        {"input: the count check comes first",
         "60\n" + Repeat("0.1\n", 2048),
         true,
         E::tapsOver2048,
         {}},
    };
    // SCOPED_TRACE names the row in every failure. A refused file must return no values at all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = ReadFirCoefficientFile(c.text, c.input);
        EXPECT_EQ(read.error, c.error);
        if (c.error == E::none)
            EXPECT_EQ(read.values, c.values);
        else
            EXPECT_TRUE(read.values.empty());
    }
}

// Exactly 1024 values on an output and 2048 on an input are taken. The error message is returned
// as a string key.
TEST(FirCoefficientFile, TakesExactlyTheLimit) {
    auto out = ReadFirCoefficientFile(Repeat("0.01,\n", 1024), false);
    EXPECT_EQ(out.error, FirFileError::none);
    EXPECT_EQ(out.values.size(), 1024u);
    auto in = ReadFirCoefficientFile(Repeat("0.01\t", 2048), true);
    EXPECT_EQ(in.error, FirFileError::none);
    EXPECT_EQ(in.values.size(), 2048u);
    EXPECT_EQ(ostrel::FirFileMessage(FirFileError::tapsOver1024), "SID_INFO_ERROR_TAP_OVER_1024");
}

}  // namespace l_fir_file_test

/*
 * Checks the conversions from text and floating point to Integer, Long, Byte and truth values, and
 * from whole numbers back to text. Most checks are table rows giving an input with either its
 * result or the error number it must raise. ErrorOf turns a raised RuntimeError into that number,
 * and CheckTextCases runs a text table through one conversion. Integer here means 16 bits and Long
 * 32, so the same text may give different results in the two tables.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/convert.h"
#include "platform/errors.h"

namespace {

using platform::kErrOverflow;
using platform::kErrTypeMismatch;

// The error number raised, or 0 when the call returned.
template <class F>
int ErrorOf(F&& f) {
  // Just RuntimeError is caught; another exception type leaves the function and fails the test
  // instead of passing for an expected error.
  try {
    f();
  } catch (const platform::RuntimeError& e) {
    return e.Number;
  }
  return 0;
}

// The value is wide enough for both the 16-bit and the 32-bit tables.
struct TextCase {
  const char* text;
  long long value;  // when error is 0
  int error;
};

// Fractions round half to even, and the range is checked after rounding: "-32768.5" becomes -32768
// and fits, "32767.5" becomes 32768 and overflows. Hex digits fill the 16-bit pattern, so "&H8000"
// is negative, and leading zeros don't count towards its width. Commas may stand anywhere between
// digits but not at an end or doubled. Blanks and tabs around the number are dropped, a line feed
// is not.
const TextCase kIntCases[] = {
    {"0", 0, 0},
    {"255", 255, 0},
    {"-32768", -32768, 0},
    {"32767", 32767, 0},
    {"+12", 12, 0},
    {" 200 ", 200, 0},
    {"\t7\t", 7, 0},
    {"1,000", 1000, 0},
    {"12,34,5", 12345, 0},
    {"0.5", 0, 0},
    {"1.5", 2, 0},
    {"2.5", 2, 0},
    {"-2.5", -2, 0},
    {"2.51", 3, 0},
    {".5", 0, 0},
    {"7.", 7, 0},
    {"1e3", 1000, 0},
    {"2.5E1", 25, 0},
    {"1e-400", 0, 0},
    {"32767.5", 0, kErrOverflow},
    {"-32768.5", -32768, 0},
    {"-32769", 0, kErrOverflow},
    {"40000", 0, kErrOverflow},
    {"1e999", 0, kErrOverflow},
    {"&H10", 16, 0},
    {"&hff", 255, 0},
    {" &H7FFF ", 32767, 0},
    {"&H8000", -32768, 0},
    {"&HFFFF", -1, 0},
    {"&H0000FFFF", -1, 0},
    {"&H10000", 0, kErrOverflow},
    {"", 0, kErrTypeMismatch},
    {"   ", 0, kErrTypeMismatch},
    {"abc", 0, kErrTypeMismatch},
    {"12abc", 0, kErrTypeMismatch},
    {"1 2", 0, kErrTypeMismatch},
    {"- 5", 0, kErrTypeMismatch},
    {"+", 0, kErrTypeMismatch},
    {".", 0, kErrTypeMismatch},
    {",5", 0, kErrTypeMismatch},
    {"5,", 0, kErrTypeMismatch},
    {"1,,000", 0, kErrTypeMismatch},
    {"1.000,5", 0, kErrTypeMismatch},
    {"1e", 0, kErrTypeMismatch},
    {"&H", 0, kErrTypeMismatch},
    {"&HG", 0, kErrTypeMismatch},
    {"&H 1", 0, kErrTypeMismatch},
    {"0x10", 0, kErrTypeMismatch},
    {"inf", 0, kErrTypeMismatch},
    {"nan", 0, kErrTypeMismatch},
    {"5\n", 0, kErrTypeMismatch},
};

template <class Cases, class Convert>
void CheckTextCases(const Cases& cases, Convert convert) {
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    // Takes the type of the row's value, so one checker serves the number tables and the truth
    // table.
    decltype(c.value) got{};
    EXPECT_EQ(ErrorOf([&] { got = convert(c.text); }), c.error);
    // After an error there is no result, so the row's value is ignored.
    if (c.error == 0) {
      EXPECT_EQ(got, c.value);
    }
  }
}

TEST(Conversions, TextToInteger) { CheckTextCases(kIntCases, platform::CIntText); }

// "&HFFFF" is 65535 here but -1 as an Integer, since the sign bit is now bit 31. A malformed text
// is a type mismatch even when its digits are already too many: the row ending in Z must not
// report overflow.
const TextCase kLongCases[] = {
    {"16777215", 16777215, 0},
    {"-2147483648", -2147483648LL, 0},
    {"2147483647", 2147483647, 0},
    {"2147483648", 0, kErrOverflow},
    {"2,147,483,647", 2147483647, 0},
    {"2147483646.5", 2147483646, 0},
    {"2147483647.5", 0, kErrOverflow},
    {"&HFFFF", 65535, 0},
    {"&HFF", 255, 0},
    {"&H80000000", -2147483648LL, 0},
    {"&HFFFFFFFF", -1, 0},
    {"&H100000000", 0, kErrOverflow},
    {"&HFFFFFFFFFFFFFFFFFFFF", 0, kErrOverflow},
    {"&HFFFFFFFFFFFFFFFFFFFZ", 0, kErrTypeMismatch},
    {"1e10", 0, kErrOverflow},
    {"x", 0, kErrTypeMismatch},
};

TEST(Conversions, TextToLong) { CheckTextCases(kLongCases, platform::CLngText); }

// Millions of digits must end in an ordinary result or error. The fraction of nines rounds to 1
// and so raises nothing, and a bad last character still wins over overflow.
TEST(Conversions, HugeTextsFailWithoutCrashing) {
  const std::string digits(3'000'000, '9');
  EXPECT_EQ(ErrorOf([&] { platform::CIntText(digits); }), kErrOverflow);
  EXPECT_EQ(ErrorOf([&] { platform::CIntText("0." + digits); }), 0);
  EXPECT_EQ(ErrorOf([&] { platform::CLngText("&H" + std::string(1'000'000, 'F')); }), kErrOverflow);
  EXPECT_EQ(ErrorOf([&] { platform::CIntText(digits + "x"); }), kErrTypeMismatch);
  // The explicit length keeps the zero byte in the string; a conversion that stopped there would
  // wrongly accept "1".
  EXPECT_EQ(ErrorOf([&] { platform::CIntText(std::string("1\0", 2)); }), kErrTypeMismatch);
}

// The two words match in any letter case; other text must be a number, true when not zero. A
// number too large to hold raises overflow instead of counting as true.
TEST(Conversions, TextToTruthValue) {
  struct Case {
    const char* text;
    bool value;
    int error;
  };
  const Case cases[] = {
      {"True", true, 0},
      {"true", true, 0},
      {"TRUE", true, 0},
      {"False", false, 0},
      {"fAlSe", false, 0},
      {" True ", true, 0},
      {"1", true, 0},
      {"-1", true, 0},
      {"0", false, 0},
      {"0.0", false, 0},
      {"2.5", true, 0},
      {"&H0", false, 0},
      {"&H1", true, 0},
      {"", false, kErrTypeMismatch},
      {"yes", false, kErrTypeMismatch},
      {"Truee", false, kErrTypeMismatch},
      {"1e999", false, kErrOverflow},
  };
  CheckTextCases(cases, platform::CBoolText);
}

TEST(Conversions, FloatingToIntegerRoundsHalfToEven) {
  struct Case {
    double v;
    long long i16, i32, u8;  // kOverflow where it raises
  };
  // Marks a row that must raise; it lies outside all three result ranges, so it can't be mistaken
  // for a value.
  constexpr long long kOverflow = std::numeric_limits<long long>::min();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Rounding comes before the range check here too: -0.5 rounds to 0 and is a valid Byte, while
  // -1.5 rounds to -2 and is not. Likewise 254.5 goes to the even 254, but 255.5 goes to 256 and
  // overflows. NaN and the infinities overflow in every type.
  const Case cases[] = {
      {0.5, 0, 0, 0},
      {1.5, 2, 2, 2},
      {2.5, 2, 2, 2},
      {-0.5, 0, 0, 0},
      {-1.5, -2, -2, kOverflow},
      {-0.4, 0, 0, 0},
      {254.5, 254, 254, 254},
      {255.5, 256, 256, kOverflow},
      {32767.49, 32767, 32767, kOverflow},
      {32767.5, kOverflow, 32768, kOverflow},
      {-32768.5, -32768, -32768, kOverflow},
      {2147483647.5, kOverflow, kOverflow, kOverflow},
      {-2147483648.5, kOverflow, -2147483648LL, kOverflow},
      {nan, kOverflow, kOverflow, kOverflow},
      {inf, kOverflow, kOverflow, kOverflow},
      {-inf, kOverflow, kOverflow, kOverflow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    auto check = [](long long expected, auto convert) {
      long long got = 0;
      const int error = ErrorOf([&] { got = convert(); });
      if (expected == kOverflow) {
        EXPECT_EQ(error, kErrOverflow);
      } else {
        EXPECT_EQ(error, 0);
        EXPECT_EQ(got, expected);
      }
    };
    // Widened so that the three return types compare against the same column type.
    check(c.i16, [&] { return static_cast<long long>(platform::CInt(c.v)); });
    check(c.i32, [&] { return static_cast<long long>(platform::CLng(c.v)); });
    check(c.u8, [&] { return static_cast<long long>(platform::CByte(c.v)); });
  }
}

// Positive numbers get no leading blank, and the lowest Long keeps all its digits.
TEST(Conversions, StrWritesPlainDecimal) {
  EXPECT_EQ(platform::Str(0), "0");
  EXPECT_EQ(platform::Str(16777215), "16777215");
  EXPECT_EQ(platform::Str(-32768), "-32768");
  EXPECT_EQ(platform::Str(-2147483648LL), "-2147483648");
}

}  // namespace

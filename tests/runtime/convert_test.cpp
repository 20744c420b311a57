/*
 * Pins down how text and floating-point values become integers and truth values, and which error a
 * bad input raises. Most tests are tables whose rows hold an input and the expected result, and
 * ErrorOf turns a thrown runtime error into a plain number so that success and failure compare
 * alike. The number format is passed in explicitly, except in the locale test, where the
 * conversions take it from environment variables. That test builds its own locale in a temporary
 * folder and is compiled only outside Windows.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "runtime/convert.h"
#include "runtime/errors.h"
#include "tests/support/scoped_env.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// GCC announces the address sanitizer with a macro, Clang through __has_feature. Either way the
// leak checker's interface is then there for the locale test to pause it.
#define TASTRA_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define TASTRA_LSAN 1
#endif
#endif

namespace {

namespace fs = std::filesystem;

using platform::kErrOverflow;
using platform::kErrTypeMismatch;

// The error number raised, or 0 when the call returned.
template <class F>
int ErrorOf(F&& f) {
  // Only RuntimeError is turned into a number; an exception of another type passes through to the
  // test.
  try {
    f();
  } catch (const platform::RuntimeError& e) {
    return e.Number;
  }
  return 0;
}

struct TextCase {
  const char* text;
  long long value;  // when error is 0
  int error;
};

// Rounding is half to even and comes before the range check: -32768.5 becomes -32768 and fits,
// while 32767.5 becomes 32768 and overflows. Hexadecimal digits are a 16-bit pattern, so &H8000 is
// -32768 and &HFFFF is -1, and leading zeros do not count. Group separators may stand between any
// digits, as in 12,34,5, but not first, last or doubled. Spaces and tabs around the number are
// ignored; a line feed is not.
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

// Works for any row type with the fields text, value and error, so the integer and truth tables
// share it.
template <class Cases, class Convert>
void CheckTextCases(const Cases& cases, Convert convert) {
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    // decltype of a member gives its declared type without the const of the row, so got can be
    // assigned.
    decltype(c.value) got{};
    EXPECT_EQ(ErrorOf([&] { got = convert(c.text); }), c.error);
    // After an error got was never assigned, so the row's value means nothing.
    if (c.error == 0) {
      EXPECT_EQ(got, c.value);
    }
  }
}

const platform::NumberFormat kEnUs{".", ","};

TEST(Conversions, TextToInteger) {
  CheckTextCases(kIntCases, [](const char* t) { return platform::CIntText(t, kEnUs); });
}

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

TEST(Conversions, TextToLong) {
  CheckTextCases(kLongCases, [](const char* t) { return platform::CLngText(t, kEnUs); });
}

// The same texts in four locales: the separators are the locale's, plain digits read alike.
TEST(Conversions, TheLocalesSeparatorsAreUnderstood) {
  const platform::NumberFormat kGerman{",", "."};
  const platform::NumberFormat kFrench{",", "\u202f"};  // a narrow no-break space
  // An empty group separator means that no grouping is accepted, so 3,5 is not a number in this
  // format.
  const platform::NumberFormat kPosix{".", ""};
  struct Case {
    const char* text;
    long long enUs, german, french, posix;  // kNaN: not a number there
  };
  // The marker lies far outside the 32-bit range, so it cannot be mistaken for a converted value.
  constexpr long long kNaN = std::numeric_limits<long long>::min();
  // The text 2.5 shows how a row reads: en-US rounds it to 2, German takes the dot as a group mark
  // and gets 25, and French has no use for a dot and refuses it. With a decimal comma 3,5 ties to
  // the even 4, while en-US reads 35.
  const Case cases[] = {
      {"-1234", -1234, -1234, -1234, -1234},
      {"&H1F", 31, 31, 31, 31},
      {" 7 ", 7, 7, 7, 7},
      {"2.5", 2, 25, kNaN, 2},
      {"3,5", 35, 4, 4, kNaN},
      {"1,234.5", 1234, kNaN, kNaN, kNaN},
      {"1.234,5", kNaN, 1234, kNaN, kNaN},
      {"1\u202f234,5", kNaN, kNaN, 1234, kNaN},
      {"1\u202f234", kNaN, kNaN, 1234, kNaN},
      {"\u202f234", kNaN, kNaN, kNaN, kNaN},
      {",5", kNaN, 0, 0, kNaN},
      {"1.", 1, kNaN, kNaN, 1},
      {"1,", kNaN, 1, 1, kNaN},
      {"1,5e1", 150, 15, 15, kNaN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    const std::pair<const platform::NumberFormat*, long long> formats[] = {
        {&kEnUs, c.enUs}, {&kGerman, c.german}, {&kFrench, c.french}, {&kPosix, c.posix}};
    for (const auto& [format, expected] : formats) {
      SCOPED_TRACE("decimal \"" + format->decimalSeparator + "\", groups \"" +
                   format->groupSeparator + "\"");
      long long got = 0;
      const int error = ErrorOf([&] { got = platform::CLngText(c.text, *format); });
      if (expected == kNaN) {
        EXPECT_EQ(error, kErrTypeMismatch);
      } else {
        EXPECT_EQ(error, 0);
        EXPECT_EQ(got, expected);
      }
      // The truth conversion has to accept and refuse the same texts as the number conversion.
      // Only the error is compared here.
      EXPECT_EQ(ErrorOf([&] { platform::CBoolText(c.text, *format); }),
                expected == kNaN ? kErrTypeMismatch : 0);
    }
  }
}

TEST(Conversions, HugeTextsFailWithoutCrashing) {
  const std::string digits(3'000'000, '9');
  EXPECT_EQ(ErrorOf([&] { platform::CIntText(digits, kEnUs); }), kErrOverflow);
  EXPECT_EQ(ErrorOf([&] { platform::CIntText("0." + digits, kEnUs); }), 0);
  EXPECT_EQ(ErrorOf([&] { platform::CLngText("&H" + std::string(1'000'000, 'F'), kEnUs); }),
            kErrOverflow);
  // The stray x comes after millions of digits that already overflow, and must still make the text
  // a type mismatch.
  EXPECT_EQ(ErrorOf([&] { platform::CIntText(digits + "x", kEnUs); }), kErrTypeMismatch);
  // The explicit length keeps the zero byte in the string, which must count as a bad character and
  // not as the end of the text.
  EXPECT_EQ(ErrorOf([&] { platform::CIntText(std::string("1\0", 2), kEnUs); }),
            kErrTypeMismatch);
}

TEST(Conversions, TextToTruthValue) {
  struct Case {
    const char* text;
    bool value;
    int error;
  };
  // Besides the two words, in any case, the number rules apply and every nonzero value is true. A
  // number too large to hold raises an overflow; it does not count as true.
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
  CheckTextCases(cases, [](const char* t) { return platform::CBoolText(t, kEnUs); });
}

TEST(Conversions, FloatingToIntegerRoundsHalfToEven) {
  struct Case {
    double v;
    long long i16, i32, u8;  // kOverflow where it raises
  };
  constexpr long long kOverflow = std::numeric_limits<long long>::min();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The ties decide the limits: 254.5 goes to the even 254 and fits a byte, 255.5 goes to 256 and
  // does not. -0.5 becomes 0, which even the unsigned byte accepts, while -1.5 becomes -2. NaN and
  // the infinities raise an overflow, not a type mismatch.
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
    // The conversion arrives as a callable so that it runs inside ErrorOf, where its exception is
    // caught.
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
    check(c.i16, [&] { return static_cast<long long>(platform::CInt(c.v)); });
    check(c.i32, [&] { return static_cast<long long>(platform::CLng(c.v)); });
    check(c.u8, [&] { return static_cast<long long>(platform::CByte(c.v)); });
  }
}

#ifndef _WIN32
using tastra::testing::ScopedEnv;

// A real German locale, made from the system's locale sources into a folder of the test's
// own, read from the environment as a user's session would set it.
TEST(Conversions, TheUsersLocaleComesFromTheEnvironment) {
  // The random number in the name keeps test runs at the same time from sharing a folder.
  static std::mt19937_64 rng{std::random_device{}()};
  const fs::path dir = fs::temp_directory_path() / ("tastra-locale-" + std::to_string(rng()));
  fs::create_directories(dir);
  const std::string made = "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() +
                           "' >/dev/null 2>&1";
  const int status = std::system(made.c_str());
  // localedef warns with status 1 and still writes the locale.
  if (!fs::exists(dir / "de_DE.UTF-8" / "LC_NUMERIC")) {
    fs::remove_all(dir);
    GTEST_SKIP() << "no German locale could be made (localedef status " << status
                 << "; the Debian package locales provides its sources)";
  }
  {
#ifdef TASTRA_LSAN
    // NOTE: glibc keeps the search path of every locale looked up through LOCPATH, which
    // the leak checker reports as the C library's leak; nothing of ours is left out.
    __lsan_disable();
#endif
    ScopedEnv path("LOCPATH", dir.string());
    // A value in LC_ALL from the surrounding session would outrank the LC_NUMERIC set below.
    ScopedEnv all("LC_ALL", std::nullopt);
    ScopedEnv lang("LANG", "C");
    ScopedEnv numeric("LC_NUMERIC", "de_DE.UTF-8");
    const platform::NumberFormat f = platform::UserNumberFormat();
    EXPECT_EQ(f.decimalSeparator, ",");
    EXPECT_EQ(f.groupSeparator, ".");
    // Without a format argument the user's own is used: the text means 1234.5, which ties to the
    // even 1234.
    EXPECT_EQ(platform::CIntText("1.234,5"), 1234);
    EXPECT_EQ(platform::CLngText("2,5"), 2);
    EXPECT_EQ(platform::CLngText("-16777215"), -16777215);
    EXPECT_TRUE(platform::CBoolText("0,5"));
    {
      ScopedEnv over("LC_ALL", "C");  // LC_ALL wins over LC_NUMERIC
      EXPECT_EQ(platform::UserNumberFormat().decimalSeparator, ".");
      // A similar call succeeded just above, so a changed environment has to count at once, with
      // no format kept from an earlier call.
      EXPECT_EQ(ErrorOf([] { platform::CIntText("2,5"); }), kErrTypeMismatch);
    }
    // The process's own locale is not touched.
    EXPECT_EQ(std::string(std::localeconv()->decimal_point), ".");
#ifdef TASTRA_LSAN
    __lsan_enable();
#endif
  }
  {
    ScopedEnv all("LC_ALL", "xx_NOWHERE.UTF-8");  // not installed: the C locale's
    const platform::NumberFormat f = platform::UserNumberFormat();
    EXPECT_EQ(f.decimalSeparator, ".");
    EXPECT_EQ(f.groupSeparator, "");
  }
  fs::remove_all(dir);
}
#endif

TEST(Conversions, StrWritesPlainDecimal) {
  // Numbers that are not negative get no leading blank, and large ones no group separators.
  EXPECT_EQ(platform::Str(0), "0");
  EXPECT_EQ(platform::Str(16777215), "16777215");
  EXPECT_EQ(platform::Str(-32768), "-32768");
  EXPECT_EQ(platform::Str(-2147483648LL), "-2147483648");
}

}  // namespace

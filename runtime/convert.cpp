// Number conversions as the user's locale reads them.
#include "runtime/convert.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "runtime/errors.h"

#include "os/os.h"

namespace platform {

namespace {

// Neither this nor Overflow returns, so the parsers below can call them at the point of failure
// and carry on as if the check had passed.
[[noreturn]] void TypeMismatch() { Raise(kErrTypeMismatch, "Type mismatch"); }
[[noreturn]] void Overflow() { Raise(kErrOverflow, "Overflow"); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The result is a view into the caller's text and must not outlive it. Text of nothing but blanks
// becomes empty, which ParseDecimal then rejects for having no digits.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The flag hex tells which of the two values counts; the other keeps its zero.
struct ParsedNumber {
  bool hex = false;
  std::uint64_t hexValue = 0;  // saturates just above 32 bits: anything larger overflows
  double value = 0;
};

// "&H" and hexadecimal digits; the value is kept unsigned, the caller wraps it.
ParsedNumber ParseHex(std::string_view digits) {
  // A bare "&H" is not a number.
  if (digits.empty()) TypeMismatch();
  ParsedNumber n;
  n.hex = true;
  constexpr std::uint64_t kTooBig = std::uint64_t{1} << 33;
  for (char c : digits) {
    const int d = HexValue(c);
    if (d < 0) TypeMismatch();
    // Once the value reaches 2^33 it stops growing, so any length of text stays well inside 64
    // bits. The loop still goes on to check the remaining digits: a long run of F with a G at the
    // end is a type mismatch, not an overflow.
    if (n.hexValue < kTooBig) n.hexValue = n.hexValue * 16 + static_cast<unsigned>(d);
  }
  return n;
}

// Whether a number that double cannot hold lies above its range (else it is all but zero).
bool BeyondDoubleRange(std::string_view plain) {
  // The estimate is the place of the first nonzero digit plus the exponent. "1e400" has one digit
  // before the point, so 1 + 400 is above 0: too large. "0.001e-400" has two zeros after the
  // point, so -2 - 400 is below 0: too small. A rough sum is enough, as the caller asks only about
  // numbers already outside double's range.
  if (!plain.empty() && (plain[0] == '+' || plain[0] == '-')) plain.remove_prefix(1);
  long long magnitude = 0;
  std::size_t i = 0;
  while (i < plain.size() && plain[i] == '0') ++i;
  if (i < plain.size() && IsDigit(plain[i])) {
    for (; i < plain.size() && IsDigit(plain[i]); ++i) ++magnitude;
  } else if (i < plain.size() && plain[i] == '.') {
    for (++i; i < plain.size() && plain[i] == '0'; ++i) --magnitude;
  }
  const std::size_t e = plain.find_first_of("eE");
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::size_t j = e + 1;
    const bool negative = j < plain.size() && plain[j] == '-';
    if (j < plain.size() && (plain[j] == '+' || plain[j] == '-')) ++j;
    // Stopping at a million keeps a very long exponent from overflowing the sum. The characters
    // here are known to be digits, since ParseDecimal copies nothing else after the exponent's
    // sign.
    for (; j < plain.size() && exponent < 1000000; ++j) exponent = exponent * 10 + (plain[j] - '0');
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent > 0;
}

// Correctly rounded, and independent of the process's C locale.
double ToDouble(std::string_view plain) {
  std::string_view digits = plain;
  // std::from_chars accepts a leading minus but not a plus.
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  // The same error code reports numbers too large and too small. The first kind raises an
  // overflow, the second reads as 0.
  if (ec == std::errc::result_out_of_range) {
    if (BeyondDoubleRange(plain)) Overflow();
    return 0;
  }
  if (ec != std::errc() || end != digits.data() + digits.size()) TypeMismatch();
  return v;
}

// An empty separator matches nowhere, so a format without grouping never enters the group branch.
// The index may equal the size of s but not exceed it, or substr throws.
bool At(std::string_view s, std::size_t i, const std::string& what) {
  return !what.empty() && s.substr(i, what.size()) == what;
}

// Sign, digits with the group separator between digits, the decimal separator and a
// fraction, an exponent.
ParsedNumber ParseDecimal(std::string_view s, const NumberFormat& format) {
  const std::string& group = format.groupSeparator;
  const std::string& decimal = format.decimalSeparator;
  // Collects the number in the form std::from_chars reads: with "." for groups and "," for
  // decimals, "1.234,5" becomes "1234.5".
  std::string plain;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) plain += s[i++];
  bool digits = false;
  while (i < s.size()) {
    if (IsDigit(s[i])) {
      plain += s[i++];
      digits = true;
    } else if (At(s, i, group) && i > 0 && IsDigit(s[i - 1]) && i + group.size() < s.size() &&
               IsDigit(s[i + group.size()])) {
      // The separator is dropped. It needs a digit on both sides, but the size of the groups is
      // not checked: with ",", "1,2,3" reads as 123.
      i += group.size();
    } else {
      break;
    }
  }
  if (At(s, i, decimal)) {
    plain += '.';
    i += decimal.size();
    for (; i < s.size() && IsDigit(s[i]); ++i) {
      plain += s[i];
      digits = true;
    }
  }
  // Refuses an empty text, a lone sign and a lone decimal separator, while ".5" and "5." pass.
  if (!digits) TypeMismatch();
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    plain += s[i++];
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) plain += s[i++];
    bool exponentDigits = false;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
      plain += s[i];
      exponentDigits = true;
    }
    if (!exponentDigits) TypeMismatch();
  }
  // Anything left over, such as a second decimal separator or a blank inside the number, makes the
  // whole text invalid.
  if (i != s.size()) TypeMismatch();
  ParsedNumber n;
  n.value = ToDouble(plain);
  return n;
}

ParsedNumber ParseNumber(const std::string& text, const NumberFormat& format) {
  const std::string_view s = TrimBlanks(text);
  // The prefix must come first: "-&H10" goes to ParseDecimal and fails there, as no digit follows
  // the sign.
  if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h')) return ParseHex(s.substr(2));
  return ParseDecimal(s, format);
}

// 2.5 gives 2 and 3.5 gives 4. Working from the floor covers negative values too: -2.5 has floor
// -3 and rest 0.5, and as -3 is odd the result is -2. NaN comes out as NaN for the caller to
// catch.
double RoundHalfEven(double v) {
  const double down = std::floor(v);
  const double rest = v - down;
  if (rest > 0.5) return down + 1;
  if (rest < 0.5) return down;
  return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

// The range is tested after rounding. For 16 bits, 32767.4 fits and 32767.5 overflows, because it
// rounds to 32768, while -32768.5 rounds to the even -32768 and fits.
template <class T>
T RoundInto(double v) {
  const double r = RoundHalfEven(v);
  // NaN fails both comparisons.
  if (!(r >= static_cast<double>(std::numeric_limits<T>::min()) &&
        r <= static_cast<double>(std::numeric_limits<T>::max())))
    Overflow();
  return static_cast<T>(r);
}

// Hexadecimal text fills the type's bits and wraps into the signed range, like a literal.
template <class T>
T HexInto(std::uint64_t value) {
  using Unsigned = std::make_unsigned_t<T>;
  // For 16 bits, &HFFFF becomes -1 and &H10000 overflows.
  if (value > std::numeric_limits<Unsigned>::max()) Overflow();
  return static_cast<T>(static_cast<Unsigned>(value));
}

template <class T>
T TextInto(const std::string& text, const NumberFormat& format) {
  const ParsedNumber n = ParseNumber(text, format);
  return n.hex ? HexInto<T>(n.hexValue) : RoundInto<T>(n.value);
}

// Folds ASCII letters only, so the result does not depend on a locale.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

NumberFormat ReadUserNumberFormat() {
  const os::NumberSeparators read = os::UserNumberSeparators();
  NumberFormat f;
  f.decimalSeparator = read.decimal;
  f.groupSeparator = read.group;
  return f;
}

// A separator with a digit, a sign or an exponent's letter in it would change what a plain
// number means; such a locale's separator is not used.
bool Usable(const std::string& separator) {
  for (char c : separator)
    if (IsDigit(c) || c == '+' || c == '-' || c == 'e' || c == 'E') return false;
  return true;
}

}  // namespace

// Starts from the default "." without grouping and takes over what can be used. The group
// separator is compared with the decimal separator finally chosen, not the one read: ParseDecimal
// tries groups first, so if both were ".", "1.5" would read as 15.
NumberFormat UserNumberFormat() {
  const NumberFormat read = ReadUserNumberFormat();
  NumberFormat f;
  if (!read.decimalSeparator.empty() && Usable(read.decimalSeparator))
    f.decimalSeparator = read.decimalSeparator;
  if (Usable(read.groupSeparator) && read.groupSeparator != f.decimalSeparator)
    f.groupSeparator = read.groupSeparator;
  return f;
}

std::int16_t CInt(double v) { return RoundInto<std::int16_t>(v); }
std::int32_t CLng(double v) { return RoundInto<std::int32_t>(v); }
std::uint8_t CByte(double v) { return RoundInto<std::uint8_t>(v); }

std::int16_t CIntText(const std::string& text, const NumberFormat& format) {
  return TextInto<std::int16_t>(text, format);
}
std::int32_t CLngText(const std::string& text, const NumberFormat& format) {
  return TextInto<std::int32_t>(text, format);
}
// The words are tried before the number. The number is not rounded, so "0.4" is true.
bool CBoolText(const std::string& text, const NumberFormat& format) {
  const std::string_view s = TrimBlanks(text);
  if (EqualsIgnoringCase(s, "true")) return true;
  if (EqualsIgnoringCase(s, "false")) return false;
  const ParsedNumber n = ParseNumber(text, format);
  return n.hex ? n.hexValue != 0 : n.value != 0;
}

double CDblText(const std::string& text, const NumberFormat& format) {
  const ParsedNumber n = ParseNumber(text, format);
  const double v = n.hex ? static_cast<double>(n.hexValue) : n.value;
  if (!std::isfinite(v)) Overflow();
  return v;
}

// The shortest form of a double fits in 32 characters. std::to_chars writes no terminating zero,
// so the length comes from the end pointer.
std::string StrDouble(double v, const NumberFormat& format) {
  char text[32];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, v);
  std::string s(text, end.ptr);
  const std::size_t point = s.find('.');
  if (point != std::string::npos) s.replace(point, 1, format.decimalSeparator);
  return s;
}

std::int16_t CIntText(const std::string& text) { return CIntText(text, UserNumberFormat()); }
std::int32_t CLngText(const std::string& text) { return CLngText(text, UserNumberFormat()); }
bool CBoolText(const std::string& text) { return CBoolText(text, UserNumberFormat()); }

std::string Str(long long v) { return std::to_string(v); }

}  // namespace platform

// Conversions between numbers and text, with the runtime's rounding and errors.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Conversions. Half goes to the even neighbour; out of range raises error 6.
std::int16_t CInt(double v);
std::int32_t CLng(double v);
std::uint8_t CByte(double v);
// Text to number as the user's locale reads it: blanks around, a sign, digit grouping,
// a fraction, an exponent, or &H and hexadecimal digits. Raises error 13 when the text
// is not a number, error 6 when the value is out of range.
std::int16_t CIntText(const std::string& text);
std::int32_t CLngText(const std::string& text);
// "True"/"False" in any case, or a number (0 false).
bool CBoolText(const std::string& text);
// Decimal text without blanks or grouping, "-" when negative.
std::string Str(long long v);

// How a locale writes a number's decimal point and its digit groups. The conversions
// understand these; plain digits read the same in every locale.
struct NumberFormat {
  std::string decimalSeparator = ".";
  std::string groupSeparator;  // none: digits are not grouped
};

// The user's LC_NUMERIC as the environment sets it, whatever locale the process runs in
// (the C locale's "." and no grouping where it names none, or one that is not installed);
// on Windows the user locale's.
NumberFormat UserNumberFormat();

// The same conversions with the given separators instead of the user's.
std::int16_t CIntText(const std::string& text, const NumberFormat& format);
std::int32_t CLngText(const std::string& text, const NumberFormat& format);
bool CBoolText(const std::string& text, const NumberFormat& format);
// A number with its fraction, read as the conversions above read it (hexadecimal as its
// value); error 6 when it is not finite.
double CDblText(const std::string& text, const NumberFormat& format);
// The shortest text that reads back as v, with format's decimal separator and no grouping.
std::string StrDouble(double v, const NumberFormat& format);

}  // namespace platform

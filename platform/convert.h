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

}  // namespace platform

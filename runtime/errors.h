// The runtime's error numbers, the exception that carries one and the error object that
// reports the last.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// Errors raised by the runtime, as the error object reports them.
struct RuntimeError : std::runtime_error {
  RuntimeError(int number, const std::string& description, const std::string& source)
      : std::runtime_error(description), Number(number), Description(description),
        Source(source) {}
  int Number;
  std::string Description;
  std::string Source;
};
struct ErrObject {
  int Number = 0;
  std::string Description;
  std::string Source;
  void Clear() { *this = ErrObject{}; }
  void Set(const RuntimeError& e) {
    Number = e.Number;
    Description = e.Description;
    Source = e.Source;
  }
};
ErrObject& Err();
[[noreturn]] void Raise(int number, const std::string& description);

constexpr int kErrInvalidProcedureCall = 5;
constexpr int kErrOverflow = 6;
constexpr int kErrSubscriptOutOfRange = 9;
constexpr int kErrTypeMismatch = 13;
constexpr int kErrControlArrayElement = 340;

}  // namespace platform

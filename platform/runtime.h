// The forms runtime's services beyond the forms themselves: the event pump, clocks,
// key sequences, program and screen facts, message boxes, the error object,
// conversions, a keyed collection and sequential text files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/forms.h"

namespace platform {

// Installs the backend and clears every runtime table: the start of a run (or of a test).
void InstallBackend(std::unique_ptr<Backend> backend, const std::string& appName);
// Unloads nothing; forgets every window. Tests call it between scenarios.
void ShutdownRuntime();
Backend& CurrentBackend();
bool HasBackend();
const std::string& AppName();

// Runs every pending event (pointer events, clicks, due timers, paints), then returns.
void DoEvents();
// How many DoEvents calls are running now, one inside the other (0 in the main loop).
int DispatchDepth();
// Whether a touch-down waits in the queue for the waits nested at the bound to end.
bool TouchHeldBack();
// Unloads the start-up form, then every other one: the end of the program.
void QuitNow();
// Pumps and sleeps until no form is loaded.
void RunMessageLoop();
// Pumps and sleeps until the backend's clock has passed the given time (tests).
void RunUntil(double time);
// Sleeps until an event or the next timer deadline, but no longer than maxSeconds.
void WaitForWork(double maxSeconds);
// Monotonic seconds of the backend.
double Clock();
// Seconds since midnight, single precision.
float Timer();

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

// Parses a key sequence: single characters and {name} groups. Raises error 5 for an
// unknown name or an unbalanced brace.
std::vector<KeyStroke> ParseKeys(const std::string& text);
void SendKeys(const std::string& text);

namespace App {
std::string Path();  // the program's directory, no trailing separator
bool PrevInstance();
std::string Title();
char PathSeparator();
// Keeps every window of the program, present and future, out of task bars and switchers.
void HideFromTaskList();
}  // namespace App

namespace Screen {
float TwipsPerPixelX();
float TwipsPerPixelY();
float Width();   // twips
float Height();  // twips
}  // namespace Screen

// OK button only, the program's title.
void MsgBox(const std::string& text);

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

// A keyed list in insertion order, positions from 1.
template <class T>
class Collection {
 public:
  void Add(const T& item, const std::string& key) {
    if (Contains(key)) Raise(457, "This key is already associated with an element of this collection");
    items_.emplace_back(key, item);
  }
  bool Contains(const std::string& key) const {
    for (auto& kv : items_)
      if (kv.first == key) return true;
    return false;
  }
  T& Item(const std::string& key) {
    for (auto& kv : items_)
      if (kv.first == key) return kv.second;
    Raise(kErrInvalidProcedureCall, "Invalid procedure call or argument");
  }
  T& Item(int position) {
    if (position < 1 || position > Count()) Raise(kErrSubscriptOutOfRange, "Subscript out of range");
    return items_[static_cast<std::size_t>(position - 1)].second;
  }
  const std::string& Key(int position) const {
    return items_.at(static_cast<std::size_t>(position - 1)).first;
  }
  void Remove(const std::string& key) {
    for (auto it = items_.begin(); it != items_.end(); ++it)
      if (it->first == key) {
        items_.erase(it);
        return;
      }
    Raise(kErrInvalidProcedureCall, "Invalid procedure call or argument");
  }
  void Remove(int position) {
    if (position < 1 || position > Count()) Raise(kErrSubscriptOutOfRange, "Subscript out of range");
    items_.erase(items_.begin() + (position - 1));
  }
  int Count() const { return static_cast<int>(items_.size()); }
  void Clear() { items_.clear(); }

 private:
  std::vector<std::pair<std::string, T>> items_;
};

// Reads a text file line by line. A line ends at CR LF, CR or LF. Only a regular file
// opens: a FIFO, a device or a directory counts as absent, and opening never blocks.
class TextFileReader {
 public:
  // Reading ends, as at the end of the file, once a line grows past maxLine bytes or the
  // bytes read would pass maxTotal; the line cut short there is not handed out.
  explicit TextFileReader(std::size_t maxLine = SIZE_MAX, std::size_t maxTotal = SIZE_MAX)
      : maxLine_(maxLine), maxTotal_(maxTotal) {}
  ~TextFileReader() { Close(); }
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;
  // False when the file cannot be opened for reading (absent, no right, not a regular file).
  bool Open(const std::string& path);
  bool Eof();
  // The next line without its line end; false at the end, at a limit or on a read error.
  bool LineInput(std::string& line);
  void Close();
  // Whether reading ended at a limit rather than at the end of the file.
  bool OverLimit() const { return overLimit_; }

 private:
  int Next();
  int Peek();
  std::FILE* file_ = nullptr;
  std::size_t maxLine_;
  std::size_t maxTotal_;
  std::size_t total_ = 0;
  bool overLimit_ = false;
};

// Replaces the file at path by bytes so that a crash leaves the old file or the new one,
// whole: a temporary file in the same directory, flushed to disk, renamed over the old,
// with the old one's mode, owner and group. A link is written through: the file it points
// to is replaced. Anything but a regular file at the path is left alone (false).
// On failure the old file stays and the temporary file is removed.
bool ReplaceFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace platform

// The headless backend: a virtual clock that moves only when the program waits, scripted
// input at chosen times, and a record of everything that leaves the program.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "backends/backend.h"
#include "backends/key_output.h"

namespace platform::sim {

struct KeyEventRecord {
  double time;
  std::uint8_t key;  // the Key's number
  std::uint8_t scan;
  bool down;
  std::uintptr_t tag;
  bool operator==(const KeyEventRecord&) const = default;
};

struct SequenceRecord {
  double time;
  std::vector<KeyStroke> keys;
};

struct TextRecord {
  int x, y;  // client pixels
  std::string text;
  Colour colour;
  FontSpec font;
  std::uint64_t seq;  // drawing order across the whole run
};

struct FillRecord {
  PixelRect rect;
  Colour colour;
  std::uint64_t seq;
};

struct SimWindow {
  WindowSpec spec;
  PixelRect outer;
  int clientWidth = 0, clientHeight = 0;
  bool alive = true;
  bool visible = false;
  bool topmost = false;
  bool hiddenFromTaskList = false;
  WindowFlags flags;
  int alpha = 255;
  bool layeredAlphaSet = false;
  int opacityChanges = 0;  // SetOpacity calls
  std::uint64_t raisedSeq = 0;  // larger: nearer the front
  // What the client area shows now: a fill removes the texts whose origin it covers.
  std::vector<TextRecord> texts;
  std::vector<FillRecord> fills;
  int paints = 0;
};

struct MessageBoxRecord {
  double time;
  std::string text;
  std::string title;
};

// The record of the keys is written by the headless key output (sim_keys.h).
class SimBackend : public Backend {
  friend class SimKeys;

 public:
  SimBackend();

  // ---- Settings a test may change at any time ----
  double ppi = 96;  // 1440 gives one twip per pixel
  PixelSize screen{1920, 1080};
  PixelRect workArea{0, 0, 1920, 1040};
  // Named monitors, each its own work area; the chosen one's is the work area while it is
  // here (ChooseMonitor), workArea the default's.
  std::vector<std::pair<std::string, PixelRect>> monitors;
  bool workAreaFails = false;
  bool anotherInstance = false;
  std::string programDirectory = ".";
  bool programDirectoryWritable = true;  // whatever the real directory's mode
  double doubleClickSeconds = 0.5;
  int doubleClickDistance = 4;
  double timeOfDayAtStart = 12 * 3600.0;  // seconds since midnight at virtual time 0
  double idleStep = 1.0;  // how far a wait with nothing scheduled moves the clock
  bool failKeySequences = false;
  // A session whose key output shows the desktop and opens the file manager itself, as the
  // desktop portal's does: the Windows-key shortcuts then send no keys.
  bool sessionDesktopActions = false;
  int exitStatus = 0;  // what ExitStatus reports
  // The application the keys go to: a window that is not ours.
  NativeWindow foreign = 0x7000;
  NativeWindow foreground = 0x7000;
  // Queue a Changed event for every change of the foreground window and of the physical
  // Shift key made through the calls below, and say so: timer ticks may then lapse. Off
  // unless TASTRA_SIM_REPORTS_CHANGES is set.
  bool reportsChanges;

  // ---- Scripted input (times in virtual seconds; positions in client pixels) ----
  void At(double time, std::function<void()> action);
  // button: 1 left, 2 right, 4 middle.
  void PointerDown(double time, NativeWindow w, int x, int y, int button = 1);
  void PointerUp(double time, NativeWindow w, int x, int y, int button = 1);
  void PointerMove(double time, NativeWindow w, int x, int y);
  void PointerLeave(double time, NativeWindow w);
  // Another program grabs the pointer while a button is down: the release never comes.
  void PointerTakenAway(double time, NativeWindow w);
  void Close(double time, NativeWindow w);
  void Quit(double time);
  void SetPhysicalShift(double time, bool down);
  void SetForegroundAt(double time, NativeWindow w);  // another program takes the focus
  // A new work area (a panel, a resolution change, a monitor unplugged), and its notice.
  void SetWorkAreaAt(double time, PixelRect area, PixelSize screenSize);
  // Monitors plugged in or taken away, and the notice.
  void SetMonitorsAt(double time, std::vector<std::pair<std::string, PixelRect>> now);
  // Queues an event now.
  void Push(const BackendEvent& e);

  // ---- The record ----
  std::vector<KeyEventRecord> keyEvents;
  std::vector<SequenceRecord> sequences;
  std::vector<MessageBoxRecord> messageBoxes;
  std::vector<double> sounds;  // when each sound started
  std::map<NativeWindow, SimWindow> windows;
  std::vector<std::pair<double, NativeWindow>> foregroundRequests;
  std::vector<DesktopAction> desktopActions;  // taken by the key output
  int waits = 0;
  const SimWindow* Find(const std::string& formName) const;  // the live window of a form
  // Keys currently held down by injection (Key numbers).
  std::vector<int> InjectedDown() const;

  // ---- Backend ----
  NativeWindow CreateNativeWindow(const WindowSpec& spec) override;
  void DestroyNativeWindow(NativeWindow w) override;
  void SetGeometry(NativeWindow w, const PixelRect& outer, int clientWidth,
                   int clientHeight) override;
  void SetVisible(NativeWindow w, bool visible) override;
  void Raise(NativeWindow w) override;
  void SetTopmost(NativeWindow w) override;
  void SetOpacity(NativeWindow w, std::uint8_t alpha) override;
  void SetWindowFlags(NativeWindow w, const WindowFlags& flags) override;
  void HideFromTaskList(NativeWindow w) override;
  void BeginPaint(NativeWindow w) override;
  void FillRect(const PixelRect& r, Colour c) override;
  void FrameRect(const PixelRect& r, Colour c) override;
  void SetClip(const PixelRect* r) override;
  void DrawText(int x, int y, const std::string& utf8, Colour c, const FontSpec& f) override;
  PixelSize TextExtent(const std::string& utf8, const FontSpec& f) override;
  void EndPaint() override;
  void WaitForEvent(double timeoutSeconds) override;
  bool PollEvent(BackendEvent& out) override;
  double Now() override;
  double SecondsSinceMidnight() override;
  bool ReportsChanges() override;
  KeyState QueryKeyState(Key k) override;
  void OwnShiftChanged() override;
  NativeWindow ForegroundWindow() override;
  bool SetForeground(NativeWindow w) override;
  bool SetActive(NativeWindow w) override;
  bool WorkArea(PixelRect& out) override;
  PixelSize ScreenSize() override;
  double PixelsPerInchX() override;
  double PixelsPerInchY() override;
  double DoubleClickSeconds() override;
  int DoubleClickDistance() override;
  bool ChooseMonitor(const std::string& nameOrNumber) override;
  bool AnotherInstanceRunning(const std::string& appName) override;
  int ExitStatus() override { return exitStatus; }
  std::string ProgramDirectory() override;
  bool ProgramDirectoryWritable() override;
  void MessageBox(const std::string& text, const std::string& title) override;
  void PlaySamples(const std::vector<std::int16_t>& samples, int rate) override;

 private:
  struct Scheduled {
    std::int64_t micros;
    std::uint64_t order;
    std::function<void()> action;
  };
  void RunDue();
  std::int64_t nowMicros_ = 0;
  std::uint64_t order_ = 0;
  std::uint64_t drawSeq_ = 0;
  std::uint64_t raiseSeq_ = 0;
  NativeWindow nextWindow_ = 0x100;
  NativeWindow painting_ = 0;
  std::vector<Scheduled> scheduled_;
  std::vector<BackendEvent> pending_;
  std::map<int, bool> injectedDown_;  // by the key output
  bool physicalShift_ = false;
  bool shiftPressedSinceQuery_ = false;
  void NoteChange();
  const PixelRect* ChosenMonitor() const;
  std::string chosenMonitor_;
};

}  // namespace platform::sim

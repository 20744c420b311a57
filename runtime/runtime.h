// The forms runtime the program is written against. This header holds the event pump,
// clocks, program and screen facts and message boxes (runtime.cpp), and brings in the
// rest: the forms, the error object, key sequences, conversions, a keyed collection and
// sequential text files, each in its own header.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "backends/backend.h"
#include "backends/key_output.h"
#include "runtime/collection.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/forms.h"
#include "runtime/sendkeys.h"
#include "runtime/textfile.h"

namespace platform {

// Installs the backend and the key output and clears every runtime table: the start of a run
// (or of a test). anotherInstance: App::PrevInstance's answer, when start-up has asked it.
void InstallBackend(std::unique_ptr<Backend> backend, std::unique_ptr<KeyOutput> keys,
                    const std::string& appName, std::optional<bool> anotherInstance = {});
// Unloads nothing; forgets every window. Tests call it between scenarios.
void ShutdownRuntime();
Backend& CurrentBackend();
KeyOutput& CurrentKeys();  // installed with the backend
// "Dsktop" and "Explo" where the key output does what they mean itself: true when it took
// the action, and the Windows-key shortcut is then not sent.
bool TakeDesktopAction(DesktopAction action);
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
// Runs the handler each time the backend reports a change of the work area.
void OnWorkAreaChanged(std::function<void()> handler);
// Runs the handler for each command a second start of the program sends this one.
void OnRemoteCommand(std::function<void(RemoteCommand)> handler);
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

namespace App {
std::string Path();  // the program's directory, no trailing separator
bool PrevInstance();
std::string Title();
char PathSeparator();
// Keeps every window of the program, present and future, out of task bars and switchers.
void HideFromTaskList();
// An icon in the desktop's tray whose click and menu arrive as remote commands (Toggle, Ghost,
// Exit); false where the desktop has none.
bool ShowTrayIcon();
// TextFocused and TextLeft remote commands as editable texts take and lose the keyboard
// focus; false where the desktop cannot tell.
bool WatchTextFocus();
}  // namespace App

namespace Screen {
// The program's own factor on top of the screen's pixels per inch (1: none): each twip is that
// many times the pixels, text too. Meant for the start, before any window is shown or styled:
// the windows made already are made again.
void SetScale(double factor);
double Scale();
// The monitor the pads go to (see Backend::ChooseMonitor); false when it is not there now.
bool ChooseMonitor(const std::string& nameOrNumber);
float TwipsPerPixelX();
float TwipsPerPixelY();
float Width();   // twips
float Height();  // twips
}  // namespace Screen

// OK button only, the program's title.
void MsgBox(const std::string& text);
// A short click on the system's sound, and at once back.
void KeyClick();
// One line for the user, after the title: on stderr, or in a message box where nobody would
// read it there (a Windows program started without a console or a file for its output).
void SayToUser(const std::string& line, const std::string& title);
// The answer to --help or --version: stdout, else the console the program was started from,
// else a message box.
void AnswerOnStdout(const std::string& text, const std::string& title);

}  // namespace platform

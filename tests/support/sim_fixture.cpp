/*
 * Builds a complete program on the simulated backend and takes it down again. The constructor
 * makes the folder and installs the backend, writes the settings file, lets the test configure the
 * backend and then starts the program; each step may depend on the one before. Tests then give
 * input at virtual times and pump the clock with Run. Pad state, legends and runtime are global,
 * so only one such program can exist at a time.
 */
#include "tests/support/sim_fixture.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "core/command_button_color.h"
#include "core/pad_state.h"
#include "pads/keypad/FrmkeyPad.h"
#include "pads/pads.h"
#include "backends/sim/sim_keys.h"
#include "runtime/runtime.h"

namespace tastra::testing {

namespace fs = std::filesystem;

namespace {

// Called while the member sim is being initialised, so it may touch dir, which is declared
// earlier, and nothing after it. The reference stays good after the move: only the pointer to the
// backend changes hands.
platform::sim::SimBackend& Install(const SimOptions& o, std::string& dir) {
  static std::mt19937_64 rng{std::random_device{}()};
  fs::path p = fs::temp_directory_path() / ("tastra-test-" + std::to_string(rng()));
  fs::create_directories(p);
  dir = p.string();
  auto backend = std::make_unique<platform::sim::SimBackend>();
  platform::sim::SimBackend& sim = *backend;
  // An inch has 1440 twips, so at this density a twip is a pixel. The sizes are desktop pixels
  // times 15: 1920 gives 28800 and 1080 gives 16200, and the work area is 40 desktop pixels lower
  // than the screen.
  sim.ppi = 1440;
  sim.screen = {28800, 16200};
  sim.workArea = {0, 0, 28800, 15600};
  sim.programDirectory = dir;
  ResetPadState();
  LegendRegistry.Clear();
  InstallPads(ThisBuildsKeyPad());
  platform::InstallBackend(std::move(backend), std::make_unique<platform::sim::SimKeys>(sim),
                           o.appName);
  return sim;
}

// To the nearest whole number, halves to the even one in the default rounding mode: 2.5 gives 2,
// 3.5 gives 4.
int Px(float twips) { return static_cast<int>(std::nearbyint(twips)); }

}  // namespace

SimProgram::SimProgram(SimOptions options) : sim(Install(options, dir)) {
  if (options.settings) WriteFileBytes(SettingsFile(), *options.settings);
  if (options.configure) options.configure(sim);
  if (options.start) StartProgram();
}

SimProgram::~SimProgram() {
  // The runtime ends first, while the folder and the global state it may still use are there.
  platform::ShutdownRuntime();
  ResetPadState();
  LegendRegistry.Clear();
  std::error_code ec;
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(dir, ec);
}

std::string SimProgram::SettingsFile() const { return (fs::path(dir) / "settings.ini").string(); }
std::string SimProgram::ReadSettings() const { return ReadFileBytes(SettingsFile()); }
bool SimProgram::SettingsExist() const { return fs::exists(SettingsFile()); }

void SimProgram::Run(double until) { platform::RunUntil(until); }
double SimProgram::Now() const { return platform::Clock(); }

void SimProgram::Down(platform::Form& f, float x, float y, double at) {
  sim.PointerDown(at, Win(f), Px(x), Px(y));
}
void SimProgram::Up(platform::Form& f, float x, float y, double at) {
  sim.PointerUp(at, Win(f), Px(x), Px(y));
}
void SimProgram::Move(platform::Form& f, float x, float y, double at) {
  sim.PointerMove(at, Win(f), Px(x), Px(y));
}
void SimProgram::Tap(platform::Form& f, float x, float y, double at, double hold) {
  Down(f, x, y, at);
  Up(f, x, y, at + hold);
}

float SimProgram::CentreX(const platform::Control& c) { return c.Left() + c.Width() / 2; }
float SimProgram::CentreY(const platform::Control& c) { return c.Top() + c.Height() / 2; }

void SimProgram::TapControl(platform::Control& c, double at, double hold) {
  Tap(c.Parent(), CentreX(c), CentreY(c), at, hold);
}

// Loads the form before asking for its window, so every pointer helper here loads the form it is
// given.
platform::NativeWindow SimProgram::Win(platform::Form& f) {
  f.Load();
  return f.Native();
}

const platform::sim::SimWindow& SimProgram::Window(platform::Form& f) {
  auto it = sim.windows.find(Win(f));
  if (it == sim.windows.end()) throw std::runtime_error("no window for " + f.Name());
  return it->second;
}

const char* const kDefaultSettingsFile =
    "\r\n"
    "keybgdcolor=0\r\n"
    "keyfgdcolor=16777215\r\n"
    "keyfgdpressedcolor=255\r\n"
    "normaltrans=100\r\n"
    "ghosttrans=30\r\n"
    "autotrans=1\r\n"
    "symmode=False\r\n"
    "autohidetime=5\r\n"
    "autohidemode=0\r\n"
    "keypadrownum=4\r\n"
    "keypadcolnum=2\r\n"
    "\r\n";

// An absent file and an empty one both give ""; SettingsExist tells them apart.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace tastra::testing

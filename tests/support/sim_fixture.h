// Runs the real program on the headless backend: one twip is one pixel, the screen is a
// 1920 x 1080 desktop at 96 dpi, and the program's directory is a fresh temporary folder.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "runtime/forms.h"
#include "backends/sim/sim_backend.h"

namespace tastra::testing {

struct SimOptions {
  std::string appName = "tastra3";
  std::optional<std::string> settings;  // bytes of settings.ini, absent: no file
  bool start = true;                    // run the start-up (the strip's Load)
  std::function<void(platform::sim::SimBackend&)> configure;  // before the start-up
};

class SimProgram {
 public:
  explicit SimProgram(SimOptions options = {});
  ~SimProgram();
  SimProgram(const SimProgram&) = delete;
  SimProgram& operator=(const SimProgram&) = delete;

  std::string dir;  // before sim: the constructor fills it while making sim
  platform::sim::SimBackend& sim;

  std::string SettingsFile() const;
  std::string ReadSettings() const;  // empty when absent
  bool SettingsExist() const;

  // Pumps until the virtual clock reaches the time.
  void Run(double until);
  double Now() const;
  // Points in client twips of the form.
  void Down(platform::Form& f, float x, float y, double at);
  void Up(platform::Form& f, float x, float y, double at);
  void Move(platform::Form& f, float x, float y, double at);
  void Tap(platform::Form& f, float x, float y, double at, double hold = 0.1);
  // The centre of a control, in its form's client twips.
  static float CentreX(const platform::Control& c);
  static float CentreY(const platform::Control& c);
  void TapControl(platform::Control& c, double at, double hold = 0.1);

  platform::NativeWindow Win(platform::Form& f);
  const platform::sim::SimWindow& Window(platform::Form& f);
};

// The settings file a run with every default writes at exit.
extern const char* const kDefaultSettingsFile;

// Reads a whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace tastra::testing

// The headless key output: every key and sequence goes into the headless backend's record,
// stamped with its virtual clock.
#pragma once

#include "backends/key_output.h"
#include "backends/sim/sim_backend.h"

namespace platform::sim {

class SimKeys : public KeyOutput {
 public:
  explicit SimKeys(SimBackend& world) : world_(world) {}
  void InjectKey(const KeyEvent& e) override;
  bool SendKeySequence(const std::vector<KeyStroke>& keys) override;
  KeyState OwnKeyState(Key k) override;
  void ReleaseAll() override;
  KeyRoute Route() const override { return KeyRoute::Headless; }
  bool TakeDesktopAction(DesktopAction action) override;

 private:
  SimBackend& world_;
  bool shiftPressedSinceAsked_ = false;
};

}  // namespace platform::sim

/*
 * Writes injected keys and sequences into the SimBackend it refers to, and answers for its own
 * Shift separately from the physical one.
 */
#include "backends/sim/sim_keys.h"

namespace platform::sim {

void SimKeys::InjectKey(const KeyEvent& e) {
  const auto key = static_cast<std::uint8_t>(e.key);
  world_.keyEvents.push_back({world_.Now(), key, e.scanHint, e.down, e.tag});
  // Read before the overwrite below; a key not seen before is entered as up.
  const bool was = world_.injectedDown_[key];
  world_.injectedDown_[key] = e.down;
  if (e.key == Key::Shift && e.down) shiftPressedSinceAsked_ = true;
  // A key-up for a key that is not down changes nothing, as on a real keyboard.
  if (e.key == Key::Shift && (e.down || was)) NoteShift();
}

bool SimKeys::SendKeySequence(const std::vector<KeyStroke>& keys) {
  // A refused sequence is not recorded.
  if (world_.failKeySequences) return false;
  world_.sequences.push_back({world_.Now(), keys});
  return true;
}

KeyState SimKeys::OwnKeyState(Key k) {
  auto it = world_.injectedDown_.find(static_cast<std::uint8_t>(k));
  const bool down = it != world_.injectedDown_.end() && it->second;
  if (k != Key::Shift) return {down, false};
  const KeyState state{down, shiftPressedSinceAsked_};
  // Asking clears the latch, so a quick tap between two calls is reported once.
  shiftPressedSinceAsked_ = false;
  return state;
}

bool SimKeys::TakeDesktopAction(DesktopAction action) {
  if (!world_.sessionDesktopActions) return false;
  world_.desktopActions.push_back(action);
  return true;
}

void SimKeys::ReleaseAll() {
  // InjectedDown returns a copy, so InjectKey can change the map during the loop. Each release is
  // recorded like any other key-up.
  for (int key : world_.InjectedDown()) InjectKey({static_cast<Key>(key), false});
}

}  // namespace platform::sim

// Stand-in until the key injection seam lands on main; replaced by main's at the merge.
#pragma once

#include <vector>

#include "backends/backend.h"

namespace platform {

class KeyOutput {
 public:
  virtual ~KeyOutput() = default;
  virtual void InjectKey(const KeyEvent& e) = 0;
  virtual bool SendKeySequence(const std::vector<KeyStroke>& keys) = 0;
  virtual KeyState OwnKeyState(Key k) = 0;
  virtual void ReleaseAll() = 0;
  virtual const char* Name() const = 0;
};

}  // namespace platform

// The one record of settings and run-time state that every pad and module shares.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/forms.h"

namespace tastra {

constexpr int kZoneCount = 27;
constexpr int kZoneKeyCount = 151;

struct WorkArea {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

struct PadState {
  // Settings (written back to the settings file)
  std::int32_t keyBgdColor = 0;
  std::int32_t keyFgdColor = 0;
  std::int32_t keyFgdPressedColor = 0;
  std::int16_t normalTrans = 0;
  std::int16_t ghostTrans = 0;
  std::int16_t autoTrans = 0;
  std::int16_t symMode = 0;  // flag -1/0
  std::int16_t autoHideTime = 0;
  std::int16_t autoHideMode = 0;
  std::int16_t keypadRowNum = 0;
  std::int16_t keypadColNum = 0;
  // Settings beside those above, each optional: a file without one gives today's program,
  // and one is written back only where the file had it or the program asked for it
  // (KeepSetting).
  std::int16_t trayIcon = 0;  // flag -1/0
  std::int16_t autoShow = 0;  // flag -1/0
  double scale = 1;
  bool scaleLoweredSaid = false;  // the user was told the pads are drawn smaller than scale
  std::string monitor;  // an output's name or number; empty: the screen the pads use today
  std::int16_t rememberPlace = 0;  // flag -1/0
  // Where the user left each pad, "left,top" in twips (with rememberPlace); empty: nowhere.
  std::string stripPlace, keyPadPlace, symPadPlace;
  std::int32_t dwellTime = 0;  // milliseconds; 0 off
  std::int16_t scanMode = 0;  // 0 off, 1 one switch, 2 two switches
  std::int32_t scanTime = 1000;  // milliseconds a step
  std::int16_t clickSound = 0;  // flag -1/0
  std::uint32_t optionalSettingsKept = 0;  // one bit an optional key, in the file's order
  std::string settingsComments;
  // The settings file whose reading stopped before its end; empty when the whole file was
  // read. Its bytes are kept beside it before a save replaces it.
  std::string settingsStoppedFile;

  // Touch and key state
  std::int16_t keyHeld = 0;  // flag -1/0
  std::int16_t altLatch = 0;  // latches 1/0
  std::int16_t ctrlLatch = 0;
  std::int16_t shiftLatch = 0;
  std::int16_t capsLatch = 0;
  std::int16_t shiftLegends = 0;
  platform::ButtonRef highlightedKey;
  std::string lastKeyText;
  std::int16_t zoneMap[kZoneCount][kZoneKeyCount] = {};

  // Window and mode state (flags -1/0)
  std::int16_t ghostMode = 0;
  std::int16_t autoFaded = 0;
  std::int16_t keyPadFolded = 0;
  std::int16_t stripCollapsed = 0;
  std::int32_t idleTicks = 0;  // see the idle timer: wider than 16 bits so it cannot overflow
  platform::HWND targetWindow = 0;
  WorkArea workArea;
};

extern PadState padState;

// Back to the process-start values (tests run many programs in one process).
void ResetPadState();

// Flags are flipped by bitwise not, latches by subtraction from 1.
inline std::int16_t Not(std::int16_t flag) { return static_cast<std::int16_t>(~flag); }
inline std::int16_t Toggle(std::int16_t latch) { return static_cast<std::int16_t>(1 - latch); }

}  // namespace tastra

// Drives the desktop portal's key output on its own against the session bus's portal, with
// a keymap from layout names instead of a compositor's, and --group as the group it says is
// in use (by default it says none):
//   portal_drive [--layout LAYOUT[:VARIANT]] [--group N] [--wait SECONDS] STEP...
// Steps: type:TEXT (a key sequence, one stroke per code point), down:KEY, up:KEY, tap:KEY,
// state:KEY (prints "KEY down|up"), sleep:SECONDS, renewed:SECONDS (until a lost session is
// renewed or refused), release, clock (prints "clock MS", the monotonic clock's time). KEY is a letter, a digit, Shift,
// Ctrl, Alt, CapsLock, Super or Print. What would go to XTest instead is printed as
// "fallback ..." lines, the message box's text as a "message ..." line. Ends as the program
// does: every key up, the session closed.
#include <time.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "backends/portal/portal_key_output.h"

namespace {

using platform::Key;
using platform::KeyEvent;
using platform::KeyState;
using platform::KeyStroke;

class FixedKeymap : public platform::portal::KeymapProvider {
 public:
  FixedKeymap(xkb_keymap* keymap, int group) : keymap_(keymap), group_(group) {}
  bool Refresh() override { return false; }
  xkb_keymap* keymap() const override { return keymap_; }
  int group() const override { return group_; }

 private:
  xkb_keymap* keymap_;
  int group_;
};

// Stands in for XTest.
class PrintingOutput : public platform::KeyOutput {
 public:
  void InjectKey(const KeyEvent& e) override {
    std::printf("fallback key %d %d\n", static_cast<int>(e.key), e.down ? 1 : 0);
  }
  bool SendKeySequence(const std::vector<KeyStroke>& keys) override {
    for (const KeyStroke& k : keys) std::printf("fallback type %s\n", k.text.c_str());
    return true;
  }
  KeyState OwnKeyState(Key) override { return {}; }
  void ReleaseAll() override { std::printf("fallback release\n"); }
  platform::KeyRoute Route() const override { return platform::KeyRoute::XTest; }
};

Key ParseKey(const std::string& name) {
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return static_cast<Key>(name[0]);
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return static_cast<Key>(name[0]);
  const std::pair<const char*, Key> named[] = {
      {"Shift", Key::Shift},       {"Ctrl", Key::Ctrl},       {"Alt", Key::Alt},
      {"CapsLock", Key::CapsLock}, {"Super", Key::SuperLeft}, {"Print", Key::PrintScreen}};
  for (auto [n, k] : named)
    if (name == n) return k;
  std::fprintf(stderr, "portal_drive: unknown key %s\n", name.c_str());
  std::exit(2);
}

std::vector<KeyStroke> Strokes(const std::string& text) {
  std::vector<KeyStroke> keys;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t len = 1;
    while (at + len < text.size() && (static_cast<unsigned char>(text[at + len]) & 0xC0) == 0x80)
      ++len;
    keys.push_back({KeyStroke::Kind::Character, text.substr(at, len), 0});
    at += len;
  }
  return keys;
}

}  // namespace

int main(int argc, char** argv) {
  std::string layout = "us", variant;
  double wait = 5;
  int group = -1;
  int i = 1;
  for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
    if (std::strcmp(argv[i], "--layout") == 0) {
      layout = argv[i + 1];
      if (auto colon = layout.find(':'); colon != std::string::npos) {
        variant = layout.substr(colon + 1);
        layout.resize(colon);
      }
    } else if (std::strcmp(argv[i], "--group") == 0) {
      group = std::atoi(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--wait") == 0) {
      wait = std::atof(argv[i + 1]);
    }
  }
  xkb_keymap* keymap = platform::portal::KeymapFromNames(layout, variant);
  if (keymap == nullptr) {
    std::fprintf(stderr, "portal_drive: no keymap for %s\n", layout.c_str());
    return 1;
  }
  std::string why;
  auto session = platform::portal::PortalSession::Open("portal_drive", &why);
  if (!session) {
    std::fprintf(stderr, "portal_drive: %s\n", why.c_str());
    xkb_keymap_unref(keymap);
    return 1;
  }
  session->Begin(wait, platform::portal::WithoutPortal(true));
  const platform::portal::PortalSession* watched = session.get();
  platform::portal::PortalKeyOutput out(
      "portal_drive", std::move(session), std::make_unique<FixedKeymap>(keymap, group),
      std::make_unique<PrintingOutput>(),
      [](const std::string& text) { std::printf("message %s\n", text.c_str()); });
  std::printf("keys %s\n", out.Name());
  int status = 0;
  for (; i < argc; ++i) {
    const std::string step = argv[i];
    const std::size_t colon = step.find(':');
    const std::string verb = step.substr(0, colon);
    const std::string arg = colon == std::string::npos ? "" : step.substr(colon + 1);
    if (verb == "type") {
      if (!out.SendKeySequence(Strokes(arg))) status = 1;
    } else if (verb == "down" || verb == "up") {
      out.InjectKey({ParseKey(arg), verb == "down"});
    } else if (verb == "tap") {
      out.InjectKey({ParseKey(arg), true});
      out.InjectKey({ParseKey(arg), false});
    } else if (verb == "state") {
      std::printf("%s %s\n", arg.c_str(), out.OwnKeyState(ParseKey(arg)).down ? "down" : "up");
    } else if (verb == "renewed") {
      using State = platform::portal::PortalSession::State;
      for (double left = std::atof(arg.c_str()); left > 0; left -= 0.01) {
        out.Follow();
        if (watched->generation() > 0 || watched->state() == State::Refused ||
            watched->state() == State::Failed)
          break;
        usleep(10000);
      }
    } else if (verb == "sleep") {
      usleep(static_cast<useconds_t>(std::atof(arg.c_str()) * 1e6));
      out.Follow();
    } else if (verb == "release") {
      out.ReleaseAll();
    } else if (verb == "clock") {
      timespec ts{};
      clock_gettime(CLOCK_MONOTONIC, &ts);
      std::printf("clock %.3f\n", ts.tv_sec * 1e3 + ts.tv_nsec / 1e6);
    } else {
      std::fprintf(stderr, "portal_drive: unknown step %s\n", step.c_str());
      return 2;
    }
    std::fflush(stdout);
  }
  xkb_keymap_unref(keymap);
  return status;
}

// The process that holds the program's desktop-portal session, and what it and the program
// say to each other over their socket (one message a packet).
#pragma once

#include <cstdint>
#include <string>

namespace platform::portal::holder {

// Program to holder: 'B' + double wait + text (begin; what the keys do without the portal),
// 'K' + int32 code + uint8 down + uint8 kind (a key code, or a keysym for the compositor to
// find), 'C' (every key up, the session closed, then 'c' back).
// Holder to program: 'S' + uint8 state + uint32 generation + text (the state and why), 'k'
// for each 'K' once the portal has answered its key (or it was dropped).
constexpr char kBegin = 'B', kKey = 'K', kClose = 'C', kClosed = 'c', kState = 'S',
               kKeyDone = 'k';

// Runs in the child after the fork: opens the session bus and checks the portal, says so
// with a first 'S', then serves the program until it closes the socket or goes.
[[noreturn]] void Run(int fd, const std::string& appName);

}  // namespace platform::portal::holder

// The line settings of an open tty, through the kernel's termios2 (arbitrary rates).
// Kept apart from <termios.h>, whose struct the kernel's header would clash with.
#pragma once

#include <cstdint>

namespace platform::port_line {

struct LineState {
  uint32_t rate = 0;       // bits per second, output = input
  int byte_size = 8;       // 5 ... 8
  int parity = 0;          // NOPARITY ... SPACEPARITY
  bool two_stop_bits = false;
  bool rts_cts = false;    // hardware flow control
  bool xon_out = false;    // IXON: honour XON/XOFF from the peer
  bool xon_in = false;     // IXOFF: send XON/XOFF
  char xon_char = 0x11;
  char xoff_char = 0x13;
  char eof_char = 0x04;
};

// Reads fd's settings. false with errno when fd is no tty.
bool Get(int fd, LineState* state);

// Puts fd in raw mode (no echo, no line editing, no translation, reads that never
// wait in the driver, CLOCAL | CREAD) with state's values, then reads the rate back:
// false with errno (EINVAL when the driver would not take the rate) otherwise.
bool Set(int fd, const LineState& state);

// Raises or lowers a modem line; true also when the device has no modem lines (a pty).
bool SetDtr(int fd, bool raised);
bool SetRts(int fd, bool raised);
// The modem lines as the device reports them; both true when it has none.
void GetModemLines(int fd, bool* dtr, bool* rts);

}  // namespace platform::port_line

/*
 * Translates between a LineState and the kernel's termios2 settings of an open descriptor, and
 * switches the DTR and RTS lines. Set starts from the current settings, makes them raw, adds what
 * the state asks for, then reads the result back to check the rate, while Get maps the same bits
 * the other way. Both return false when an ioctl fails, with errno telling why.
 */
#include "port_line.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdlib>

namespace platform::port_line {
namespace {

// A driver may round an arbitrary rate to what its clock divides to; a UART copes
// with a few per cent, so a read-back this close counts as taken.
constexpr uint32_t kRateTolerancePercent = 3;

tcflag_t SizeFlag(int byte_size) {
  switch (byte_size) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

int SizeOf(tcflag_t cflag) {
  switch (cflag & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    default: return 8;
  }
}

// Also clears the size, parity, stop bit, flow control and speed bits, so Set can simply OR in the
// wanted ones.
void MakeRaw(termios2* t) {
  t->c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                       IXON | IXOFF | IXANY | INPCK);
  t->c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t->c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t->c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD |
                                       (CBAUD << IBSHIFT));
  // CLOCAL ignores the carrier line, and CREAD lets the receiver run.
  t->c_cflag |= CLOCAL | CREAD;
  t->c_cc[VMIN] = 0;  // the read wait is ours (poll), never the driver's
  t->c_cc[VTIME] = 0;
}

// A request the device does not know counts as done.
bool ModemBits(int fd, unsigned long request, int bits) {
  if (ioctl(fd, request, &bits) == 0) return true;
  return errno == ENOTTY || errno == EINVAL;  // a pty has no modem lines
}

}  // namespace

bool Get(int fd, LineState* state) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  state->rate = t.c_ospeed;
  state->byte_size = SizeOf(t.c_cflag);
  // Parity is 0 none, 1 odd, 2 even, 3 mark, 4 space. CMSPAR makes the parity bit constant, and
  // PARODD then picks mark.
  if (!(t.c_cflag & PARENB)) {
    state->parity = 0;
  } else if (t.c_cflag & CMSPAR) {
    state->parity = (t.c_cflag & PARODD) ? 3 : 4;
  } else {
    state->parity = (t.c_cflag & PARODD) ? 1 : 2;
  }
  state->two_stop_bits = (t.c_cflag & CSTOPB) != 0;
  state->rts_cts = (t.c_cflag & CRTSCTS) != 0;
  state->xon_out = (t.c_iflag & IXON) != 0;
  state->xon_in = (t.c_iflag & IXOFF) != 0;
  state->xon_char = static_cast<char>(t.c_cc[VSTART]);
  state->xoff_char = static_cast<char>(t.c_cc[VSTOP]);
  state->eof_char = static_cast<char>(t.c_cc[VEOF]);
  return true;
}

bool Set(int fd, const LineState& state) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  const termios2 before = t;
  MakeRaw(&t);
  // BOTHER makes the kernel take the rate as a plain number from c_ispeed and c_ospeed.
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT) | SizeFlag(state.byte_size);
  if (state.parity != 0) {
    t.c_cflag |= PARENB;
    if (state.parity == 1 || state.parity == 3) t.c_cflag |= PARODD;
    if (state.parity >= 3) t.c_cflag |= CMSPAR;
  }
  if (state.two_stop_bits) t.c_cflag |= CSTOPB;
  if (state.rts_cts) t.c_cflag |= CRTSCTS;
  if (state.xon_out) t.c_iflag |= IXON;
  if (state.xon_in) t.c_iflag |= IXOFF;
  t.c_cc[VSTART] = static_cast<cc_t>(state.xon_char);
  t.c_cc[VSTOP] = static_cast<cc_t>(state.xoff_char);
  t.c_ispeed = t.c_ospeed = state.rate;
  if (ioctl(fd, TCSETS2, &t) != 0) return false;

  termios2 back{};
  if (ioctl(fd, TCGETS2, &back) != 0) return false;
  const uint64_t diff = back.c_ospeed > state.rate ? back.c_ospeed - state.rate : state.rate - back.c_ospeed;
  // At 115200 the allowance is 3456, so a read-back of 117000 passes and 120000 fails. The
  // products are 64-bit, so high rates do not overflow.
  if (back.c_ospeed == 0 || diff * 100 > uint64_t{state.rate} * kRateTolerancePercent) {
    ioctl(fd, TCSETS2, &before);  // the line stays as it was
    errno = EINVAL;
    return false;
  }
  return true;
}

bool SetDtr(int fd, bool raised) { return ModemBits(fd, raised ? TIOCMBIS : TIOCMBIC, TIOCM_DTR); }
bool SetRts(int fd, bool raised) { return ModemBits(fd, raised ? TIOCMBIS : TIOCMBIC, TIOCM_RTS); }

void GetModemLines(int fd, bool* dtr, bool* rts) {
  int bits = 0;
  // Where the lines cannot be read, both are reported as raised.
  if (ioctl(fd, TIOCMGET, &bits) != 0) {
    *dtr = *rts = true;
    return;
  }
  *dtr = (bits & TIOCM_DTR) != 0;
  *rts = (bits & TIOCM_RTS) != 0;
}

}  // namespace platform::port_line

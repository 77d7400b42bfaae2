// Serial ports: "COMn:" opened over a tty (or a pty) named by the settings.
//
// CreateFileW accepts only port names. "COMn:" looks up the setting "COMn" (platform.ini,
// GNX_COMn, SetSetting) for a device path; there is no default, so an unmapped port
// fails. The port is opened read/write, without becoming the controlling terminal, and
// exclusively: a second open fails until CloseHandle. ReadFile never blocks for long:
// it answers at once with the bytes that wait, TRUE with 0 bytes after a short bounded
// wait (kPortReadWaitMs) when none arrive, and FALSE when the device is gone (hang-up,
// unplugged adapter), so silence and loss stay distinct. Failures set errno, which is
// the thread's last error. Handles may be used from any thread.
#pragma once

#include "platform/types.h"

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD OPEN_EXISTING = 3;
constexpr HANDLE INVALID_HANDLE_VALUE = 0xFFFFFFFFu;

constexpr DWORD DTR_CONTROL_DISABLE = 0;
constexpr DWORD DTR_CONTROL_ENABLE = 1;
constexpr DWORD DTR_CONTROL_HANDSHAKE = 2;
constexpr DWORD RTS_CONTROL_DISABLE = 0;
constexpr DWORD RTS_CONTROL_ENABLE = 1;
constexpr DWORD RTS_CONTROL_HANDSHAKE = 2;
constexpr DWORD RTS_CONTROL_TOGGLE = 3;

constexpr BYTE NOPARITY = 0;
constexpr BYTE ODDPARITY = 1;
constexpr BYTE EVENPARITY = 2;
constexpr BYTE MARKPARITY = 3;
constexpr BYTE SPACEPARITY = 4;
constexpr BYTE ONESTOPBIT = 0;
constexpr BYTE ONE5STOPBITS = 1;
constexpr BYTE TWOSTOPBITS = 2;

// The handheld's 28-byte device control record.
struct DCB {
  DWORD DCBlength;
  DWORD BaudRate;
  DWORD fBinary : 1;
  DWORD fParity : 1;
  DWORD fOutxCtsFlow : 1;
  DWORD fOutxDsrFlow : 1;
  DWORD fDtrControl : 2;
  DWORD fDsrSensitivity : 1;
  DWORD fTXContinueOnXoff : 1;
  DWORD fOutX : 1;
  DWORD fInX : 1;
  DWORD fErrorChar : 1;
  DWORD fNull : 1;
  DWORD fRtsControl : 2;
  DWORD fAbortOnError : 1;
  DWORD fDummy2 : 17;
  WORD wReserved;
  WORD XonLim;
  WORD XoffLim;
  BYTE ByteSize;
  BYTE Parity;
  BYTE StopBits;
  char XonChar;
  char XoffChar;
  char ErrorChar;
  char EofChar;
  char EvtChar;
  WORD wReserved1;
};
static_assert(sizeof(DCB) == 28, "DCB is the handheld's 28-byte record");
using LPDCB = DCB*;

// Opens the port name ("COM1:" ... ; case of "COM" ignored, the colon required).
// Returns a port handle, or INVALID_HANDLE_VALUE with errno set: ENODEV for an unmapped
// port, EBUSY when the port is open already, ENOTSUP for a name that is not a port, or
// the device's own error (ENOENT for a missing node ...). share, security, flags and
// template are ignored: a port is never shared.
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, void* security, DWORD creation,
                   DWORD flags, HANDLE template_file);

// Reads up to to_read bytes into buffer; *read (when not null) gets the count. TRUE with
// 0 bytes when nothing came within kPortReadWaitMs; FALSE (errno EIO, or the device's
// error) when the device vanished or handle names no port. overlapped must be null.
BOOL ReadFile(HANDLE handle, void* buffer, DWORD to_read, DWORD* read, void* overlapped);

// Fills dcb from the port's present line settings. FALSE (errno) for a bad handle.
BOOL GetCommState(HANDLE handle, LPDCB dcb);

// Applies dcb: raw bytes, the rate (any rate, through the driver's arbitrary-rate call),
// size, parity, stop bits, flow control, DTR and RTS. FALSE (errno EINVAL for a value
// out of range or a rate the driver does not take) leaves the line as the driver has it.
BOOL SetCommState(HANDLE handle, LPDCB dcb);

// Closes a port (or a file, event or thread handle). FALSE (errno EBADF) when handle
// names none of them: windows, GDI objects and the like have close calls of their own.
BOOL CloseHandle(HANDLE handle);

namespace platform {

// The longest a ReadFile waits for a byte that has not arrived.
constexpr int kPortReadWaitMs = 2;

}  // namespace platform

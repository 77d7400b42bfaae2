// The two logs of the remote-server code: the client log ("Log/ClientLog.log" in the
// system directory, started anew at every accepted login) and the server log
// ("Log/ServerLog.log", which only grows). A line is the text as it stands, converted
// to 8-bit Windows-1251, with LF line feeds and no time stamp; one write takes at most
// kMaxLogWrite characters and cuts a longer text there.
//
// Nothing that holds a password or an authenticator is ever written here.
//
// Safe from any thread: the writes of this process are serialised.
#pragma once

#include <cstdint>
#include <string>

namespace gnx::remote {

constexpr uint32_t kMaxLogWrite = 4047;

// The system directory followed by "Log/" and fileName; the program folder stands in
// for the system directory while the kernel state does not exist.
std::u16string DefaultLogPath(const char16_t* fileName);

// Appends text (zero-terminated) to the file at path, or writes it into a new empty
// file when newFile is set (an existing file is replaced). False, with nothing
// written, when the text or path is null or the file cannot be opened or written
// (a missing "Log" folder, for instance): the line is lost and the caller goes on.
bool WriteLogText(const char16_t* text, bool newFile, const char16_t* path);

}  // namespace gnx::remote

// CStartScope: one start of the kernel as its caller sees it, so that a start that
// ends refused leaves the system database byte for byte as it found it: also one that
// is refused after the libraries' registration has written into it (the kernel keeps
// the file's image of every page the start overwrites in a journal beside it, on disc
// before the page is overwritten, and puts them back through the crash-recovery copy),
// and a file that was absent or empty stays so. A start cut off before its scope ended
// (a kill, a power loss) is undone the same way by the next start, before it reads
// the file.
//
// CClient::Connect is a scope of its own around the kernel's start and the connection
// of its system user. A caller whose start goes on after Connect (the program connects
// its own libraries and its first tool) makes it one start by a scope around both.
// Scopes nest: the outermost one's Keep ends the start; a Refuse at any depth puts the
// file back at once, and the scopes around it find nothing left to undo.
//
// After a refusal nothing more is written into that system database in the process:
// the kernel's objects in memory describe a state the file no longer holds. A start
// made after the kernel has disconnected begins afresh.
//
// Thread: the starting thread; scopes are not shared.
#pragma once

namespace gnx {

class CStartScope {
 public:
  CStartScope();
  // A scope neither kept nor refused is refused.
  ~CStartScope();
  CStartScope(const CStartScope&) = delete;
  CStartScope& operator=(const CStartScope&) = delete;

  // The start succeeded as far as this scope goes; the outermost scope's Keep lets its
  // writes stay.
  void Keep();
  // The start ends refused. True when the file is as the start found it; false when it
  // could not be put back (the reason in the debug log; the journal stays, and the next
  // start puts the file back from it). Never raises.
  bool Refuse();

 private:
  bool m_Ended = false;
};

}  // namespace gnx

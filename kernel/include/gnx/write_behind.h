// IWriteBehind: the object store's second half of a commit, as the file server sees
// it. The object store installs itself with SetWriteBehind; the file server's pass
// asks it while it has work and runs its passes.
#pragma once

namespace gnx {

class IWriteBehind {
 public:
  // True while committed or stored pages wait to be written. When nothing waits, the
  // commit-done signal is given first, so that a waiting commit is released.
  virtual bool IsPending() = 0;
  // One write-behind pass: every modified database written through its ordered
  // write, then the commit-done signal. Never waits without a time-out. Raises when a
  // write fails.
  virtual bool Flush() = 0;

 protected:
  ~IWriteBehind() = default;
};

// Installs the process's write-behind (null removes it); returns the previous one.
IWriteBehind* SetWriteBehind(IWriteBehind* writeBehind);
// Null when none is installed.
IWriteBehind* GetWriteBehind();

}  // namespace gnx

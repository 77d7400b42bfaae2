// ThreadOwned<T>: one T per thread, made on first use and deleted when its thread ends.
//
// The pointer and the flag are plain thread-locals, so the hot paths that ask for the
// object (every text drawn, every handle looked up) pay no initialisation check; only
// making the object touches the thread-local with a destructor, which registers the
// release. Once the thread's end has deleted it (static destructors, libraries
// unloaded at exit), Get answers null and the caller goes without.
//
// Thread safety: each thread sees only its own object. One object per type per thread:
// give each use a type of its own.
#pragma once

#include <utility>

namespace platform {

template <class T>
class ThreadOwned {
 public:
  template <class... Args>
  static T* Get(Args&&... args) {
    if (t_Object) return t_Object;
    if (t_Gone) return nullptr;
    t_Object = new T(std::forward<Args>(args)...);
    (void)&t_Release;  // registers the release for this thread
    return t_Object;
  }

 private:
  struct Release {
    ~Release() {
      delete t_Object;
      t_Object = nullptr;
      t_Gone = true;
    }
  };
  static inline thread_local T* t_Object = nullptr;
  static inline thread_local bool t_Gone = false;
  static inline thread_local Release t_Release;
};

}  // namespace platform

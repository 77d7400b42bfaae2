// The common part of GDI objects behind handles.
//
// A GDI object knows whether it is a stock object (never deleted) and in how many
// device contexts it is selected (deleting it then answers FALSE and frees nothing).
#pragma once

#include <atomic>
#include <memory>

#include "platform/gdi/types.h"
#include "platform/handles.h"

namespace platform {

class GdiObject : public HandleObject {
 public:
  explicit GdiObject(HandleKind kind) : HandleObject(kind) {}

  bool is_stock() const { return stock_; }
  void mark_stock() { stock_ = true; }
  int selections() const { return selections_.load(); }
  void add_selection() { ++selections_; }
  void remove_selection() { --selections_; }

 private:
  bool stock_ = false;
  std::atomic<int> selections_{0};
};

// The GDI object kind of handle (kDC included), or kOther when it names none.
HandleKind GdiKindOf(uint32_t handle);

}  // namespace platform

// The counting rules of persistent references, shared by the references themselves
// (release, stream forms) and the object cache (assignment).
#pragma once

#include "gnx/heap.h"
#include "gnx/object.h"
#include "gnx/reference.h"

namespace gnx::ref_rules {

// The heap block that contains a reference and the object in it (null for a plain
// block); stored when the block carries the stored flag.
struct Holder {
  THeapBlock* block = nullptr;
  CAnyObject* object = nullptr;
  bool stored = false;
};
Holder HolderOf(const void* ref);

// A stored identity (not pending).
bool HasIdentifier(const CAnyObject* object);
bool HasOwnBlock(const CAnyObject* object);

// Marks a transient object pending: flag 0x0040 and its identifier field in pointer
// form (its own handle, BaseID 0).
void MakePending(CAnyObject* object);
// The reference takes object's identifier field (pointer form of a pending object, or
// its identifier); the soft flag stays as the reference had it.
void TakeIdentifierField(CAbstractRef* ref, const CAnyObject* object);
// The reference takes the pointer form of object.
void TakePointerForm(CAbstractRef* ref, const CAnyObject* object);
// One in-memory count on the object a strong reference to target counts.
void TakeCount(CAnyObject* target);
// Gives one back; with the collector on, a target with its own block at 0 is deleted.
void DropCount(CAnyObject* target, bool mayDelete);

// Empties the reference, keeping only its soft flag.
void Empty(CAbstractRef* ref);
// Gives up the current target of ref by the release rules of assignment.
void GiveUp(CAbstractRef* ref, const Holder& holder);
// Takes object by the assignment rules.
void Take(CAbstractRef* ref, CAnyObject* object, const Holder& holder);

}  // namespace gnx::ref_rules

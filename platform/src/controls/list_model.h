// The items of a list box or a combo box: texts, item data and selection marks.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace platform::controls {

struct ListItem {
  std::u16string text;
  ULONG_PTR data = 0;
  bool selected = false;
};

class ListModel {
 public:
  int count() const { return static_cast<int>(items_.size()); }
  bool valid(LPARAM index) const { return index >= 0 && index < count(); }
  ListItem& at(int index) { return items_[static_cast<size_t>(index)]; }
  const ListItem& at(int index) const { return items_[static_cast<size_t>(index)]; }

  // Where a sorted list takes text: after every item that compares less or equal
  // without case.
  int SortedPosition(const std::u16string& text) const;
  // Inserts at index (-1 or past the end: appends); answers the index.
  int Insert(int index, const std::u16string& text);
  // Answers the remaining count, -1 for a bad index.
  int Delete(int index);
  void Clear() { items_.clear(); }
  // The first item after start (-1: from the top), wrapping around, whose text begins
  // with text (prefix) or equals it (exact), without case; -1 when none.
  int Find(int start, const std::u16string& text, bool exact) const;

 private:
  std::vector<ListItem> items_;
};

}  // namespace platform::controls

/*
 * Holds a list's items in order and searches them by case-folded text.
 */
#include "list_model.h"

#include "case_fold.h"

namespace platform::controls {

// Expects items already in order; a new text goes after its equals.
int ListModel::SortedPosition(const std::u16string& text) const {
  const std::u16string key = FoldCase(text.c_str());
  int i = 0;
  while (i < count() && FoldCase(at(i).text.c_str()) <= key) ++i;
  return i;
}

int ListModel::Insert(int index, const std::u16string& text) {
  if (index < 0 || index > count()) index = count();
  items_.insert(items_.begin() + index, ListItem{text, 0, false});
  return index;
}

int ListModel::Delete(int index) {
  if (!valid(index)) return -1;
  items_.erase(items_.begin() + index);
  return count();
}

// Starts after start and wraps, testing start itself last: with 5 items and start 3 the order is
// 4, 0, 1, 2, 3. A start of -1 begins at 0.
int ListModel::Find(int start, const std::u16string& text, bool exact) const {
  const std::u16string key = FoldCase(text.c_str());
  const int n = count();
  if (n == 0) return -1;
  int i = start < 0 || start >= n ? n - 1 : start;
  for (int step = 0; step < n; ++step) {
    i = (i + 1) % n;
    const std::u16string item = FoldCase(at(i).text.c_str());
    if (exact ? item == key : item.compare(0, key.size(), key) == 0) return i;
  }
  return -1;
}

}  // namespace platform::controls

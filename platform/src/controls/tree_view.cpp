// The tree view control.
#include "platform/tree_view.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "controls/control_state.h"
#include "platform/gdi.h"
#include "platform/gdi/window_dc.h"
#include "platform/painting.h"
#include "platform/scroll_bar.h"

namespace platform {
namespace {

using ItemId = uintptr_t;
// Id 0 is both the key of the hidden root node and the value for "no item". Real ids start at 1,
// so a null handle never names an item.
constexpr ItemId kRootId = 0;

// Nodes name their parent and children by id, so every link is looked up in Tree::nodes. An id
// listed in children must have a node there, because the walks use at(), which throws on a missing
// key.
struct Node {
  ItemId parent = kRootId;
  std::vector<ItemId> children;
  std::u16string text;
  int image = 0;
  int selected_image = 0;
  // What the caller says about children. FillItem reports it only while the children list is
  // empty, so an item can claim children before they are inserted.
  int children_count = 0;
  // TVIS_ bits. TVIS_EXPANDED decides whether the children count as rows, and Select moves
  // TVIS_SELECTED along with the caret.
  UINT state = 0;
  LPARAM data = 0;
};

// The root node is there from the start and Delete is never called on it, so nodes.at(kRootId)
// always succeeds.
struct Tree {
  std::map<ItemId, Node> nodes = {{kRootId, Node{}}};
  // Only counts up, so the handle of a deleted item is not given to a later one.
  ItemId next_id = 1;
  ItemId caret = 0;
  ItemId drop = 0;
  // The top row is kept as an item, not as a row number, so it stays put when rows above it come
  // or go. 0 means the first row.
  ItemId first_visible = 0;
  UINT indent = kTreeIndent;
  HIMAGELIST images[2] = {0, 0};
  mutable int row_height = 0;  // measured at the first use: the font and the dpi stay
};

// A handle is the id cast to a pointer type and must never be dereferenced. TVI_ROOT and the
// insert positions are special values that have to be compared before any lookup.
ItemId IdOf(HTREEITEM item) { return reinterpret_cast<ItemId>(item); }
HTREEITEM HandleOf(ItemId id) { return reinterpret_cast<HTREEITEM>(id); }
// False for the root although it has a node. Callers that accept the root test for it separately.
bool Exists(const Tree& tree, ItemId id) { return id != kRootId && tree.nodes.count(id) != 0; }

// The rows shown: every item whose ancestors are all expanded, in tree order.
void CollectVisible(const Tree& tree, ItemId id, std::vector<ItemId>& out) {
  // A parent is pushed before its children, and a collapsed item's subtree is skipped whole, even
  // where items inside it are expanded. With A expanded over B and C, followed by D, the rows are
  // A, B, C, D. The root's own state is not looked at.
  for (ItemId child : tree.nodes.at(id).children) {
    out.push_back(child);
    if (tree.nodes.at(child).state & TVIS_EXPANDED) CollectVisible(tree, child, out);
  }
}
// Built anew on each call. An index into the result is a row number, good only until an item is
// inserted, deleted, moved, expanded or collapsed.
std::vector<ItemId> Visible(const Tree& tree) {
  std::vector<ItemId> rows;
  CollectVisible(tree, kRootId, rows);
  return rows;
}

// Counts the ancestors below the root: a top-level item has depth 0, its grandchild depth 2. The
// id must have a node.
int Depth(const Tree& tree, ItemId id) {
  int depth = 0;
  for (ItemId p = tree.nodes.at(id).parent; p != kRootId; p = tree.nodes.at(p).parent) ++depth;
  return depth;
}

// -1 for an item under a collapsed ancestor and also for id 0. Callers that need a top row turn
// the -1 into 0.
int RowOf(const Tree& tree, ItemId id) {
  std::vector<ItemId> rows = Visible(tree);
  auto it = std::find(rows.begin(), rows.end(), id);
  return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

int RowHeight(HWND hwnd, const Tree& tree);

// How many whole rows the client area shows (at least one).
int ShownRows(HWND hwnd, const Tree& tree) {
  RECT client{};
  GetClientRect(hwnd, &client);
  return std::max(1, static_cast<int>(client.bottom / RowHeight(hwnd, tree)));
}

// The bar shows while rows are hidden; the top row stays where the last page is full.
void UpdateBar(HWND hwnd, Tree& tree) {
  const std::vector<ItemId> rows = Visible(tree);
  const int n = static_cast<int>(rows.size());
  if (!(GetWindowLongW(hwnd, GWL_STYLE) & TVS_NOSCROLL)) {
    const bool need = n > ShownRows(hwnd, tree);
    // Called only when the bar has to appear or vanish. WM_SIZE leads back here through Changed,
    // so an unconditional call could keep re-entering.
    if (need != ((GetWindowLongW(hwnd, GWL_STYLE) & WS_VSCROLL) != 0)) ShowScrollBar(hwnd, SB_VERT, need);
  }
  // Measured after the bar was shown or hidden, so the page fits the client area as it is now.
  const int shown = ShownRows(hwnd, tree);
  // With 20 rows and 6 shown the last full page starts at row 14, so a top at row 17 is pulled
  // back to 14. A top item that is no longer a row gives -1 and becomes row 0.
  const int top = std::clamp(RowOf(tree, tree.first_visible), 0, std::max(0, n - shown));
  tree.first_visible = n > 0 ? rows[static_cast<size_t>(top)] : 0;
  if (!(GetWindowLongW(hwnd, GWL_STYLE) & WS_VSCROLL)) return;
  // Positions run from 0 to n - 1 with a page of the shown rows, so the thumb stops at n - shown,
  // the same limit as the clamp above.
  SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, n - 1), static_cast<UINT>(shown), top, 0};
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

// The rows changed: the bar follows and the tree is drawn anew.
void Changed(HWND hwnd, Tree& tree) {
  UpdateBar(hwnd, tree);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// WM_VSCROLL from the tree's own bar.
void Scroll(HWND hwnd, Tree& tree, WORD code) {
  const std::vector<ItemId> rows = Visible(tree);
  if (rows.empty()) return;
  int top = std::max(0, RowOf(tree, tree.first_visible));
  const int shown = ShownRows(hwnd, tree);
  switch (code) {
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    case SB_PAGEUP: top -= shown; break;
    case SB_PAGEDOWN: top += shown; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO si{sizeof(si), SIF_TRACKPOS, 0, 0, 0, 0, 0};
      // The position comes from the bar because the message carries only 16 bits of it.
      if (GetScrollInfo(hwnd, SB_VERT, &si)) top = si.nTrackPos;
      break;
    }
    case SB_TOP: top = 0; break;
    case SB_BOTTOM: top = static_cast<int>(rows.size()); break;
    default: return;
  }
  // The clamp only keeps the index inside rows. SB_BOTTOM and a long page down land on the last
  // row here, and UpdateBar then moves the top back to where the last page is full.
  tree.first_visible = rows[static_cast<size_t>(std::clamp(top, 0, static_cast<int>(rows.size()) - 1))];
  Changed(hwnd, tree);
}

int TextWidth(HWND hwnd, const std::u16string& text) {
  HDC dc = GetDC(hwnd);
  SIZE size{0, 0};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  ReleaseDC(hwnd, dc);
  return size.cx;
}

// A row holds a line of the tree's text at the screen's dpi and its picture, and is
// never lower than the tree's classic row.
int RowHeight(HWND hwnd, const Tree& tree) {
  if (tree.row_height > 0) return tree.row_height;
  HDC dc = GetDC(hwnd);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  ReleaseDC(hwnd, dc);
  int cx = 0, cy = 0;
  if (tree.images[0] != 0) ImageList_GetIconSize(tree.images[0], &cx, &cy);
  // With text 15 high and pictures 16 high the candidates are 17, 18 and the classic row, and the
  // largest wins. The result is kept until TVM_SETIMAGELIST sets it back to 0.
  tree.row_height = std::max({kTreeRowHeight, static_cast<int>(tm.tmHeight) + 2, cy + 2});
  return tree.row_height;
}

// With an indent of 19, an item at depth 2 under TVS_LINESATROOT starts at 3 * 19 = 57. Pictures
// 16 wide move its label to 75. Paint and HitTest both take the label's place from here, so they
// agree.
int LabelLeft(HWND hwnd, const Tree& tree, ItemId id) {
  int level = Depth(tree, id) + ((GetWindowLongW(hwnd, GWL_STYLE) & TVS_LINESATROOT) ? 1 : 0);
  int left = level * static_cast<int>(tree.indent);
  if (tree.images[0] != 0) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(tree.images[0], &cx, &cy);
    left += cx + 2;
  }
  return left;
}

// The item's row (whole width) or only its label; false when it is not shown.
bool ItemRect(HWND hwnd, const Tree& tree, ItemId id, bool text_only, RECT* out) {
  // Rows scrolled off still get a rectangle: with row 3 on top and rows 18 high, row 1 has its top
  // at -36. Only an item that is no row at all gives false, and then out is left untouched.
  int row = RowOf(tree, id);
  int top_row = std::max(0, RowOf(tree, tree.first_visible));
  if (row < 0) return false;
  RECT client{};
  GetClientRect(hwnd, &client);
  const int height = RowHeight(hwnd, tree);
  int top = (row - top_row) * height;
  *out = RECT{0, top, client.right, top + height};
  if (text_only) {
    out->left = LabelLeft(hwnd, tree, id);
    out->right = out->left + TextWidth(hwnd, tree.nodes.at(id).text) + 4;
  }
  return true;
}

// Writes the fields the mask asks for and leaves the others as the caller had them, except hItem,
// which is always set. The id must have a node.
void FillItem(const Tree& tree, ItemId id, TVITEMW& item) {
  const Node& node = tree.nodes.at(id);
  item.hItem = HandleOf(id);
  if ((item.mask & TVIF_TEXT) && item.pszText != nullptr && item.cchTextMax > 0) {
    // At most capacity - 1 characters and the terminator: a caller that doubles its
    // buffer until the text is shorter than that ends.
    size_t n = std::min<size_t>(node.text.size(), static_cast<size_t>(item.cchTextMax - 1));
    std::copy(node.text.begin(), node.text.begin() + static_cast<long>(n), item.pszText);
    item.pszText[n] = 0;
  }
  if (item.mask & TVIF_IMAGE) item.iImage = node.image;
  if (item.mask & TVIF_SELECTEDIMAGE) item.iSelectedImage = node.selected_image;
  if (item.mask & TVIF_CHILDREN)
    item.cChildren = node.children.empty() ? node.children_count : 1;
  if (item.mask & TVIF_PARAM) item.lParam = node.data;
  // A stateMask of 0 returns all the bits. Notify relies on this, as it leaves the mask at 0.
  if (item.mask & TVIF_STATE) item.state = node.state & (item.stateMask ? item.stateMask : ~0u);
}

// The counterpart of FillItem for TVM_SETITEMW and Insert. A null text becomes an empty one, and
// only the state bits named in stateMask change, so a mask of 0 changes none.
void ApplyItem(Node& node, const TVITEMW& item) {
  if (item.mask & TVIF_TEXT) node.text = item.pszText ? item.pszText : u"";
  if (item.mask & TVIF_IMAGE) node.image = item.iImage;
  if (item.mask & TVIF_SELECTEDIMAGE) node.selected_image = item.iSelectedImage;
  if (item.mask & TVIF_CHILDREN) node.children_count = item.cChildren;
  if (item.mask & TVIF_PARAM) node.data = item.lParam;
  if (item.mask & TVIF_STATE)
    node.state = (node.state & ~item.stateMask) | (item.state & item.stateMask);
}

// Returns the new handle, or 0 when the parent is unknown or the item to insert after is not one
// of its children. A refused insert leaves the tree's items as they were and merely uses up an id.
LRESULT Insert(HWND hwnd, Tree& tree, const TVINSERTSTRUCTW* insert) {
  if (insert == nullptr) return 0;
  ItemId parent = (insert->hParent == nullptr || insert->hParent == TVI_ROOT) ? kRootId
                                                                              : IdOf(insert->hParent);
  if (parent != kRootId && !Exists(tree, parent)) return 0;
  std::vector<ItemId>& siblings = tree.nodes.at(parent).children;
  size_t at = siblings.size();
  HTREEITEM after = insert->hInsertAfter;
  ItemId id = tree.next_id++;
  Node node;
  node.parent = parent;
  ApplyItem(node, insert->item);
  if (after == TVI_FIRST) {
    at = 0;
  } else if (after == TVI_LAST || after == nullptr) {
    // A null position puts the item first, TVI_LAST puts it at the end.
    at = after == nullptr ? 0 : siblings.size();
  } else if (after == TVI_SORT) {
    // Walks past every sibling whose text is not greater, so an equal text goes after those
    // already there: "b" inserted into "a", "b", "c" lands at index 2. The siblings need to be in
    // order already, and the comparison is by code unit, so case counts.
    at = 0;
    while (at < siblings.size() && tree.nodes.at(siblings[at]).text <= node.text) ++at;
  } else {
    auto it = std::find(siblings.begin(), siblings.end(), IdOf(after));
    if (it == siblings.end()) return 0;  // not a child of that parent
    at = static_cast<size_t>(it - siblings.begin()) + 1;
  }
  // The parent's list and the node map must both hold the id before Changed runs, since collecting
  // the rows looks up each listed child.
  siblings.insert(siblings.begin() + static_cast<long>(at), id);
  tree.nodes.emplace(id, std::move(node));
  Changed(hwnd, tree);
  return reinterpret_cast<LRESULT>(HandleOf(id));
}

// Sends a tree notification with the handle, state and data of the old and new item. An id of 0 or
// one without a node leaves its half zeroed. Text is not in the mask, so no buffer is needed.
void Notify(HWND hwnd, UINT code, UINT action, ItemId old_id, ItemId new_id, const Tree& tree) {
  NMTREEVIEWW nm{};
  nm.action = action;
  nm.itemOld.mask = nm.itemNew.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  if (Exists(tree, old_id)) FillItem(tree, old_id, nm.itemOld);
  if (Exists(tree, new_id)) FillItem(tree, new_id, nm.itemNew);
  SendNotify(hwnd, 0, code, &nm.hdr);
}

// Scrolls as little as needed for the item's row to be in view.
void ShowRow(HWND hwnd, Tree& tree, ItemId id) {
  const std::vector<ItemId> rows = Visible(tree);
  const int row = RowOf(tree, id), top = std::max(0, RowOf(tree, tree.first_visible));
  const int shown = ShownRows(hwnd, tree);
  if (row < 0 || (row >= top && row < top + shown)) return;
  // With 5 rows shown from row 0, row 7 makes row 3 the top, so rows 3 to 7 show. A row above the
  // view becomes the top itself.
  tree.first_visible = rows[static_cast<size_t>(std::max(0, row < top ? row : row - shown + 1))];
}

// Moves the caret, and id 0 clears it. Choosing the current caret again succeeds without a
// notification. The action only tells the parent what caused the change.
bool Select(HWND hwnd, Tree& tree, ItemId id, UINT action) {
  if (id != 0 && !Exists(tree, id)) return false;
  if (id == tree.caret) return true;
  ItemId old = tree.caret;
  if (Exists(tree, old)) tree.nodes.at(old).state &= ~TVIS_SELECTED;
  tree.caret = id;
  // Opening the ancestors has to come before ShowRow, which does nothing for an item that is not
  // yet a row. No expanding notifications are sent for them.
  if (id != 0) {
    tree.nodes.at(id).state |= TVIS_SELECTED;
    // The caret is always shown: its ancestors open.
    for (ItemId p = tree.nodes.at(id).parent; p != kRootId; p = tree.nodes.at(p).parent)
      tree.nodes.at(p).state |= TVIS_EXPANDED;
    ShowRow(hwnd, tree, id);
  }
  Changed(hwnd, tree);
  // Sent last, so a parent that asks for the caret or the item's state while handling it gets the
  // new values.
  Notify(hwnd, TVN_SELCHANGEDW, action, old, id, tree);
  return true;
}

// Removes the item and everything below it, children first. Callers run Changed once afterwards,
// so the rows and the bar are not worked out for each removed node.
void Delete(HWND hwnd, Tree& tree, ItemId id) {
  // A copy, because each child's Delete erases its id from the children list in the map, which
  // would upset a loop over that list.
  Node node = tree.nodes.at(id);
  for (ItemId child : node.children) Delete(hwnd, tree, child);
  // Sent while the node is still in the map, so the parent receives the item's data and can
  // release what belongs to it.
  Notify(hwnd, TVN_DELETEITEMW, 0, id, 0, tree);
  auto& siblings = tree.nodes.at(node.parent).children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
  tree.nodes.erase(id);
  // Drops the tree's own references to the id. The caret is cleared without a selection
  // notification, and a cleared first_visible falls back to the first row.
  if (tree.caret == id) tree.caret = 0;
  if (tree.drop == id) tree.drop = 0;
  if (tree.first_visible == id) tree.first_visible = 0;
}

bool Expand(HWND hwnd, Tree& tree, ItemId id, UINT code) {
  if (!Exists(tree, id)) return false;
  Node& node = tree.nodes.at(id);
  bool open = (node.state & TVIS_EXPANDED) != 0;
  // The low two bits hold the action, and further flags in code are ignored. Toggle wants the
  // opposite of the present state, and an action of 0 is refused below.
  bool want = (code & 3) == TVE_TOGGLE ? !open : (code & 3) == TVE_EXPAND;
  if ((code & 3) == 0) return false;
  if (want == open) return true;
  UINT action = want ? TVE_EXPAND : TVE_COLLAPSE;
  // Goes out before the bit changes, so a parent can insert the children at this point. Inserting
  // into a std::map leaves the node reference valid, and the final Changed shows the new rows.
  Notify(hwnd, TVN_ITEMEXPANDINGW, action, 0, id, tree);
  if (want) node.state |= TVIS_EXPANDED;
  else node.state &= ~TVIS_EXPANDED;
  Notify(hwnd, TVN_ITEMEXPANDEDW, action, 0, id, tree);
  Changed(hwnd, tree);
  return true;
}

// Finds the item in the given relation to id, or 0 when there is none. Keyboard steps and
// TVM_GETNEXTITEM both go through it.
ItemId Next(HWND hwnd, const Tree& tree, UINT relation, ItemId id) {
  (void)hwnd;
  // Steps within the parent's children list, whatever is expanded. Past either end the answer is
  // 0.
  auto sibling = [&](int step) -> ItemId {
    if (!Exists(tree, id)) return 0;
    const auto& list = tree.nodes.at(tree.nodes.at(id).parent).children;
    auto it = std::find(list.begin(), list.end(), id);
    long i = (it - list.begin()) + step;
    return i >= 0 && i < static_cast<long>(list.size()) ? list[i] : 0;
  };
  // Steps through the rows, so it passes from a parent to its first child and from a last child to
  // the next item further up. An item hidden by a collapsed ancestor has no neighbours here.
  auto visible_step = [&](int step) -> ItemId {
    std::vector<ItemId> rows = Visible(tree);
    auto it = std::find(rows.begin(), rows.end(), id);
    if (it == rows.end()) return 0;
    long i = (it - rows.begin()) + step;
    return i >= 0 && i < static_cast<long>(rows.size()) ? rows[i] : 0;
  };
  switch (relation & 0xF) {
    case TVGN_ROOT: {
      const auto& top = tree.nodes.at(kRootId).children;
      return top.empty() ? 0 : top.front();
    }
    case TVGN_NEXT: return sibling(1);
    case TVGN_PREVIOUS: return sibling(-1);
    // A top-level item's parent is the root, whose id 0 becomes a null handle for the caller.
    case TVGN_PARENT: return Exists(tree, id) ? tree.nodes.at(id).parent : 0;
    case TVGN_CHILD: {
      // TVI_ROOT and null both mean the root here, so either one yields the first top-level item.
      if (HandleOf(id) == TVI_ROOT) id = kRootId;
      if (id != kRootId && !Exists(tree, id)) return 0;
      const auto& kids = tree.nodes.at(id).children;
      return kids.empty() ? 0 : kids.front();
    }
    case TVGN_FIRSTVISIBLE: {
      if (Exists(tree, tree.first_visible)) return tree.first_visible;
      std::vector<ItemId> rows = Visible(tree);
      return rows.empty() ? 0 : rows.front();
    }
    case TVGN_NEXTVISIBLE: return visible_step(1);
    case TVGN_PREVIOUSVISIBLE: return visible_step(-1);
    case TVGN_DROPHILITE: return tree.drop;
    case TVGN_CARET: return tree.caret;
    default: return 0;
  }
}

void HitTest(HWND hwnd, const Tree& tree, TVHITTESTINFO& hit) {
  hit.hItem = nullptr;
  hit.flags = TVHT_NOWHERE;
  std::vector<ItemId> rows = Visible(tree);
  int top_row = std::max(0, RowOf(tree, tree.first_visible));
  // Must come before the division, which rounds toward zero: -5 / 18 is 0 and would hit the top
  // row.
  if (hit.pt.y < 0) return;
  // With rows 18 high and row 3 on top, y = 40 gives 2 + 3, row 5.
  size_t row = static_cast<size_t>(hit.pt.y / RowHeight(hwnd, tree) + top_row);
  if (row >= rows.size()) return;
  ItemId id = rows[row];
  hit.hItem = HandleOf(id);
  RECT label{};
  ItemRect(hwnd, tree, id, true, &label);
  // The button's strip is one indent wide and ends at the label. Without pictures, a label at 57
  // and an indent of 19 put it at x 38 to 56. Only a tree with TVS_HASBUTTONS reports it.
  int button_left = label.left - static_cast<int>(tree.indent);
  if (hit.pt.x >= label.left && hit.pt.x < label.right) hit.flags = TVHT_ONITEMLABEL;
  else if (hit.pt.x >= label.right) hit.flags = TVHT_ONITEMRIGHT;
  else if (hit.pt.x >= button_left && (GetWindowLongW(hwnd, GWL_STYLE) & TVS_HASBUTTONS)) hit.flags = TVHT_ONITEMBUTTON;
  else hit.flags = TVHT_ONITEMINDENT;
}

void Paint(HWND hwnd, const Tree& tree) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  // The tree's own background under its rows and below them: what another window left
  // on the screen there never shows through.
  RECT client{};
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  for (ItemId id : Visible(tree)) {
    RECT label{};
    if (!ItemRect(hwnd, tree, id, true, &label)) continue;
    const Node& node = tree.nodes.at(id);
    const bool selected = (node.state & TVIS_SELECTED) != 0;
    if (selected) FillRect(dc, &label, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    if (tree.images[0] != 0) {
      int cx = 0, cy = 0;
      ImageList_GetIconSize(tree.images[0], &cx, &cy);
      int image = (node.state & TVIS_SELECTED) ? node.selected_image : node.image;
      // The gap of 2 matches the one LabelLeft leaves for the picture. The picture is centred in
      // the row: 16 high in a row of 18 starts 1 pixel down.
      ImageList_Draw(tree.images[0], image, dc, label.left - cx - 2, label.top + (label.bottom - label.top - cy) / 2, ILD_TRANSPARENT);
    }
    DrawLabel(dc, label, node.text);
  }
  EndPaint(hwnd, &ps);
}

void Tap(HWND hwnd, Tree& tree, LPARAM point, bool twice) {
  TVHITTESTINFO hit{};
  hit.pt = POINT{GET_X_LPARAM(point), GET_Y_LPARAM(point)};
  HitTest(hwnd, tree, hit);
  if (GetFocus() != hwnd) SetFocus(hwnd);
  if (hit.hItem == nullptr) return;
  // A tap on the button only opens or closes the item. The caret stays, and no click notification
  // is sent.
  if (hit.flags & TVHT_ONITEMBUTTON) {
    Expand(hwnd, tree, IdOf(hit.hItem), TVE_TOGGLE);
    return;
  }
  // Any other part of the row selects, the indent and the space right of the label included. The
  // selection changes before the click is reported, so the click handler finds the new caret.
  Select(hwnd, tree, IdOf(hit.hItem), TVC_BYMOUSE);
  NMHDR header{};
  SendNotify(hwnd, 0, twice ? NM_DBLCLK : NM_CLICK, &header);
}

void Key(HWND hwnd, Tree& tree, int vk) {
  ItemId caret = tree.caret;
  ItemId target = 0;
  switch (vk) {
    // Without a caret, the down key starts at the first top-level item and the up key does
    // nothing. At either end of the rows the target is 0 and the caret stays.
    case VK_DOWN: target = caret ? Next(hwnd, tree, TVGN_NEXTVISIBLE, caret) : Next(hwnd, tree, TVGN_ROOT, 0); break;
    case VK_UP: target = caret ? Next(hwnd, tree, TVGN_PREVIOUSVISIBLE, caret) : 0; break;
    case VK_RIGHT: if (caret) Expand(hwnd, tree, caret, TVE_EXPAND); return;
    case VK_LEFT: if (caret) Expand(hwnd, tree, caret, TVE_COLLAPSE); return;
    case VK_RETURN: {
      NMHDR header{};
      SendNotify(hwnd, 0, NM_RETURN, &header);
      return;
    }
    default: return;
  }
  if (target != 0) Select(hwnd, tree, target, TVC_BYKEYBOARD);
}

// The Tree is attached at WM_NCCREATE and detached at WM_NCDESTROY. A message that finds no state
// goes to DefWindowProcW.
LRESULT TreeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) AttachState<Tree>(hwnd);
  Tree* tree = StateOf<Tree>(hwnd);
  if (tree == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  // Only TVM_GETITEMW and TVM_SETITEMW pass a TVITEMW. Elsewhere lParam holds something else, so
  // item must not be read there.
  auto* item = reinterpret_cast<TVITEMW*>(lParam);
  switch (message) {
    case WM_NCDESTROY:
      DetachState<Tree>(hwnd);
      return 0;
    case WM_PAINT:
      Paint(hwnd, *tree);
      return 0;
    case WM_SIZE:
      Changed(hwnd, *tree);
      return 0;
    case WM_VSCROLL:
      // A nonzero lParam comes from a separate scroll bar control, not from the tree's own bar.
      if (lParam == 0) Scroll(hwnd, *tree, LOWORD(wParam));
      return 0;
    case WM_LBUTTONDOWN:
      Tap(hwnd, *tree, lParam, false);
      return 0;
    case WM_LBUTTONDBLCLK:
      Tap(hwnd, *tree, lParam, true);
      return 0;
    case WM_KEYDOWN:
      Key(hwnd, *tree, static_cast<int>(wParam));
      return 0;
    case WM_GETDLGCODE:
      return 0x0001 | 0x0004;  // arrow keys and characters
    case TVM_INSERTITEMW:
      return Insert(hwnd, *tree, reinterpret_cast<const TVINSERTSTRUCTW*>(lParam));
    case TVM_DELETEITEM: {
      auto target = reinterpret_cast<HTREEITEM>(lParam);
      if (target == nullptr || target == TVI_ROOT) {
        // The first child is read anew on each pass, because Delete takes it out of this list.
        while (!tree->nodes.at(kRootId).children.empty())
          Delete(hwnd, *tree, tree->nodes.at(kRootId).children.front());
      } else if (Exists(*tree, IdOf(target))) {
        Delete(hwnd, *tree, IdOf(target));
      } else {
        return FALSE;
      }
      Changed(hwnd, *tree);
      return TRUE;
    }
    case TVM_EXPAND:
      return Expand(hwnd, *tree, IdOf(reinterpret_cast<HTREEITEM>(lParam)), static_cast<UINT>(wParam));
    case TVM_GETITEMRECT: {
      // The item comes in the rectangle's first word.
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (rect == nullptr) return FALSE;
      HTREEITEM target;
      // Copied out before ItemRect writes its result over the same memory. memcpy is used because
      // a RECT need not be aligned for a pointer.
      std::memcpy(&target, rect, sizeof(target));
      if (!Exists(*tree, IdOf(target))) return FALSE;
      return ItemRect(hwnd, *tree, IdOf(target), wParam != 0, rect);
    }
    case TVM_GETCOUNT:
      // The hidden root is not counted.
      return static_cast<LRESULT>(tree->nodes.size() - 1);
    case TVM_GETINDENT:
      return tree->indent;
    case TVM_SETINDENT:
      tree->indent = static_cast<UINT>(wParam);
      Changed(hwnd, *tree);
      return 0;
    case TVM_GETIMAGELIST:
      return wParam < 2 ? tree->images[wParam] : 0;
    case TVM_SETIMAGELIST: {
      if (wParam >= 2) return 0;
      HIMAGELIST old = tree->images[wParam];
      tree->images[wParam] = static_cast<HIMAGELIST>(lParam);
      tree->row_height = 0;  // the rows hold the new pictures
      Changed(hwnd, *tree);
      // The previous list goes back to the caller and is not destroyed here.
      return old;
    }
    case TVM_GETNEXTITEM:
      return reinterpret_cast<LRESULT>(
          HandleOf(Next(hwnd, *tree, static_cast<UINT>(wParam), IdOf(reinterpret_cast<HTREEITEM>(lParam)))));
    case TVM_SELECTITEM: {
      ItemId id = IdOf(reinterpret_cast<HTREEITEM>(lParam));
      // Null passes, since it clears the caret or the drop target. The first-visible case turns it
      // down by itself, as id 0 has no row.
      if (id != 0 && !Exists(*tree, id)) return FALSE;
      switch (wParam & 0xF) {
        case TVGN_CARET:
          return Select(hwnd, *tree, id, TVC_UNKNOWN);
        case TVGN_DROPHILITE:
          // Only one item carries the drop highlight, so the old one loses it before the new one
          // is marked.
          if (Exists(*tree, tree->drop)) tree->nodes.at(tree->drop).state &= ~TVIS_DROPHILITED;
          tree->drop = id;
          if (id) tree->nodes.at(id).state |= TVIS_DROPHILITED;
          Changed(hwnd, *tree);
          return TRUE;
        case TVGN_FIRSTVISIBLE:
          if (RowOf(*tree, id) < 0) return FALSE;
          tree->first_visible = id;
          // UpdateBar may still move the top back so that the last page stays full.
          Changed(hwnd, *tree);
          return TRUE;
        default:
          return FALSE;
      }
    }
    case TVM_GETEDITCONTROL:
      return 0;  // label editing makes no edit window here
    case TVM_EDITLABELW:
      return 0;
    case TVM_GETVISIBLECOUNT: {
      RECT client{};
      GetClientRect(hwnd, &client);
      // Unlike ShownRows, this can be 0 when the client area is lower than one row.
      return client.bottom / RowHeight(hwnd, *tree);
    }
    case TVM_HITTEST: {
      auto* hit = reinterpret_cast<TVHITTESTINFO*>(lParam);
      if (hit == nullptr) return 0;
      HitTest(hwnd, *tree, *hit);
      return reinterpret_cast<LRESULT>(hit->hItem);
    }
    case TVM_SORTCHILDREN: {
      ItemId id = lParam == 0 || reinterpret_cast<HTREEITEM>(lParam) == TVI_ROOT ? kRootId : IdOf(reinterpret_cast<HTREEITEM>(lParam));
      if (id != kRootId && !Exists(*tree, id)) return FALSE;
      auto& kids = tree->nodes.at(id).children;
      // Orders only the direct children, by code unit. Equal texts keep their present order.
      std::stable_sort(kids.begin(), kids.end(), [&](ItemId a, ItemId b) {
        return tree->nodes.at(a).text < tree->nodes.at(b).text;
      });
      Changed(hwnd, *tree);
      return TRUE;
    }
    case TVM_ENSUREVISIBLE: {
      ItemId id = IdOf(reinterpret_cast<HTREEITEM>(lParam));
      if (!Exists(*tree, id)) return FALSE;
      // The ancestors open first, for ShowRow passes over an item that has no row yet.
      for (ItemId p = tree->nodes.at(id).parent; p != kRootId; p = tree->nodes.at(p).parent)
        tree->nodes.at(p).state |= TVIS_EXPANDED;
      ShowRow(hwnd, *tree, id);
      Changed(hwnd, *tree);
      return TRUE;
    }
    case TVM_GETITEMW:
      if (item == nullptr || !Exists(*tree, IdOf(item->hItem))) return FALSE;
      FillItem(*tree, IdOf(item->hItem), *item);
      return TRUE;
    case TVM_SETITEMW:
      if (item == nullptr || !Exists(*tree, IdOf(item->hItem))) return FALSE;
      ApplyItem(tree->nodes.at(IdOf(item->hItem)), *item);
      Changed(hwnd, *tree);
      return TRUE;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace

// Has to run before a window of this class is created.
void RegisterTreeViewClass() { RegisterCommonControlClass(WC_TREEVIEWW, TreeProc); }


}  // namespace platform

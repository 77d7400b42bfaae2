// The object browser tool: the objects of one layer view, ticking them into the selection.
#include "browser/browse_utility.h"

#include <cmath>

#include "gnx/boolean.h"
#include "gnx/btree_index.h"
#include "gnx/class.h"
#include "gnx/client.h"
#include "gnx/field.h"
#include "gnx/filter.h"
#include "gnxgeo/layer.h"
#include "gnxgeo/layer_view.h"
#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnx/ptr_array.h"
#include "gnx/stream.h"
#include "gnx/subtable.h"
#include "gnx/table_view.h"
#include "gnx/transaction.h"
#include "gnx/transactor.h"
#include "gnx/type.h"
#include "gnxforms/window.h"
#include "gnxsys/string.h"
#include "platform/window_messages.h"
#include "selection/query_utility.h"
#include "shell/quorlan_command.h"
#include "shell/program_ids.h"
#include "shell/resource_instance.h"

#include "shell/tool_messages.h"

namespace {

// Shows the records of one layer view as rows and carries out what the window asks for: finding,
// formatting, editing, deleting and selecting. SetTableView binds the view, picks the labelling
// field and looks for a B-tree index on it; if there is one, its order is the row order, otherwise
// the record order is. Rows here count from 0, while the grid keeps row 0 for its header, so a
// grid row is a record row plus one. The selected set belongs to a CQueryUtility, which is reached
// by messages. Deletions and edits each run in a transaction of their own.
constexpr uint32_t kDefaultName = qrl::kStrViewObjects, kYes = qrl::kStrYes, kNo = qrl::kStrNo;
constexpr const char16_t* kLayerTransaction = u"LAYER";
constexpr const char16_t* kFieldTransaction = u"FIELDUPDATE";
constexpr const char16_t* kDegreesFormat = u"GGG.MM.SS";
constexpr const char16_t* kNoTable = u"No valid Table";
// The one field whose degrees are written east or west instead of north or south.
constexpr const char16_t* kLongitudeField = u"m_Longitude";

using gnx::Whole;

bool NameIs(gnx::CType* type, const char16_t* name) { return type && type->GetName()->IsEqual(name, true); }

}  // namespace

namespace qrl {

CBrowseUtility::CBrowseUtility() {
  SetStyle(0);
  // The window passes this owner on to its two pages when it creates them, so the link has to be
  // set before that.
  m_Window.SetOwner(this);
}

CBrowseUtility::~CBrowseUtility() {
  // The native window is closed while the tool is still whole, because the handlers of the window
  // and its pages reach back to the tool through the owner link.
  if (m_Window.IsValidWindow()) m_Window.DestroyWindow();
}

bool CBrowseUtility::GetName(gnx::CString& name) {
  name = m_Title.GetLength() > 0 ? m_Title : LoadProgramString(kDefaultName);
  return true;
}

bool CBrowseUtility::IsActive() { return m_Window.IsValidWindow() && m_Window.IsVisible(); }

bool CBrowseUtility::OnCommand(CQuorlanCommand* command, gnx::CAnyObject* object) {
  // The window is offered the command first; the base class sees it only if the window is missing
  // or declines.
  if (m_Window.IsValidWindow() && m_Window.DoCommand(command)) return true;
  return CQuorlanUtility::OnCommand(command, object);
}

bool CBrowseUtility::OnUpdateCommand(CQuorlanCommand* command) { return CQuorlanUtility::OnUpdateCommand(command); }

// --- binding ---

bool CBrowseUtility::SetTableView(gnx::CLayerView* view) {
  // A null view is refused before anything changes, so the earlier binding stays in force.
  if (!view) return false;
  m_LayerView = view;
  m_Table = view->GetTable();
  m_Title = u"";
  view->GetAlias(m_Title, -1);
  // Everything derived from the former table is dropped first, since each step below sets its
  // member only on success and would otherwise leave a field or index of the old table behind.
  m_InscriptionInfo = nullptr;
  m_CommentInfo = nullptr;
  m_Index = nullptr;
  m_InscriptionName = u"";
  gnx::CTable* table = m_Table.Get();
  // The field of database type "inscription" supplies the labels; a table without one falls back
  // to the first field in the view's list.
  if (table)
    if (gnx::CField* field = table->GetFieldByDBType(u"inscription", nullptr)) m_InscriptionInfo = FindFieldInfo(field);
  if (!m_InscriptionInfo)
    if (gnx::CArray<gnx::CFieldInfo>* fields = GetFields(); fields && fields->GetCount() > 0)
      m_InscriptionInfo = fields->GetAt(0);
  if (table)
    if (gnx::CField* field = table->GetFieldByDBType(u"comment", nullptr)) m_CommentInfo = FindFieldInfo(field);
  if (m_InscriptionInfo)
    if (gnx::CField* field = m_InscriptionInfo->GetField()) m_InscriptionName = *field->GetName();
  // The index is looked up by the labelling field's name, so this must follow the choice of field.
  // An index of another kind fails the cast, and the rows then keep record order.
  if (table && m_InscriptionName.GetLength() > 0)
    m_Index = dynamic_cast<gnx::CBTreeIndex*>(table->GetIndex(m_InscriptionName.GetBuffer()));
  m_Window.GetObjectListWnd()->Refresh();
  return true;
}

bool CBrowseUtility::Reset() {
  // The table is taken from the view again, while the labelling field and index chosen by
  // SetTableView stay as they are.
  if (m_LayerView) m_Table = m_LayerView->GetTable();
  m_Window.GetObjectListWnd()->GetGrid()->SetRowCount(static_cast<int32_t>(GetRowCount()));
  m_Window.GetObjectListWnd()->GetGrid()->Refresh(true, static_cast<gnx::CRect*>(nullptr));
  return true;
}

gnx::CLayerView* CBrowseUtility::GetLayerView() {
  gnx::CLayerView* view = m_LayerView.Get();
  // A view that has no field list yet is handed its own table again before it is returned. The
  // list can still be null afterwards, so callers of GetFields test it.
  if (view && !view->GetFields()) view->SetTable(view->GetTable());
  return view;
}

gnx::CArray<gnx::CFieldInfo>* CBrowseUtility::GetFields() {
  gnx::CLayerView* view = GetLayerView();
  return view ? view->GetFields() : nullptr;
}

// --- rows ---

gnx::CAnyObject* CBrowseUtility::GetObjectByRow(uint32_t row) {
  if (!m_Table) return nullptr;
  // With an index the row is a position in label order. Without one it is the record number, and a
  // row past the last record gives null.
  if (m_Index) return m_Index->GetInstance(row);
  return row < m_Table->GetCount() ? m_Table->GetRecord(row) : nullptr;
}

int32_t CBrowseUtility::GetRowOfObject(gnx::CAnyObject* object) {
  if (!object || !m_Table) return -1;
  // Without an index the row and the record position are the same number. With one, the entries
  // are counted from the first until the object turns up, which takes time in proportion to its
  // row.
  if (!m_Index) {
    uint32_t position = 0;
    return m_Table->FindRecord(object, position) ? static_cast<int32_t>(position) : -1;
  }
  gnx::CBTreeIndex::TIterator it;
  int32_t row = 0;
  for (gnx::CAnyObject* entry = m_Index->GetFirst(it); entry; entry = m_Index->GetNext(it), ++row)
    if (entry == object) return row;
  return -1;
}

// Gives the first row whose label is not less than the text, which is what a search box needs
// while a word is half typed. With the labels Aare, Bern and Chur, "Be" gives row 1 and "Ch" gives
// row 2.
int32_t CBrowseUtility::FindRowByText(const char16_t* text) {
  if (!m_Table) return 0;
  gnx::CString key(text ? text : u"");
  if (!m_Index) {
    // Record order holds no order of the labels: the first record whose label does not
    // sort before the text.
    gnx::CField* field = m_InscriptionInfo ? m_InscriptionInfo->GetField() : nullptr;
    const uint32_t count = m_Table->GetCount();
    for (uint32_t row = 0; row < count && field; ++row) {
      gnx::CString label;
      FormatFieldValue(field, static_cast<int32_t>(row), label);
      if (gnxsys::CString::Compare(label.GetBuffer() ? label.GetBuffer() : u"", key.GetBuffer() ? key.GetBuffer() : u"", false) >= 0) return static_cast<int32_t>(row);
    }
    // When every label sorts before the text the answer is the record count, one past the last
    // row; the caller has to check for it.
    return static_cast<int32_t>(count);
  }
  gnx::CBTreeIndex::TIterator at;
  gnx::CAnyObject* found = m_Index->SetCurrent(&key, at, true);
  // Past every key the index stays on its last entry, which is less than the text.
  gnx::CField* field = m_InscriptionInfo ? m_InscriptionInfo->GetField() : nullptr;
  if (found && field && field->CompareField(found, &key) > 0) found = nullptr;
  gnx::CBTreeIndex::TIterator it;
  int32_t row = 0;
  for (gnx::CAnyObject* entry = m_Index->GetFirst(it); entry; entry = m_Index->GetNext(it), ++row)
    if (found && entry == found) break;
  // The loop stops at the entry found. If found was set to null it runs through the whole index,
  // and row ends as the number of entries, the same "past the end" answer as on the record path.
  return row;
}

// Gives the number that SetObjectSelected uses as a bit position in a filter of the table. With an
// index it asks for the position in the container instead of counting entries in label order, so
// it can differ from GetRowOfObject.
int32_t CBrowseUtility::GetIndexPosition(gnx::CAnyObject* object) {
  if (!object || !m_Table) return -1;
  if (m_Index) return m_Index->GetPositionInContainer(object);
  uint32_t position = 0;
  return m_Table->FindRecord(object, position) ? static_cast<int32_t>(position) : -1;
}

// One row more than there are records, for the grid's header row; without a table the header alone
// remains, so the result is 1.
uint32_t CBrowseUtility::GetRowCount() { return (m_Table ? m_Table->GetCount() : 0) + 1; }

void CBrowseUtility::GetSelectedRecords(gnx::CVector<uint32_t>& rows) {
  gnx::CVector<uint32_t> selected;
  m_Window.GetObjectListWnd()->GetGrid()->GetSelectedRows(selected);
  rows.Clear();
  // Grid row 0 is the header and is dropped; the others shift down by one, so grid rows 0, 3 and 5
  // give record rows 2 and 4.
  for (uint32_t i = 0; i < selected.GetCount(); ++i)
    if (selected[i] > 0) rows.Append(selected[i] - 1);
}

uint32_t CBrowseUtility::GetCheckedCount() {
  gnx::CVector<int32_t> rows;
  m_Window.GetObjectListWnd()->GetGrid()->GetCheckedRows(rows);
  return rows.GetCount();
}

// --- selection ---

CQueryUtility* CBrowseUtility::GetQueryUtility() {
  // The remembered manager is used only while it is active. Otherwise it is forgotten and asked
  // for again by message, so the answer can be null and callers must test it.
  if (m_QueryUtility && m_QueryUtility->IsActive()) return m_QueryUtility.Get();
  m_QueryUtility = nullptr;
  int64_t result = 0;
  if (RunMessage(msg::kGetUtility, this, &result, Whole(u"CQueryUtility")) && result != 0)
    // An owner's answer of another class is no manager.
    m_QueryUtility = dynamic_cast<CQueryUtility*>(reinterpret_cast<gnx::CAnyObject*>(static_cast<intptr_t>(result)));
  return m_QueryUtility.Get();
}

// The manager takes whole sets, so a single object is wrapped in a temporary subtable that holds
// just this one record. State 1 appends it to the selection; any other value removes it.
void CBrowseUtility::SetObjectSelected(gnx::CAnyObject* object, int32_t state) {
  CQueryUtility* query = GetQueryUtility();
  if (!query || !m_Table) return;
  const int32_t position = GetIndexPosition(object);
  if (position < 0) return;
  // Unregistered, so the table's subtable list never holds the temporary set.
  gnx::CFilter* filter = m_Table->CreateFilter(false);
  // All bits go off before the one bit goes on: position 7 gives a set with only the record at 7.
  // The filter's index is reset after the bits are changed and before the subtable is made from
  // it.
  filter->GetBitset().SetBits(false);
  filter->GetBitset().SetBit(static_cast<uint32_t>(position), true);
  filter->ResetIndex();
  gnx::CPtr<gnx::CSubtable> items(m_Table->CreateSubtable(filter, false));
  int64_t result = 0;
  query->RunMessage(state == 1 ? msg::kAppendItems : msg::kRemoveItems, this, &result, Whole(m_Table.Get()),
                    Whole(items.Get()));
  // Let go only after the message has returned, because the message carries the set as a bare
  // pointer.
  items.Remove();
}

void CBrowseUtility::ClearTicks() {
  m_Window.GetObjectListWnd()->GetGrid()->ClearCheckBits(-1, -1);
  m_Window.GetObjectListWnd()->GetGrid()->Refresh(true, static_cast<gnx::CRect*>(nullptr));
}

void CBrowseUtility::ClearSelection() {
  CQueryUtility* query = GetQueryUtility();
  // The ticks are cleared only when the manager reports that its set was cleared, so the list does
  // not lose ticks for objects that are still selected.
  if (query && m_Table && query->ClearSet(m_Table.Get())) ClearTicks();
}

bool CBrowseUtility::DeleteSelected() {
  gnx::CVector<uint32_t> rows;
  m_Window.GetObjectListWnd()->GetGrid()->GetSelectedRows(rows);
  // These are grid rows, so the header can be among them; it is skipped below where the objects
  // are collected.
  if (rows.GetCount() == 0 || !m_Table) return false;
  gnx::CWaitCursor wait;
  gnx::CClient* client = GetClient();
  gnx::CPtr<gnx::CTransaction> transaction(client ? client->GetTransaction(kLayerTransaction, nullptr) : nullptr);
  if (!transaction) return false;
  {
    // The transactor covers just this block and ends before Commit is called.
    gnx::CTransactor scope(transaction.Get());
    // Collected first: each removal moves the rows after it.
    gnx::CAnyPtrArray objects;
    for (uint32_t i = 0; i < rows.GetCount(); ++i)
      if (rows[i] > 0)
        if (gnx::CAnyObject* object = GetObjectByRow(rows[i] - 1)) objects.DoAppend(object);
    CQueryUtility* query = GetQueryUtility();
    for (uint32_t i = 0; i < objects.GetCount(); ++i) {
      gnx::CAnyObject* object = objects.DoGetInstance(i);
      int64_t result = 0;
      // The manager drops the object from its selection while the record is still in the table;
      // the record is removed afterwards.
      if (query) query->RunMessage(msg::kRemoveItem, this, &result, Whole(m_Table.Get()), Whole(object));
      m_Table->RemoveRecord(object);
    }
  }
  // A failed commit must not look stored: the layer is read back and the list stays.
  if (!transaction->Commit()) {
    transaction->Rollback();
    return false;
  }
  // The rows have moved, so the old number would point at another object. The current object is
  // cleared in the same step through a message with 0.
  m_CurrentRow = -1;
  int64_t result = 0;
  RunMessage(msg::kSetCurrentObject, this, &result, 0);
  m_Window.GetObjectListWnd()->Refresh();
  const int32_t count = m_Window.GetObjectListWnd()->GetGrid()->GetRowCount();
  // The last record becomes the selected one: a row count of 5 is the header and four records, so
  // row 4 is chosen. A count of 1 is the header alone, and -1 makes SelectRow clear the selection.
  m_Window.GetObjectListWnd()->SelectRow(count < 2 ? -1 : count - 1, true);
  m_Window.GetObjectListWnd()->Refresh();
  m_Window.GetObjectPropertyWnd()->Fill();
  return true;
}

// --- field values ---

gnx::CType* CBrowseUtility::GetValueType(gnx::CField* field) {
  gnx::CType* type = field ? field->GetType() : nullptr;
  while (type) {
    gnx::CArray<gnx::CType>* arguments = type->GetArguments();
    if (!arguments || arguments->GetCount() == 0) return type;
    type = arguments->GetAt(arguments->GetCount() - 1);
    // A table or an array ends the walk even though it has arguments of its own, so a reference to
    // a table is reported as CTable and not as its element type. The test comes after the step
    // inwards, so it does not apply to the field's outermost type.
    if (NameIs(type, u"CTable") || NameIs(type, u"CArray")) return type;
  }
  return nullptr;
}

// True means that the object was found and its field read; the value can still hold no object, so
// callers test that separately.
bool CBrowseUtility::GetFieldValue(gnx::CField* field, int32_t row, gnx::CAnyPtr& value) {
  if (!field || row < 0) return false;
  gnx::CAnyObject* object = GetObjectByRow(static_cast<uint32_t>(row));
  if (!object) return false;
  field->GetFieldEx(object, value);
  return true;
}

gnx::CFieldInfo* CBrowseUtility::FindFieldInfo(gnx::CField* field) {
  gnx::CArray<gnx::CFieldInfo>* fields = GetFields();
  if (!field || !fields) return nullptr;
  for (uint32_t i = 0; i < fields->GetCount(); ++i)
    if (gnx::CFieldInfo* info = fields->GetAt(i); info && info->GetField() == field) return info;
  return nullptr;
}

// Turns the value into display text by its type, tried in this order: table, unset, boolean,
// domain value, any other object. False leaves the text untouched. The table case appends where
// the others replace, so the text should be empty on entry.
bool CBrowseUtility::FormatFieldValue(gnx::CField* field, int32_t row, gnx::CString& text) {
  gnx::CAnyPtr value;
  if (!GetFieldValue(field, row, value)) return false;
  gnx::CType* type = GetValueType(field);
  if (!type) return false;
  gnx::CAnyObject* object = value.DoGetInstance();
  // Tested before the check for an unset value, so that a missing table reads "No valid Table" and
  // not as an empty cell.
  if (NameIs(type, u"CTable")) {
    if (auto* table = dynamic_cast<gnx::CTable*>(object))
      text += table->GetName();
    else
      text += kNoTable;
    return true;
  }
  // An unset value or an empty reference has nothing to show.
  if (!object) {
    text = u"";
    return true;
  }
  if (NameIs(type, u"bool")) {
    // A boolean field may hold its value as an integer.
    bool on = false;
    // A value that is neither a boolean nor a number keeps the initial false and reads as "no".
    if (auto* flag = dynamic_cast<gnx::CBoolean*>(object))
      on = flag->IsEqual(true);
    else if (auto* number = dynamic_cast<gnx::CAnyDomain*>(object))
      on = number->GetIntegerValue() != 0;
    text = LoadProgramString(on ? kYes : kNo);
    return true;
  }
  auto* domain = dynamic_cast<gnx::CAnyDomain*>(object);
  if (type->IsDomain() && domain) {
    gnx::CFieldInfo* info = FindFieldInfo(field);
    // A field that is not in the view's list has an empty format, which is passed to ToString as
    // null.
    const gnx::CString format = info ? *info->GetFormat() : gnx::CString();
    if (format.IsEqual(kDegreesFormat, true)) {
      FormatDegrees(domain->GetDoubleValue(), text);
      // A longitude lies east or west; the letter alone changes.
      if (field->GetName()->IsEqual(kLongitudeField, true) && text.GetLength() > 0) {
        // FormatDegrees puts N or S first, so everything after the first character is kept and E
        // or W goes in front: -9.5 first gives S 9° 30'00" and ends as W 9° 30'00".
        gnx::CString rest(text.GetBuffer() + 1);
        text = gnx::CString(domain->GetDoubleValue() < 0 ? u"W" : u"E");
        text += rest;
      }
    } else {
      text = u"";
      domain->ToString(text, format.GetLength() > 0 ? format.GetBuffer() : nullptr);
    }
    return true;
  }
  text = u"";
  object->GetInscription(text);
  return true;
}

// Stores typed text in one field of one record and reports whether it was committed. False before
// the transaction is opened means that nothing was touched: no such row, a type that is not edited
// as text, or text the value does not accept.
bool CBrowseUtility::UpdateFieldValue(gnx::CField* field, int32_t row, const char16_t* text) {
  gnx::CAnyPtr value;
  if (!GetFieldValue(field, row, value)) return false;
  gnx::CType* type = GetValueType(field);
  auto* domain = dynamic_cast<gnx::CAnyDomain*>(value.DoGetInstance());
  // Only a value edited as text is stored: anything else would be written back as it was.
  if (!type || !type->IsDomain() || !domain) return false;
  gnx::CFieldInfo* info = FindFieldInfo(field);
  const gnx::CString format = info ? *info->GetFormat() : gnx::CString();
  const char16_t* formatText = format.GetLength() > 0 ? format.GetBuffer() : nullptr;
  const gnx::CString typed(text ? text : u"");
  // The text is checked against the same format that parses it below, before a transaction is
  // opened.
  if (!domain->IsValidString(typed, formatText)) return false;
  gnx::CAnyObject* object = GetObjectByRow(static_cast<uint32_t>(row));
  if (!object) return false;
  // The value read is the field's shared one, refilled by every read, the index's
  // look-up of the old value in SetValue included: the edit goes through a copy.
  gnx::CClass* valueClass = domain->GetClass();
  // This pointer keeps the new instance alive until the method ends; copy and domain only point
  // into it.
  gnx::CPtr<gnx::CAnyObject> own(valueClass ? valueClass->CreateInstance() : nullptr);
  auto* copy = dynamic_cast<gnx::CAnyDomain*>(own.Get());
  if (!copy) return false;
  // The copy starts from the value just read, and the typed text is then parsed over it.
  copy->SetValue(domain);
  copy->FromString(typed, formatText);
  domain = copy;
  gnx::CClient* client = GetClient();
  gnx::CPtr<gnx::CTransaction> transaction(client ? client->GetTransaction(kFieldTransaction, nullptr) : nullptr);
  if (!transaction) return false;
  bool stored = false;
  {
    gnx::CTransactor scope(transaction.Get());
    stored = m_Table->SetValue(object, field->GetName()->GetBuffer(), domain);
  }
  // If the value was not stored, the commit is not even tried; either failure takes the change
  // back.
  if (!stored || !transaction->Commit()) {
    transaction->Rollback();
    return false;
  }
  // Editing the label may move the object in the index's order.
  const int32_t newRow = GetRowOfObject(object);
  // Of Aare, Bern and Chur, renaming Aare to Zug moves it from row 0 to row 2, and the list then
  // selects grid row 3. The current row is set before Refresh, which reads it to restore the
  // selection.
  if (newRow != m_CurrentRow) {
    m_CurrentRow = newRow;
    m_Window.GetObjectListWnd()->Refresh();
    m_Window.GetObjectListWnd()->SelectRow(m_CurrentRow + 1, true);
  }
  return true;
}

// Splits the absolute value into whole degrees, minutes and rounded seconds and lets the letter
// carry the sign: 47.5125 leaves 30.75 minutes, then 45 seconds, and reads N 47° 30'45".
void CBrowseUtility::FormatDegrees(double angle, gnx::CString& text) {
  const char16_t letter = angle < 0 ? u'S' : u'N';
  const double a = std::fabs(angle);
  int32_t degrees = static_cast<int32_t>(a);
  const double minutes = (a - degrees) * 60.0;
  int32_t wholeMinutes = static_cast<int32_t>(minutes);
  const double seconds = (minutes - wholeMinutes) * 60.0;
  int32_t rounded = static_cast<int32_t>(seconds > 0 ? seconds + 0.5 : seconds - 0.5);
  // 59.5 seconds and more round to a whole minute.
  if (rounded >= 60) {
    rounded -= 60;
    // The carry can run through to the degrees: 9.99999 first gives 9 degrees, 59 minutes and 60
    // seconds, and without it would not read as N 10° 0'00".
    if (++wholeMinutes >= 60) {
      wholeMinutes -= 60;
      ++degrees;
    }
  }
  text = gnx::CString::Format(u"%C %d\u00B0 %d'%02d", static_cast<int>(letter), degrees, wholeMinutes, rounded);
  text += u'"';
}

// --- messages and activation ---

bool CBrowseUtility::DoMessage(gnx::CMessage* message) {
  // The message name decides how this number is read: as a row, a flag or a pointer.
  const int64_t p1 = message->GetParam1();
  if (message->IsName(msg::kGetGrid)) {
    message->SetResult(Whole(m_Window.GetObjectListWnd()->GetGrid()));
    return true;
  }
  if (message->IsName(msg::kGetObjectByRow)) {
    // Only the low 32 bits count, so -1 is recognised whether it was sent as a 32-bit or a 64-bit
    // number; negative rows answer 0.
    const auto row = static_cast<int32_t>(static_cast<uint32_t>(p1));
    message->SetResult(row < 0 ? 0 : Whole(GetObjectByRow(static_cast<uint32_t>(row))));
    return true;
  }
  if (message->IsName(msg::kGetSelObject)) {
    message->SetResult(m_CurrentRow < 0 ? 0 : Whole(GetObjectByRow(static_cast<uint32_t>(m_CurrentRow))));
    return true;
  }
  if (message->IsName(msg::kRemoveAllSelItems) || message->IsName(msg::kRemoveSelItems) ||
      message->IsName(msg::kAppendSelItems)) {
    // The ticks are not adjusted one by one. The grid's own bits are cleared and it is redrawn,
    // and OnGetDispInfo answers for each row from the manager's set.
    ClearTicks();
    return true;
  }
  if (message->IsName(msg::kReset)) return Reset();
  if (message->IsName(msg::kSetEditable)) {
    m_Window.GetObjectListWnd()->GetGrid()->SetEditable(p1 != 0);
    return true;
  }
  if (message->IsName(msg::kSetTableView))
    return SetTableView(reinterpret_cast<gnx::CLayerView*>(static_cast<intptr_t>(p1)));
  if (message->IsName(msg::kSetTitle)) {
    m_Title = reinterpret_cast<const char16_t*>(static_cast<intptr_t>(p1));
    return true;
  }
  return CQuorlanUtility::DoMessage(message);
}

bool CBrowseUtility::HasMarkedObjects() {
  CQueryUtility* query = GetQueryUtility();
  if (!query || !m_Table) return false;
  // A table without a set in the manager counts as having nothing marked, just like an empty set.
  gnx::CSubtable* set = query->FindSet(m_Table.Get());
  return set && set->GetCount() > 0;
}

void CBrowseUtility::ReleaseLinks() {
  // Uses the remembered manager directly, since GetQueryUtility could look up and remember another
  // one just when the links are being cut.
  if (m_QueryUtility) {
    int64_t result = 0;
    m_QueryUtility->RunMessage(msg::kDetachSelNotify, this, &result, Whole(this));
  }
  m_QueryUtility = nullptr;
}

void CBrowseUtility::CreateListCommands() {
  // Both lists are emptied first, so that a second call does not double the entries.
  m_ToolBarCommands.Clear();
  for (int32_t id : {qrl::kCmdMenu, 0, qrl::kCmdShowOnMap, qrl::kCmdUnselectAll, qrl::kCmdDeleteMarked, 0, qrl::kCmdFindObjects,
                      qrl::kCmdNotepad, qrl::kCmdSelectedObjects, qrl::kCmdFindRoutes, qrl::kCmdGps})
    m_ToolBarCommands.Append(new CQuorlanCommand(this, nullptr, id, nullptr));
  m_MenuCommands.Clear();
  AppendApplicationMenu({qrl::kCmdAbout, qrl::kCmdHelp, 0, qrl::kCmdExit});
}

bool CBrowseUtility::DoActivate() {
  // Registers this tool for the manager's selection notices; DoDeactivate and ReleaseLinks take
  // that back. Having no manager does not stop the activation.
  if (CQueryUtility* query = GetQueryUtility()) {
    int64_t result = 0;
    query->RunMessage(msg::kAttachSelNotify, this, &result, Whole(this));
  }
  return true;
}

bool CBrowseUtility::DoDeactivate() {
  if (CQueryUtility* query = GetQueryUtility()) {
    int64_t result = 0;
    query->RunMessage(msg::kDetachSelNotify, this, &result, Whole(this));
  }
  return CQuorlanUtility::DoDeactivate();
}

}  // namespace qrl

#include "gnx/name_ref.h"

#include <typeinfo>
#include <unordered_set>

#include "gnx/class.h"
#include "gnx/class_query.h"
#include "gnx/client.h"
#include "gnx/collection.h"
#include "gnx/database.h"
#include "gnx/field.h"
#include "gnx/message.h"
#include "gnx/modificator.h"
#include "gnx/ptr.h"
#include "gnx/server.h"
#include "gnx/stream.h"
#include "gnx/user.h"
#include "server/rights_rules.h"

namespace gnx {

GNX_MEMBER_TABLE(CAnyNameRef) {
  static const TMemberOffset kMembers[] = {GNX_MEMBER(CAnyNameRef, m_Path)};
  return {kMembers, sizeof(kMembers) / sizeof(kMembers[0])};
}

namespace {

using TVisited = std::unordered_set<const CAnyObject*>;

// The object below object that the name matches: first inside the objects its
// "CHILD_NODE" fields hold (depth-first, never matching those objects themselves),
// then among its items when it is a collection. An object already searched in this
// resolution is passed over: a tree whose child links loop must still end.
CAnyObject* FindChild(CAnyObject* object, const CString& name, TVisited& visited) {
  if (!object || !visited.insert(object).second) return nullptr;
  CClass* cls = object->GetClass();
  if (!cls) return nullptr;
  for (CField* field = cls->GetFieldByDBType(u"CHILD_NODE", nullptr); field;
       field = cls->GetFieldByDBType(u"CHILD_NODE", field)) {
    CAnyPtr value;
    if (!field->GetField(object, value) || !value.IsExist()) continue;
    if (CAnyObject* found = FindChild(value.DoGetInstance(), name, visited)) return found;
  }
  auto* collection = dynamic_cast<CAnyCollection*>(object);
  if (!collection || !cls->IsClass(u"CAnyCollection")) return nullptr;
  for (uint32_t i = 0; i < collection->GetCount(); ++i) {
    CAnyObject* item = collection->DoGetInstance(i);
    CString text;
    if (item && item->GetInscription(text) && text.IsEqual(name, true)) return item;
  }
  return nullptr;
}

}  // namespace

void CAnyNameRef::SetPath(const CString& path) {
  CModificator guard(this);
  m_Path = path;
}

CAnyObject* CAnyNameRef::DoGetInstance() {
  CClient* client = GetClient();
  if (!client || !client->IsConnected()) return nullptr;
  CServer* server = client->GetServer();
  if (!server) return nullptr;
  const CString first = m_Path.GetPartOfString(0, u".");
  CDatabase* database = nullptr;
  if (first.IsEqual(u"system", true)) {
    // A path kept in a map database is that database's data: it may not read the
    // system database (users, rights, the class table).
    if (GetBaseID() != 0) return nullptr;
    database = server->GetDatabase(uint16_t(0));
  } else {
    database = server->GetDatabase(first);
  }
  if (!database) return nullptr;
  CUser* user = client->GetUser();
  if (!user || !user->CheckRights(database->GetObjectID(), rights::kRead)) return nullptr;

  TVisited visited;
  CAnyObject* current = database;
  for (uint32_t part = 1;; ++part) {
    const CString name = m_Path.GetPartOfString(part, u".");
    if (name.IsEmpty()) return current;
    current = FindChild(current, name, visited);
    if (!current) return nullptr;
  }
}

bool CAnyNameRef::ObjectToBuffer(CStream* stream) {
  if (!stream) return false;
  m_Path.ObjectToBuffer(stream);
  return true;
}

bool CAnyNameRef::ObjectFromBuffer(CStream* stream) { return stream && m_Path.ObjectFromBuffer(stream); }

uint32_t CAnyNameRef::GetPreferredSize() { return m_Path.GetPreferredSize() + CAnyObject::GetPreferredSize(); }

bool CAnyNameRef::DoMessage(CMessage* message) {
  if (message && message->GetCode() == kClassQueryMessage) {
    if (typeid(*this) == typeid(CAnyNameRef)) return false;
    message->SetResult(ClassObjectIDByName(u"CAnyNameRef"));
    return true;
  }
  return CAnyObject::DoMessage(message);
}

}  // namespace gnx

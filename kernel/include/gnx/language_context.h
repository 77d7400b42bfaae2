// CLanguageContext: the scratch state of one statement while a language runs. The
// query makes a fresh context for every statement through its language's
// CreateContext and makes itself the context's owner; the word handlers keep what they
// read and build in it.
//
// The class being described, its current field and method are made on first request:
// a new class has the registered class of CAnyObject as its parent; a new field goes to
// the class arguments while no scope section has been met (access 4), else to the
// current method's arguments when a method is being described, else to the class's
// fields; a new method goes to the class's methods.
//
// Types being described are kept on a stack, innermost last, with a nesting depth
// that starts at 1 once asked (GetTypeNesting): a type pushed at depth 1 is a member's
// own type, a type pushed deeper becomes an argument of the type below it.
//
// Tables are found by qualified name in the packages of the server's databases; a
// found table sizes the working record selection to its records.
#pragma once

#include <cstdint>
#include <vector>

#include "gnx/bitset.h"
#include "gnx/field.h"
#include "gnx/member_table.h"
#include "gnx/metadata.h"
#include "gnx/object.h"
#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnx/reference.h"
#include "gnx/string.h"
#include "gnx/table.h"
#include "gnx/type.h"

namespace gnx {

class CClass;
class CDatabase;
class CMethod;
class CQuery;

class CLanguageContext : public CAnyObject {
 public:
  // Access given to new members until a scope section sets one.
  static constexpr int32_t kNoAccess = 4;

  CLanguageContext();
  // owner becomes the context's owner.
  explicit CLanguageContext(CAnyObject* owner);
  ~CLanguageContext() override;

  // The owner: the query that created the context; null when none. Not counted.
  CAnyObject* GetOwnerObject() const { return m_OwnerObject; }
  void SetOwnerObject(CAnyObject* owner) { m_OwnerObject = owner; }

  CString* GetCurrentString() { return &m_CurrentString; }
  double GetCurrentFloat() const { return m_CurrentFloat; }
  uint32_t GetCurrentInteger() const { return m_CurrentInteger; }
  int32_t GetAccess() const { return m_Access; }
  // Stores the access under a change guard on the context, only when it differs.
  void SetAccess(CAnyMetadata::TAccess access);
  // The object the handlers work on.
  CRef<CAnyObject>& GetCurrentObject() { return m_CurrentObject; }
  // Ends the current field, method or class: the next request makes a new one.
  void NewField();
  void ClearField() { NewField(); }
  void NewMethod();
  void ClearMethod() { NewMethod(); }
  void NewClass();
  void ClearClass() { NewClass(); }
  // The first class of that name in the libraries' class lists (names compared without
  // regard to case); null when none or without a class registry.
  CClass* IsCurrClass(const char16_t* name);
  // The current class becomes the class of that name, or a new one when none exists.
  CClass* GetCurrClass(const char16_t* name);
  // The current class's first field (method) of that name, without regard to case;
  // null without a current class or such a member.
  CField* IsCurrField(const char16_t* name);
  CMethod* IsCurrMethod(const char16_t* name);
  // The current field (method) becomes IsCurrField(name) (IsCurrMethod(name)).
  CField* GetCurrField(const char16_t* name);
  CMethod* GetCurrMethod(const char16_t* name);
  // Resolves no database: always null (no caller needs more).
  CDatabase* IsCurrDatabase(const char16_t* name);
  // The database becomes IsCurrDatabase(name), so it is emptied; returns it.
  CDatabase* GetCurrDatabase(const char16_t* name);
  // Splits "field" or "[[database.]package.]table.field" into its parts; the table
  // part as ParseTableName without package form or query.
  bool ParseFieldAlias(const CString& alias, CString& database, CString& package, CString& table, CString& field);
  // The types being described, innermost last.
  CPtrArray<CType>* GetCurrTypes() {
    RealizeCheckedTypes();
    return &m_CurrTypes;
  }
  // Empties the type stack; the nesting depth stays.
  void NewType() {
    DropCheckedTypes();
    m_CurrTypes.Clear();
  }
  // A type name accepted while a statement is matched: pushed as PushType(depth is 1)
  // and named. Most such types are popped again before anything sees them, so the push
  // is only noted; the types are made the moment the stack is looked at or changed by
  // any other call, exactly as they would have been.
  void PushCheckedType(const char16_t* name);
  // PopType for a delimiter accepted while matching.
  void PopCheckedType();
  void ClearType() { NewType(); }
  // The table being described becomes a new subtable (sub) or a new table.
  void NewTable(bool sub);
  void ClearTable() { m_CurrTable = nullptr; }
  // The table being described; null when none.
  CTable* GetCurrTable() const { return m_CurrTable.Get(); }
  // The working record selection becomes a new empty bitset.
  void NewFilter();
  void ClearFilter() { m_WorkFilter = nullptr; }
  // The working record selection; when there is none, a new one with create, else
  // null.
  CBitset* GetWorkBitset(bool create);
  // The table of that qualified name ("[[database.]package.]table"): in the named
  // database, else the owner query's current database, else the one with base
  // identifier 0; in the named package of its objects, else (no or an unknown
  // package) in "gnx.Tables". A table view there stands for the table it shows. The
  // table name compares exactly (case counts); null when nothing matches.
  CTable* IsCurrTable(const char16_t* name);
  // IsCurrTable(name); a found table resizes the working selection (made when
  // missing) to its record count, every new position set.
  CTable* FindTable(const char16_t* name);

  virtual int32_t GetNesting();
  // Raised to 1 when below 1, then returned.
  virtual int32_t GetTypeNesting();
  virtual void PushBlock();
  virtual void PopBlock();
  // Pushes a type: with fromCurrent the member being described lends its own type
  // when there is one, else a new type is made; deeper than depth 1 the type becomes
  // an argument of the innermost type. The depth grows by one. Returns the type.
  virtual CType* PushType(bool fromCurrent);
  // Removes the innermost type and lowers the depth; nothing on an empty stack.
  virtual void PopType();
  // Copies the outermost type into the own type of the member being described.
  virtual void ApplyType();
  // The class being described; made (with the parent CAnyObject) when there is none and
  // create is true, else null.
  virtual CClass* GetCurrClass(bool create);
  virtual void SetCurrClass(CClass* described);
  // The innermost type; on an empty stack PushType(create).
  virtual CType* GetCurrType(bool create);
  // The database last resolved by name; null when none.
  virtual CDatabase* GetCurrDatabase();
  // The field (method) being described, made when there is none (see above).
  virtual CField* GetCurrField();
  virtual CMethod* GetCurrMethod();
  // Splits a dotted table name into database, package and table (all emptied first):
  // "t" is a table; "a.t" is package a when packageForm, or when the query's current
  // database has a package a, else database a when the server has such a database,
  // else package a; three or more parts are database, package, ..., table. True.
  virtual bool ParseTableName(const CString& name, CString& database, CString& package, CString& table,
                              bool packageForm, CQuery* query);

 protected:
  // The descriptor also lists a query node, which the context does not hold: it is a
  // phantom field of the table.
  GNX_MEMBERS(CLanguageContext);

 protected:
  CString m_CurrentString;
  double m_CurrentFloat;
  uint32_t m_CurrentInteger;
  CPtrArray<CType> m_CurrTypes;
  int32_t m_Access;
  CRef<CAnyObject> m_CurrentObject;
  CPtr<CTable> m_CurrTable;
  CRef<CClass> m_CurrClass;
  CRef<CMethod> m_CurrMethod;
  CRef<CField> m_CurrField;
  CRef<CBitset> m_WorkFilter;
  int32_t m_Nesting;
  int32_t m_TypeNesting;
  CAnyObject* m_OwnerObject;
  CPtr<CDatabase> m_CurrDatabase;

 private:
  // A noted push: its name in m_CheckedNames, the noted type it was pushed onto as an
  // argument (-1 for none), and whether it is still on the stack.
  struct TCheckedType {
    uint32_t nameAt;
    int32_t parent;
    bool stacked;
  };
  std::vector<TCheckedType> m_CheckedTypes;
  std::vector<char16_t> m_CheckedNames;
  std::vector<int32_t> m_CheckedStack;  // noted types on the stack, innermost last
  void RealizeCheckedTypes() {
    if (!m_CheckedStack.empty()) MakeCheckedTypes();
  }
  void MakeCheckedTypes();
  void DropCheckedTypes();

  // The own type of the member being described (field, else method); null when none.
  CType* MemberType();
};

}  // namespace gnx

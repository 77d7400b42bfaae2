// CGNML: the kernel's class-descriptor language ("GNML 1.0"). Every registered class
// carries a descriptor text in it: one class element naming the class, its package,
// module, platform and version, its parent, its fields with their types, and
// optionally methods, class arguments and an association with another class.
//
// Reading: put the text into a CQuery and RunQuery it; the handlers (gnx/gnml_events.h)
// build the class in the statement's language context, and the class that results is
// the first object of the query's result. Writing: the four GetSource forms turn a
// class, method, field or type back into text that reads back to the same metadata.
//
// Lexical rules: strings in double or single quotes (the other quote inside is text; a
// line end also ends a string); "<--" ... "-->" block comments and "//" line comments;
// keywords and tag names in any case, values keep theirs; symbol characters are words
// of their own, so "/>" arrives as "/" and ">". A text holds exactly one statement: a
// class element, a native method signature element or an empty SQL element.
//
// The grammar is built on the first run and never changed afterwards; the handlers
// keep no state (everything lives in the query's context), so one cartridge serves
// every reading. Used by one thread at a time, like every language.
#pragma once

#include <cstdint>

#include "gnx/gnml_events.h"
#include "gnx/language.h"

namespace gnx {

class CGNML : public CAnyLanguage {
 public:
  // The language's own title and file extensions.
  static constexpr char16_t kTitle[] = u"GNML 1.0";
  static constexpr char16_t kExtensions[] = u"gxm;xml";

  CGNML();
  ~CGNML() override;

  // Reads one descriptor with the process's cartridge (the kernel state's descriptor
  // language; none without a kernel state): the first object of the result
  // when it is a class, else null. error receives the query's error text (empty when
  // the text was read).
  static CClass* ReadDescriptor(const CString& descriptor, CString& error);

  bool IsTypeSourcer() override { return false; }
  bool IsFieldSourcer() override { return true; }
  bool IsMethodSourcer() override { return true; }
  bool IsClassSourcer() override { return true; }
  // "gxm;xml".
  CString GetExtensions() override;
  // The writers: an empty text for a null argument (and for an object that is not a
  // type, in the type form). Each text reads back to the same metadata, methods
  // excepted in the class form, which writes none.
  CString GetSource(CClass* item) override;
  CString GetSource(CMethod* item) override;
  CString GetSource(CField* item) override;
  // Answers although IsTypeSourcer is false: the field and method forms use it.
  CString GetSource(CType* item) override;

 protected:
  // Registers the 83 rules and the 32 message pairs.
  void DoPrepare() override;
  // '"' and '\'' both begin and end strings; length 1 always.
  bool IsBeginString(CQuery* query, const char16_t* at, int32_t& length) override;
  bool IsEndString(CQuery* query, const char16_t* at, int32_t& length) override;
  // "<--" (length 3), "-->" (length 3), "//" (length 2); the length is set in every case.
  bool IsBeginComment(const char16_t* at, int32_t& length) override;
  bool IsEndComment(const char16_t* at, int32_t& length) override;
  bool IsLineComment(const char16_t* at, int32_t& length) override;
  // Every character but the quotes and the first characters of the comment markers.
  bool IsPlainCharacter(char16_t c) override;

 private:
  // The handlers, in the order the rules name them; the grammar points at them, so
  // they live exactly as long as the cartridge.
  CGNMLAccess m_Access;
  CGNMLClassName m_ClassName;
  CGNMLClassTitle m_ClassTitle;
  CGNMLClassDescription m_ClassDescription;
  CGNMLClassDesigner m_ClassDesigner;
  CGNMLClassCreator m_ClassCreator;
  CGNMLClassCopyright m_ClassCopyright;
  CGNMLClassSupportInfo m_ClassSupportInfo;
  CGNMLClassContactInfo m_ClassContactInfo;
  CGNMLClassPackage m_ClassPackage;
  CGNMLClassModule m_ClassModule;
  CGNMLClassPlatform m_ClassPlatform;
  CGNMLClassVersion m_ClassVersion;
  CGNMLClassParent m_ClassParent;
  CGNMLClassAssociation m_ClassAssociation;
  CGNMLOriginField m_OriginField;
  CGNMLDestField m_DestField;
  CGNMLTypeName m_TypeName;
  CGNMLTypeNamespace m_TypeNamespace;
  CGNMLTypeStyle m_TypeStyle;
  CGNMLTypeConst m_TypeConst;
  CGNMLTypeDelimiter m_TypeDelimiter;
  CGNMLFieldName m_FieldName;
  CGNMLFieldAlias m_FieldAlias;
  CGNMLLangID m_LangID;
  CGNMLFieldStyle m_FieldStyle;
  CGNMLDBFieldType m_DBFieldType;
  CGNMLFieldCalculated m_FieldCalculated;
  CGNMLFieldChild m_FieldChild;
  CGNMLFieldDefault m_FieldDefault;
  CGNMLFieldDelimiter m_FieldDelimiter;
  CGNMLMethodName m_MethodName;
  CGNMLMethodStyle m_MethodStyle;
  CGNMLMethodConst m_MethodConst;
  CGNMLMethodAbstract m_MethodAbstract;
  CGNMLMethodDelimiter m_MethodDelimiter;
  CGNMLQueryStart m_QueryStart;
  CGNMLQueryName m_QueryName;
  CGNMLQueryInt m_QueryInt;
  CGNMLQueryFloat m_QueryFloat;
  CGNMLQueryOperation m_QueryOperation;
  CGNMLQueryBeginBrecket m_QueryBeginBrecket;
  CGNMLQueryEndBrecket m_QueryEndBrecket;
};

}  // namespace gnx

// The word handlers of the GNML descriptor language (gnx/gnml.h), one class per rule
// family. A handler keeps no state of its own: what it reads and builds lives in the
// query's language context (gnx/language_context.h), which is fresh for every
// statement, so one set of handlers serves every reading.
//
// Passes: OnCheck runs while the statement is matched (false makes the word not
// match; StyleError fails the statement with the rule's incorrect text); OnExecute runs
// over the matched words once the statement has matched; OnTerminate after it, when
// every member of the class exists. The check and the execution share the context.
//
// Coded words (compared without regard to case): access PRIVATE 0, PROTECTED 1, PUBLIC
// 2, PUBLISHED 3; type style IN 0, OUT 1, REF 2; field style NORMAL 0, STATIC 1,
// MUTABLE 2; method style NORMAL 0, INLINE 1, VIRTUAL 2, STATIC 3, CONSTRUCTOR 4,
// DESTRUCTOR 5; booleans TRUE true, anything else false.
#pragma once

#include <cstdint>

#include "gnx/language_event.h"

namespace gnx {

// Base of the query-expression handlers; adds nothing.
class CGNMLEvents : public CLanguageEvent {};

// Scope tags, opening and closing: the context's access from the word.
class CGNMLAccess : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
};

// The class name: an existing class with class arguments is the result as it is;
// otherwise the current class takes the name ("CAnyObject" makes a class without
// parent). Refuses a word that is not an identifier.
class CGNMLClassName : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
  bool OnCheck(CQuery* query, const char16_t* text, TStyle& style) override;
};

// Class texts: title, description, module, package; the version record's designer,
// creator, copyright, support and contact information and platform.
class CGNMLClassTitle : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
};
class CGNMLClassDescription : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
};
class CGNMLClassDesigner : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
};
class CGNMLClassCreator : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
};
class CGNMLClassCopyright : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
};
class CGNMLClassSupportInfo : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
};
class CGNMLClassContactInfo : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
};
class CGNMLClassPackage : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
};
class CGNMLClassModule : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
};
class CGNMLClassPlatform : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
};

// The version: only digits and "." pass the check.
class CGNMLClassVersion : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
  bool OnCheck(CQuery* query, const char16_t* text, TStyle& style) override;
};

// The parent: a registered class (or nothing for an empty word), inherited with the
// current access.
class CGNMLClassParent : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
  bool OnCheck(CQuery* query, const char16_t* text, TStyle& style) override;
};

// The associated class: the destination of the current class's association.
class CGNMLClassAssociation : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
  bool OnCheck(CQuery* query, const char16_t* text, TStyle& style) override;
};

// The association's origin and destination fields, found by name once the class's
// members all exist (termination pass).
class CGNMLOriginField : public CLanguageEvent {
 public:
  bool OnTerminate(CQuery* query, const char16_t* text) override;
  bool OnCheck(CQuery* query, const char16_t* text, TStyle& style) override;
};
class CGNMLDestField : public CLanguageEvent {
 public:
  bool OnTerminate(CQuery* query, const char16_t* text) override;
  bool OnCheck(CQuery* query, const char16_t* text, TStyle& style) override;
};

// A type element's name: pushes the type. An unknown name at the top of a member's
// type fails the statement with "Unknown type: " and the name.
class CGNMLTypeName : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
  bool OnCheck(CQuery* query, const char16_t* text, TStyle& style) override;
};
class CGNMLTypeNamespace : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
  bool OnCheck(CQuery* query, const char16_t* text, TStyle& style) override;
};
class CGNMLTypeStyle : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
  bool OnCheck(CQuery* query, const char16_t* text, TStyle& style) override;
};
class CGNMLTypeConst : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
  bool OnCheck(CQuery* query, const char16_t* text, TStyle& style) override;
};
// Closes a type (and an alias element): pops the type stack, in both passes.
class CGNMLTypeDelimiter : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
  bool OnCheck(CQuery* query, const char16_t* text, TStyle& style) override;
};

// A field's or a parameter's name: creates the current field.
class CGNMLFieldName : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
  bool OnCheck(CQuery* query, const char16_t* text, TStyle& style) override;
};
// An alias value, kept when its language is the active database's.
class CGNMLFieldAlias : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
  bool OnCheck(CQuery* query, const char16_t* text, TStyle& style) override;
};
// An alias's language code, kept in the context for the value that follows.
class CGNMLLangID : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
  bool OnCheck(CQuery* query, const char16_t* text, TStyle& style) override;
};
class CGNMLFieldStyle : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
  bool OnCheck(CQuery* query, const char16_t* text, TStyle& style) override;
};
class CGNMLDBFieldType : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
  bool OnCheck(CQuery* query, const char16_t* text, TStyle& style) override;
};
class CGNMLFieldCalculated : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
  bool OnCheck(CQuery* query, const char16_t* text, TStyle& style) override;
};
// child_node 'true' adds the database type "CHILD_NODE".
class CGNMLFieldChild : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
  bool OnCheck(CQuery* query, const char16_t* text, TStyle& style) override;
};
class CGNMLFieldDefault : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
};
// Ends the current field (and parameter).
class CGNMLFieldDelimiter : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
};

// Methods: the name creates the current method; the delimiter ends it.
class CGNMLMethodName : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
  bool OnCheck(CQuery* query, const char16_t* text, TStyle& style) override;
};
class CGNMLMethodStyle : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
  bool OnCheck(CQuery* query, const char16_t* text, TStyle& style) override;
};
class CGNMLMethodConst : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
  bool OnCheck(CQuery* query, const char16_t* text, TStyle& style) override;
};
class CGNMLMethodAbstract : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
  bool OnCheck(CQuery* query, const char16_t* text, TStyle& style) override;
};
class CGNMLMethodDelimiter : public CLanguageEvent {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
};

// The query expression's handlers. No rule that a statement reaches refers to them;
// they check their words, and build nothing until query nodes exist.
class CGNMLQueryStart : public CGNMLEvents {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
};
// An operand name: refused unless it is an identifier.
class CGNMLQueryName : public CGNMLEvents {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
  bool OnCheck(CQuery* query, const char16_t* text, TStyle& style) override;
};
// Number parts: accepted only when made of the digits 0-9 (at least one).
class CGNMLQueryInt : public CGNMLEvents {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
  bool OnCheck(CQuery* query, const char16_t* text, TStyle& style) override;
};
class CGNMLQueryFloat : public CGNMLEvents {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
  bool OnCheck(CQuery* query, const char16_t* text, TStyle& style) override;
};
class CGNMLQueryOperation : public CGNMLEvents {
 public:
  // The operation code of a word; 0 for any other word.
  static int32_t GetOperationCode(const char16_t* word);
  bool OnExecute(CQuery* query, const char16_t* text) override;
};
class CGNMLQueryBeginBrecket : public CGNMLEvents {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
};
class CGNMLQueryEndBrecket : public CGNMLEvents {
 public:
  bool OnExecute(CQuery* query, const char16_t* text) override;
};

}  // namespace gnx

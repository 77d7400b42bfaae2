// The GNML grammar: the rule table and the messages, registered in this order. The
// rule texts are exact, spaces included: the engine's notation ends a rule at a "]" that
// closes no group, which cuts nothing from the parameter and method rules.
#include "gnx/gnml.h"

namespace gnx {

namespace {
// One row of the grammar. A row with text is built from literal words and the names of other rows,
// with square brackets around optional parts and a bar between alternatives. A row with empty text
// and a handler stands for a single word that the handler judges.
struct TRule {
  // Other rows refer to a rule by this name inside their texts, and kMessages repeats it. These
  // are plain strings that the C++ compiler cannot compare, so a renamed rule has to be changed in
  // all those places. The last row has an empty name: it offers the three top-level forms, and no
  // other row can refer to it.
  const char16_t* name;
  // In gxm_type_define, <TYPE NAME="a"/> takes the first alternative, where the delimiter and ">"
  // close the type at once. <TYPE NAME="a"><TYPE NAME="b"/></TYPE> takes the second: ">" opens the
  // body, gxm_type_list matches the inner type, and "<", the delimiter and "TYPE>" close the outer
  // one. Both ways pass through gxm_type_delimiter, whose handler pops the type that the name
  // handler pushed, so neither may lose it.
  const char16_t* text;
  // Points to a handler that is a member of the language object, or to GetStub(); the row does not
  // own it. It is null where a rule only joins other rules. Rows may share a handler: the four
  // access words all use m_Access, which tells them apart by the matched text, so a change to a
  // shared handler reaches every row that names it.
  CLanguageEvent* event;
  // True for the rows that stand for an attribute's value, such as the one after NAME= or CONST=,
  // even where the value is a number or a true/false word. Keywords, delimiters and the parts of a
  // query expression leave it false, as gxm_query_int does although its text is empty too.
  bool isString;
};
// The two messages of one rule, kept apart from TRule so that a rule can do without them:
// gxm_class_platform and gxm_method_const, for example, have no row here. Adding a rule therefore
// does not oblige anyone to add a message.
struct TMessage {
  // Must equal the rule's name letter for letter. Since a repeated name replaces the earlier pair
  // as a whole, the order of rows counts: for gxm_class_package the later row stands, with "Need
  // package name" and an empty second text.
  const char16_t* name;
  // Says what is expected at this place. Each row fills it in, including those that leave the
  // other message empty.
  const char16_t* need;
  // Says why a given word is wrong, and may be empty, as it is for free texts such as titles and
  // descriptions. A %S marks the place of the name. Rows for coded words spell out the allowed
  // ones, so a word added to a list such as gnml::kTypeStyles has to be added to the message by
  // hand.
  const char16_t* incorrect;
};

// A later pair for the same rule replaces the earlier one; a pair whose name has no
// rule ("gxm_field_right") is ignored by AddMessage.
constexpr TMessage kMessages[] = {
      {u"gxm_class_body", u"Need scope identifier", u"Scope identifier is incorrect! Need '<gxm_published>' or <gxm_public>' or '<gxm_protected>' or '<gxm_private>'"},
      {u"gxm_class_package", u"Need class package", u"Package name is incorect! Name '%S' is not identifier"},
      {u"gxm_class_name", u"Need class name", u"Class name is incorect! Name '%S' already exist or is not identifier"},
      {u"gxm_class_title", u"Need class title", u""},
      {u"gxm_class_description", u"Need class description", u""},
      {u"gxm_class_designer", u"Need designer name", u""},
      {u"gxm_class_creator", u"Need creator name", u""},
      {u"gxm_class_copyright", u"Need creator copyright", u""},
      {u"gxm_class_supportinfo", u"Need creator support info", u""},
      {u"gxm_class_contactinfo", u"Need creator contact info", u""},
      {u"gxm_class_package", u"Need package name", u""},
      {u"gxm_class_module", u"Need package module", u""},
      {u"gxm_class_version", u"Need class version", u"Version is incorrect! Need like this '1.0.1' or '2.3.372'"},
      {u"gxm_class_parent", u"Need class parent", u"Parent class is incorrect! Class name '%S' is not identifier or not exist"},
      {u"gxm_associated_class", u"Need associated class name", u"Parent class is incorrect! Class name '%S' is not identifier or not exist"},
      {u"gxm_type_name", u"Need type name", u"Type name is incorrect! Name '%S' not exist"},
      {u"gxm_type_namespace", u"Need type namespace", u"Type namespace is incorrect! Name '%S' not exist"},
      {u"gxm_type_style", u"Need type style", u"Type style is incorrect! Need 'IN' or 'OUT' or 'REF'"},
      {u"gxm_type_const", u"Need type constant", u"Type constant is incorect! Need 'TRUE' or 'FALSE'"},
      {u"gxm_type_delimiter", u"Need type delimiter '/'", u"Type delimiter is incorrect! Need '/'"},
      {u"gxm_field_name", u"Need field name", u"Field name is incorrect! Name '%S' already exist"},
      {u"gxm_field_alias", u"Need field alias", u"Field alias is incorrect! Name '%S' already exist"},
      {u"gxm_field_style", u"Need field style", u"Field style is incorect! Need 'NORMAL' or 'STATIC' or 'MUTABLE'"},
      {u"gxm_db_field_type", u"Need db field type", u"DB field type is incorect!"},
      {u"gxm_field_right", u"Need field right", u"Field right is incorect! Need like this 'server.database' or 'server.security.groups'"},
      {u"gxm_field_delimiter", u"Need field delimiter '/'", u"Field delimiter is incorrect! Need '/'"},
      {u"gxm_param_name", u"Need parameter name", u"Parameter name is incorect! Name '%S' is not identifier"},
      {u"gxm_param_default", u"Need parameter default value", u""},
      {u"gxm_method_name", u"Need method name", u"Method name is incorrect! Name '%S' already exist"},
      {u"gxm_method_style", u"Need method style", u"Method style is incorect! Need 'NORMAL' or 'STATIC' or 'INLINE' or 'VIRTUAL'"},
      {u"gxm_method_abstract", u"Need method abstract", u"Method abstract is incorrect! Need 'TRUE' or 'FALSE'"},
      {u"gxm_method_delimiter", u"Need method delimiter '/'", u"Method delimiter is incorrect! Need '/'"},
};
}  // namespace

// Registers the whole grammar in two passes, rules and then messages. The main path runs from
// gxm_class through its optional arguments to gxm_class_body, where each access section holds a
// list of fields, methods, parents and associations; fields, methods and parameters in turn lead
// to gxm_type_define. Rule texts name rows that come later, as gxm_field_aliases does with
// gxm_field_alias, so a name cannot be required to exist at the moment its user is added.
void CGNML::DoPrepare() {
  // Built on each call and not constexpr like kMessages, because the rows hold addresses of this
  // object's handlers. List rules put the element first and the list itself, optional, after it:
  // two parameters match gxm_param_define, then gxm_param_list again for the second, and the
  // missing third ends it. In gxm_type_define NAME comes before STYLE, CONST and NAMESPACE, and
  // that order matters: the name handler pushes the type that the other three fill in.
  const TRule rules[] = {
      {u"gxm_published", u"PUBLISHED", &m_Access, false},
      {u"gxm_public", u"PUBLIC", &m_Access, false},
      {u"gxm_protected", u"PROTECTED", &m_Access, false},
      {u"gxm_private", u"PRIVATE", &m_Access, false},
      {u"gxm_class_name", u"", &m_ClassName, true},
      {u"gxm_class_title", u"", &m_ClassTitle, true},
      {u"gxm_class_description", u"", &m_ClassDescription, true},
      {u"gxm_class_designer", u"", &m_ClassDesigner, true},
      {u"gxm_class_creator", u"", &m_ClassCreator, true},
      {u"gxm_class_copyright", u"", &m_ClassCopyright, true},
      {u"gxm_class_supportinfo", u"", &m_ClassSupportInfo, true},
      {u"gxm_class_contactinfo", u"", &m_ClassContactInfo, true},
      {u"gxm_class_package", u"", &m_ClassPackage, true},
      {u"gxm_class_module", u"", &m_ClassModule, true},
      {u"gxm_class_platform", u"", &m_ClassPlatform, true},
      {u"gxm_class_version", u"", &m_ClassVersion, true},
      {u"gxm_class_parent", u"", &m_ClassParent, true},
      {u"gxm_associated_class", u"", &m_ClassAssociation, true},
      {u"gxm_origin_field", u"", &m_OriginField, true},
      {u"gxm_dest_field", u"", &m_DestField, true},
      {u"gxm_type_name", u"", &m_TypeName, true},
      {u"gxm_type_namespace", u"", &m_TypeNamespace, true},
      {u"gxm_type_style", u"", &m_TypeStyle, true},
      {u"gxm_type_const", u"", &m_TypeConst, true},
      {u"gxm_type_delimiter", u"/", &m_TypeDelimiter, false},
      {u"gxm_field_name", u"", &m_FieldName, true},
      {u"gxm_field_aliases", u"gxm_field_alias [gxm_field_aliases]", nullptr, false},
      {u"gxm_field_alias", u"<ALIAS LANG_ID=gxm_alias_lang_id VALUE=gxm_alias gxm_alias_delimiter>", nullptr, false},
      {u"gxm_alias", u"", &m_FieldAlias, true},
      {u"gxm_alias_lang_id", u"", &m_LangID, true},
      {u"gxm_field_style", u"", &m_FieldStyle, true},
      {u"gxm_db_field_type", u"", &m_DBFieldType, true},
      {u"gxm_field_calculated", u"", &m_FieldCalculated, true},
      {u"gxm_field_child", u"", &m_FieldChild, true},
      {u"gxm_field_delimiter", u"/", &m_FieldDelimiter, false},
      {u"gxm_alias_delimiter", u"/", &m_TypeDelimiter, false},
      {u"gxm_param_name", u"", &m_FieldName, true},
      {u"gxm_param_default", u"", &m_FieldDefault, true},
      {u"gxm_method_name", u"", &m_MethodName, true},
      {u"gxm_method_style", u"", &m_MethodStyle, true},
      {u"gxm_method_const", u"", &m_MethodConst, true},
      {u"gxm_method_abstract", u"", &m_MethodAbstract, true},
      {u"gxm_method_delimiter", u"/", &m_MethodDelimiter, false},
      {u"gxm_type_define", u"<TYPE  NAME=gxm_type_name  [STYLE=gxm_type_style]  [CONST=gxm_type_const]  [NAMESPACE=gxm_type_namespace][gxm_type_delimiter>] |[> [gxm_type_list] <gxm_type_delimiter TYPE>]", nullptr, false},
      {u"gxm_field_define", u"<FIELD  NAME=gxm_field_name  [STYLE=gxm_field_style]  [DB_TYPE=gxm_db_field_type_list]  [CHILD_NODE=gxm_field_child]  [CALCULATED=gxm_field_calculated]>[gxm_field_aliases][gxm_type_define]<gxm_field_delimiter FIELD>", nullptr, false},
      {u"gxm_param_define", u"<PARAM  NAME=gxm_param_name  [DEFAULT=gxm_param_default]>[gxm_type_define]<gxm_field_delimiter PARAM>]", nullptr, false},
      {u"gxm_method_define", u"<METHOD  NAME=gxm_method_name  [STYLE=gxm_method_style]  [CONST=gxm_method_const]  [ABSTRACT=gxm_method_abstract]>[gxm_type_define][gxm_param_list]<gxm_method_delimiter METHOD>]", nullptr, false},
      {u"gxm_inherit_define", u"<PARENT NAME=gxm_class_parent/>", nullptr, false},
      {u"gxm_association_define", u"<RELATED_WITH NAME=gxm_associated_class by_field=gxm_origin_field to_field=gxm_dest_field/>", nullptr, false},
      {u"gxm_body_define", u"gxm_field_define | gxm_method_define | gxm_inherit_define | gxm_association_define", nullptr, false},
      {u"gxm_type_list", u"gxm_type_define [gxm_type_list]", nullptr, false},
      {u"gxm_param_list", u"gxm_param_define [gxm_param_list]", nullptr, false},
      {u"gxm_body_list", u"gxm_body_define [gxm_body_list]", nullptr, false},
      {u"gxm_field_list", u"gxm_field_define [gxm_field_list]", nullptr, false},
      {u"gxm_db_field_type_list", u"gxm_db_field_type [gxm_db_field_type_list]", nullptr, false},
      {u"gxm_class_arguments", u"<ARGUMENTS> [gxm_field_list] </ARGUMENTS>", nullptr, false},
      {u"gxm_class_body", u"[<gxm_published> [gxm_body_list] </gxm_published>] |[<gxm_public>    [gxm_body_list] </gxm_public>] |[<gxm_protected> [gxm_body_list] </gxm_protected>] |[<gxm_private>   [gxm_body_list] </gxm_private>][gxm_class_body]", nullptr, false},
      {u"gxm_class", u"<CLASS  NAME=gxm_class_name  [TITLE=gxm_class_title]  [DESCRIPTION=gxm_class_description]  [DESIGNER=gxm_class_designer]  [CREATOR=gxm_class_creator]  [COPYRIGHT=gxm_class_copyright]  [SUPPORTINFO=gxm_class_supportinfo]  [CONTACTINFO=gxm_class_contactinfo]  [PACKAGE=gxm_class_package]  [MODULE=gxm_class_module]  [PLATFORM=gxm_class_platform]  [VERSION=gxm_class_version]>[gxm_class_arguments][gxm_class_body]</CLASS>", nullptr, false},
      {u"gxm_sysmethod", u"<METHOD>  [gxm_sysmethod_access:]  [gxm_sysmethod_style]  [gxm_sysmethod_type]  [gxm_sysmethod_calltype]  [gxm_sysmethod_namespace::]  [gxm_sysmethod_classname:: [gxm_sysmethod_destructor]]  gxm_sysmethod_name(gxm_sysmethod_params)[;]</METHOD>", nullptr, false},
      {u"gxm_sqlquery", u"<SQL></SQL>", nullptr, false},
      {u"gxm_sysmethod_access", u"~PUBLISHED | ~PUBLIC | ~PROTECTED | ~PRIVATE", nullptr, false},
      {u"gxm_sysmethod_style", u"STATIC | VIRTUAL", nullptr, false},
      {u"gxm_sysmethod_type_const", u"CONST", nullptr, false},
      {u"gxm_sysmethod_type_unsigned", u"UNSIGNED", nullptr, false},
      {u"gxm_sysmethod_type_name", u"[[gxm_sysmethod_type_unsigned] CHAR | SHORT | LONG | INT | __INT8 | __INT16 | __INT32 | __INT64] |BOOL | VOID | FLOAT | DOUBLE |[[~CLASS] [gxm_sysmethod_namespace::] gxm_sysmethod_classname]", nullptr, false},
      {u"gxm_sysmethod_type_style", u"& | [*[*]]", nullptr, false},
      {u"gxm_sysmethod_type", u"gxm_sysmethod_type_name [gxm_sysmethod_type_const] [gxm_sysmethod_type_style]", nullptr, false},
      {u"gxm_sysmethod_calltype", u"__THISCALL | __CDECL | __STDCALL", nullptr, false},
      {u"gxm_sysmethod_destructor", u"~~", nullptr, false},
      {u"gxm_sysmethod_namespace", u"", nullptr, false},
      {u"gxm_sysmethod_classname", u"", nullptr, false},
      {u"gxm_sysmethod_name", u"", nullptr, false},
      {u"gxm_sysmethod_params", u"gxm_sysmethod_type [,gxm_sysmethod_params]", nullptr, false},
      {u"gxm_query_open", u"(", &m_QueryBeginBrecket, false},
      {u"gxm_query_close", u")", &m_QueryEndBrecket, false},
      {u"gxm_query_start", u"SQLQUERY", &m_QueryStart, false},
      {u"gxm_query_int", u"", &m_QueryInt, false},
      {u"gxm_query_float", u"", &m_QueryFloat, false},
      {u"gxm_query_name", u"", &m_QueryName, false},
      {u"gxm_query_operation", u"OR | AND | + | - | * | / | = | [<[=|>]] | [>[=]]", &m_QueryOperation, false},
      {u"gxm_query_body", u"[NOT] [gxm_query_int[.gxm_query_float]] | gxm_query_name | gxm_query [gxm_query_operation gxm_query]", GetStub(), false},
      {u"gxm_query", u"gxm_query_body | [gxm_query_open gxm_query_body gxm_query_close]", nullptr, false},
      {u"", u"gxm_class | gxm_sysmethod | gxm_sqlquery", nullptr, false},
  };
  // The table is local, but what its rows point to lasts longer: the texts are literals and the
  // handlers belong to the language object. Each row is passed on in table order, with its name
  // and text wrapped in CString.
  for (const TRule& rule : rules) AddCommand(CString(rule.name), CString(rule.text), rule.event, rule.isString);
  // Has to follow the loop over the rules: AddMessage ignores a name that has no rule yet, so
  // running this first would lose the messages without any error.
  for (const TMessage& message : kMessages)
    AddMessage(CString(message.name), CString(message.need), CString(message.incorrect));
}

}  // namespace gnx

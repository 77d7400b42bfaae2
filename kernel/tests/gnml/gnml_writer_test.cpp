/*
 * Pins the exact text written for types and fields that are built in code, without any reading.
 * Each test sets up an object through its setters, asks the language object for its source and
 * compares the result as UTF-8. Together the cases fix the order of attributes, which of them are
 * left out, the indentation and the choice of quotes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "gnml_fixture.h"
#include "gnx/field.h"
#include "gnx/type.h"

namespace gnx {
namespace {

using testing::Utf8;
using testing::Wide;
using GNMLWriterTest = testing::GNMLTest;

// Without a namespace argument the type keeps the one it was constructed with, and the writer then
// leaves the attribute out. The result is a raw pointer that callers put into a CPtr or append to
// an argument list.
CType* NewType(const char16_t* name, const char16_t* space = nullptr) {
  auto* type = new CType;
  *type->GetName() = name;
  if (space) *type->GetNamespace() = space;
  return type;
}

TEST_F(GNMLWriterTest, Types) {
  CPtr<CType> plain(NewType(u"long"));
  EXPECT_EQ(Utf8(m_Language->GetSource(plain.Get()).GetBuffer()), "<type name='long'/>");

  CPtr<CType> marked(NewType(u"CString", u"gnx"));
  marked->SetStyle(CType::kOut);
  marked->SetConst(true);
  EXPECT_EQ(Utf8(m_Language->GetSource(marked.Get()).GetBuffer()),
            "<type name='CString' style='out' const='true' namespace='gnx'/>");
  // The same object is changed back, so this also shows that a cleared const mark leaves no
  // attribute behind.
  marked->SetStyle(CType::kRefStyle);
  marked->SetConst(false);
  EXPECT_EQ(Utf8(m_Language->GetSource(marked.Get()).GetBuffer()), "<type name='CString' style='ref' namespace='gnx'/>");

  // Arguments on lines of their own, three spaces deeper per level.
  CPtr<CType> map(NewType(u"CMap"));
  map->GetArguments()->Append(NewType(u"CString"));
  // Append returns the element it added, so the inner argument can be attached once ref is already
  // part of map.
  CType* ref = map->GetArguments()->Append(NewType(u"CRef"));
  ref->GetArguments()->Append(NewType(u"CNode"));
  EXPECT_EQ(Utf8(m_Language->GetSource(map.Get()).GetBuffer()),
            "<type name='CMap'>\r\n   <type name='CString'/>\r\n   <type name='CRef'>\r\n      <type name='CNode'/>\r\n"
            "   </type>\r\n</type>");
  EXPECT_TRUE(m_Language->GetSource(static_cast<CType*>(nullptr)).IsEmpty());
}

// A field whose type has no arguments is written on one line; a nested type spreads the field over
// several, indented like the type alone.
TEST_F(GNMLWriterTest, Fields) {
  CPtr<CField> style(new CField);
  *style->GetName() = u"m_Style";
  *style->GetType()->GetName() = u"long";
  EXPECT_EQ(Utf8(m_Language->GetSource(style.Get()).GetBuffer()), "<field name='m_Style'><type name='long'/></field>");

  CPtr<CField> geo(new CField);
  *geo->GetName() = u"m_Geo";
  geo->SetDBType(u"geo");
  *geo->GetType()->GetName() = u"CRef";
  geo->GetType()->GetArguments()->Append(NewType(u"CGeoType", u"gnx"));
  EXPECT_EQ(Utf8(m_Language->GetSource(geo.Get()).GetBuffer()),
            "<field name='m_Geo' db_type='geo'>\r\n   <type name='CRef'>\r\n      <type name='CGeoType' "
            "namespace='gnx'/>\r\n   </type>\r\n</field>");

  // Style, every schema word, the calculated mark; an alias in the active language
  // (0, "ru") unless it equals the name.
  CPtr<CField> marked(new CField);
  *marked->GetName() = u"m_Count";
  marked->SetStyle(CField::kStatic);
  // A second schema word is added to the first instead of replacing it, and it is written in lower
  // case: "geo" and then "CHILD_NODE" give "geo child_node".
  marked->SetDBType(u"geo");
  marked->SetDBType(u"CHILD_NODE");
  marked->SetCalculated(true);
  marked->SetAlias(CString(u"Count"), kCurrentLanguage);
  *marked->GetType()->GetName() = u"long";
  EXPECT_EQ(Utf8(m_Language->GetSource(marked.Get()).GetBuffer()),
            "<field name='m_Count' style='static' db_type='geo child_node' calculated='true'><alias lang_id='ru' "
            "value='Count'/><type name='long'/></field>");
  marked->SetAlias(CString(u"m_Count"), kCurrentLanguage);
  marked->SetStyle(CField::kMutable);
  EXPECT_EQ(Utf8(m_Language->GetSource(marked.Get()).GetBuffer()),
            "<field name='m_Count' style='mutable' db_type='geo child_node' calculated='true'><type "
            "name='long'/></field>");
}

// A value holding a single quote is written between double quotes so that it reads
// back; one holding both quotes cannot be quoted and is written as it is.
TEST_F(GNMLWriterTest, QuotesOfValues) {
  struct TCase {
    const char16_t* space;
    const char* written;
  } cases[] = {
      {u"it's", "<type name='T' namespace=\"it's\"/>"},
      {u"say \"hi\"", "<type name='T' namespace='say \"hi\"'/>"},
      {u"it's \"odd\"", "<type name='T' namespace='it's \"odd\"'/>"},
  };
  for (const TCase& c : cases) {
    CPtr<CType> type(NewType(u"T", c.space));
    EXPECT_EQ(Utf8(m_Language->GetSource(type.Get()).GetBuffer()), c.written);
  }
}

}  // namespace
}  // namespace gnx

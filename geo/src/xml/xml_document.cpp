/*
 * Loads an XML file into a tree of nodes and answers messages about it. LoadFromFile reads the
 * file into memory and hands it to Expat, whose callbacks in TXmlParse build the tree: a start tag
 * opens a node, text gathers beside it, and the end tag stores that text as the node's value.
 * m_Nodes lists elements and attributes alike, and ReleaseTree uses it to take the tree apart
 * before a load, after a failed parse and on destruction. Queries sent to the document go to its
 * root element.
 */
#include "gnxgeo/xml_document.h"

#include <expat.h>

#include <string>
#include <vector>

#include "gnx/message.h"
#include "gnxsys/exception.h"
#include "gnxsys/file.h"
#include "gnxsys/string.h"
#include "platform/utf16.h"

namespace gnx {

namespace {

CString FromXml(const XML_Char* text, size_t length) {
  const std::u16string wide = platform::FromUtf8(std::string(text, length));
  CString out;
  out.SetBuffer(wide.c_str());
  return out;
}

CString FromXml(const XML_Char* text) { return FromXml(text, std::char_traits<char>::length(text)); }

bool IsBlank(char16_t unit) { return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n'; }

// Blanks inside the text stay: " a b " gives first 1 and last 4, so "a b". Text of blanks alone
// gives an empty string.
CString Trimmed(const std::u16string& text) {
  size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  CString out;
  out.SetBuffer(text.substr(first, last - first).c_str());
  return out;
}

// Code page names compared as ASCII without regard to case.
bool SameName(const XML_Char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  // Equal only if both names ended together: "cp125" against "cp1251" stops at the terminator and
  // '1', so it fails.
  return *a == *b;
}

// windows-1251, one byte a character, read through the system's own table.
int UnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
  // Expat asks here only for encodings it does not know itself; an error return makes the parse
  // fail.
  if (!SameName(name, "windows-1251") && !SameName(name, "cp1251")) return XML_STATUS_ERROR;
  // Expat takes a code point per byte, or -1 for a byte that makes the document malformed. Byte
  // 0xC0, for example, maps to U+0410.
  for (int byte = 0; byte < 256; ++byte) {
    const char16_t unit = gnxsys::CString::ToUnicode(static_cast<unsigned char>(byte));
    // A byte the code page leaves undefined is not a character.
    info->map[byte] = (byte >= 0x80 && unit < 0x80) ? -1 : unit;
  }
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

}  // namespace

// The state of one parse: the open elements and the text gathered for each.
struct TXmlParse {
  CXMLDocument* document;
  XML_Parser parser;
  // open and text grow and shrink together: text.back() belongs to open.back().
  std::vector<CXMLNode*> open;
  std::vector<std::u16string> text;
  bool refused = false;

  // The stop cannot be resumed and makes XML_Parse report an error. Expat may still deliver a
  // pending callback, such as the end of an empty element, so the tree is unreliable from here on
  // and LoadFromFile discards it.
  void Refuse() {
    refused = true;
    XML_StopParser(parser, XML_FALSE);
  }

  CXMLNode* NewNode(const CString& name) {
    auto* node = new CXMLNode;
    node->m_Name = name;
    document->m_Nodes.DoAppend(node);
    return node;
  }

  static void Start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* self = static_cast<TXmlParse*>(data);
    // Tested before the push, so at most kMaxDepth elements are open at once; one nested deeper
    // refuses the whole document.
    if (self->open.size() >= CXMLDocument::kMaxDepth) return self->Refuse();
    CXMLNode* node = self->NewNode(FromXml(name));
    // Expat passes names and values alternately, ended by a null. The element is already in
    // m_Nodes, which gives the order ReleaseTree relies on.
    for (const XML_Char** a = attributes; a[0] && a[1]; a += 2) {
      CXMLNode* attribute = self->NewNode(FromXml(a[0]));
      attribute->m_Value = FromXml(a[1]);
      node->m_Attributes.DoAppend(attribute);
    }
    if (self->open.empty())
      self->document->m_Root = node;
    else
      self->open.back()->m_Children.DoAppend(node);
    self->open.push_back(node);
    self->text.emplace_back();
  }

  static void End(void* data, const XML_Char*) {
    auto* self = static_cast<TXmlParse*>(data);
    if (self->open.empty()) return;
    // Only the element's own text counts: in "<a> x <b>y</b> z </a>", b gets "y" and a gets "x
    // z", with both inner blanks kept.
    self->open.back()->m_Value = Trimmed(self->text.back());
    self->open.pop_back();
    self->text.pop_back();
  }

  static void Text(void* data, const XML_Char* text, int length) {
    auto* self = static_cast<TXmlParse*>(data);
    if (self->open.empty() || length <= 0) return;
    // Expat may deliver one run of text in several calls, so pieces are appended. It does not
    // split a character between calls, so each piece converts on its own.
    self->text.back() += platform::FromUtf8(std::string(text, static_cast<size_t>(length)));
  }

  static void Doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    // Any DOCTYPE ends the parse before its entity declarations are read.
    static_cast<TXmlParse*>(data)->Refuse();
  }
};

bool CXMLNode::DoMessage(CMessage* message) {
  if (message->IsName(u"GetChildren")) {
    auto* children = reinterpret_cast<CAnyPtrArray*>(message->GetParam1());
    if (!children) return false;
    // The caller's array is replaced, not extended; an element without children leaves it empty
    // and still returns true.
    children->Clear();
    for (uint32_t i = 0; i < m_Children.GetCount(); ++i) children->DoAppend(m_Children.DoGetInstance(i));
    return true;
  }
  if (message->IsName(u"GetName") || message->IsName(u"GetValue")) {
    auto* out = reinterpret_cast<CString*>(message->GetParam1());
    if (!out) return false;
    out->SetBuffer(message->IsName(u"GetName") ? m_Name : m_Value);
    return true;
  }
  if (message->IsName(u"GetAttributeValue")) {
    const auto* name = reinterpret_cast<const char16_t*>(message->GetParam1());
    auto* out = reinterpret_cast<CString*>(message->GetParam2());
    if (!name || !out) return false;
    for (uint32_t i = 0; i < m_Attributes.GetCount(); ++i) {
      auto* attribute = static_cast<CXMLNode*>(m_Attributes.DoGetInstance(i));
      if (!attribute->m_Name.IsEqual(name, true)) continue;
      out->SetBuffer(attribute->m_Value);
      message->SetResult(1);
      return true;
    }
    // No attribute matched: the caller's string and the message result stay untouched.
    return false;
  }
  return CAnyObject::DoMessage(message);
}

CXMLDocument::~CXMLDocument() { ReleaseTree(); }

bool CXMLDocument::DoMessage(CMessage* message) {
  if (message->IsName(u"LoadFromFile")) {
    const bool loaded = LoadFromFile(reinterpret_cast<const char16_t*>(message->GetParam1()));
    message->SetResult(loaded ? 1 : 0);
    return loaded;
  }
  if (message->IsName(u"GetChildren") || message->IsName(u"GetName") || message->IsName(u"GetValue") ||
      message->IsName(u"GetAttributeValue"))
    return m_Root.IsExist() && m_Root->DoMessage(message);
  return CAnyCartridge::DoMessage(message);
}

bool CXMLDocument::LoadFromFile(const char16_t* fileName) {
  // The old tree goes first, so a failed load, even one with a null name, leaves the document
  // empty.
  ReleaseTree();
  // The file system opens a missing file by creating it: ask first.
  if (!fileName || !*fileName || !gnxsys::CFile::IsExist(fileName)) return false;
  std::string bytes;
  {
    gnxsys::CFile file;
    if (!file.Connect(fileName, false, false, gnxsys::CFile::kAccessRead, gnxsys::CFile::kShareRead)) return false;
    try {
      const int64_t size = file.GetSize();
      // An empty file is refused. kMaxFileSize must also stay within int, because XML_Parse below
      // takes the length as one.
      if (size <= 0 || size > kMaxFileSize) return false;
      bytes.resize(static_cast<size_t>(size));
      if (!file.Read(bytes.data(), size)) return false;
    } catch (const gnxsys::CException&) {
      return false;
    }
  }

  XML_Parser parser = XML_ParserCreate(nullptr);
  if (!parser) return false;
  TXmlParse parse{this, parser, {}, {}};
  // The callbacks get this pointer to a local, so parse must outlive the XML_Parse call.
  XML_SetUserData(parser, &parse);
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetUnknownEncodingHandler(parser, UnknownEncoding, nullptr);
  XML_SetStartDoctypeDeclHandler(parser, TXmlParse::Doctype);
  XML_SetElementHandler(parser, TXmlParse::Start, TXmlParse::End);
  XML_SetCharacterDataHandler(parser, TXmlParse::Text);
  // XML_TRUE marks the buffer as the whole document, so a truncated file is an error.
  const bool parsed = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(parser);
  if (!parsed || parse.refused || !m_Root.IsExist()) {
    ReleaseTree();
    return false;
  }
  return true;
}

void CXMLDocument::ReleaseTree() {
  // Links between nodes are dropped before the nodes themselves. A node the caller still holds
  // keeps its name and value but loses its children.
  m_Root = nullptr;
  // An element's attributes come after it in m_Nodes, so they outlive its release.
  for (uint32_t i = 0; i < m_Nodes.GetCount(); ++i)
    static_cast<CXMLNode*>(m_Nodes.DoGetInstance(i))->m_Children.Clear();
  for (uint32_t i = 0; i < m_Nodes.GetCount(); ++i) {
    CAnyPtr node(m_Nodes.DoGetInstance(i));
    m_Nodes.DoSetInstance(i, nullptr);
    node.Remove();  // deleted unless the caller still holds it
  }
  m_Nodes.Clear();
}

}  // namespace gnx

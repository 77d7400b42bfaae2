// CXMLDocument: the XML reader of the layer parameter files, a cartridge made by class
// name and spoken to only through named messages.
//
// The document answers:
//   "LoadFromFile" (p1: const char16_t* file name): parses the file into a tree of
//       element nodes, replacing any earlier tree; the answer (and result) is true when
//       the whole file parsed. A failed load leaves no tree.
//   "GetChildren", "GetName", "GetValue", "GetAttributeValue": as its root element.
// An element node (CXMLNode) answers:
//   "GetChildren" (p1: CAnyPtrArray*): the array is emptied and receives the child
//       elements in document order.
//   "GetName" (p1: CString*): the element name.
//   "GetValue" (p1: CString*): the element's own text with the blanks, tabs and line
//       ends around it trimmed (the writers pad some values with blanks).
//   "GetAttributeValue" (p1: const char16_t* name, p2: CString*): the value, answering
//       true; false, with the string untouched, when the element lacks the attribute.
//
// Files come from outside, so the reader loads nothing but the file: a document with
// a DOCTYPE fails (so no DTD, entity declaration or external entity is ever read),
// parameter entities are never parsed, processing instructions are ignored, files over
// kMaxFileSize bytes and elements nested deeper than kMaxDepth fail. The encodings are
// expat's own (UTF-8, UTF-16, ISO-8859-1, US-ASCII) and windows-1251.
//
// A node the caller still holds when the document goes keeps its name, text and
// attributes but loses its children. Thread safety: none; one thread at a time.
#pragma once

#include <cstdint>

#include "gnx/cartridge.h"
#include "gnx/ptr.h"
#include "gnx/ptr_array.h"
#include "gnx/string.h"

namespace gnx {

class CXMLNode : public CAnyObject {
 public:
  bool DoMessage(CMessage* message) override;

  CString m_Name;
  CString m_Value;
  CAnyPtrArray m_Attributes;  // nodes whose name and value are the attribute's
  CAnyPtrArray m_Children;
};

class CXMLDocument : public CAnyCartridge {
 public:
  static constexpr int64_t kMaxFileSize = 16 << 20;
  static constexpr uint32_t kMaxDepth = 256;

  CXMLDocument() = default;
  ~CXMLDocument() override;
  CXMLDocument(const CXMLDocument&) = delete;
  CXMLDocument& operator=(const CXMLDocument&) = delete;

  bool DoMessage(CMessage* message) override;

  // The parse of the file; false (no tree) for a missing, oversized or malformed file.
  bool LoadFromFile(const char16_t* fileName);
  // The root element, null before a successful load.
  CXMLNode* GetRoot() const { return m_Root.Get(); }

 private:
  friend struct TXmlParse;
  // Lets the tree go: a node nobody else holds is deleted.
  void ReleaseTree();

  CPtr<CXMLNode> m_Root;
  CAnyPtrArray m_Nodes;  // every node of the tree, attributes included
};

}  // namespace gnx

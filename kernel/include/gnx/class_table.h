// TClassRow and RegisterClassRows: a library's registration table, the rows its
// AutoRegister hands the class registry. The rows' order is a stored format: the
// system database files the classes by it, so a row never moves once it has shipped.
#pragma once

#include <cstddef>

#include "gnx/class.h"
#include "gnx/factory.h"
#include "gnx/string.h"

namespace gnx {

// One class: a maker of its factory (NewFactory<T>) and its descriptor text.
struct TClassRow {
  CAnyFactory* (*m_NewFactory)();
  const char16_t* m_Descriptor;
};

// Registers the rows in order. An error raised by CClass::Register passes to the
// caller (the loader), and the rows after it are not registered.
template <size_t N>
void RegisterClassRows(const TClassRow (&rows)[N]) {
  for (const TClassRow& row : rows) CClass::Register(row.m_NewFactory(), CString(row.m_Descriptor));
}

}  // namespace gnx

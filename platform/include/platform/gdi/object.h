// Calls common to every GDI object.
#pragma once

#include "platform/gdi/types.h"

// Releases a pen, brush, bitmap, font, region or palette. Answers FALSE and frees
// nothing for a stock object, an object still selected into a device context, or an
// unknown handle.
BOOL DeleteObject(HGDIOBJ object);

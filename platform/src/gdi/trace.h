// Recording side of the GDI trace (platform/gdi/trace.h).
#pragma once

#include "platform/gdi/trace.h"

namespace platform {

void TraceGdi(GdiTraceEntry::Op op, uint32_t dc, uint32_t object, uint32_t previous, bool ok);

}  // namespace platform

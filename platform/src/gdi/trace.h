// Recording side of the GDI trace (platform/gdi/trace.h).
#pragma once

#include <initializer_list>
#include <string>

#include "platform/gdi/trace.h"

namespace platform {

void TraceGdi(GdiTraceEntry::Op op, uint32_t dc, uint32_t object, uint32_t previous, bool ok);
// Whether drawing calls are being recorded (cheap: callers test it before building points).
bool TracingDrawing();
// Records a drawing call on dc with the DC's current pen and brush.
void TraceDraw(const char* call, uint32_t dc, std::vector<POINT> points, std::u16string text = {});

}  // namespace platform

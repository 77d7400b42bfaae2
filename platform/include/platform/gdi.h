// The graphics interface of the platform: device contexts, objects, drawing and blits.
#pragma once

#include "platform/gdi/bitmap.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/gdi/object.h"
#include "platform/gdi/palette.h"
#include "platform/gdi/pen_brush.h"
#include "platform/gdi/region.h"
#include "platform/gdi/screenshot.h"
#include "platform/gdi/sys_color.h"
#include "platform/gdi/text.h"
#include "platform/gdi/types.h"

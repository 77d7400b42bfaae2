// The status bar ("msctls_statusbar32") and the progress bar ("msctls_progress32").
//
// A status bar is a row of parts; SB_SETPARTS gives each part's right edge (-1: the
// bar's right side). Its borders are (horizontal 0, vertical 2, gap between parts 2):
// part i runs from the previous part's right edge plus the gap (the first from the
// horizontal border) to its own edge, vertical border inside the bar's top and
// bottom. Sized by its parent (WM_SIZE), it spans the parent's bottom at its height:
// the larger of SB_SETMINHEIGHT's and the text's.
#pragma once

#include "platform/common_controls.h"

inline constexpr char16_t STATUSCLASSNAMEW[] = u"msctls_statusbar32";
inline constexpr char16_t PROGRESS_CLASSW[] = u"msctls_progress32";

constexpr DWORD SBARS_SIZEGRIP = 0x0100;

constexpr UINT SB_SETTEXTW = 0x040B;
constexpr UINT SB_GETTEXTW = 0x040D;
constexpr UINT SB_GETTEXTLENGTHW = 0x040C;
constexpr UINT SB_SETTEXT = SB_SETTEXTW;
constexpr UINT SB_GETTEXT = SB_GETTEXTW;
constexpr UINT SB_GETTEXTLENGTH = SB_GETTEXTLENGTHW;
constexpr UINT SB_SETPARTS = 0x0404;
constexpr UINT SB_GETPARTS = 0x0406;
constexpr UINT SB_GETBORDERS = 0x0407;
constexpr UINT SB_SETMINHEIGHT = 0x0408;
constexpr UINT SB_SIMPLE = 0x0409;
constexpr UINT SB_GETRECT = 0x040A;
constexpr UINT SB_ISSIMPLE = 0x040E;
// SB_SETTEXT's drawing flags, or-ed with the part index.
constexpr WPARAM SBT_NOBORDERS = 0x0100;
constexpr WPARAM SBT_POPOUT = 0x0200;
constexpr WPARAM SBT_OWNERDRAW = 0x1000;
constexpr int kStatusBarMaxParts = 256;

namespace platform {
constexpr int kStatusBorderHorizontal = 0;
constexpr int kStatusBorderVertical = 2;
constexpr int kStatusBorderGap = 2;
}  // namespace platform

constexpr UINT PBM_SETRANGE = 0x0401;
constexpr UINT PBM_SETPOS = 0x0402;
constexpr UINT PBM_DELTAPOS = 0x0403;
constexpr UINT PBM_SETSTEP = 0x0404;
constexpr UINT PBM_STEPIT = 0x0405;
constexpr UINT PBM_SETRANGE32 = 0x0406;
constexpr UINT PBM_GETRANGE = 0x0407;
constexpr UINT PBM_GETPOS = 0x0408;

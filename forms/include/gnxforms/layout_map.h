// Builders of layout map records (TWinrect, win_layout.h) by what they mean, so that a
// window's map reads as the arrangement it gives, never as flag numbers:
//
//   Column(Margins(2, 2)),       a group stacked top to bottom, taking the rest
//     Fixed(kLabelID, 14),       a control 14 high
//     Fixed(kSpacer, 2),         a gap (ids below 1 name no control)
//     Rest(kListID),             a control taking what is left
//   End(),                       closes the group
//   Last(),                      closes the map
//
// Every builder gives a record in use with the fields it names and zeros elsewhere.
// A group's own size rule inside its parent is its last arguments (rest by default).
#pragma once

#include <cstdint>

#include "gnxforms/win_layout.h"

namespace gnx::layout {

// A record in use with the flags (kWinrect...), id and parameter.
inline TWinrect Record(uint32_t flags, int32_t id = 0, int32_t param = 0) {
  TWinrect r{};
  r.m_Flags = flags;
  r.m_ID = id;
  r.m_Param = param;
  r.m_InUse = true;
  return r;
}

// A group's margins as its id holds them: low 16 bits horizontal, high 16 vertical.
inline int32_t Margins(int16_t horizontal, int16_t vertical) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(vertical)) << 16) |
                              static_cast<uint16_t>(horizontal));
}
// A to-fit record's remembered size: low 16 bits width, high 16 bits height.
inline int32_t Packed(int32_t width, int32_t height) {
  return static_cast<int32_t>((static_cast<uint32_t>(height) << 16) | (static_cast<uint32_t>(width) & 0xFFFF));
}

// A control (or, for an id below 1, a gap) of a fixed size along its group's axis.
inline TWinrect Fixed(int32_t id, int32_t size) { return Record(kWinrectFixed, id, size); }
// A control taking percent of its group's space.
inline TWinrect Percent(int32_t id, int32_t percent) { return Record(kWinrectPercent, id, percent); }
// A control taking the space its group has left.
inline TWinrect Rest(int32_t id) { return Record(kWinrectRest, id); }
// A control sized to its own limits, or to the remembered size when not 0 (Packed).
inline TWinrect ToFit(int32_t id, int32_t remembered = 0) { return Record(kWinrectToFit, id, remembered); }
// A splitter of a fixed size: it gets a sizer bar between its neighbours.
inline TWinrect Splitter(int32_t id, int32_t size) { return Record(kWinrectSplitter | kWinrectFixed, id, size); }

// A group stacked top to bottom under its margins, sized by rule and param in its parent.
inline TWinrect Column(int32_t margins = 0, uint32_t rule = kWinrectRest, int32_t param = 0) {
  return Record(kWinrectVertical | rule, margins, param);
}
// A group placed left to right under its margins, sized by rule and param in its parent.
inline TWinrect Row(int32_t margins = 0, uint32_t rule = kWinrectRest, int32_t param = 0) {
  return Record(kWinrectHorizontal | rule, margins, param);
}
// Closes the innermost open group.
inline TWinrect End() { return Record(kWinrectGroupEnd); }
// Closes the map (16-bit flags 0).
inline TWinrect Last() { return Record(0); }

}  // namespace gnx::layout

// What the routes tool and its pages share: the pages' field colour, font height and
// scaled layout maps, the commands both name, and the routes layer's transaction.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "gnx/client.h"
#include "gnx/transactor.h"
#include "gnxforms/layout_map.h"
#include "route_window_common.h"
#include "shell/program_ids.h"

namespace gnx::routeutil {

using gnx::routewnd::Dpi;

constexpr uint32_t kFieldColour = 0xD8E9EC;
constexpr int32_t kFontHeight = 8;
constexpr int32_t kDeleteMarked = qrl::kCmdDeleteMarked, kShowOnMap = qrl::kCmdShowOnMap,
                  kUnselectAll = qrl::kCmdUnselectAll;
constexpr const char16_t* kRoutesName = u"ROUTES";

inline gnx::CTransaction* Transaction() {
  gnx::CClient* client = gnx::CAnyObject::GetClient();
  return client ? client->GetTransaction(kRoutesName, nullptr) : nullptr;
}

// A layout map of records (gnxforms/layout_map.h) whose sizes are scaled vertically.
template <int N>
void BuildMap(gnx::TWinrect (&map)[N], const gnx::TWinrect (&records)[N]) {
  const int32_t v = Dpi(LOGPIXELSY);
  for (int i = 0; i < N; ++i) {
    map[i] = records[i];
    map[i].m_Param = gnx::ScaleDpi(records[i].m_Param, v);
  }
}

}  // namespace gnx::routeutil

// CTownWindow: what the GPS utility asks of the map window it works in, for code that
// runs the program's tools without the program's frame (the builder storing its sample
// track, the benchmarks): the town's map view and a memory canvas fitted to it.
#pragma once

#include <cstdint>

#include "gnx/message.h"
#include "gnx/message_param.h"
#include "gnx/ptr.h"
#include "gnxgeo/map_view.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/scaler.h"
#include "shell/quorlan_utility.h"

namespace demomap {

class CTownWindow : public qrl::CQuorlanUtility {
 public:
  // The canvas stands for a screen of width x height (the default screen unless told).
  explicit CTownWindow(gnx::CMapView* view, int32_t width = 480, int32_t height = 640) : m_View(view) {
    m_Canvas = new gnx::CCanvas;
    m_Canvas->CreateMemoryCanvas();
    m_Canvas->SetScaler(new gnx::CScaler);
    view->InitCanvas(m_Canvas.Get(), gnx::TSize(width, height), gnx::TSize(width, height));
  }

 protected:
  bool DoMessage(gnx::CMessage* message) override {
    if (message->IsName(u"GetMapView")) {
      message->SetResult(gnx::Whole(m_View));
      return true;
    }
    if (message->IsName(u"GetCanvas")) {
      message->SetResult(gnx::Whole(m_Canvas.Get()));
      return true;
    }
    return qrl::CQuorlanUtility::DoMessage(message);
  }

 private:
  gnx::CMapView* m_View;
  gnx::CPtr<gnx::CCanvas> m_Canvas;
};

}  // namespace demomap

// The plain background of the program's windows.
#include "shell/window_background.h"

#include "gnxgraphics/brush.h"
#include "gnxgraphics/rect.h"

namespace qrl {

void FillBackground(gnx::CWindow* window, gnx::CCanvas* canvas, uint32_t colour) {
  if (!canvas) return;
  gnx::CBrush brush;
  brush.Create(gnx::CBrush::kSolid, static_cast<int32_t>(colour), 0);
  gnx::CRect client;
  window->GetClientRect(&client);
  canvas->FillRect(client, &brush);
}

}  // namespace qrl

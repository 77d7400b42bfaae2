// Blinking selections: the geometries drawn once into an image of the screen, then
// inverted onto the window on a 100 ms timer twenty times.
//
// The timer is a window-less platform timer, so it carries no object: it reaches its
// renderer through m_StaticMapper, and one blink runs in the process at a time. The
// timer's id is kept process-wide as well, so whichever renderer starts a blink ends
// the one under way, and a renderer that goes away takes its timer with it.
#include "gnxgeo/geo_type.h"
#include "gnxgeo/map_view.h"
#include "gnxgeo/mapper.h"
#include "platform/timers.h"

namespace gnx {

CMapper* CMapper::m_StaticMapper = nullptr;

namespace {

UINT_PTR g_BlinkTimer = 0;

void KillBlinkTimer() {
  if (g_BlinkTimer != 0) KillTimer(0, g_BlinkTimer);
  g_BlinkTimer = 0;
}

}  // namespace

CPtrArray<CGeoType>* CMapper::GetBlinkObjects() {
  if (!m_BlinkObjects.IsExist()) m_BlinkObjects = new CPtrArray<CGeoType>;
  return static_cast<CPtrArray<CGeoType>*>(m_BlinkObjects.Get());
}

void CMapper::Blink(CPtrArray<CGeoType>* objects) {
  if (!objects || objects->GetCount() == 0) return;
  // A blink under way that owes the window a redraw still owes it after the restart.
  m_RedrawAfterBlink = m_RedrawAfterBlink && m_StaticMapper == this && m_BlinkCount > 0;
  m_BlinkImageValid = true;
  StopBlinking();
  // Reversed through a copy, so that the renderer's own array may be handed in.
  CPtrArray<CGeoType> reversed;
  for (uint32_t i = objects->GetCount(); i-- > 0;) reversed.Append(objects->GetAt(i));
  GetBlinkObjects()->CopyFrom(&reversed);
  DrawBlinkObjects();
  m_StaticMapper = this;
  m_BlinkCount = 0;
  m_TimerID = static_cast<uint32_t>(SetTimer(0, 0, kBlinkInterval, BlinkTimerProc));
  g_BlinkTimer = m_TimerID;
}

void CMapper::StopBlinking() {
  CMapper* blinking = m_StaticMapper;
  if (blinking && blinking->m_BlinkCount % 2 == 1) BlinkTick();  // a lit phase inverted back
  KillBlinkTimer();
  if (!blinking) return;
  blinking->m_BlinkCount = 0;
  blinking->m_TimerID = 0;
  blinking->m_BlinkImage.Clear();
  m_StaticMapper = nullptr;
}

void CMapper::DrawBlinkObjects() {
  if (!m_BlinkObjects.IsExist() || m_BlinkObjects->GetCount() == 0 || !m_Canvas || !m_Canvas->HasScaler()) return;
  CScaler view;
  CCanvas image;
  image.SetScaler(&view);
  image.CreateMemoryCanvas();
  image.ApplyCanvas(m_Canvas, true);
  int32_t width = 0, height = 0;
  view.GetScreenSize(width, height);
  m_BlinkImage.Create(width, height, image.GetBitsPixel(), nullptr);
  image.AssignBitmap(&m_BlinkImage);
  // Every lit phase XORs the whole image onto the window: its ground must be 0.
  const bool translating = image.SetPretranslation(false);
  image.PatBlt(0, 0, width, height, CBitmap::kBlackness);
  image.SetPretranslation(translating);

  TDrawParams params;
  params.m_CheckMode = cmRedraw;
  params.m_CheckColor = SelectColor(0xFFFF00);
  params.m_XorCheck = true;
  image.SetIcon(nullptr);
  CPtrArray<CGeoType>* objects = GetBlinkObjects();
  for (uint32_t i = 0; i < objects->GetCount(); ++i)
    if (CGeoType* geometry = objects->GetAt(i)) geometry->CheckSelf(&image, &params);
  image.AssignBitmap(nullptr);
  image.SetScaler(nullptr);
}

void CMapper::BlinkTimerProc(uint32_t, uint32_t, uintptr_t, uint32_t) { BlinkTick(); }

void CMapper::BlinkTick() {
  CMapper* m = m_StaticMapper;
  if (!m || !m->m_Canvas) {
    KillBlinkTimer();
    return;
  }
  if (m->m_BlinkImage.GetHandle() == 0) return;
  if (!m->m_BlinkImageValid) {
    m->DrawBlinkObjects();
    m->m_BlinkImageValid = true;
  }
  int32_t width = 0, height = 0;
  m->m_Canvas->GetScaler()->GetScreenSize(width, height);
  CCanvas image;
  image.CreateMemoryCanvas();
  image.AssignBitmap(&m->m_BlinkImage);
  m->m_Canvas->BitBlt(0, 0, width, height, &image, 0, 0, CBitmap::kSrcInvert);
  image.AssignBitmap(nullptr);
  if (++m->m_BlinkCount < kBlinkTicks) return;
  KillBlinkTimer();
  m->m_TimerID = 0;
  m->m_BlinkCount = 0;
  if (m->m_RedrawAfterBlink) m->Redraw(nullptr, false);
  m->m_BlinkImage.Clear();
}

void CMapper::DrawBlinkOverlay() {
  if (!m_BlinkObjects.IsExist() || m_BlinkObjects->GetCount() == 0) return;
  if (m_BlinkCount <= 0 || m_BlinkCount >= kBlinkTicks || m_BlinkCount % 2 == 0) return;
  CBackground* background = m_Canvas->GetBackground();
  const CBackground::TRop rop = background->GetRop();
  background->SetRop(1);
  TDrawParams params;
  params.m_CheckMode = cmRedraw;
  params.m_CheckColor = SelectColor(255);
  m_Canvas->SetIcon(nullptr);
  CPtrArray<CGeoType>* objects = GetBlinkObjects();
  for (uint32_t i = 0; i < objects->GetCount(); ++i)
    if (CGeoType* geometry = objects->GetAt(i)) geometry->CheckSelf(m_Canvas, &params);
  background->SetRop(rop);
  // The geometries now show in the select colour, not inverted: the ticks left would
  // end the blink with them inverted, so its end redraws the window.
  m_RedrawAfterBlink = true;
}

}  // namespace gnx

// A waypoint: a track point the user marked and named, and its stored form.
#include "tracks/waypoint.h"

#include "gnxgraphics/canvas.h"
#include "gnxgeo/geo_tools.h"
#include "gnxgeo/text_label_position.h"
#include "gnxgraphics/rect.h"
#include "gnx/stream.h"

namespace qrl {

// Draws a waypoint with its own tools and keeps it in a stream. Painting and self-checking go
// through OwnParams, which copies the caller's parameters and puts m_GeoTools into the copy unless
// m_KeepTools is set, so the caller's structure stays as it was. DoSign works from the passed
// parameters directly. Writing, reading and the size share one layout, so a change to one needs
// the same change in the others.
gnx::TDrawParams CWaypoint::OwnParams(gnx::TDrawParams* params) {
  gnx::TDrawParams own = params ? *params : gnx::TDrawParams();
  if (!own.m_KeepTools) {
    own.m_Tools = &m_GeoTools;
    m_GeoTools.SetPrevToolType(-1);
  }
  return own;
}

bool CWaypoint::DoPaint(gnx::CCanvas* canvas, gnx::TDrawParams* params) {
  gnx::TDrawParams own = OwnParams(params);
  return gnx::CGeoPoint::DoPaint(canvas, &own);
}

void CWaypoint::CheckSelf(gnx::CCanvas* canvas, gnx::TDrawParams* params) {
  gnx::TDrawParams own = OwnParams(params);
  gnx::CGeoPoint::CheckSelf(canvas, &own);
}

bool CWaypoint::DoSign(gnx::CCanvas* canvas, gnx::TDrawParams* params) {
  if (!canvas) return true;
  // In the automatic pass of a layer labelled automatically the name finds its room on
  // the mask, so that it never lies on another label.
  if (params && params->m_LabelPosition && params->m_Tools && params->m_Tools->GetInscriptionToolRef().IsExist() &&
      params->m_Tools->GetInscriptionToolRef()->GetStyle() == gnx::CInscriptionTool::isAutomatic) {
    // PlaceLabel gets the address of a copy, so m_Name itself is not exposed to it.
    gnx::CString name(m_Name);
    params->m_LabelPosition->PlaceLabel(this, &name, 0);
    return true;
  }
  gnx::TRect r{};
  GetRedrawMbr(r, canvas, params ? params->m_Tools : nullptr, false);
  canvas->OutText(&m_Name, r.MaxX, r.MaxY);
  return true;
}

bool CWaypoint::ObjectToBuffer(gnx::CStream* stream) {
  if (!stream) return false;
  m_Name.ObjectToBuffer(stream);
  m_Comment.ObjectToBuffer(stream);
  stream->WriteU32(m_Symbol);
  m_GeoTools.ObjectToBuffer(stream);
  return CTrackPoint::ObjectToBuffer(stream);
}

bool CWaypoint::ObjectFromBuffer(gnx::CStream* stream) {
  // The chain reads in the order of writing and stops at the first failure. Fields read before it
  // keep their new values, so false can leave a partly changed waypoint.
  if (!stream || !m_Name.ObjectFromBuffer(stream) || !m_Comment.ObjectFromBuffer(stream) ||
      !stream->ReadU32(m_Symbol) || !m_GeoTools.ObjectFromBuffer(stream))
    return false;
  return CTrackPoint::ObjectFromBuffer(stream);
}

uint32_t CWaypoint::GetPreferredSize() {
  // The 4 is m_Symbol, which is written as 32 bits.
  return m_Name.GetPreferredSize() + m_Comment.GetPreferredSize() + 4 + m_GeoTools.GetPreferredSize() +
         CTrackPoint::GetPreferredSize();
}

}  // namespace qrl

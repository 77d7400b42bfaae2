// CWaypoint: a track point the user marked, with a name, a comment, a symbol number
// and drawing tools of its own.
//
// Stored form: m_Name, m_Comment, m_Symbol (4), m_GeoTools, then the whole track
// point form.
#pragma once

#include <cstdint>

#include "gnx/string.h"
#include "gnxgeo/geo_tools.h"
#include "tracks/track_point.h"

namespace qrl {

class CWaypoint : public CTrackPoint {
 public:
  CWaypoint() = default;
  ~CWaypoint() override = default;

  // Drawn as a point with the waypoint's own tools, unless the parameters keep the
  // tools they supply (m_KeepTools). The caller's parameters are not changed.
  bool DoPaint(gnx::CCanvas* canvas, gnx::TDrawParams* params) override;
  void CheckSelf(gnx::CCanvas* canvas, gnx::TDrawParams* params) override;
  // The name, written at the corner of the redraw rectangle with the larger x and y.
  bool DoSign(gnx::CCanvas* canvas, gnx::TDrawParams* params) override;

  bool ObjectToBuffer(gnx::CStream* stream) override;
  // False when the stream does not hold the whole form.
  bool ObjectFromBuffer(gnx::CStream* stream) override;
  uint32_t GetPreferredSize() override;
  gnx::CGeoTools& GetGeoTools() { return m_GeoTools; }

  gnx::CString m_Name;
  gnx::CString m_Comment;

 protected:
  uint32_t m_Symbol = 0;
  gnx::CGeoTools m_GeoTools;

 private:
  // The copy of params that drawing works on.
  gnx::TDrawParams OwnParams(gnx::TDrawParams* params);

  GNX_MEMBERS(CWaypoint);
};

}  // namespace qrl

// The Cairo and FreeType peer of a map drawing: the drawing calls of one draw, as the
// platform's drawing trace saw them, drawn again by Cairo (polygons filled and outlined,
// polylines and lines stroked with their pens' widths and colours) into an image surface
// of the screen's size, and the label texts by Cairo through FreeType (DejaVu Sans at
// each label's size, colour and escapement). Point icons are not copied on that side.
#pragma once

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi/trace.h"
#include "platform/utf16.h"

namespace bench {

// One drawing call of the redraw, ready for Cairo.
struct TPrimitive {
  enum class Kind { kPolygon, kPolyline, kLine, kRectangle, kEllipse, kText } kind = Kind::kPolyline;
  std::vector<POINT> points;
  bool stroke = false, fill = false;
  double width = 1;
  uint32_t pen = 0, brush = 0;  // 0x00BBGGRR
  std::string text;             // UTF-8
  double size = 0;              // the em in pixels
  double angle = 0;             // radians, counter-clockwise
};

// "solid 2 0000ff" -> stroked, 2, 0x0000ff; "null ..." and "none" -> not stroked.
inline void ReadPen(const std::string& look, TPrimitive& p) {
  std::istringstream in(look);
  std::string style, colour;
  int width = 0;
  in >> style >> width >> colour;
  p.stroke = style != "null" && style != "none" && !colour.empty();
  p.width = width > 0 ? width : 1;
  p.pen = p.stroke ? static_cast<uint32_t>(std::stoul(colour, nullptr, 16)) : 0;
}

// "solid 0000ff" -> filled with 0x0000ff; a pattern is filled grey; "hollow", "none" not.
inline void ReadBrush(const std::string& look, TPrimitive& p) {
  std::istringstream in(look);
  std::string kind, colour;
  in >> kind >> colour;
  p.fill = kind == "solid" || kind == "pattern";
  p.brush = kind == "solid" && !colour.empty() ? static_cast<uint32_t>(std::stoul(colour, nullptr, 16)) : 0x808080;
}

inline std::string Utf8(const std::u16string& text) { return platform::ToUtf8(text); }

// The peer: Cairo on an image surface of the screen's size, texts through FreeType.
class CCairoPeer {
 public:
  CCairoPeer(std::vector<TPrimitive> primitives, int width, int height) : m_Primitives(std::move(primitives)) {
    if (FT_Init_FreeType(&m_Library) != 0 ||
        FT_New_Face(m_Library, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &m_Face) != 0)
    {
      std::fprintf(stderr, "FreeType cannot open DejaVu Sans\n");
      std::exit(1);
    }
    m_Font = cairo_ft_font_face_create_for_ft_face(m_Face, 0);
    m_Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    m_Cr = cairo_create(m_Surface);
    cairo_set_font_face(m_Cr, m_Font);
    cairo_set_line_cap(m_Cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(m_Cr, CAIRO_LINE_JOIN_ROUND);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_set_font_options(m_Cr, options);
    cairo_font_options_destroy(options);
  }
  ~CCairoPeer() {
    cairo_destroy(m_Cr);
    cairo_surface_destroy(m_Surface);
    cairo_font_face_destroy(m_Font);
    FT_Done_Face(m_Face);
    FT_Done_FreeType(m_Library);
  }
  CCairoPeer(const CCairoPeer&) = delete;
  CCairoPeer& operator=(const CCairoPeer&) = delete;

  size_t Count() const { return m_Primitives.size(); }

  void Draw() {
    cairo_t* cr = m_Cr;
    Colour(0xE0F0F8);
    cairo_paint(cr);
    double size = 0;
    for (const TPrimitive& p : m_Primitives) {
      if (p.kind == TPrimitive::Kind::kText) {
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
        if (p.size != size) cairo_set_font_size(cr, size = p.size);
        Colour(p.pen);
        cairo_font_extents_t extents;
        cairo_font_extents(cr, &extents);
        cairo_save(cr);
        cairo_translate(cr, p.points[0].x, p.points[0].y);
        if (p.angle != 0) cairo_rotate(cr, -p.angle);
        cairo_move_to(cr, 0, extents.ascent);
        cairo_show_text(cr, p.text.c_str());
        cairo_restore(cr);
        continue;
      }
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
      Path(p);
      if (p.fill && p.kind != TPrimitive::Kind::kPolyline && p.kind != TPrimitive::Kind::kLine) {
        Colour(p.brush);
        if (p.stroke) cairo_fill_preserve(cr);
        else cairo_fill(cr);
      }
      if (p.stroke) {
        Colour(p.pen);
        cairo_set_line_width(cr, p.width);
        cairo_stroke(cr);
      }
      cairo_new_path(cr);
    }
    cairo_surface_flush(m_Surface);
  }

 private:
  void Colour(uint32_t c) {
    cairo_set_source_rgb(m_Cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
  }
  void Path(const TPrimitive& p) {
    cairo_t* cr = m_Cr;
    const std::vector<POINT>& pts = p.points;
    switch (p.kind) {
      case TPrimitive::Kind::kRectangle:
        cairo_rectangle(cr, pts[0].x + 0.5, pts[0].y + 0.5, pts[1].x - pts[0].x - 1, pts[1].y - pts[0].y - 1);
        return;
      case TPrimitive::Kind::kEllipse: {
        cairo_save(cr);
        cairo_translate(cr, (pts[0].x + pts[1].x) / 2.0, (pts[0].y + pts[1].y) / 2.0);
        cairo_scale(cr, std::max(1.0, (pts[1].x - pts[0].x) / 2.0), std::max(1.0, (pts[1].y - pts[0].y) / 2.0));
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        return;
      }
      default:
        if (pts.empty()) return;
        cairo_move_to(cr, pts[0].x + 0.5, pts[0].y + 0.5);
        for (size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x + 0.5, pts[i].y + 0.5);
        if (p.kind == TPrimitive::Kind::kPolygon) cairo_close_path(cr);
    }
  }

  std::vector<TPrimitive> m_Primitives;
  FT_Library m_Library = nullptr;
  FT_Face m_Face = nullptr;
  cairo_font_face_t* m_Font = nullptr;
  cairo_surface_t* m_Surface = nullptr;
  cairo_t* m_Cr = nullptr;
};

// The drawing calls of one redraw, as the platform's trace saw them.
inline std::vector<TPrimitive> Primitives(const std::vector<platform::GdiTraceEntry>& trace) {
  // DejaVu Sans: a positive height asks for the cell (ascender + descender), which is
  // this many ems.
  constexpr double kCellPerEm = (1901.0 + 483.0) / 2048.0;
  std::vector<TPrimitive> out;
  for (const platform::GdiTraceEntry& e : trace) {
    if (e.op != platform::GdiTraceEntry::Op::kDraw || e.points.empty()) continue;
    TPrimitive p;
    p.points = e.points;
    ReadPen(e.pen_look, p);
    ReadBrush(e.brush_look, p);
    if (e.call == "Polygon") {
      p.kind = TPrimitive::Kind::kPolygon;
    } else if (e.call == "Polyline") {
      p.kind = TPrimitive::Kind::kPolyline;
    } else if (e.call == "LineTo") {
      p.kind = TPrimitive::Kind::kLine;
    } else if (e.call == "Rectangle" || e.call == "Ellipse") {
      p.kind = e.call == "Rectangle" ? TPrimitive::Kind::kRectangle : TPrimitive::Kind::kEllipse;
      if (p.points.size() < 2) continue;
    } else if (e.call == "ExtTextOutW") {
      p.kind = TPrimitive::Kind::kText;
      p.text = Utf8(e.text);
      p.pen = e.text_color & 0xFFFFFF;
      p.size = e.font_height < 0 ? -e.font_height : e.font_height > 0 ? e.font_height / kCellPerEm : 16;
      p.angle = e.font_escapement / 1800.0 * M_PI;
    } else {
      continue;  // MoveToEx only moves
    }
    out.push_back(std::move(p));
  }
  return out;
}


}  // namespace bench

// The library's exports: AutoRegister hands the kernel a factory and the descriptor of
// each class that can be made by name or stored, in the order below (the order is a
// stored format: the system database files the classes by it); InitializeLibrary and
// FinalizeLibrary make and remove the shared pattern bitmap.

#include "gnx/class.h"
#include "gnx/factory.h"
#include "gnx/integer.h"
#include "gnx/ptr.h"
#include "gnx/string.h"
#include "gnx/structure.h"
#include "gnxgraphics/background.h"
#include "gnxgraphics/bitmap.h"
#include "gnxgraphics/brush.h"
#include "gnxgraphics/canvas.h"
#include "gnxgraphics/dib_section.h"
#include "gnxgraphics/font.h"
#include "gnxgraphics/gradient.h"
#include "gnxgraphics/image.h"
#include "gnxgraphics/length.h"
#include "gnxgraphics/palette.h"
#include "gnxgraphics/pen.h"
#include "gnxgraphics/point.h"
#include "gnxgraphics/points.h"
#include "gnxgraphics/rect.h"
#include "gnxgraphics/region.h"
#include "gnxgraphics/scaler.h"

namespace gnx {
namespace {

// The maker attributes of every class of the library. They are part of each text's
// hash sum: changing them makes every stored class of the library read again.
#define GNX_GRAPHICS_MAKERS                                                                          \
  "designer='GNX graphics team' creator='GNX graphics team' copyright='Copyright (c) GNX project' " \
  "supportinfo='GNX graphics support' contactinfo='GNX graphics team' "

// Builds the head of a descriptor by joining adjacent string literals at compile time, so every
// argument must be a literal. The public part is closed here but the class element stays open:
// each entry adds its private part, if it has one, and the closing tag. Attribute values stand in
// single quotes, so an apostrophe in a title or description would end the value early.
#define GNX_GRAPHICS_CLASS(name, title, description, package, module, parent)                                  \
  "<class name='" name "' title='" title "' description='" description "' " GNX_GRAPHICS_MAKERS "package='" \
  package "' module='" module "' platform='' version='1.0.0'> <public> <parent name='" parent "'/> </public> "

// One field of the private part. The trailing space separates it from the next piece, so fields
// can be written one after another without anything between them.
#define GNX_FIELD(name, type) "<field name='" name "'> <type name='" type "'/> </field> "
// A field whose type takes another type as its argument, written as a type element nested in the
// first: m_Pattern of CBrush is a CRef with the argument CBitmap.
#define GNX_FIELD_OF(name, type, argument) \
  "<field name='" name "'> <type name='" type "'> <type name='" argument "'/> </type> </field> "
// Shorthand for four fields of type long, in the order given. The resulting text is the same as
// that of four GNX_FIELD calls, so regrouping fields between the two forms leaves the descriptor
// unchanged.
#define GNX_LONGS4(a, b, c, d) GNX_FIELD(a, "long") GNX_FIELD(b, "long") GNX_FIELD(c, "long") GNX_FIELD(d, "long")

// Pairs what is needed to register one class. Both pointers null mark the place of a structure,
// which has neither a factory nor a descriptor text here.
struct TGraphicsClass {
  // A function instead of a finished factory: the table itself creates nothing, and a factory is
  // made when the registration loop reaches the entry.
  CAnyFactory* (*m_NewFactory)();
  const char* m_Descriptor;
};

// The field names and types are plain text that the compiler does not compare with the classes, so
// a changed member has to be changed here by hand as well. Wording and spacing belong to the text
// too, and even a corrected letter gives a different descriptor. CDibSection and CImage stand
// after their parent CBitmap, while a field may name a later class, as m_Pattern of CBrush does.
const TGraphicsClass kGraphicsClasses[] = {
    {NewFactory<CRect>,
     GNX_GRAPHICS_CLASS("CRect", "Rect", "Class implements rect primitive", "gnx.graphics.domain", "gnxgraphics",
                        "CAnyDomain")
     "<private> " GNX_FIELD("m_MinX", "TCoord") GNX_FIELD("m_MinY", "TCoord") GNX_FIELD("m_MaxX", "TCoord")
     GNX_FIELD("m_MaxY", "TCoord") "</private> </class>"},
    {NewFactory<CPoint>,
     GNX_GRAPHICS_CLASS("CPoint", "Point", "Class implements rect primitive", "gnx.graphics.domain", "gnxgraphics",
                        "CAnyDomain")
     "<private> " GNX_FIELD("m_X", "TCoord") GNX_FIELD("m_Y", "TCoord") "</private> </class>"},
    {NewFactory<CLength>,
     GNX_GRAPHICS_CLASS("CLength", "Length", "Class implements length in meters or in km", "gnx.graphics.kernel",
                        "gnxgraphics", "CFloat") "</class>"},
    {NewFactory<CBrush>,
     GNX_GRAPHICS_CLASS("CBrush", "Brush", "Class implements brush gdi object", "gnx.graphics.domain", "gnxgraphics",
                        "CAnyObject")
     "<private> " GNX_FIELD("m_Color", "long") GNX_FIELD("m_Style", "long") GNX_FIELD("m_Type", "long")
     GNX_FIELD_OF("m_Pattern", "CRef", "CBitmap") GNX_LONGS4("m_OriginX", "m_OriginY", "m_DefaultBrush", "m_Handle")
     GNX_FIELD("m_fInvalid", "long") "</private> </class>"},
    {NewFactory<CPen>,
     GNX_GRAPHICS_CLASS("CPen", "Pen", "Class implements pen gdi object", "gnx.graphics.kernel", "gnxgraphics",
                        "CAnyObject")
     "<private> " GNX_LONGS4("m_Type", "m_Style", "m_EndType", "m_Width") GNX_FIELD("m_DashLength", "long")
     GNX_FIELD("m_MeterToPixelFactor", "double") GNX_FIELD("m_Color", "long") GNX_FIELD("m_ExtraColor", "long")
     GNX_FIELD("m_fScaled", "bool") GNX_LONGS4("m_Device", "m_Handle", "m_ExtraHandle1", "m_ExtraHandle2")
     GNX_FIELD("m_DefaultPen", "long") GNX_FIELD("m_fInvalid", "bool") "</private> </class>"},
    {NewFactory<CFont>,
     GNX_GRAPHICS_CLASS("CFont", "Font", "Class implements brush gdi object", "gnx.graphics.kernel", "gnxgraphics",
                        "CAnyObject")
     "<private> " GNX_FIELD("m_Name", "CString") GNX_LONGS4("m_Alignment", "m_Style", "m_TextColor", "m_OreolColor")
     GNX_LONGS4("m_Height", "m_Angle", "m_Handle", "m_DefaultFont") GNX_FIELD("m_fInvalid", "long")
     "</private> </class>"},
    {NewFactory<CRegion>,
     GNX_GRAPHICS_CLASS("CRegion", "Clip Region", "Class implements clipping region gdi object", "gnx.graphics.kernel",
                        "gnxgraphics", "CAnyObject")
     "<private> " GNX_FIELD("m_Handle", "long") GNX_FIELD("m_SaveRgn", "long") "</private> </class>"},
    {NewFactory<CPalette>,
     GNX_GRAPHICS_CLASS("CPalette", "Palette", "Class implements palette gdi object", "gnx.graphics.kernel",
                        "gnxgraphics", "CAnyObject")
     "<private> " GNX_FIELD("m_Type", "long") GNX_FIELD("m_Entries", "CAnyBuffer") GNX_FIELD("m_Handle", "long")
     GNX_FIELD("m_DefaultPalette", "long") GNX_FIELD("m_fInvalid", "bool") GNX_FIELD("m_fRealize", "bool")
     "</private> </class>"},
    {NewFactory<CGradient>,
     GNX_GRAPHICS_CLASS("CGradient", "Gradient", "Class provides frame for gradients usage", "gnx.graphics.domain",
                        "gnxgraphics", "CAnyObject")
     "<private> " GNX_FIELD("m_Buffer", "CAnyBuffer") "</private> </class>"},
    {NewFactory<CBackground>,
     GNX_GRAPHICS_CLASS("CBackground", "Background", "Class contains screen background info", "gnx.graphics.kernel",
                        "gnxgraphics", "CAnyObject")
     "<private> " GNX_LONGS4("m_BkMode", "m_BkColor", "m_Rop", "m_fInvalid") "</private> </class>"},
    {NewFactory<CScaler>,
     GNX_GRAPHICS_CLASS("CScaler", "Scaler", "Class provide mapping from map to screen coordinates",
                        "gnx.graphics.kernel", "gnxgraphics", "CAnyObject")
     "<private> " GNX_LONGS4("m_MBMinX", "m_MBMinY", "m_MBMaxX", "m_MBMaxY")
     GNX_LONGS4("m_VSMinX", "m_VSMinY", "m_VSMaxX", "m_VSMaxY") GNX_FIELD("m_PixelsPerSm", "double")
     GNX_FIELD("m_ScreenToVisible", "double") GNX_FIELD("m_BaseFraction", "double") GNX_FIELD("m_MetresInSm", "double")
     GNX_FIELD("m_MinScale", "double") GNX_FIELD("m_MaxScale", "double") GNX_FIELD("m_MetresInUnit", "double")
     GNX_LONGS4("m_SpanLeft", "m_SpanBottom", "m_OffsX", "m_OffsY") GNX_FIELD("m_ScreenWidth", "long")
     GNX_FIELD("m_ScreenHeight", "long") GNX_FIELD("m_PivotX", "TCoord") GNX_FIELD("m_PivotY", "TCoord")
     GNX_FIELD("m_Angle", "double") GNX_FIELD("m_AddAngleToFontAngle", "bool") "</private> </class>"},
    {NewFactory<CBitmap>,
     GNX_GRAPHICS_CLASS("CBitmap", "Bitmap", "Class provides frame for bitmap usage", "gnx.graphics.domain",
                        "gnxbitmap", "CAnyObject")
     "<private> " GNX_FIELD_OF("m_Buffer", "CRef", "CAnyBuffer") GNX_FIELD("m_Handle", "long")
     GNX_FIELD("m_Attached", "bool") "</private> </class>"},
    {NewFactory<CDibSection>,
     GNX_GRAPHICS_CLASS("CDibSection", "DIB Section",
                        "Class provides frame for bitmap usage with dirrect access to bitmap bits",
                        "gnx.graphics.domain", "gnxbitmap", "CBitmap")
     "<private> " GNX_FIELD("m_Bits", "long") "</private> </class>"},
    {NewFactory<CCanvas>,
     GNX_GRAPHICS_CLASS("CCanvas", "Canvas", "Class provides frame for gdi HDC object", "gnx.graphics.kernel",
                        "gnxgraphics", "CAnyObject")
     "<private> " GNX_FIELD("m_Pen", "CPen") GNX_FIELD("m_Brush", "CBrush") GNX_FIELD("m_Font", "CFont")
     GNX_FIELD("m_Background", "CBackground") GNX_FIELD("m_Region", "CRegion")
     GNX_FIELD_OF("m_Palette", "CPtr", "CPalette") GNX_FIELD_OF("m_Scaler", "CRef", "CScaler")
     GNX_FIELD_OF("m_Bitmap", "CPtr", "CBitmap") GNX_FIELD_OF("m_Icon", "CPtr", "CBitmap")
     GNX_FIELD_OF("m_VectIcon", "CPtr", "CAnyObject") GNX_FIELD_OF("m_Gradient", "CRef", "CGradient")
     GNX_FIELD("m_Device", "long")
     "<field name='m_DefaultBitmap'> <type name='long' style='out'/> </field> "
     GNX_FIELD("m_Buffer", "CAnyBuffer") GNX_FIELD("m_MemoryDC", "bool") GNX_FIELD("m_Anisotropic", "bool")
     GNX_FIELD("m_PretranslateCoords", "bool") GNX_FIELD("m_CurPositionX", "TCoord")
     GNX_FIELD("m_CurPositionY", "TCoord")
     "<field name='m_Edge' style='static'> <type name='long'/> </field> "
     "<field name='m_EdgeFlags' style='static'> <type name='long'/> </field> </private> </class>"},
    {nullptr, nullptr},  // the structure "CPoints"
    {NewFactory<CImage>,
     GNX_GRAPHICS_CLASS("CImage", "Image", "Class represents image of various widespread formats",
                        "gnx.graphics.domain", "gnxbitmap", "CBitmap")
     "<private> " GNX_FIELD("m_Path", "CString") "</private> </class>"},
};

// The library's shared 8 x 8 pattern: made by InitializeLibrary, removed by
// FinalizeLibrary.
CPtr<CBitmap> s_PatternBitmap;

}  // namespace

// Returns null before InitializeGraphicsLibrary has run and again after FinalizeGraphicsLibrary,
// so callers have to check the result and should not keep the pointer beyond finalizing.
CBitmap* CBitmap::GetPatternBitmap() { return s_PatternBitmap.IsExist() ? s_PatternBitmap.Get() : nullptr; }

void AutoRegisterGraphicsClasses() {
  for (const TGraphicsClass& entry : kGraphicsClasses) {
    // The null entry keeps the place of CPoints between CCanvas and CImage in the registration
    // order. The branch does not look at which entry it has met: a second null entry would
    // register CPoints again, so another structure needs a way to be told apart.
    if (!entry.m_NewFactory) {
      // The vertex array other classes hold by value, typed by its size.
      RegisterStructure<CPoints>(u"CPoints");
      // Without this the null factory pointer would be called below.
      continue;
    }
    const CString descriptor(entry.m_Descriptor);
    // Each pass makes a new factory and keeps no pointer to it after the call. The descriptor is a
    // local string that lasts until the end of this pass.
    CClass::Register(entry.m_NewFactory(), descriptor);
  }
}

void InitializeGraphicsLibrary() {
  // The bitmap is put into the shared pointer first and filled through it at the end, so
  // GetPatternBitmap can already return it before Create has run.
  s_PatternBitmap = new CBitmap;
  // Monochrome rows are read in 2-byte units: the words' bytes 00 FF FF FF make rows
  // 0, 2, 4, 6 all 0 bits and rows 1, 3, 5, 7 all 1 bits.
  uint8_t words[32];
  // Eight rows of 2 bytes take 16 bytes, which are words 0 to 3. Each word covers two rows: bytes
  // 00 FF are the even row, of which the 8 pixels use the 00, and bytes FF FF are the odd row.
  for (int i = 0; i < 8; ++i) {
    const uint32_t word = ~uint32_t{0x000000FF};
    // Shifting stores the lowest byte first on any machine: 0xFFFFFF00 gives 00, FF, FF, FF.
    // Copying the word from memory would make the pattern depend on the byte order of the
    // processor.
    for (int b = 0; b < 4; ++b) words[4 * i + b] = static_cast<uint8_t>(word >> (8 * b));
  }
  // 8 by 8 pixels at 1 bit each. The array lives on the stack, so its address is valid no longer
  // than this function.
  s_PatternBitmap->Create(8, 8, 1, words);
}

// Empties the static pointer explicitly; otherwise it would hold the bitmap until static objects
// are destroyed. A later InitializeGraphicsLibrary makes a new one.
void FinalizeGraphicsLibrary() { s_PatternBitmap.Remove(); }

}  // namespace gnx

// C linkage keeps the three export names free of C++ name mangling, so they can be looked up as
// written. Renaming one, or moving it out of extern "C", changes the exported symbol.
extern "C" void AutoRegister() { gnx::AutoRegisterGraphicsClasses(); }
extern "C" void InitializeLibrary() { gnx::InitializeGraphicsLibrary(); }
// Undoes InitializeLibrary alone; the classes registered by AutoRegister are not withdrawn here.
extern "C" void FinalizeLibrary() { gnx::FinalizeGraphicsLibrary(); }

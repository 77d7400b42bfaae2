#include <map>
#include <mutex>
#include <tuple>

#include "platform/settings.h"
#include "text/text_face.h"
#include "thread_owned.h"

namespace platform {

namespace {

// Faces in use by the program are few (a handful of sizes and angles); past this many
// the cache starts afresh, and faces still held by callers live on.
constexpr size_t kMaxFaces = 64;

using FaceKey = std::tuple<bool, bool, bool, LONG, int32_t>;  // test, bold, italic, height, angle


}  // namespace

bool TestFontOn() {
  // Read for every text drawn and measured: the watch goes to the settings only when
  // they may have changed, never to the environment for each text.
  // The calling thread's watch; at the thread's end the setting itself is read.
  WatchedSetting* watch = ThreadOwned<WatchedSetting>::Get("TestFont");
  std::string unwatched;
  if (!watch) unwatched = GetSetting("TestFont");
  const std::string& value = watch ? watch->value() : unwatched;
  return !value.empty() && value != "0" && value != "false" && value != "off";
}

std::shared_ptr<TextFace> FaceFor(const LOGFONTW& font) { return FaceFor(font, TestFontOn()); }

std::shared_ptr<TextFace> FaceFor(const LOGFONTW& font, bool test) {
  static std::mutex lock;
  static auto* faces = new std::map<FaceKey, std::shared_ptr<TextFace>>;
  const bool bold = font.lfWeight >= FW_BOLD;
  const bool italic = font.lfItalic != 0;
  const int32_t angle = NormalAngle(font.lfEscapement);
  const FaceKey key{test, bold, italic, font.lfHeight, angle};
  std::lock_guard<std::mutex> hold(lock);
  auto found = faces->find(key);
  if (found != faces->end()) return found->second;
  if (faces->size() >= kMaxFaces) faces->clear();
  std::shared_ptr<TextFace> face;
  if (!test) face = MakeDejaVuFace(bold, italic, font.lfHeight, angle);
  // Without the font files text still measures and draws, as boxes.
  if (!face) face = MakeTestFace(EmForHeight(font.lfHeight, 1.0), angle);
  (*faces)[key] = face;
  return face;
}

}  // namespace platform

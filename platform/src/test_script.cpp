#include "platform/test_script.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/clock.h"
#include "platform/focus.h"
#include "platform/message_queue.h"
#include "platform/painting.h"
#include "platform/gdi/screenshot.h"
#include "platform/gdi/text_record.h"
#include "platform/gdi/window_dc.h"
#include "platform/input.h"
#include "platform/script_events.h"
#include "platform/scripted_answers.h"
#include "platform/settings.h"
#include "platform/timers.h"
#include "platform/utf16.h"
#include "platform/window.h"
#include "platform/window_position.h"
#include "thread_queue.h"

namespace platform {

namespace {

constexpr UINT kTickMs = 20;
// A timer this quick is work under way, not the program's steady beat (the GPS and
// guidance ticks are a second): a selection's blink, a list filled shortly, a grid's
// repaint or a search's selection deferred on a window timer.
// How long such a blink lasts grows with the machine's load, so a shot after it waits
// for it instead of for a fixed time.
constexpr UINT kAnimationMs = 100;
// How long a waiting line waits for its moment: far beyond any step of a loaded
// machine, so only a moment that never comes runs into it.
constexpr DWORD kWaitBoundMs = 60000;

// A whole number in range; false for anything else.
bool Number(const std::string& word, long low, long high, int& out) {
  if (word.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(word.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || value < low || value > high) return false;
  out = static_cast<int>(value);
  return true;
}

bool Button(const std::string& word, int& out) {
  static const struct {
    const char* name;
    int id;
  } kButtons[] = {{"OK", 1}, {"Cancel", 2}, {"Yes", 6}, {"No", 7}};
  for (const auto& b : kButtons)
    if (word == b.name) {
      out = b.id;
      return true;
    }
  return Number(word, 1, 11, out);
}

struct Player {
  std::vector<ScriptStep> steps;
  size_t next = 0;
  DWORD due = 0;
  uint64_t acted = 0;        // the announcements' mark at the last tap, key, command or answer
  bool waiting = false;      // the current line has been found waiting
  DWORD waiting_since = 0;   // since then
};
Player* g_Player = nullptr;

// Where the first level of the open pop-up menu lies; false when none is open.
bool OpenMenuRect(RECT& rect) {
  struct TFound {
    bool any = false;
    RECT rect{};
  } found;
  // Listed from the top down: the last one found is the first level.
  EnumWindows(
      [](HWND hwnd, LPARAM data) {
        char16_t name[16] = {};
        GetClassNameW(hwnd, name, 16);
        if (std::u16string(name) != u"#32768" || !IsWindowVisible(hwnd)) return TRUE;
        auto* f = reinterpret_cast<TFound*>(data);
        f->any = GetWindowRect(hwnd, &f->rect) != FALSE;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  rect = found.rect;
  return found.any;
}

std::string TextOf(HWND hwnd, bool title) {
  char16_t text[256] = {};
  if (title) GetWindowTextW(hwnd, text, 256);
  else GetClassNameW(hwnd, text, 256);
  return ToUtf8(text);
}

// Whether a visible window among hwnd and its next siblings, or inside them, has that
// class name (title false) or text (title true).
bool ShownAmong(HWND hwnd, bool title, const std::string& wanted) {
  for (; hwnd != 0; hwnd = GetWindow(hwnd, GW_HWNDNEXT)) {
    if (!IsWindowVisible(hwnd)) continue;
    if (TextOf(hwnd, title) == wanted || ShownAmong(GetWindow(hwnd, GW_CHILD), title, wanted)) return true;
  }
  return false;
}

bool Shown(bool title, const std::string& wanted) {
  struct TSearch {
    bool title;
    const std::string* wanted;
    bool found = false;
  } search{title, &wanted};
  EnumWindows(
      [](HWND hwnd, LPARAM data) {
        auto* s = reinterpret_cast<TSearch*>(data);
        // A class is looked for at the top level (a pop-up menu, a dialog, a frame, a
        // logo: what comes and goes on the screen); a text also inside, in a tab's
        // caption or an edit. The walk over the top level is EnumWindows' own.
        if (IsWindowVisible(hwnd) &&
            (TextOf(hwnd, s->title) == *s->wanted ||
             (s->title && ShownAmong(GetWindow(hwnd, GW_CHILD), s->title, *s->wanted))))
          s->found = true;
        return s->found ? FALSE : TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Lines into a file, written beside and renamed as a shot is.
void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  const std::string part = path + ".part";
  {
    std::ofstream out(part, std::ios::binary);
    for (const std::string& line : lines) out << line << '\n';
    if (!out) std::fprintf(stderr, "test script: cannot write %s\n", path.c_str());
  }
  if (std::rename(part.c_str(), path.c_str()) != 0) std::remove(part.c_str());
}

// The texts drawn since the last texts line (or the script's start), a line each.
void WriteTexts(const std::string& path) {
  std::vector<std::string> lines;
  for (const TextRecordEntry& e : TakeTextRecord()) lines.push_back(TextRecordLine(e));
  WriteLines(path, lines);
}

// Where the texts drawn on windows since the last places line were last drawn.
void WritePlaces(const std::string& path) {
  std::vector<std::string> lines;
  for (const TextRecordPlace& p : TakeTextPlaces()) lines.push_back(TextPlaceLine(p));
  WriteLines(path, lines);
}

void Play(const ScriptStep& step) {
  switch (step.kind) {
    case ScriptStep::kShot: {
      // Written beside and renamed: a test waiting for the file never reads half a picture.
      const std::string part = step.text + ".part";
      const HDC dc = GetDC(0);
      if (!SavePng(dc, part) || std::rename(part.c_str(), step.text.c_str()) != 0) {
        std::fprintf(stderr, "test script: cannot write %s\n", step.text.c_str());
        std::remove(part.c_str());
      }
      ReleaseDC(0, dc);
      break;
    }
    case ScriptStep::kTap: InjectTap(step.a, step.b); break;
    case ScriptStep::kTapMenu: {
      RECT menu{};
      if (OpenMenuRect(menu)) InjectTap(menu.left + step.a, menu.top + step.b);
      else std::fprintf(stderr, "test script: no menu is open for tap_menu %d %d\n", step.a, step.b);
      break;
    }
    case ScriptStep::kKey: InjectKey(step.a); break;
    case ScriptStep::kAnswer: AnswerNextMessageBox(FromUtf8(step.text), step.a); break;
    case ScriptStep::kWait: g_Player->due = GetTickCount() + static_cast<DWORD>(step.a); break;
    case ScriptStep::kCommand: {
      const HWND target = GetActiveWindow();
      if (target == 0 || !PostMessageW(target, WM_COMMAND, static_cast<WPARAM>(step.a), 0))
        std::fprintf(stderr, "test script: no window takes command %d\n", step.a);
      break;
    }
    case ScriptStep::kTexts: WriteTexts(step.text); break;
    case ScriptStep::kPlaces:
      WritePlaces(step.text);
      break;
    case ScriptStep::kRedraw: InvalidateRect(0, nullptr, TRUE); break;
    case ScriptStep::kTapText: {
      RECT place{};
      if (TextPlace(FromUtf8(step.text), place)) InjectTap((place.left + place.right) / 2, (place.top + place.bottom) / 2);
      else std::fprintf(stderr, "test script: no text \"%s\" drawn for tap_text\n", step.text.c_str());
      break;
    }
    case ScriptStep::kWaitFile:
    case ScriptStep::kWaitIdle:
    case ScriptStep::kWaitWindow:
    case ScriptStep::kWaitGone:
    case ScriptStep::kWaitTitle:
    case ScriptStep::kWaitText:
    case ScriptStep::kWaitEvent: break;
  }
}

void Tick(HWND, UINT, UINT_PTR id, DWORD);

// Whether a waiting line is still waiting.
bool StillWaiting(const ScriptStep& step) {
  if (step.kind == ScriptStep::kWaitFile) {
    struct stat info {};
    return stat(step.text.c_str(), &info) != 0;
  }
  switch (step.kind) {
    case ScriptStep::kWaitIdle: return CurrentQueue().HasWork() || CurrentQueue().HasShortTimer(kAnimationMs, Tick);
    case ScriptStep::kWaitWindow: return !Shown(false, step.text);
    case ScriptStep::kWaitGone: return Shown(false, step.text);
    case ScriptStep::kWaitTitle: {
      const HWND active = GetActiveWindow();
      return active == 0 || TextOf(active, true) != step.text;
    }
    case ScriptStep::kWaitText: return !Shown(true, step.text);
    case ScriptStep::kWaitEvent: return !ScriptEventSince(step.text, g_Player->acted);
    default: return false;
  }
}

// Whether the line acts on the program: a moment awaited after it must come after it.
bool Acts(const ScriptStep& step) {
  return step.kind == ScriptStep::kTap || step.kind == ScriptStep::kTapMenu || step.kind == ScriptStep::kTapText ||
         step.kind == ScriptStep::kKey || step.kind == ScriptStep::kAnswer || step.kind == ScriptStep::kCommand;
}

void Tick(HWND, UINT, UINT_PTR id, DWORD) {
  Player* player = g_Player;
  if (!player) return;
  AnswerPending();
  if (static_cast<int32_t>(GetTickCount() - player->due) < 0) return;
  if (player->next >= player->steps.size()) {
    // Over: the answers still waiting are given when their boxes open.
    if (!MessageBoxAnswerWaiting()) KillTimer(0, id);
    return;
  }
  if (StillWaiting(player->steps[player->next])) {
    const DWORD now = GetTickCount();
    if (!player->waiting) {
      player->waiting = true;
      player->waiting_since = now;
    } else if (now - player->waiting_since > kWaitBoundMs) {
      std::fprintf(stderr, "test script: line %d still waiting after %u s; the script stops there\n",
                   player->steps[player->next].line, static_cast<unsigned>(kWaitBoundMs / 1000));
      player->next = player->steps.size();
    }
    return;
  }
  player->waiting = false;
  const ScriptStep& step = player->steps[player->next++];
  if (Acts(step)) player->acted = ScriptEventMark();
  Play(step);
  // A second tap at the same point right after is a double tap: injected in the same
  // tick, its gap from the first never depends on how loaded the machine is.
  if (step.kind == ScriptStep::kTap && player->next < player->steps.size()) {
    const ScriptStep& again = player->steps[player->next];
    if (again.kind == ScriptStep::kTap && again.a == step.a && again.b == step.b) Play(player->steps[player->next++]);
  }
}

}  // namespace

bool ParseTestScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error) {
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb) || verb[0] == '#') continue;
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    ScriptStep step;
    step.line = number;
    bool ok = false;
    // The rest of the line after the verb, for the lines whose text may hold spaces.
    const size_t restStart = line.find_first_not_of(" \t", line.find(verb) + verb.size());
    const std::string rest =
        restStart == std::string::npos ? "" : line.substr(restStart, line.find_last_not_of(" \t") - restStart + 1);
    if (verb == "shot" && args.size() == 1) {
      step.kind = ScriptStep::kShot;
      step.text = args[0];
      ok = true;
    } else if (verb == "tap" && args.size() == 2) {
      step.kind = ScriptStep::kTap;
      ok = Number(args[0], 0, 65535, step.a) && Number(args[1], 0, 65535, step.b);
    } else if (verb == "key" && args.size() == 1) {
      step.kind = ScriptStep::kKey;
      ok = Number(args[0], 1, 255, step.a);
    } else if (verb == "answer" && args.size() >= 2) {
      step.kind = ScriptStep::kAnswer;
      ok = Button(args.back(), step.a);
      const size_t start = line.find_first_not_of(" \t", line.find(verb) + verb.size());
      const size_t end = line.find_last_not_of(" \t", line.rfind(args.back()) - 1);
      step.text = line.substr(start, end - start + 1);
    } else if (verb == "wait" && args.size() == 1) {
      step.kind = ScriptStep::kWait;
      ok = Number(args[0], 0, 600000, step.a);
    } else if (verb == "wait_file" && args.size() == 1) {
      step.kind = ScriptStep::kWaitFile;
      step.text = args[0];
      ok = true;
    } else if (verb == "wait_idle" && args.empty()) {
      step.kind = ScriptStep::kWaitIdle;
      ok = true;
    } else if (verb == "tap_menu" && args.size() == 2) {
      step.kind = ScriptStep::kTapMenu;
      ok = Number(args[0], 0, 65535, step.a) && Number(args[1], 0, 65535, step.b);
    } else if ((verb == "texts" || verb == "places") && args.size() == 1) {
      step.kind = verb == "texts" ? ScriptStep::kTexts : ScriptStep::kPlaces;
      step.text = args[0];
      ok = true;
    } else if (verb == "tap_text" && !args.empty()) {
      step.kind = ScriptStep::kTapText;
      const size_t start = line.find_first_not_of(" \t", line.find(verb) + verb.size());
      step.text = line.substr(start, line.find_last_not_of(" \t") - start + 1);
      ok = true;
    } else if (verb == "redraw" && args.empty()) {
      step.kind = ScriptStep::kRedraw;
      ok = true;
    } else if (verb == "command" && args.size() == 1) {
      step.kind = ScriptStep::kCommand;
      ok = Number(args[0], 1, 65535, step.a);
    } else if (verb == "wait_window" && args.size() == 1) {
      step.kind = ScriptStep::kWaitWindow;
      step.text = args[0];
      ok = true;
    } else if (verb == "wait_gone" && args.size() == 1) {
      step.kind = ScriptStep::kWaitGone;
      step.text = args[0];
      ok = true;
    } else if (verb == "wait_title" && !args.empty()) {
      step.kind = ScriptStep::kWaitTitle;
      step.text = rest;
      ok = true;
    } else if (verb == "wait_text" && !args.empty()) {
      step.kind = ScriptStep::kWaitText;
      step.text = rest;
      ok = true;
    } else if (verb == "wait_event" && args.size() == 1) {
      step.kind = ScriptStep::kWaitEvent;
      step.text = args[0];
      ok = true;
    }
    if (!ok) {
      error = "line " + std::to_string(number) + ": not understood: " + line;
      return false;
    }
    steps.push_back(step);
  }
  return true;
}

bool StartTestScript() {
  const std::string path = GetSetting("test_script");
  if (path.empty()) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "test script: cannot read %s\n", path.c_str());
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  auto player = std::make_unique<Player>();
  std::string error;
  // A bad line ends the script there: the lines before it still play.
  if (!ParseTestScript(text.str(), player->steps, error))
    std::fprintf(stderr, "test script %s: %s; the script stops before it\n", path.c_str(), error.c_str());
  // The record runs from the start, so the first texts (or places) line holds the
  // first windows and tap_text finds what was drawn before it.
  for (const ScriptStep& step : player->steps)
    if (step.kind == ScriptStep::kTexts || step.kind == ScriptStep::kPlaces || step.kind == ScriptStep::kTapText)
      SetTextRecord(true);
  delete g_Player;
  g_Player = player.release();
  g_Player->due = GetTickCount();
  g_Player->acted = ScriptEventMark();
  // A system timer: the player's beat must not end the program's idle periods, or the
  // program would run its idle pass fifty times a second for the script alone.
  SetSystemTimer(kTickMs, Tick);
  return true;
}

}  // namespace platform

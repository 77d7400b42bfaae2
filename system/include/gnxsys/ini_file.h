// CIniFile: an ini file loaded whole into memory, edited in place and saved back.
//
// Format as read: one byte per character through the fixed 1251 table; lines end
// with LF (a CR before LF stays as trailing white space, any other CR counts as LF).
// "[name]" starts a section (the name trimmed, at most 160 units, text after "]"
// ignored; "[" without "]" is invalid); "#" starts a comment; a key line is
// "key = value" (key trimmed, value everything after the first "=", "\n" standing for
// a line feed); a blank line is white space only; anything else, such as a line
// beginning with ";", is invalid. Section names and keys compare exactly. Lines before
// the first header belong to no section and are searched while no section is set.
//
// As written: "[%s]\n" headers, "%s = %s\n" key lines; the file gets CR LF ends and
// Windows-1251 bytes. SaveFile writes a new file beside the old one and renames it
// over the path, so the old file stays whole until the new one is complete; when the
// path is a symbolic link, the file it leads to is replaced and the link stays. The
// object's own text keeps its LF form after a save.
//
// Warnings go to the debugger output only when the flags ask for them. Files holding
// a 0 byte are refused (a later save would cut them there). One object is used by one
// thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gnxsys/file.h"

namespace gnxsys {

class CIniFile : public CFile {
 public:
  // Flags (bits).
  static constexpr uint16_t kWarn = 1;    // warnings headed "[WRN] "
  static constexpr uint16_t kError = 2;   // warnings headed "[ERR] "
  static constexpr uint16_t kFatal = 4;   // each warning followed by the fatal-error line
  static constexpr uint16_t kCreate = 8;  // LoadFile empties the file; SetSection creates

  // Warning kinds.
  static constexpr int kKeyNotFound = 1, kSectionNotFound = 2, kInvalidLine = 4, kReadError = 8,
                       kWriteError = 16;

  static constexpr int kMaxLine = 4096;        // units read per line, terminator included
  static constexpr int kMaxValue = 4096;       // units of a value, terminator excluded
  static constexpr int kMaxSectionName = 160;  // units of a section name

  CIniFile();
  explicit CIniFile(uint16_t flags);
  ~CIniFile() override;

  // Loads the file at path (created empty when missing; emptied with kCreate). The
  // text always ends with a line feed. False (warning kind 8) when the file cannot be
  // opened or read, or holds a 0 byte; the text is then empty.
  bool LoadFile(const char16_t* path);
  // LoadFile with the stored path.
  bool ReloadFile();
  // Writes the text back with CR LF ends in Windows-1251 (see above); true on
  // success. On any failure the file at the path is unchanged and no temporary file
  // stays. A platform failure while writing is thrown (CFile::Write) after the
  // temporary file is removed.
  bool SaveFile();
  // Releases text and section; all positions become 0. The path stays.
  void CloseFile();

  // Makes the named section current; a null name gives false. A missing section is
  // created with kCreate; otherwise the result is false (warning kind 2) and the whole
  // text is current.
  bool SetSection(const char16_t* name);
  // Appends an empty section at the end of the text and makes it current; false when
  // it exists already (it is then not made current).
  bool CreateSection(const char16_t* name);

  // Copies the key's value in the current section, line feeds restored, into value,
  // trimmed when asked. Missing key: defaultValue (when not null) is copied and the
  // result is false.
  // REQUIRES: value, when not null, holds kMaxValue + 1 units.
  bool ReadStr(const char16_t* key, char16_t* value, const char16_t* defaultValue, bool trim);
  // The value's leading decimal number (optional sign; 0 when none), cut to the
  // target's width. Missing key: value = defaultValue, false.
  bool ReadNum(const char16_t* key, uint32_t& value, uint32_t defaultValue);
  bool ReadNum(const char16_t* key, uint16_t& value, uint16_t defaultValue);
  bool ReadNum(const char16_t* key, char& value, char defaultValue);
  bool ReadNum(const char16_t* key, int16_t& value, int16_t defaultValue);
  // As ReadNum; true when the number is not 0.
  bool ReadBool(const char16_t* key, bool& value, bool defaultValue);

  // Replaces the key's line in the current section, or adds one after the section's
  // last non-blank line. Returns true. A null value is reported and written empty.
  bool WriteStr(const char16_t* key, const char16_t* value);
  bool WriteNum(const char16_t* key, uint16_t value);
  bool WriteNum(const char16_t* key, uint32_t value);
  bool WriteNum(const char16_t* key, int16_t value);
  bool WriteNum(const char16_t* key, char value);
  bool WriteBool(const char16_t* key, bool value);

 protected:
  enum TLineBreakMode { kReading = 0, kWriting = 1 };
  // What a line is, for the searches.
  enum TLineKind { kOther = 0, kHeader = 1, kKey = 2, kInvalid = -1 };

  void ResetFile();     // position 0, section start 0, section end = length
  void ResetSection();  // position = section start
  void Warn(int kind, const char16_t* text);
  // Copies the next line of the section (without its line feed, cut to max - 1
  // units) into buffer and moves past it; null when the section has no line left.
  char16_t* ReadLine(char16_t* buffer, int max);
  // kHeader with the name, kOther (not a header; name empty) or kInvalid.
  static TLineKind GetSectionFromLine(const char16_t* line, std::u16string& name);
  // kKey with the key, kOther for blank and comment lines (key empty), kHeader for a
  // section header, or kInvalid.
  static TLineKind GetKeyFromLine(const char16_t* line, std::u16string& key);
  // The value after the first "=" (at most kMaxValue units), trimmed when asked, line
  // feeds restored. REQUIRES: value holds kMaxValue + 1 units.
  static void GetDataFromLine(const char16_t* line, char16_t* value, bool trim);
  // Replaces units from .. to - 1 of the text by s (see the .cpp on a lone LF).
  void InsertStr(const char16_t* s, int from, int to);

  // Line ends of size source units into target; returns the units written.
  // Reading: a CR not followed by LF becomes LF (target holds size units). Writing: a
  // LF not after a CR gets one (target holds 2 * size units).
  static uint32_t AdjustLineBreaks(const char16_t* source, char16_t* target, uint32_t size, TLineBreakMode mode);
  // "\" "n" to LF. REQUIRES: target holds as many units as source.
  static void AddNewLines(char16_t* target, const char16_t* source);
  // LF to "\" "n" into at most size units, terminator included; false when cut.
  static bool RemoveNewLines(char16_t* target, int size, const char16_t* source);

  std::u16string m_Path;
  std::u16string m_Text;
  uint32_t m_Position;
  std::optional<std::u16string> m_SectionName;
  uint32_t m_SectionStart;
  uint32_t m_SectionEnd;
  uint16_t m_Flags;

 private:
  bool LoadText();
  // Reads the current section from its start for key: kKey when found, kInvalid at an
  // invalid line, kHeader at a section header, kOther at the section end. lineStart
  // is where the line that ended the search begins; the position is after it.
  TLineKind SearchKey(const char16_t* key, char16_t* line, uint32_t& lineStart);
  template <class T>
  bool ReadNumber(const char16_t* key, T& value, T defaultValue);
  bool FindSection(const char16_t* name);
  bool WriteTemporary(const std::u16string& temporary, const std::u16string& target);
  uint32_t Length() const { return static_cast<uint32_t>(m_Text.size()); }
};

}  // namespace gnxsys

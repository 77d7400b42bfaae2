// gnxrc <script> <output.c> [<depfile>]: compiles a module's resource script.
// gnxrc --header <file.ids> <namespace> <output.h>: the code's header of an ids file.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "rc/compiler.h"

namespace {

// Writes a neighbouring temporary file and renames it over the target, so a failed write leaves
// the earlier output in place and a build never picks up a half-written one.
bool WriteAtomically(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  {
    // The enclosing braces close the stream before the rename.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

int WriteHeader(const std::string& ids, const std::string& name_space, const std::string& output) {
  std::vector<uint8_t> bytes;
  std::string error;
  std::vector<rc::Symbol> symbols;
  if (!rc::ReadWholeFile(ids, bytes, error) ||
      !rc::ReadIds(std::string(bytes.begin(), bytes.end()), ids, symbols, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const size_t slash = ids.rfind('/');
  // Only the part after the last slash is handed on: "res/app.ids" becomes "app.ids", so the
  // folder does not reach the generated text.
  if (!WriteAtomically(output, rc::EmitHeader(symbols, slash == std::string::npos ? ids : ids.substr(slash + 1),
                                              name_space))) {
    std::fprintf(stderr, "%s: cannot write\n", output.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

// Exits with 0 on success, 1 when reading, compiling or writing fails, and 2 on wrong arguments.
int main(int argc, char** argv) {
  // Tested before the argument count, because the header form has five arguments and would
  // otherwise end in the usage message.
  if (argc == 5 && std::string(argv[1]) == "--header") return WriteHeader(argv[2], argv[3], argv[4]);
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: gnxrc <script> <output.c> [<depfile>]\n"
                         "       gnxrc --header <file.ids> <namespace> <output.h>\n");
    return 2;
  }
  const std::string script = argv[1], output = argv[2];
  std::vector<uint8_t> bytes;
  std::string error;
  if (!rc::ReadWholeFile(script, bytes, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const std::string text(bytes.begin(), bytes.end());
  rc::Output out;
  if (!rc::Compile(text, script, out, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const size_t slash = script.rfind('/');
  if (!WriteAtomically(output, rc::EmitC(out.blob, slash == std::string::npos ? script : script.substr(slash + 1)))) {
    std::fprintf(stderr, "%s: cannot write\n", output.c_str());
    return 1;
  }
  // The depfile is a make rule, "out.c: m.rc" followed by one continued line for each file the
  // script used, so a changed picture triggers a rebuild. It is written after the output has been
  // put in place.
  if (argc == 4) {
    std::string deps = output + ": " + script;
    for (const std::string& input : out.inputs) deps += " \\\n  " + input;
    if (!WriteAtomically(argv[3], deps + "\n")) return 1;
  }
  return 0;
}

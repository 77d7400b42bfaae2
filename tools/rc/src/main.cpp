// gnxrc <script> <output.c> [<depfile>]: compiles a module's resource script.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "rc/compiler.h"

namespace {

bool WriteAtomically(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: gnxrc <script> <output.c> [<depfile>]\n");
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
  if (argc == 4) {
    std::string deps = output + ": " + script;
    for (const std::string& input : out.inputs) deps += " \\\n  " + input;
    if (!WriteAtomically(argv[3], deps + "\n")) return 1;
  }
  return 0;
}

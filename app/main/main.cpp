// QuorlanPDA: the program's entry point.
#include <cstdio>

int main() {
  std::fprintf(stderr, "QuorlanPDA: the program is not built yet; only its libraries are.\n");
  return 1;
}

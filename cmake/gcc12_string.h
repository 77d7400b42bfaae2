/* Read before every C++ source (the build's -include).
   GCC 12's middle end reports -Wrestrict inside libstdc++'s own string code when it
   inlines ordinary string operations ("x" + s, s = "x"): a known false positive of
   that compiler (GCC bugs 105329 and 105651), reported at char_traits.h. The string
   header is read first here with that one warning off for its own lines; our code
   keeps -Wrestrict, and other compilers read nothing. */
#if defined(__cplusplus) && defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#include <string>
#pragma GCC diagnostic pop
#endif

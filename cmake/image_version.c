/* The image version note of every module we build: owner "GNX", type 1, two 32-bit
   words (major, minor). The library catalogue reads it back from the file. */
#define GNX_STRINGIFY2(x) #x
#define GNX_STRINGIFY(x) GNX_STRINGIFY2(x)
__asm__(".pushsection .note.gnx.version,\"a\",%note\n"
        ".balign 4\n"
        ".long 4\n"
        ".long 8\n"
        ".long 1\n"
        ".asciz \"GNX\"\n"
        ".long " GNX_STRINGIFY(GNX_IMAGE_VERSION_MAJOR) "\n"
        ".long " GNX_STRINGIFY(GNX_IMAGE_VERSION_MINOR) "\n"
        ".popsection\n");

// Signs the game's data tables: puts the digest line in front of each file
// named on the command line, as the game's own writers do. A file is signed
// once, right after it is written; signing it again adds a second line.
#include <cstdio>

#include "core/core.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
        return 2;
    }
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        if (digest_sign_file(argv[i])) {
            std::printf("%s  %s\n", digest_text, argv[i]);
        } else {
            std::fprintf(stderr, "%s: cannot sign %s\n", argv[0], argv[i]);
            failed = 1;
        }
    }
    return failed;
}

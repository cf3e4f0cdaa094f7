// launcher: the lobby's way into a game server and back.
#include <string>

#include "launcher/launcher.h"

int main(int argc, char** argv) {
    // The words as one line, split again by the launcher's own rule.
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return launcher_main(line);
}

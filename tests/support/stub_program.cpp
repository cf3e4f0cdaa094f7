// A stand-in for a program another program starts: it writes what it was
// started with into "NAME.record" in its working folder (NAME its own file
// name), whole and then renamed, so a reader sees all of it or nothing.
// Lines: "folder <working folder>", "own_group <0|1>", one "fd <target>"
// per open descriptor above the standard three, then "arg <argument>" for
// each argument after its name.
#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    char folder[PATH_MAX] = {};
    if (!getcwd(folder, sizeof folder)) return 2;
    const char* slash = std::strrchr(argv[0], '/');
    const std::string name = slash ? slash + 1 : argv[0];
    std::string text = std::string("folder ") + folder + "\n";
    text += std::string("own_group ") + (getpgrp() == getpid() ? "1" : "0") + "\n";
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (const dirent* e = readdir(fds)) {
            const int fd = std::atoi(e->d_name);
            if (e->d_name[0] == '.' || fd <= 2 || fd == dirfd(fds)) continue;
            char target[PATH_MAX] = {};
            const std::string link = std::string("/proc/self/fd/") + e->d_name;
            if (readlink(link.c_str(), target, sizeof target - 1) > 0) text += std::string("fd ") + target + "\n";
        }
        closedir(fds);
    }
    for (int i = 1; i < argc; ++i) text += std::string("arg ") + argv[i] + "\n";
    const std::string file = name + ".record", part = file + ".part";
    std::FILE* out = std::fopen(part.c_str(), "w");
    if (!out) return 2;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    return std::rename(part.c_str(), file.c_str()) == 0 ? 0 : 2;
}

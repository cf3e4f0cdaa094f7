// qvrn: the single-player program.
#include "core/shell.h"
#include "core/static_setup.h"

int main(int argc, char** argv) {
    int code = static_setup();
    if (code != 0) return code;
    code = WinMain(qvrn_command_line, join_arguments(argc, argv).c_str(), 1);
    static_teardown();
    return code;
}

// qvrn: the single-player program.
#include "core/static_setup.h"

int main(int, char**) {
    int code = static_setup();
    if (code != 0) return code;
    static_teardown();
    return 0;
}

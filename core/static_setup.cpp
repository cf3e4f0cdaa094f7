#include "core/static_setup.h"

#include <vector>

#include "core/fixed_point.h"
#include "core/resfs.h"
#include "platform/platform.h"

const static_setup_step sqrt_table_setup_step{"square-root table", [] { sqrt_table_build(); return 0; }, nullptr};
const static_setup_step resource_sets_setup_step{"resource sets", resfs_static_build, resfs_static_tear_down};

namespace {

// Tear-down functions of the steps built so far, in build order.
std::vector<void (*)()> built;

}  // namespace

int static_setup_run(std::span<const static_setup_step> steps) {
    for (const static_setup_step& step : steps) {
        // No window pumps messages yet, so the quit flag is looked at here.
        if (platform::quit_signal_received()) {
            static_teardown();
            return static_setup_quit;
        }
        int code = step.build ? step.build() : 0;
        if (code != 0) {
            static_teardown();
            return code;
        }
        built.push_back(step.tear_down);
    }
    if (platform::quit_signal_received()) {
        static_teardown();
        return static_setup_quit;
    }
    return 0;
}

void static_teardown() {
    while (!built.empty()) {
        void (*tear_down)() = built.back();
        built.pop_back();
        if (tear_down) tear_down();
    }
}

# Environment shared by the test and run commands (sourced, not run).
# SDL's offscreen driver needs a runtime folder; tests and headless runs use a private one.
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp/qv-runtime-$(id -u)}"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The program installs its own SIGINT/SIGTERM handler.
export SDL_NO_SIGNAL_HANDLERS=1
# Mesa's llvmpipe: two threads each, many GL tests run side by side.
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"

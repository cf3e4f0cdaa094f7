# Environment shared by the test and run commands (sourced, not run).
# SDL's offscreen driver needs a runtime folder; tests and headless runs use a private one.
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp/qv-runtime-$(id -u)}"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The program installs its own SIGINT/SIGTERM handler.
export SDL_NO_SIGNAL_HANDLERS=1
# Mesa's llvmpipe: two threads for the programs run by hand (the tests set
# their own, cmake/qv.cmake).
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"
# ccache: one cache for every checkout of the developer's (CI on the same
# machine reuses the developer's objects). Paths below the checkout are made
# relative and the build folder's own path is not hashed, so two clones share
# their compiles.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
# Precompiled headers: the compiler checks them itself.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

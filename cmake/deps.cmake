# Third-party libraries, found once for every target.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
# Debian 12's libzip CMake package is broken; pkg-config is reliable.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
# Debian's libstb ships the implementations in libstb.so: never define STB_*_IMPLEMENTATION.
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
find_library(MESHOPTIMIZER_LIB meshoptimizer REQUIRED)
if(NOT QV_LIBRARIES_ONLY)
  find_package(GTest REQUIRED)
  find_package(benchmark REQUIRED)
endif()

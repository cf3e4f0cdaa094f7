# Build helpers shared by every folder.
#
# The house has floors (ARCHITECTURE.md, "Floors and contracts"). A folder
# includes and links only folders on its own floor or below, and only those
# it names in its DEPS; outside a folder, only its contract header
# <folder>/<folder>.h is included. The build checks both: a DEPS entry on a
# higher floor stops the configuration, an include that breaks the rule stops
# the build (cmake/check_includes.cmake), and a call that climbs a floor finds
# no library to link against, because every program links only what its
# folder declares.

set(QV_FLOORS
  platform=0 core=1 gamedata=2 render=2 dynamics=3 world=3 ai=3 player=3 multiplayer=4
  scene=5 hud=5 command=5 terrain=5 effects=5 frontend=5 game=6 singleplayer=6
  programs=7 launcher=7)
set(QV_FOLDERS "")
foreach(entry IN LISTS QV_FLOORS)
  string(REPLACE "=" ";" pair ${entry})
  list(GET pair 0 folder)
  list(GET pair 1 floor)
  set(QV_FLOOR_${folder} ${floor})
  list(APPEND QV_FOLDERS ${folder})
endforeach()

# qv_check_includes(LABEL DIR dir [OWN folder] [DEPS folder...] [EXACT] [TESTS])
#   Checks the includes of every source below DIR at build time (target
#   check_LABEL, part of ALL). OWN may be included freely; each folder of DEPS
#   only through its contract header; no other project folder at all. EXACT:
#   every DEPS folder must be included. TESTS: tests/support/ and tests/OWN/
#   may be included too. Outside platform/ and tests/, no system or library
#   header of the platform layer (SDL, OpenGL, POSIX, ...) may be included.
function(qv_check_includes label)
  cmake_parse_arguments(ARG "EXACT;TESTS" "DIR;OWN" "DEPS" ${ARGN})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h ${ARG_DIR}/*.c)
  string(MAKE_C_IDENTIFIER ${label} id)
  set(stamp ${CMAKE_BINARY_DIR}/include_checks/${id}.ok)
  string(REPLACE ";" "," deps "${ARG_DEPS}")
  string(REPLACE ";" "," folders "${QV_FOLDERS}")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DDIR=${ARG_DIR} -DOWN=${ARG_OWN} -DDEPS=${deps} -DFOLDERS=${folders}
            -DEXACT=${ARG_EXACT} -DTESTS=${ARG_TESTS} -DLABEL=${label}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
    COMMENT "Checking the includes of ${label}"
    VERBATIM)
  add_custom_target(check_${id} ALL DEPENDS ${stamp})
endfunction()

# qv_library(FOLDER [DEPS folder-or-target...])
#   The static library of a subsystem folder (named as the folder), from every
#   .cpp below it. Sources are globbed so that parallel work in one folder
#   never edits a shared list. DEPS names exactly the project folders the
#   folder includes (on its floor or below) plus imported library targets.
function(qv_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(NOT DEFINED QV_FLOOR_${name})
    message(FATAL_ERROR "qv_library(${name}): ${name} has no floor; add it to QV_FLOORS in cmake/qv.cmake")
  endif()
  set(folders "")
  foreach(dep IN LISTS ARG_DEPS)
    if(DEFINED QV_FLOOR_${dep})
      if(QV_FLOOR_${dep} GREATER QV_FLOOR_${name})
        message(FATAL_ERROR "${name} (floor ${QV_FLOOR_${name}}) may not depend on ${dep} "
                            "(floor ${QV_FLOOR_${dep}}): a lower floor reaches a higher one only "
                            "through a contract it declares and the higher floor fills at start-up")
      endif()
      list(APPEND folders ${dep})
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY QV_DEPS_${name} ${folders})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT sources)
    # A folder with headers only so far (records other folders include).
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  else()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    # Folders of one floor may call each other in a ring (world, dynamics,
    # ai): the linker walks such a ring of static libraries more than twice.
    set_property(TARGET ${name} PROPERTY LINK_INTERFACE_MULTIPLICITY 4)
    if(QV_UNITY)
      set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QV_UNITY_BATCH})
    endif()
    if(QV_SANITIZE)
      # Coverage for libFuzzer; the tests link the same objects without it.
      target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
  endif()
  qv_check_includes(${name} DIR ${CMAKE_CURRENT_SOURCE_DIR} OWN ${name} DEPS ${folders} EXACT)
endfunction()

# qv_folders_included(OUT file...) - the project folders whose contract header
# the files include (for fuzz targets and benchmarks, which link exactly those).
function(qv_folders_included out)
  set(found "")
  foreach(file IN LISTS ARGN)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      if(line MATCHES "include[ \t]*\"([A-Za-z0-9_]+)/")
        if(DEFINED QV_FLOOR_${CMAKE_MATCH_1} AND TARGET ${CMAKE_MATCH_1})
          list(APPEND found ${CMAKE_MATCH_1})
        endif()
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Environment every test runs in, through each ctest's ENVIRONMENT property,
# so that one test started with ctest -R runs as the test command runs it: no
# SDL signal handlers (the program installs its own), OpenAL on its null
# driver, Mesa rasterizing on the drawing thread, no blocking message boxes,
# no desktop session bus (tests/support/test_support.cpp says why), and in the
# sanitizer build the sanitizers' options with the leak suppressions of the
# system libraries. (The test support library also sets the first four, and a
# private runtime folder for SDL, for a test program started by hand.)
set(QV_TEST_ENV
  SDL_NO_SIGNAL_HANDLERS=1
  ALSOFT_DRIVERS=null
  # Tests run side by side on every core, so llvmpipe's own threads only
  # hand work between cores: the window tests took a tenth more CPU time
  # with two of them, and a 2-core run of the test command about 30 s more.
  LP_NUM_THREADS=0
  QV_NO_MESSAGE_BOX=1
  DBUS_SESSION_BUS_ADDRESS=unix:path=/dev/null/no-session-bus)
if(QV_SANITIZE)
  # Mesa and libdbus keep allocations for the life of the process; Mesa's
  # libraries stay loaded (RTLD_NODELETE), so their leak stacks resolve.
  # Never fast_unwind_on_malloc=0: under llvmpipe it hangs.
  # A small quarantine and short allocation stacks: every test process paid for
  # 256 MB of quarantine pages and 30-frame stacks on each allocation (about a
  # tenth of the tests' CPU time each). intercept_tls_get_addr=0: this runtime
  # guesses an old glibc header before a dynamic TLS block when the block
  # happens to start 16 bytes into a page, and hands the leak check's tracer a
  # range it reads past ("Tracer caught signal 11"); Mesa's TLS triggers it.
  list(APPEND QV_TEST_ENV
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tools/lsan.supp:print_suppressions=0"
    "ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:check_initialization_order=1:detect_stack_use_after_return=1:quarantine_size_mb=16:malloc_context_size=10:intercept_tls_get_addr=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()

# qv_test_code_options(TARGET) - in the sanitizer build, test code compiles
# unoptimized (half the time): the code under test keeps its optimized,
# instrumented objects, and the tests' own code is still instrumented.
function(qv_test_code_options target)
  if(QV_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# qv_test_folder(FOLDER [DEPS folder...] [PROCESS_PER_CASE]) - the *_test.cpp files of
# tests/FOLDER become one GoogleTest executable per kind, FOLDER_tests,
# FOLDER_gl_tests (files ending _gl_test, label "gl": they call
# qvtest::use_offscreen_video() before they start SDL) and
# FOLDER_window_tests (files ending _window_test, label "window": they need an
# X display, xvfb-run). Each links the folder's library (what it declares
# comes with it), DEPS for a folder without a library of its own, the
# folder's support/ sources and the test support. Every case is a ctest test
# of its own (gtest_discover_tests); unit and OpenGL cases run in shards
# (qv_test_environment) unless PROCESS_PER_CASE: a folder whose cases each
# run whole programs gains nothing from sharing a process and would only
# line its long cases up one after another. The files of one folder share
# one link.
function(qv_test_folder folder)
  cmake_parse_arguments(ARG "PROCESS_PER_CASE" "" "DEPS" ${ARGN})
  set(libs ${ARG_DEPS})
  set(declared ${ARG_DEPS})
  if(TARGET ${folder} AND DEFINED QV_FLOOR_${folder})
    list(APPEND libs ${folder})
    get_property(declared GLOBAL PROPERTY QV_DEPS_${folder})
    qv_check_includes(tests/${folder} DIR ${CMAKE_CURRENT_SOURCE_DIR}/${folder} OWN ${folder}
                      DEPS ${declared} TESTS)
  else()
    qv_check_includes(tests/${folder} DIR ${CMAKE_CURRENT_SOURCE_DIR}/${folder} DEPS ${declared} TESTS)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/support/*.cpp)
  set(unit_sources "")
  set(gl_sources "")
  set(window_sources "")
  foreach(src IN LISTS tests)
    get_filename_component(stem ${src} NAME_WE)
    if(stem MATCHES "_gl_test$")
      list(APPEND gl_sources ${src})
    elseif(stem MATCHES "_window_test$")
      list(APPEND window_sources ${src})
    else()
      list(APPEND unit_sources ${src})
    endif()
  endforeach()
  foreach(kind IN ITEMS unit gl window)
    if(NOT ${kind}_sources)
      continue()
    endif()
    if(kind STREQUAL "unit")
      set(target ${folder}_tests)
      set(label ${folder})
    else()
      set(target ${folder}_${kind}_tests)
      set(label ${kind})
    endif()
    add_executable(${target} ${${kind}_sources} ${support})
    target_link_libraries(${target} PRIVATE ${libs} qv_test_support GTest::gtest GTest::gmock)
    target_compile_definitions(${target} PRIVATE QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                               QV_BINARY_DIR="${PROJECT_BINARY_DIR}")
    target_precompile_headers(${target} REUSE_FROM qv_test_pch)
    # The programs named in QV_TESTS_IN_ORDER keep a file a compile: their
    # cases run in shards, and a batched build registers them in another
    # order, in which a case may lean on state an earlier case left behind.
    if(QV_TEST_UNITY_BATCH GREATER 1 AND NOT target IN_LIST QV_TESTS_IN_ORDER)
      # A few test files a compile: they share the headers' parse and the
      # instrumentation of the inline helpers. A file that defines a macro or
      # opens a namespace to the rest of the file (either would reach the files
      # after it), or whose file-scope helpers share a name with another file's
      # of the same program (QV_TESTS_ALONE, tests/CMakeLists.txt: an overload
      # of another file could silently win), compiles alone.
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QV_TEST_UNITY_BATCH})
      foreach(src IN LISTS ${kind}_sources)
        file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${src})
        file(STRINGS ${src} leaks REGEX "^([ \t]*#[ \t]*(define|undef)[ \t]|using namespace )")
        if(leaks OR rel IN_LIST QV_TESTS_ALONE)
          set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
      endforeach()
    endif()
    qv_test_code_options(${target})
    add_dependencies(${target} qv_test_demo)
    if(NOT kind STREQUAL "window" AND QV_TEST_SHARDS AND NOT ARG_PROCESS_PER_CASE)
      # ctest runs every case through run_case.sh, which takes the verdict
      # its shard left (qv_test_environment adds the shards) or runs it alone.
      set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR
                   sh ${PROJECT_SOURCE_DIR}/tests/support/run_case.sh ${PROJECT_BINARY_DIR}/test_results/${target})
      set_property(GLOBAL APPEND PROPERTY QV_SHARDED_TESTS "${target}|$<TARGET_FILE:${target}>|${label}")
    endif()
    # Discovery runs the binary at build time: test files must not touch SDL
    # or OpenGL from static initialisers. The test environment itself is set
    # by the support library before main (tests/support/test_support.cpp).
    # Their environment is set by qv_test_environment: gtest_discover_tests
    # splits a list-valued property into separate arguments.
    gtest_discover_tests(${target}
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${label} TIMEOUT 300)
  endforeach()
endfunction()

# qv_test_environment() - after every test folder: sets QV_TEST_ENV as the
# ENVIRONMENT property of every discovered GoogleTest case, and adds the
# shards of the programs whose cases run in shards. CTest reads the generated
# script after the discovered tests' own scripts.
#
# Shards: every test process pays the sanitizer runtime's start, its shadow
# memory and the leak check at exit, which is more than most cases cost. So
# the cases of a unit or OpenGL test program run QV_SHARD_SIZE at a time in
# one process: the test PROGRAM.shard_N (run_shard.sh, a fixture set-up of
# every case of PROGRAM) runs its share with GoogleTest's sharding and leaves
# each case's verdict in a folder; each case keeps its own ctest test, which
# reports that verdict (run_case.sh), or runs the case alone when there is
# none (the shard died before it, or ctest repeats it). ctest -R on one case
# runs its program's shards first. Window tests each keep a process of their
# own: they share one X display.
function(qv_test_environment)
  get_property(sharded GLOBAL PROPERTY QV_SHARDED_TESTS)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/qv_test_environment.cmake)
  file(GENERATE OUTPUT ${script} CONTENT "# Generated by qv_test_environment (cmake/qv.cmake).
set(qv_env [==[${QV_TEST_ENV}]==])
set(qv_tests_dir [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(qv_results_dir [==[${PROJECT_BINARY_DIR}/test_results]==])
set(qv_shard_runner [==[${PROJECT_SOURCE_DIR}/tests/support/run_shard.sh]==])
set(qv_shard_size ${QV_SHARD_SIZE})
set(qv_sharded [==[${sharded}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/test_environment.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# qv_fuzz_target(NAME SOURCE file.cpp)
#   In the sanitizer build: a libFuzzer binary fuzz_NAME over the same
#   library objects as the tests; the test fuzz_replay.NAME runs it once over
#   every file of tests/fuzz/corpus/NAME, and tools/test.sh fuzzes with it.
#   In other builds: a replay binary that feeds every file of the corpus to the
#   same entry point, registered as the same test. Either links the folders
#   whose contract headers the source includes.
function(qv_fuzz_target name)
  cmake_parse_arguments(ARG "" "SOURCE" "" ${ARGN})
  qv_folders_included(libs ${ARG_SOURCE})
  set(corpus ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name})
  if(QV_SANITIZE)
    add_executable(fuzz_${name} ${ARG_SOURCE})
    target_link_libraries(fuzz_${name} PRIVATE ${libs})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    set(target fuzz_${name})
    set(replay fuzz_${name} -runs=0 -timeout=60 -rss_limit_mb=4096 ${corpus})
  else()
    add_executable(fuzz_${name}_replay ${ARG_SOURCE} ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    target_link_libraries(fuzz_${name}_replay PRIVATE ${libs})
    set(target fuzz_${name}_replay)
    set(replay fuzz_${name}_replay ${corpus})
  endif()
  target_compile_definitions(${target} PRIVATE QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_test(NAME fuzz_replay.${name} COMMAND ${replay})
  set_tests_properties(fuzz_replay.${name} PROPERTIES
    ENVIRONMENT "${QV_TEST_ENV}" LABELS "fuzz" TIMEOUT 300)
endfunction()

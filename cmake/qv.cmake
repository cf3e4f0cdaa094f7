# Build helpers shared by every folder.
#
# qv_library(NAME [DEPS lib...] [PUBLIC_DEPS target...])
#   One static library per subsystem folder, from every .cpp below it. Sources
#   are globbed so that parallel work in one folder never edits a shared list.
function(qv_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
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
  endif()
  set_property(GLOBAL APPEND PROPERTY QV_LIBRARIES ${name})
endfunction()

# qv_all_libraries(OUT) - every subsystem library built so far.
function(qv_all_libraries out)
  get_property(libs GLOBAL PROPERTY QV_LIBRARIES)
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

# Environment every test program runs in (also set by the test support
# library, for tests started by hand): no SDL signal handlers (the program installs
# its own), OpenAL on its null driver, Mesa limited to two threads, a private
# runtime folder for SDL, no blocking message boxes.
set(QV_TEST_ENV
  SDL_NO_SIGNAL_HANDLERS=1
  ALSOFT_DRIVERS=null
  LP_NUM_THREADS=2
  QV_NO_MESSAGE_BOX=1
  CACHE INTERNAL "")

# qv_test_folder(FOLDER) - every *_test.cpp of tests/FOLDER becomes one GoogleTest
# executable. Names ending _gl_test (label "gl") call qvtest::use_offscreen_video()
# before they start SDL; names ending _window_test (label "window") need an X
# display (xvfb-run).
function(qv_test_folder folder)
  qv_all_libraries(libs)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/support/*.cpp)
  foreach(src IN LISTS tests)
    get_filename_component(stem ${src} NAME_WE)
    set(target ${folder}_${stem})
    add_executable(${target} ${src} ${support})
    target_link_libraries(${target} PRIVATE ${libs} qv_test_support GTest::gtest_main GTest::gmock)
    target_compile_definitions(${target} PRIVATE QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                               QV_BINARY_DIR="${PROJECT_BINARY_DIR}")
    set(label ${folder})
    if(stem MATCHES "_gl_test$")
      set(label gl)
    elseif(stem MATCHES "_window_test$")
      set(label window)
    endif()
    # Discovery runs the binary at build time: test files must not touch SDL
    # or OpenGL from static initialisers. The test environment itself is set
    # by the support library before main (tests/support/test_support.cpp).
    gtest_discover_tests(${target}
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${label} TIMEOUT 300)
  endforeach()
endfunction()

# qv_fuzz_target(NAME SOURCE file.cpp)
#   In the fuzz build: a libFuzzer binary fuzz_NAME. In the normal build: a
#   replay binary that feeds every file of tests/fuzz/corpus/NAME to the same
#   entry point, registered as an ordinary test.
function(qv_fuzz_target name)
  cmake_parse_arguments(ARG "" "SOURCE" "" ${ARGN})
  qv_all_libraries(libs)
  if(QV_FUZZ)
    add_executable(fuzz_${name} ${ARG_SOURCE})
    target_link_libraries(fuzz_${name} PRIVATE ${libs})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY QV_FUZZ_TARGETS fuzz_${name})
  else()
    add_executable(fuzz_${name}_replay ${ARG_SOURCE} ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    target_link_libraries(fuzz_${name}_replay PRIVATE ${libs})
    add_test(NAME fuzz_replay.${name}
             COMMAND fuzz_${name}_replay ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name})
    set_tests_properties(fuzz_replay.${name} PROPERTIES
      ENVIRONMENT "${QV_TEST_ENV}" LABELS "fuzz" TIMEOUT 300)
  endif()
endfunction()

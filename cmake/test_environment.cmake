# Read by ctest after the discovered tests' scripts (qv_test_environment in
# cmake/qv.cmake writes the variables and includes this): the environment of
# every discovered case, and the shards of the programs that run in shards.

# The name of the test an add_test line of a discovered tests' script adds.
macro(qv_test_of_line line)
  set(qv_test "")
  if("${line}" MATCHES "^add_test\\(\\[=\\[([^]]+)\\]=\\]")
    set(qv_test "${CMAKE_MATCH_1}")
  endif()
endmacro()

# The programs whose cases run in shards.
set(qv_sharded_targets "")
foreach(qv_entry IN LISTS qv_sharded)
  string(REPLACE "|" ";" qv_entry "${qv_entry}")
  list(GET qv_entry 0 qv_target)
  list(APPEND qv_sharded_targets "${qv_target}")
endforeach()

# COST: a run without ctest's record of the last run's times (a fresh build
# tree) starts the costly tests first, so the last minutes are not one long
# test on one core: a shard, a window test or a case that runs whole programs
# (a program not run in shards) takes seconds; a case that reads its shard's
# verdict next to nothing. Once recorded, the times take over.
file(GLOB qv_files "${qv_tests_dir}/*_tests.cmake")
foreach(qv_file IN LISTS qv_files)
  get_filename_component(qv_target "${qv_file}" NAME)
  string(REGEX REPLACE "\\[1\\]_tests\\.cmake$" "" qv_target "${qv_target}")
  # list(FIND): a ctest script runs without the policies of the project.
  list(FIND qv_sharded_targets "${qv_target}" qv_index)
  if(qv_index GREATER -1)
    set(qv_cost 0)
  else()
    set(qv_cost 10)
  endif()
  file(STRINGS "${qv_file}" qv_lines REGEX "^add_test")
  foreach(qv_line IN LISTS qv_lines)
    qv_test_of_line("${qv_line}")
    if(qv_test)
      set_tests_properties("${qv_test}" PROPERTIES ENVIRONMENT "${qv_env}" COST ${qv_cost})
    endif()
  endforeach()
endforeach()

# PROGRAM.shard_0 ... PROGRAM.shard_N-1, each a set-up of the fixture PROGRAM
# that every case of PROGRAM requires.
foreach(qv_entry IN LISTS qv_sharded)
  string(REPLACE "|" ";" qv_entry "${qv_entry}")
  list(GET qv_entry 0 qv_target)
  list(GET qv_entry 1 qv_program)
  list(GET qv_entry 2 qv_label)
  set(qv_file "${qv_tests_dir}/${qv_target}[1]_tests.cmake")
  if(NOT EXISTS "${qv_file}")
    continue()
  endif()
  file(STRINGS "${qv_file}" qv_lines REGEX "^add_test")
  set(qv_cases 0)
  foreach(qv_line IN LISTS qv_lines)
    qv_test_of_line("${qv_line}")
    if(qv_test)
      set_tests_properties("${qv_test}" PROPERTIES FIXTURES_REQUIRED ${qv_target})
      math(EXPR qv_cases "${qv_cases} + 1")
    endif()
  endforeach()
  if(qv_cases EQUAL 0)
    continue()
  endif()
  math(EXPR qv_count "(${qv_cases} + ${qv_shard_size} - 1) / ${qv_shard_size}")
  math(EXPR qv_last "${qv_count} - 1")
  foreach(qv_index RANGE ${qv_last})
    add_test(${qv_target}.shard_${qv_index} sh "${qv_shard_runner}" "${qv_results_dir}/${qv_target}"
             ${qv_index} ${qv_count} "${qv_program}")
    set_tests_properties(${qv_target}.shard_${qv_index} PROPERTIES FIXTURES_SETUP ${qv_target}
                         ENVIRONMENT "${qv_env}" LABELS ${qv_label} TIMEOUT 1800 COST 20
                         WORKING_DIRECTORY "${qv_tests_dir}")
  endforeach()
endforeach()

# Read by CTest after each test program has listed its tests (see CMakeLists.txt): the scenarios
# that play or launch the whole game many times over. Each gets the label "heavy" (run them alone
# with `ctest -L heavy`, or leave them out with `-LE heavy`), the processors its game processes
# keep busy (so CTest's -j doesn't put more beside them than the machine has), a high COST (so a
# first run, without timings from an earlier one, starts them first rather than last) and a time
# budget of its own in place of the run's default: they are the ones that a busy machine
# stretches furthest.
#
# Each entry: program, test, processors, time budget in seconds.
set(_tovik_heavy_tests
  "test_round|HeadlessRoundsTest.TwentyScriptedRoundsReplayToTheSameFrame|8|1800"
  "test_shell|HeadlessRunTest.QuittingDuringAPromotionFetchEndsCleanlyEveryTime|4|1800"
  "test_readme|ReadmeCommandsTest.EveryCommandBlockRunsAsPastedAndLeavesTheFilesItNames|4|1800"
)
foreach(_tovik_entry IN LISTS _tovik_heavy_tests)
  string(REPLACE "|" ";" _tovik_fields "${_tovik_entry}")
  list(GET _tovik_fields 0 _tovik_program)
  list(GET _tovik_fields 1 _tovik_test)
  list(GET _tovik_fields 2 _tovik_processors)
  list(GET _tovik_fields 3 _tovik_budget)
  # A program that isn't built, or a test that a filter or a rename took away, is passed over.
  list(FIND ${_tovik_program}_TESTS "${_tovik_test}" _tovik_found)
  if(_tovik_found GREATER -1)
    set_tests_properties("${_tovik_test}" PROPERTIES LABELS heavy PROCESSORS ${_tovik_processors}
      COST 1000 TIMEOUT ${_tovik_budget})
  endif()
endforeach()

# Read by CTest after each test program has listed its tests, and after HeavyTests.cmake (see
# CMakeLists.txt): the tests that start threads, which get the label "threads". `make
# test-threads` (and so CI) runs every test with that label under ThreadSanitizer; `ctest -L
# threads` picks them in any build.
#
# A test starts a thread when, while it runs, a thread starts that runs the project's code: one
# of ours (a BackgroundThread, a std::thread in the engine, the game, the shell or the test
# itself, an operation queue's worker, the music player's streamer, a local HTTP server) or one
# of GStreamer's, whose streaming threads call the video view back. Threads that only run a
# library's own code (Mesa's rasteriser, OpenAL's mixer) don't count. tools/thread-tests.sh
# lists the tests that start threads and those of them that don't carry the label.
#
# Each entry: program, then a test's full name, or "Suite.*" for every test of a suite (new tests
# in the suite get the label with it). The whole shuffled passes never carry the label: they run
# the same tests again, in one process, for what tests leave behind.
set(_tovik_thread_tests
  # Engine: background threads, the main-thread queues, the texture loader.
  "test_base|BackgroundThreadTest.*"
  "test_base|SchedulerThreadTest.*"
  "test_platform|RunLoopThreadTest.*"
  "test_platform|StandardUserDefaultsTest.ThreadsShareTheStore"
  # The old user defaults file read as an ordinary user, on a thread of its own.
  "test_platform|UserDefaultTest.AnUnreadableLegacyFileIsNamedInTheLogAndLeftAlone"
  "test_renderer|TextureCacheThreadTest.*"
  # Audio: operation queues, asynchronous creation and loading, the music player's streamer.
  "test_audio|AsynchBufferLoaderThreadTest.*"
  "test_audio|AsynchInitialiserThreadTest.*"
  "test_audio|OperationQueueThreadTest.*"
  "test_audio|MusicPlayerThreadTest.*"
  "test_audio|AudioManagerTest.*"
  "test_audio|PropertyModifierTest.LongAudioSourceFaderMovesTheVolumeAndPausesAtTheEnd"
  "test_audio|SimpleAudioEngineTest.MusicPlaysPausesRewindsAndStopsWithoutTouchingEffects"
  "test_audio|SimpleAudioEngineTest.PlatformPlayWithoutLoopArgumentLoopsForever"
  "test_audio|SimpleAudioEngineTest.RelativeNamesAreFoundInTheResources"
  "test_game|GameSoundTest.EffectsSwitchSurvivesARestartAndTheMusicSwitchStaysOn"
  "test_game|GameSoundTest.FreshInstallationPlaysEffectsAndMusicWithoutWritingAnything"
  "test_game|GameSoundTest.MusicSwitchOffKeepsMusicSilentAndIsWrittenBackAsRead"
  # The launch's check preloads the sounds as music, each streamed on a thread of its own.
  "test_game|LaunchCheckTest.*"
  # The video view: GStreamer's streaming threads, a local server for the network stream.
  "test_ui|VideoViewTest.*"
  # The stored files' saves from several threads.
  "test_zamber|StoredFilesTest.AFailedSaveIsReportedAndLeavesTheOldFileIntact"
  "test_zamber|StoredFilesTest.AFileThatCantBeReadAgainIsLeftAloneByThatSave"
  "test_zamber|StoredFilesTest.EveryKeptFileInAnOddStateIsLoggedAndLeftAlone"
  "test_zamber|StoredFilesTest.ThreadsReportingTogetherLoseNothing"
  # The promotion's fetches and the HTTP client, over local servers.
  "test_ads|InterstitielThreadWorld.*"
  "test_ads|HttpClient.*"
  # The round hosted in-process: its music streams on a thread of its own from the title screen.
  "test_round|FocusLossTest.*"
  "test_round|GameOverTest.*"
  "test_round|HomeTest.*"
  "test_round|LongFrameTest.*"
  "test_round|MainSceneTest.*"
  "test_round|SoundTest.*"
  "test_roundpictures|RoundPictureTest.*"
  "test_shell|OverlayTest.*"
  "test_shell|Devices/OverlayDensityTest.*"
  "test_shell|Phones/ShareCardTest.*"
  # The device token sent to the promotion server, and the headless runs' push registration and
  # fetches, against local servers.
  "test_shell|AppControllerTest.ARefusedConnectionOrNoServerLeavesTheTokenForTheNextLaunch"
  "test_shell|AppControllerTest.OnlyAnOkReplyRegistersTheToken"
  "test_shell|AppControllerTest.TheTokenIsSentAsHexadecimalDigitsWithTheLanguage"
  "test_shell|HeadlessRunTest.QuittingDuringAPromotionFetchEndsCleanlyEveryTime"
  "test_shell|HeadlessRunTest.RunsEndedEarlyReleaseEverythingTheyMade"
  "test_shell|HeadlessRunTest.TheLaunchRunsInOrderAndRegistersForPushesUntilTheTokenIsTaken"
)

# CTest has no way to add one label to those a test already has: every label of each test named
# here is set at once, "threads" with the label of its program (window) and "heavy" when
# HeavyTests.cmake names it too.
foreach(_tovik_entry IN LISTS _tovik_thread_tests)
  string(REPLACE "|" ";" _tovik_fields "${_tovik_entry}")
  list(GET _tovik_fields 0 _tovik_program)
  list(GET _tovik_fields 1 _tovik_pattern)
  set(_tovik_named)
  if(_tovik_pattern MATCHES "^(.+\\.)\\*$")
    set(_tovik_suite "${CMAKE_MATCH_1}")
    string(LENGTH "${_tovik_suite}" _tovik_prefix_length)
    foreach(_tovik_test IN LISTS ${_tovik_program}_TESTS)
      string(SUBSTRING "${_tovik_test}" 0 ${_tovik_prefix_length} _tovik_prefix)
      if(_tovik_prefix STREQUAL _tovik_suite)
        list(APPEND _tovik_named "${_tovik_test}")
      endif()
    endforeach()
  else()
    list(FIND ${_tovik_program}_TESTS "${_tovik_pattern}" _tovik_found)
    if(_tovik_found GREATER -1)
      set(_tovik_named "${_tovik_pattern}")
    endif()
  endif()
  # A program that isn't built, or a test that a filter or a rename took away, is passed over.
  foreach(_tovik_test IN LISTS _tovik_named)
    set(_tovik_labels threads)
    if(_tovik_program STREQUAL "test_window")
      list(APPEND _tovik_labels window)
    endif()
    foreach(_tovik_heavy IN LISTS _tovik_heavy_tests)
      if(_tovik_heavy MATCHES "^${_tovik_program}\\|([^|]+)\\|" AND CMAKE_MATCH_1 STREQUAL _tovik_test)
        list(APPEND _tovik_labels heavy)
      endif()
    endforeach()
    set_tests_properties("${_tovik_test}" PROPERTIES LABELS "${_tovik_labels}")
  endforeach()
endforeach()

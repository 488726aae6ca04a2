# zqv_add_tests(PREFIX SOURCES a_test.cpp ... LIBS ...): each listed file becomes a test program
# of its own, PREFIX_<stem>, so that CTest runs them in parallel. Its tests are listed when CTest
# runs, not at build time, so a test main that needs a display or a device still builds. LIBS
# names the main: GTest::gtest_main, or zqv_qt_test_main for the programs that need Qt.
function(zqv_add_tests prefix)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  foreach(src ${ARG_SOURCES})
    get_filename_component(stem ${src} NAME_WE)
    string(REGEX REPLACE "_test$" "" stem ${stem})
    add_executable(${prefix}_${stem} ${src})
    target_link_libraries(${prefix}_${stem} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
    gtest_discover_tests(${prefix}_${stem} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()

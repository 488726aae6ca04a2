# zqv_add_gtest(NAME SOURCES ... LIBS ...): one GoogleTest program, its tests listed when
# CTest runs (not at build time, so a test main that needs a display or a device still builds).
function(zqv_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()

# zqv_add_gtests_per_file(PREFIX LIBS ...): every *_test.cpp in the calling folder becomes
# its own program PREFIX_<stem>, linked with gtest_main, so CTest runs them in parallel.
function(zqv_add_gtests_per_file prefix)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(src ${sources})
    get_filename_component(stem ${src} NAME_WE)
    string(REGEX REPLACE "_test$" "" stem ${stem})
    zqv_add_gtest(${prefix}_${stem} SOURCES ${src} LIBS ${ARG_LIBS} GTest::gtest_main)
  endforeach()
endfunction()

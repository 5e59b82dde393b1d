# tumblix_library(name SOURCES ... LIBS ...): a module library with its folder's parent as include root.
function(tumblix_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
endfunction()

# tumblix_test(name SOURCES ... LIBS ...): a GoogleTest program, each test case its own CTest test.
function(tumblix_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE TUMBLIX_ASSETS_DIR="${TUMBLIX_ASSETS_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120
    ENVIRONMENT "TUMBLIX_ASSETS_DIR=${TUMBLIX_ASSETS_DIR}")
endfunction()

# tumblix_bench(name SOURCES ... LIBS ...): a Google Benchmark program (run by hand or by bench/run.sh).
function(tumblix_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE TUMBLIX_ASSETS_DIR="${TUMBLIX_ASSETS_DIR}")
endfunction()

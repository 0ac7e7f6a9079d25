# One helper per test kind; every test file becomes one executable registered with ctest.
find_package(GTest REQUIRED)
include(GoogleTest)

# zaldora_add_gtest(<source> [LIBS ...]): a GoogleTest executable over the core.
function(zaldora_add_gtest source)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  get_filename_component(name "${source}" NAME_WE)
  add_executable(${name} "${source}")
  target_link_libraries(${name} PRIVATE zaldora_core zaldora_options GTest::gtest_main GTest::gmock
    ${ARG_LIBS})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support")
  target_compile_definitions(${name} PRIVATE
    ZALDORA_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    ZALDORA_BIN_DIR="${ZALDORA_BIN_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# zaldora_add_qtest(<source> [LIBS ...]): a Qt Test executable over the widgets, run offscreen.
function(zaldora_add_qtest source)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  get_filename_component(name "${source}" NAME_WE)
  add_executable(${name} "${source}")
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE zaldora_widgets zaldora_options Qt6::Test ${ARG_LIBS})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support")
  target_compile_definitions(${name} PRIVATE
    ZALDORA_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    ZALDORA_BIN_DIR="${ZALDORA_BIN_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()

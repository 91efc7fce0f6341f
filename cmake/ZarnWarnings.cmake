# zarn_target_warnings(<target>): the warning set for the project's own code.
function(zarn_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wno-missing-field-initializers)
endfunction()

# zarn_add_library(<name> SOURCES ... DEPS ...): a static library of one package, with its
# public headers in <folder>/include.
function(zarn_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  zarn_target_warnings(${name})
endfunction()

# zarn_add_test(<name> SOURCES ... DEPS ...): a GoogleTest binary registered with CTest.
function(zarn_add_test name)
  if(NOT ZARN_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  # The helpers every package's tests share (zarn/test/...).
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/platform/tests/support)
  zarn_target_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# The wire-form parsers of zarn-traits and zarn-protocol: every record class of the module and the
# example records of zarn-protocol/tests. Seed corpus: fuzz/corpus/streamable/: a selector byte (the
# type list of streamable_fuzz.h: 0..4 the example records, 5..71 the module's classes) then valid
# encodings, their truncations, flipped flag bytes and huge declared counts.
zarn_add_fuzzer(streamable
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/streamable_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/streamable_fuzz_classes.cpp
  DEPS zarn-protocol zarn-bls)
target_include_directories(fuzz_streamable PRIVATE ${PROJECT_SOURCE_DIR}/zarn-protocol/tests)

# The seed writer for the module's classes (not built by default): streamable_seeds <corpus dir>.
add_executable(streamable_seeds EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/streamable_fuzz.cpp
               ${CMAKE_CURRENT_LIST_DIR}/streamable_fuzz_classes.cpp)
target_compile_definitions(streamable_seeds PRIVATE ZARN_STREAMABLE_SEED_WRITER)
target_link_libraries(streamable_seeds PRIVATE zarn-protocol zarn-bls)
target_include_directories(streamable_seeds PRIVATE ${PROJECT_SOURCE_DIR}/zarn-protocol/tests)
zarn_target_warnings(streamable_seeds)

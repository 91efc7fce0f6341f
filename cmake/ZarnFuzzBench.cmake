# zarn_add_fuzzer(<name> SOURCES ... DEPS ...): a fuzz harness defining LLVMFuzzerTestOneInput.
# Its seed corpus is fuzz/corpus/<name>/. With ZARN_LIBFUZZER the harness links libFuzzer and CTest
# runs it over the corpus; otherwise it links a small replay driver that CTest runs the same way.
function(zarn_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
  if(ZARN_LIBFUZZER)
    add_executable(fuzz_${name} ${ARG_SOURCES})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    set(cmd fuzz_${name} -runs=0 ${corpus})
  else()
    add_executable(fuzz_${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    set(cmd fuzz_${name} ${corpus})
  endif()
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS})
  zarn_target_warnings(fuzz_${name})
  add_test(NAME fuzz_replay_${name} COMMAND ${cmd})
endfunction()

# zarn_add_bench(<name> SOURCES ... DEPS ...): a Google Benchmark binary (not a test).
function(zarn_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(bench_${name} ${ARG_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  zarn_target_warnings(bench_${name})
endfunction()

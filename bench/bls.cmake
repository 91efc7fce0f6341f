# BLS: the zarn-bls operations beside the raw blst call sequences they wrap.
zarn_add_bench(bls SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_bls.cpp DEPS zarn-bls blst::blst)
# The floors reach the points and scalars inside the classes through blst's view of them.
target_include_directories(bench_bls PRIVATE ${PROJECT_SOURCE_DIR}/zarn-bls/src)

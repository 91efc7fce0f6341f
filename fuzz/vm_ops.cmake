# The integer, string, curve and signature operators called directly on arbitrary arguments, the
# integer results cross-checked between the small-integer and GMP paths. Seed corpus
# fuzz/corpus/vm_ops/: a selector byte (index into the harness's operator list), 8 bytes of
# max_cost, then length-prefixed arguments.
zarn_add_fuzzer(vm_ops SOURCES ${CMAKE_CURRENT_LIST_DIR}/vm_ops_fuzz.cpp DEPS veriz)

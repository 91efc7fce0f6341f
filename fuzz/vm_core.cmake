# The interpreter run on parsed programs under a small cost limit; seed corpus fuzz/corpus/vm_core/
# (one flags byte, then a serialized program).
zarn_add_fuzzer(vm_core SOURCES ${CMAKE_CURRENT_LIST_DIR}/vm_core_fuzz.cpp DEPS veriz)

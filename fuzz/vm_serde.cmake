# The program readers of veriz, each cross-checked against the other readers and the writers.
# Seed corpora fuzz/corpus/vm_serde_<reader>/: valid programs (plain and with back-references),
# their truncations, over-long and oversized length prefixes, and bad back-reference paths.
set(vm_serde_readers de de_br measure tree_hash)
foreach(reader IN LISTS vm_serde_readers)
  list(FIND vm_serde_readers ${reader} index)
  zarn_add_fuzzer(vm_serde_${reader}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/vm_serde_fuzz.cpp
    DEPS kesp-utils veriz)
  target_compile_definitions(fuzz_vm_serde_${reader} PRIVATE VM_SERDE_READER=${index})
endforeach()

# The spend rules on arbitrary input: each block generator form alone, the two forms against each
# other, and one puzzle run, all under small cost limits. Seed corpora fuzz/corpus/spend_rules_*/:
# generators that produce spends (plain and with back-references, block references read through
# the deserializer program), their truncations, deep and wide trees, huge declared atom lengths,
# and failing runs. Input layouts are described at the top of each harness.
set(spend_fuzz_common ${CMAKE_CURRENT_LIST_DIR}/spend_rules_common.cpp)
foreach(form 1 2)
  if(form EQUAL 1)
    set(name spend_rules_generator)
  else()
    set(name spend_rules_generator2)
  endif()
  zarn_add_fuzzer(${name}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/spend_rules_generator.cpp ${spend_fuzz_common}
    DEPS spend-rules)
  target_compile_definitions(fuzz_${name} PRIVATE SPEND_FUZZ_FORM=${form})
endforeach()
zarn_add_fuzzer(spend_rules_forms
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/spend_rules_forms.cpp ${spend_fuzz_common}
  DEPS spend-rules)
zarn_add_fuzzer(spend_rules_puzzle
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/spend_rules_puzzle.cpp ${spend_fuzz_common}
  DEPS spend-rules)

# Block generators of 1, 100 and 1,000 spends, plain and with back-references, through both
# forms, next to the machine runs alone (the blocks are built in the benchmark itself).
zarn_add_bench(spend_rules SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_spend_rules.cpp DEPS spend-rules)

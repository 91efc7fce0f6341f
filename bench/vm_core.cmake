# Interpreter workloads: deep recursion through apply, a first/rest list walk and a cons loop.
zarn_add_bench(interpreter SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_interpreter.cpp DEPS veriz)

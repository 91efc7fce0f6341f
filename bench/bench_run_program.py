"""run_zarn_program from Python on the programs of the native interpreter benchmark
(bench_interpreter.cpp: the same function, the same list of N atoms i % 200, run as (a 2 1)).
Compare each line with the BM_<name>/N line of bench_interpreter, pinned to the same core:
    taskset -c 2 python3 bench/bench_run_program.py 100000
    taskset -c 2 <build>/bench/bench_interpreter --benchmark_filter=/100000
Prints the median wall and CPU time per call."""
import sys
import time

import zarnext

FUNCTIONS = {
    "DeepRecursionApply": "ff02ffff03ffff07ff0580ffff01ff04ff09ffff02ff02ffff04ff02ffff04ff0dff8080808080ffff01ff018080ff0180",
    "ListWalkFirstRest": "ff02ffff03ffff07ffff06ff058080ffff01ff02ff02ffff04ff02ffff04ffff06ff0580ff80808080ffff01ff05ff058080"
    "ff0180",
    "ConsLoop": "ff02ffff03ffff07ff0580ffff01ff02ff02ffff04ff02ffff04ffff06ff0580ffff04ffff04ffff05ff0580ff0b80ff8080808080"
    "ffff010b80ff0180",
}
RUN_FUNCTION = bytes.fromhex("ff02ff02ff0180")  # (a 2 1)


def small_atom(v):
    if v == 0:
        return b"\x80"
    b = v.to_bytes((v.bit_length() + 8) // 8, "big", signed=True)
    return b if len(b) == 1 and b[0] < 0x80 else bytes([0x80 | len(b)]) + b


def environment(function_hex, n):
    """(F list ()) with list = (0 1 ... 199 0 1 ...) of n atoms."""
    items = b"".join(b"\xff" + small_atom(i % 200) for i in range(n)) + b"\x80"
    return b"\xff" + bytes.fromhex(function_hex) + b"\xff" + items + b"\xff\x80\x80"


def main():
    sizes = [int(a) for a in sys.argv[1:]] or [1000, 100000]
    for n in sizes:
        for name, function in FUNCTIONS.items():
            env = environment(function, n)
            zarnext.run_zarn_program(RUN_FUNCTION, env, 0, 0)
            walls, cpus = [], []
            for _ in range(max(5, 2_000_000 // n)):
                w0, c0 = time.perf_counter(), time.process_time()
                result = zarnext.run_zarn_program(RUN_FUNCTION, env, 0, 0)
                del result
                cpus.append(time.process_time() - c0)
                walls.append(time.perf_counter() - w0)
            walls.sort()
            cpus.sort()
            print(f"{name}/{n}: wall {walls[len(walls) // 2] * 1e6:.0f} us, cpu {cpus[len(cpus) // 2] * 1e6:.0f} us")


if __name__ == "__main__":
    main()

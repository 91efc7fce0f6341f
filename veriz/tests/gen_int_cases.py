#!/usr/bin/env python3
"""Generates ops_int_cases.inc: integer and bit operator cases with Python's own integers as the
oracle for results and the cost formulas applied to the stored argument lengths.

Each case is {operator, arguments, max_cost, expected result, expected cost, error text, error node}.
The arguments are separated by blanks, each atom hex ("-" for the empty atom) or "L" for the pair
(1) (a list where an atom is expected). The result is
atom hex, or "(q . r)" for a pair. Error nodes: "nil", "args", or the index of an argument.

Run: python3 gen_int_cases.py > ops_int_cases.inc  (deterministic: fixed seed)
"""
import random

rng = random.Random(20261221)

UNLIMITED = (1 << 64) - 1


def to_atom(n):
    if n == 0:
        return b""
    length = (n.bit_length() + 8) // 8  # room for the sign bit
    b = n.to_bytes(length, "big", signed=True)
    # Drop redundant sign bytes.
    while len(b) > 1 and ((b[0] == 0 and b[1] < 0x80) or (b[0] == 0xFF and b[1] >= 0x80)):
        b = b[1:]
    return b


def from_atom(b):
    return int.from_bytes(b, "big", signed=True) if b else 0


def mag_len(n):
    return (abs(n).bit_length() + 7) // 8


class Fail(Exception):
    def __init__(self, text, node):
        self.text = text
        self.node = node


def cost_check(cost, max_cost):
    if cost > max_cost:
        raise Fail("cost exceeded", "nil")


def need_int(args, i, name):
    if args[i] == "L":
        raise Fail(name + " requires int args", i)
    return from_atom(args[i]), len(args[i])


def need_count(args, n, name):
    if len(args) != n:
        raise Fail("%s takes exactly %d argument%s" % (name, n, "" if n == 1 else "s"), "args")


def need_i32(args, i, name):
    if args[i] == "L":
        raise Fail(name + " requires int32 args", i)
    if len(args[i]) > 4:
        raise Fail(name + " requires int32 args (with no leading zeros)", i)
    return from_atom(args[i])


def floordiv(x, y):
    return x // y, x % y  # Python floors, the remainder takes the divisor's sign


def run(op, args, max_cost):
    """(result atom bytes or ('pair', q, r), cost), or raises Fail."""
    if op in ("op_add", "op_subtract"):
        name = "+" if op == "op_add" else "-"
        total, s = 0, 0
        for k, _ in enumerate(args, 1):
            cost_check(99 + 320 * k + 3 * s, max_cost)
            v, l = need_int(args, k - 1, name)
            s += l
            total = total + v if (op == "op_add" or k == 1) else total - v
        r = to_atom(total)
        return r, 99 + 320 * len(args) + 3 * s + 10 * len(r)
    if op == "op_multiply":
        cost, f, prod = 92, 0, 1
        for k, _ in enumerate(args, 1):
            cost_check(cost, max_cost)
            v, l = need_int(args, k - 1, "*")
            if k == 1:
                prod, f = v, l
                continue
            cost += 885 + 6 * (f + l) + (f * l) // 128
            prod *= v
            f = mag_len(prod)
        r = to_atom(prod)
        return r, cost + 10 * len(r)
    if op in ("op_div", "op_div_deprecated", "op_divmod", "op_mod"):
        name = {"op_divmod": "divmod", "op_mod": "mod"}.get(op, "/")
        need_count(args, 2, name)
        x, l0 = need_int(args, 0, name)
        y, l1 = need_int(args, 1, name)
        if y == 0:
            raise Fail({"op_divmod": "divmod with 0", "op_mod": "mod with 0"}.get(op, "div with 0"), "args")
        if op == "op_div_deprecated" and (x < 0 or y < 0):
            raise Fail("div operator with negative operands is deprecated", "args")
        q, rem = floordiv(x, y)
        if op == "op_divmod":
            qa, ra = to_atom(q), to_atom(rem)
            return ("pair", qa, ra), 1116 + 6 * (l0 + l1) + 10 * (len(qa) + len(ra))
        r = to_atom(rem if op == "op_mod" else q)
        return r, 988 + 4 * (l0 + l1) + 10 * len(r)
    if op == "op_gr":
        need_count(args, 2, ">")
        x, l0 = need_int(args, 0, ">")
        y, l1 = need_int(args, 1, ">")
        return (b"\x01" if x > y else b""), 498 + 2 * (l0 + l1)
    if op in ("op_ash", "op_lsh"):
        name = op[3:]
        need_count(args, 2, name)
        if op == "op_ash":
            v, l0 = need_int(args, 0, name)
        else:
            if args[0] == "L":
                raise Fail("lsh on list", 0)
            v, l0 = int.from_bytes(args[0], "big"), len(args[0])
        sh = need_i32(args, 1, name)
        if sh > 65535 or sh < -65535:
            raise Fail("shift too large", 1)
        res = v << sh if sh > 0 else v >> -sh
        r = to_atom(res)
        base = 596 if op == "op_ash" else 277
        return r, base + 3 * (l0 + mag_len(res)) + 10 * len(r)
    if op in ("op_logand", "op_logior", "op_logxor"):
        name = op[3:]
        acc = -1 if op == "op_logand" else 0
        cost = 100
        for k, _ in enumerate(args):
            v, l = need_int(args, k, name)
            acc = acc & v if op == "op_logand" else acc | v if op == "op_logior" else acc ^ v
            cost += 264 + 3 * l
            cost_check(cost, max_cost)
        r = to_atom(acc)
        return r, cost + 10 * len(r)
    if op == "op_lognot":
        need_count(args, 1, "lognot")
        v, l0 = need_int(args, 0, "lognot")
        r = to_atom(~v)
        return r, 331 + 3 * l0 + 10 * len(r)
    if op == "op_modpow":
        need_count(args, 3, "modpow")
        b, l0 = need_int(args, 0, "modpow")
        e, l1 = need_int(args, 1, "modpow")
        cost = 17000 + 38 * l0 + 3 * l1 * l1
        cost_check(cost, max_cost)
        m, l2 = need_int(args, 2, "modpow")
        cost += 21 * l2 * l2
        cost_check(cost, max_cost)
        if e < 0:
            raise Fail("modpow with negative exponent", "args")
        if m == 0:
            raise Fail("modpow with 0 modulus", "args")
        r = to_atom(pow(b, e, m))
        return r, cost + 10 * len(r)
    raise ValueError(op)


# ---- operand generation ----

EDGES = [0, 1, -1, 2, -2, 127, 128, -128, -129, 255, 256, -256, 0x7FFF, 0x8000, -0x8000, -0x8001,
         (1 << 31) - 1, 1 << 31, -(1 << 31), (1 << 63) - 1, 1 << 63, -(1 << 63), -(1 << 63) - 1,
         (1 << 64) - 1, 1 << 64, -(1 << 64), -(1 << 64) + 1, -(1 << 64) - 1, (1 << 127) - 1, 1 << 127,
         -(1 << 127), (1 << 128) + 3, -(1 << 135), 1 << 135, -(1 << 200), -(1 << 71), (1 << 71) - 1]


def random_atom():
    kind = rng.random()
    if kind < 0.3:
        b = to_atom(rng.choice(EDGES))
    else:
        n = rng.choice([1, 2, 3, 4, 5, 7, 8, 8, 9, 12, 16, 17, 24, 33])
        b = bytes(rng.randrange(256) for _ in range(n))
    if rng.random() < 0.15:
        # A redundant sign byte: same value, one more stored byte (costs count it).
        b = (b"\xff" if b and b[0] >= 0x80 else b"\x00") + b
    return b


def small_atom():
    n = rng.choice([0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 8])
    return bytes(rng.randrange(256) for _ in range(n))


def shift_atom():
    choice = rng.random()
    if choice < 0.6:
        return to_atom(rng.randrange(-140, 141))
    if choice < 0.8:
        return to_atom(rng.choice([0, 63, 64, 65, 126, 127, 128, -63, -64, -65, -127, -128, 1000, -1000]))
    return to_atom(rng.choice([65535, -65535, 65536, -65536]))


cases = []


def add_case(op, args, max_cost=UNLIMITED):
    try:
        result, cost = run(op, args, max_cost)
        if isinstance(result, tuple):
            res = "(%s . %s)" % (result[1].hex(), result[2].hex())
        else:
            res = result.hex()
        cases.append((op, args, max_cost, res, cost, "", ""))
    except Fail as f:
        cases.append((op, args, max_cost, "", 0, f.text, str(f.node)))


VARIADIC = ["op_add", "op_subtract", "op_multiply", "op_logand", "op_logior", "op_logxor"]
BINARY = ["op_div", "op_div_deprecated", "op_divmod", "op_mod", "op_gr"]

for op in VARIADIC:
    for n in range(0, 5):
        for _ in range(12 if n else 1):
            add_case(op, [random_atom() for _ in range(n)])
    for _ in range(20):
        add_case(op, [small_atom() for _ in range(rng.randrange(1, 5))])
    # Budgets just at and below the cost of each check.
    for _ in range(6):
        args = [random_atom() for _ in range(rng.randrange(1, 4))]
        _, full = run(op, args, UNLIMITED)
        for mc in (full, full - 1, rng.randrange(0, full)):
            add_case(op, args, mc)
    add_case(op, [b"\x05", "L"])
for op in BINARY:
    for _ in range(40):
        add_case(op, [random_atom(), random_atom()])
    for _ in range(30):
        add_case(op, [small_atom(), small_atom()])
    for x, y in [(7, 2), (-7, 2), (7, -2), (-7, -2), (0, 5), (5, 0), (-5, 0), (-(1 << 63), -1), (1, 1 << 70)]:
        add_case(op, [to_atom(x), to_atom(y)])
    add_case(op, [b"\x01"])
    add_case(op, [b"\x01", b"\x02", b"\x03"])
    add_case(op, ["L", b"\x01"])
for op in ("op_ash", "op_lsh"):
    for _ in range(60):
        add_case(op, [random_atom(), shift_atom()])
    for _ in range(30):
        add_case(op, [small_atom(), shift_atom()])
    add_case(op, [b"\x01", b"\x00\x00\x00\x00\x05"])
    add_case(op, [b"\x01", "L"])
    add_case(op, ["L", b"\x01"])
    add_case(op, [b"\xff", b""])
    add_case(op, [b"\x80", to_atom(-7)])
    add_case(op, [b"\x80", to_atom(-8)])
for _ in range(30):
    add_case("op_lognot", [random_atom()])
add_case("op_lognot", [b""])
add_case("op_lognot", [])
for _ in range(40):
    args = [random_atom(), small_atom(), random_atom()]
    add_case("op_modpow", args)
for b, e, m in [(2, 10, 1000), (-2, 3, 5), (2, 3, -5), (2, 0, 1), (2, 0, -1), (0, 0, 7), (3, -1, 0), (3, 1, 0),
                (-7, 5, -3), (1 << 200, 1 << 20, (1 << 127) - 1)]:
    add_case("op_modpow", [to_atom(b), to_atom(e), to_atom(m)])
args = [bytes(39) + b"\x07", bytes(19) + b"\x05", bytes(29) + b"\x0b"]
_, full = run("op_modpow", args, UNLIMITED)
before_mod = 17000 + 38 * 40 + 3 * 400
for mc in (full, full - 1, before_mod, before_mod - 1):
    add_case("op_modpow", args, mc)
add_case("op_modpow", [b"\x02", b"\x03", "L"], before_mod)


def c_str(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


print("// Generated by gen_int_cases.py; do not edit.")
for op, args, mc, res, cost, err, node in cases:
    arg_list = " ".join(a if a == "L" else (a.hex() or "-") for a in args)
    print("{%s, %s, %duLL, %s, %duLL, %s, %s}," % (c_str(op), c_str(arg_list), mc, c_str(res), cost, c_str(err),
                                                  c_str(node)))

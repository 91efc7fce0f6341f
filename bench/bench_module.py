"""run_block_generator2 / tree_hash / serialized_length from Python on the native benchmark's block."""
import hashlib, pathlib, sys, timeit
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests"))
from conftest import sx, num
import zarnext as z

def filled(seed, tag):
    h = [(seed * 131 + i * 7 + tag) & 0xFF for i in range(32)]
    h[0] = tag; h[1] = seed & 0xFF; h[2] = (seed >> 8) & 0xFF
    return bytes(h)

def make_block(n):
    amount = 1_000_000
    spends = []
    for i in range(n):
        parent = filled(i, 0xA0)
        pk = bytes((i * 31 + k * 3 + 1) & 0xFF for k in range(48))
        puzzle = [4, [4, (1, 50), [4, (1, pk), [4, [11, 2], []]]], 5]
        ph = z.tree_hash(sx(puzzle))
        cid = hashlib.sha256(parent + ph + num(amount)).digest()
        msg = b"spend" + bytes([i & 0xFF, (i >> 8) & 0xFF])
        spends.append((parent, puzzle, cid, msg))
    entries = []
    for i in range(n):
        parent, puzzle, cid, msg = spends[i]
        prev = spends[(i + n - 1) % n]
        ann_id = hashlib.sha256(prev[2] + prev[3]).digest()
        conds = [[51, filled(i % 16, 0xB0), amount - 1], [60, msg], [61, ann_id]]
        entries.append([parent, puzzle, amount, [msg, conds]])
    return sx((1, [entries]))

for n in (1, 100, 1000):
    gen = make_block(n)
    err, sbc = z.run_block_generator2(gen, [], 11_000_000_000, 0)
    assert err is None, err
    num_iter = max(3, 3000 // n)
    t = min(timeit.repeat(lambda: z.run_block_generator2(gen, [], 11_000_000_000, 0), number=num_iter, repeat=5)) / num_iter
    t1 = min(timeit.repeat(lambda: z.run_block_generator(gen, [], 11_000_000_000, 0), number=num_iter, repeat=5)) / num_iter
    print(f"n={n} bytes={len(gen)} cost={sbc.cost} form2 {t*1e6:.1f} us  form1 {t1*1e6:.1f} us")

big = sx([b"\x01" * 64 for _ in range(1024 * 1024 // 66)])  # ~1 MiB program
print("program bytes", len(big))
for name, f in (("tree_hash", z.tree_hash), ("serialized_length", z.serialized_length)):
    t = min(timeit.repeat(lambda: f(big), number=20, repeat=5)) / 20
    print(f"{name} 1MiB {t*1e6:.1f} us")

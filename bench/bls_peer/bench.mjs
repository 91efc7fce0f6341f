// Per-call timings of @chainsafe/blst 2.x under Node, as a peer for bench/bench_bls.py and the raw
// blst figures of bench/bench_bls.cpp (a benchmark, not a test). Run through run.sh, which installs
// the pinned package outside the source tree and pins the process to one core.
//
// Only the synchronous API is used (no async functions, no worker pool), on the same kind of inputs
// as bench_bls.py: 32-byte messages, keys from 32-byte seeds, 1 / 100 / 1,000 keys. The synchronous
// verify calls still spread their work over native threads when the process may use several cores
// (cpu/wall well above 1), so the figures are taken on one core: bench.mjs refuses to run when more
// than one is available, unless --unpinned is passed (then the figures are not single-threaded).
//
// The package's signing tag is fixed to the proof-of-possession tag
// BLS_SIG_BLS12381G2_XMD:SHA-256_SSWU_RO_POP_ and no call takes a tag. The augmented scheme that
// zarnext implements (tag BLS_SIG_BLS12381G2_XMD:SHA-256_SSWU_RO_AUG_) signs pk || msg; here that is
// done by hand: each message passed to the package is the 48-byte compressed key followed by the
// 32-byte message, so hash-to-curve sees the same 80 bytes as in zarnext (under the other tag, which
// has the same length, so the work is the same).
//
//   node bench.mjs [--json] [--min-time SECONDS] [--repeat N] [--vectors FILE] [--unpinned]
//   (BLS_PEER_PREFIX names the folder where npm ci installed the package)

import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

const args = process.argv.slice(2);
const opt = (name, dflt) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : dflt;
};
const asJson = args.includes("--json");
const minTime = Number(opt("--min-time", "0.2")); // seconds per timing, as timeit's autorange
const repeat = Number(opt("--repeat", "5"));
const vectorsPath = opt("--vectors", null);
const unpinned = args.includes("--unpinned");

const prefix = process.env.BLS_PEER_PREFIX;
const require = createRequire(
  prefix ? pathToFileURL(path.join(path.resolve(prefix), "package.json")) : import.meta.url,
);
const blst = require("@chainsafe/blst");
const version = require("@chainsafe/blst/package.json").version;
const { SecretKey, PublicKey, Signature, verify, aggregateVerify, aggregateSignatures } = blst;

const POP_TAG = "BLS_SIG_BLS12381G2_XMD:SHA-256_SSWU_RO_POP_";
const AUG_TAG = "BLS_SIG_BLS12381G2_XMD:SHA-256_SSWU_RO_AUG_";
const MSG_SIZE = 32;

const be32 = (i) => Uint8Array.of((i >>> 24) & 255, (i >>> 16) & 255, (i >>> 8) & 255, i & 255);
const repeatBytes = (b, n) => {
  const out = new Uint8Array(b.length * n);
  for (let k = 0; k < n; k++) out.set(b, k * b.length);
  return out;
};
const concat = (a, b) => {
  const out = new Uint8Array(a.length + b.length);
  out.set(a, 0);
  out.set(b, a.length);
  return out;
};
const hex = (b) => Buffer.from(b).toString("hex");
const fromHex = (s) => new Uint8Array(Buffer.from(s, "hex"));

// Inputs as bench_bls.py: seed i = be32(i) * 8, message i = be32(i) * 8; pk || msg signed.
function inputs(n) {
  const sks = [], pks = [], msgs = [], augMsgs = [], sigs = [];
  for (let i = 0; i < n; i++) {
    const sk = SecretKey.fromKeygen(repeatBytes(be32(i), 8));
    // Keys and signatures as a caller holds them after decoding.
    const pk = PublicKey.fromBytes(sk.toPublicKey().toBytes(), true);
    const msg = repeatBytes(be32(i), MSG_SIZE / 4);
    const aug = concat(pk.toBytes(), msg);
    sks.push(sk); pks.push(pk); msgs.push(msg); augMsgs.push(aug); sigs.push(sk.sign(aug));
  }
  const agg = Signature.fromBytes(aggregateSignatures(sigs, true).toBytes(), true);
  return { sks, pks, msgs, augMsgs, agg };
}

const k = inputs(1000);
const sk = k.sks[0], pk = k.pks[0], msg = k.msgs[0], aug = k.augMsgs[0];
const sig = Signature.fromBytes(sk.sign(aug).toBytes(), true);
const pks100 = k.pks.slice(0, 100), aug100 = k.augMsgs.slice(0, 100);
const agg100 = Signature.fromBytes(
  aggregateSignatures(k.sks.slice(0, 100).map((s, i) => s.sign(aug100[i])), true).toBytes(), true);
const pkBytes = pk.toBytes(), sigBytes = sig.toBytes(), seed = Uint8Array.from({ length: 32 }, (_, i) => i);
let childIndex = 0;

// name (as bench_bls.py), note, function. Rows marked "extra" have no bench_bls.py twin.
const cases = [
  ["verify", "verify(pk||msg, pk, sig, pkValidate=true, sigGroupcheck=true)",
    () => verify(aug, pk, sig, true, true)],
  ["aggregate_verify/100", "aggregateVerify(pk_i||msg_i, pks, agg, true, true)",
    () => aggregateVerify(aug100, pks100, agg100, true, true)],
  ["aggregate_verify/1000", "aggregateVerify(pk_i||msg_i, pks, agg, true, true)",
    () => aggregateVerify(k.augMsgs, k.pks, k.agg, true, true)],
  ["sign", "sk.sign(sk.toPublicKey().toBytes() || msg): the augmented sequence by hand",
    () => sk.sign(concat(sk.toPublicKey().toBytes(), msg))],
  ["G1Element.from_bytes", "PublicKey.fromBytes(48 bytes, pkValidate=true)",
    () => PublicKey.fromBytes(pkBytes, true)],
  ["G2Element.from_bytes", "Signature.fromBytes(96 bytes, sigValidate=true)",
    () => Signature.fromBytes(sigBytes, true)],
  ["key_gen", "SecretKey.fromKeygen(32-byte seed)", () => SecretKey.fromKeygen(seed)],
  ["derive_child_sk", "sk.deriveChildEip2333(index++)", () => sk.deriveChildEip2333(childIndex++)],
  ["extra: verify, no checks", "verify(pk||msg, pk, sig) with the default (no) validation",
    () => verify(aug, pk, sig)],
  ["extra: aggregate_verify/1000, no checks", "aggregateVerify(pk_i||msg_i, pks, agg) defaults",
    () => aggregateVerify(k.augMsgs, k.pks, k.agg)],
  ["extra: sign of pk||msg only", "sk.sign(80 bytes), key already serialized",
    () => sk.sign(aug)],
];

// Sanity: the verifying cases must succeed on these inputs, or the timing is of a failure path.
for (const [name, , fn] of cases) {
  if (name.includes("verify") && fn() !== true) throw new Error(`${name}: did not verify`);
}

function timeOnce(fn, number) {
  let sink = 0;
  const t0 = process.hrtime.bigint();
  for (let i = 0; i < number; i++) if (fn()) sink++;
  const t1 = process.hrtime.bigint();
  return [Number(t1 - t0), sink];
}

// As timeit: grow the call count until one timing takes minTime, then the best of `repeat` timings.
function measure(fn) {
  let number = 1;
  for (;;) {
    const [ns] = timeOnce(fn, number);
    if (ns >= minTime * 1e9) break;
    number = ns > 0 ? Math.max(number * 2, Math.ceil((number * minTime * 1e9 * 1.1) / ns)) : number * 10;
  }
  let best = Infinity, wall = 0;
  const cpu0 = process.cpuUsage();
  for (let r = 0; r < repeat; r++) {
    const [ns] = timeOnce(fn, number);
    best = Math.min(best, ns / number);
    wall += ns;
  }
  const cpu = process.cpuUsage(cpu0);
  // CPU time of all threads over wall time: about 1 when the work stays on one thread.
  return { ns: best, number, cpuPerWall: ((cpu.user + cpu.system) * 1e3) / wall };
}

function crossCheck(file) {
  const v = JSON.parse(require("node:fs").readFileSync(file, "utf8"));
  const vsk = SecretKey.fromBytes(fromHex(v.sk));
  const vpk = fromHex(v.pk);
  const vmsg = fromHex(v.msg);
  const augSig = Signature.fromBytes(fromHex(v.aug_sig), true);
  return {
    same_public_key: hex(vsk.toPublicKey().toBytes()) === v.pk,
    same_key_gen: hex(SecretKey.fromKeygen(fromHex(v.seed)).toBytes()) === v.sk,
    same_signature_of_pk_msg: hex(vsk.sign(concat(vpk, vmsg)).toBytes()) === v.aug_sig,
    verifies_zarnext_aug_signature: verify(concat(vpk, vmsg), PublicKey.fromBytes(vpk, true), augSig, true, true),
    same_derive_child_sk: hex(vsk.deriveChildEip2333(7).toBytes()) === v.child_sk_7,
  };
}

const header = {
  package: `@chainsafe/blst ${version}`,
  node: process.version,
  available_parallelism: os.availableParallelism ? os.availableParallelism() : os.cpus().length,
  api: "synchronous calls only",
  tag: `fixed to ${POP_TAG} (proof of possession); no call takes a tag, so the ${AUG_TAG} ` +
    "scheme is emulated by signing pk || msg under the fixed tag",
};
if (header.available_parallelism > 1 && !unpinned) {
  console.error(`bench.mjs: ${header.available_parallelism} cores available; pin to one (run.sh, or taskset -c N)` +
    " or pass --unpinned");
  process.exit(2);
}
const check = vectorsPath ? crossCheck(vectorsPath) : null;
const results = cases.map(([name, note, fn]) => ({ name, note, ...measure(fn) }));

if (asJson) {
  console.log(JSON.stringify({ ...header, cross_check: check, results }, null, 2));
} else {
  for (const [key, value] of Object.entries(header)) console.log(`# ${key}: ${value}`);
  if (header.available_parallelism > 1) console.log("# warning: --unpinned: verify calls may use several threads");
  if (check) {
    console.log("# cross-check against zarnext (same secret key bytes):");
    for (const [key, value] of Object.entries(check)) console.log(`#   ${key}: ${value}`);
  }
  console.log(`${"operation".padEnd(40)} ${"@chainsafe/blst".padStart(16)} ${"cpu/wall".padStart(8)}  call`);
  for (const r of results) {
    console.log(`${r.name.padEnd(40)} ${(r.ns / 1e3).toFixed(2).padStart(13)} us ${r.cpuPerWall.toFixed(2).padStart(8)}  ${r.note}`);
  }
}

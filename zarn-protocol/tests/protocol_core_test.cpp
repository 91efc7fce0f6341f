// The protocol core records natively, part one: SpendBundle, CoinState, ProofOfSpace,
// ClassgroupElement, VDFInfo, VDFProof and PoolTarget (wire bytes, content digests, Python-hash
// feeds, text forms, reader errors). The fee records and the peer messages are in
// protocol_core_peer_test.cpp.
//
// Expected hash values are either the published vectors of the formats or SipHash-1-3 over a feed
// built by hand (little-endian integers, u64 length words, 0xFF after texts), never the record
// code's own feed. This binary also counts allocations, to show that huge declared counts reserve
// nothing.
#include "protocol_core_test_util.h"

namespace zarn::core_test {
namespace {

// --- the example coin and coin spend ------------------------------------------------------------

Coin example_coin() { return Coin{fixed<32>(1), fixed<32>(2), 1000}; }
// The coin is 32 + 32 + 8 = 72 bytes, with the amount 1000 as 3e8. The spend constants below are
// built from this one and from its text, so the declarations must stay in this order to be
// initialised in time.
const Wire kCoinWire = cat({fill(32, 1), fill(32, 2), hx("00000000000003e8")});
const std::string kCoinText =
    "Coin { parent_coin_info: " + rep("01", 32) + ", puzzle_hash: " + rep("02", 32) + ", amount: 1000 }";
// Appends the coin to a feed that the caller owns and returns it for chaining. Callers can
// therefore put a list count in front and more fields behind, but they need a named Feed, since a
// temporary does not bind to the reference.
Feed& coin_feed(Feed& f) { return f.bytes(fill(32, 1)).bytes(fill(32, 2)).u64(1000); }

CoinSpend example_spend() { return CoinSpend{example_coin(), Program{Bytes{0x01}}, Program{Bytes{0x80}}}; }
// The two programs follow the coin as bare bytes without length words, so a reader has to tell
// from the program bytes where the first ends. The spend is 72 + 1 + 1 = 74 bytes.
const Wire kSpendWire = cat({kCoinWire, hx("0180")});
const std::string kSpendText =
    "CoinSpend { coin: " + kCoinText + ", puzzle_reveal: Program(01), solution: Program(80) }";

// --- SpendBundle --------------------------------------------------------------------------------

TEST(SpendBundleRecord, EmptyBundleWithTheIdentitySignature) {
  // A default bundle holds the identity signature, which is c0 followed by 95 zero bytes. With the
  // four-byte count that makes 100 bytes.
  const SpendBundle sb{};
  const Wire wire = cat({hx("00000000"), kIdentityG2});
  EXPECT_EQ(wire_of(sb), wire);
  EXPECT_EQ(wire.size(), 100u);
  EXPECT_EQ(to_text(sb), "SpendBundle { coin_spends: [], aggregated_signature: c0" + rep("0", 190) + " }");
  EXPECT_EQ(digest_hex(get_hash(sb)), "f2736461882821526d95158a75d4fa10591c7a0c3a6fd29f12282ce042bbaa1d");
  // The signature goes in through raw(), without the length word that bytes() puts in front, so
  // its 96 bytes directly follow the zero count.
  const int64_t h = Feed().u64(0).raw(kIdentityG2).python_hash();
  EXPECT_EQ(python_hash(sb), h);
  EXPECT_EQ(h, 8622380943000494476);
  check_reader_edges<SpendBundle>(wire);
}

TEST(SpendBundleRecord, OneCoinSpendAndAGeneratorSignature) {
  const SpendBundle sb{{example_spend()}, bls::Signature::generator()};
  uint8_t sig[96];
  bls::Signature::generator().to_bytes(sig);
  const Wire sig_bytes(sig, sig + 96);
  const Wire wire = cat({hx("00000001"), kSpendWire, sig_bytes});
  // The size is the count in 4 bytes, one spend of 74 and the signature of 96.
  EXPECT_EQ(wire.size(), 174u);
  EXPECT_EQ(wire_of(sb), wire);
  EXPECT_EQ(to_text(sb),
            "SpendBundle { coin_spends: [" + kSpendText + "], aggregated_signature: " + hex_encode(sig_bytes) + " }");
  Feed f;
  f.u64(1);
  // The programs do get a length word in the feed although they have none on the wire, so the feed
  // cannot be derived by copying wire bytes.
  coin_feed(f).bytes(hx("01")).bytes(hx("80")).raw(sig_bytes);
  EXPECT_EQ(python_hash(sb), f.python_hash());
  check_reader_edges<SpendBundle>(wire);
  check_mutations<SpendBundle>(wire);
}

TEST(SpendBundleRecord, OrderOfSpendsMatters) {
  // The two spends differ in nothing but the amount, so the bundles below hold the same elements
  // and differ just in their order.
  CoinSpend other = example_spend();
  other.coin.amount = 7;
  const SpendBundle a{{example_spend(), other}, {}};
  const SpendBundle b{{other, example_spend()}, {}};
  EXPECT_FALSE(a == b);
  EXPECT_NE(python_hash(a), python_hash(b));
  EXPECT_NE(get_hash(a), get_hash(b));
  // A copy must compare equal; without this an equality that is false for every input would pass
  // the test.
  EXPECT_TRUE(a == SpendBundle(a));
}

TEST(SpendBundleRecord, ReaderErrors) {
  // a count of 2 with one coin spend
  EXPECT_EQ(parse_error<SpendBundle>(cat({hx("00000002"), kSpendWire, kIdentityG2})), "unexpected end of buffer");
  struct Case {
    Wire signature;
    const char* text;
  };
  // A point on the curve but outside the subgroup is reported with the same text as one off the
  // curve. The last two cases fail on their flag bits: 00 lacks the compression bit, and e0 marks
  // infinity together with the sign bit, where the identity is written c0.
  const Case cases[] = {
      {bad_g2(BadPoint::OffCurve), "Signature is invalid (BLST ERROR: BLST_POINT_NOT_ON_CURVE)"},
      {bad_g2(BadPoint::OutsideSubgroup), "Signature is invalid (BLST ERROR: BLST_POINT_NOT_ON_CURVE)"},
      {cat({hx("00"), fill(95, 0)}), "Signature is invalid (BLST ERROR: BLST_BAD_ENCODING)"},
      {cat({hx("e0"), fill(95, 0)}), "Signature is invalid (BLST ERROR: BLST_BAD_ENCODING)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_error<SpendBundle>(cat({hx("00000000"), c.signature})), c.text) << hex_encode(c.signature);
    // The same signature is tried again behind one complete spend, so the error must not depend on
    // the list being empty.
    EXPECT_EQ(parse_error<SpendBundle>(cat({hx("00000001"), kSpendWire, c.signature})), c.text);
  }
}

TEST(SpendBundleRecord, HugeCountReservesNothing) {
  // The buffer ends right after the count, so the reader has no element to store and must not have
  // allocated a single byte.
  auto a = measure_failed_parse<SpendBundle>(hx("ffffffff"), "unexpected end of buffer");
  EXPECT_EQ(a.bytes, 0u);
  auto b = measure_failed_parse<SpendBundle>(cat({hx("ffffffff"), kSpendWire, kSpendWire}), "unexpected end of buffer");
  // Two spends are parsed before the input runs out. The largest single block may hold up to eight
  // spends, which leaves room for a growing vector, and the total covers repeated growth and
  // whatever the parsed spends allocate themselves.
  EXPECT_LE(b.largest, 8 * sizeof(CoinSpend));
  EXPECT_LE(b.bytes, 64 * sizeof(CoinSpend));
}

// --- CoinState ----------------------------------------------------------------------------------

TEST(CoinStateRecord, Vectors) {
  // The three states cover no height, both heights and the second one alone. After the 72-byte
  // coin the optionals take 2, 10 and 6 bytes, so the record has no fixed size and the second
  // tag's position depends on the first.
  const CoinState none{example_coin(), std::nullopt, std::nullopt};
  const CoinState both{example_coin(), 5, 7};
  const CoinState created{example_coin(), std::nullopt, 7};
  EXPECT_EQ(wire_of(none), cat({kCoinWire, hx("0000")}));
  EXPECT_EQ(wire_of(both), cat({kCoinWire, hx("01 00000005 01 00000007")}));
  EXPECT_EQ(wire_of(created), cat({kCoinWire, hx("00 01 00000007")}));
  EXPECT_EQ(to_text(created), "CoinState { coin: " + kCoinText + ", spent_height: None, created_height: Some(7) }");
  Feed f;
  // Each present height is a u64 tag followed by a u32 value; the value keeps its own width and is
  // not widened along with the tag.
  coin_feed(f).u64(1).u32(5).u64(1).u32(7);
  EXPECT_EQ(python_hash(both), f.python_hash());
  Feed g;
  coin_feed(g).u64(0).u64(0);
  EXPECT_EQ(python_hash(none), g.python_hash());
  for (const CoinState& s : {none, both, created}) {
    check_reader_edges<CoinState>(wire_of(s));
    check_mutations<CoinState>(wire_of(s));
  }
}

TEST(CoinStateRecord, AbsentAndZeroHeightsDiffer) {
  // Height 0 is a real value: it writes 01 00000000 and prints Some(0), while an absent height
  // writes a single 00.
  const CoinState zero{example_coin(), std::nullopt, 0};
  const CoinState none{example_coin(), std::nullopt, std::nullopt};
  EXPECT_FALSE(zero == none);
  EXPECT_EQ(wire_of(zero), cat({kCoinWire, hx("00 01 00000000")}));
  EXPECT_NE(python_hash(zero), python_hash(none));
  EXPECT_EQ(to_text(zero), "CoinState { coin: " + kCoinText + ", spent_height: None, created_height: Some(0) }");
  // The largest u32 has no special meaning either and is written in full behind its tag.
  const CoinState max{example_coin(), 0xFFFFFFFFu, std::nullopt};
  EXPECT_EQ(wire_of(max), cat({kCoinWire, hx("01 ffffffff 00")}));
}

TEST(CoinStateRecord, ReaderErrors) {
  // The input stops at the bad tag, yet the message names the tag and not the missing rest, so the
  // tag is judged as soon as it is read.
  EXPECT_EQ(parse_error<CoinState>(cat({kCoinWire, hx("02")})), "invalid optional encoding");
  EXPECT_EQ(parse_error<CoinState>(cat({kCoinWire, hx("00 02")})), "invalid optional encoding");
  EXPECT_EQ(parse_error<CoinState>(cat({kCoinWire, hx("01 000000")})), "unexpected end of buffer");
  // Both tags are valid and the record is complete, but one byte is left over. Parsing has to use
  // up the whole input, so a longer buffer is an error and not a prefix match.
  EXPECT_EQ(parse_error<CoinState>(cat({kCoinWire, hx("0000 00")})), "input buffer too large");
}

// --- ProofOfSpace -------------------------------------------------------------------------------

ProofOfSpace example_pos() {
  // The pool key is absent and the contract hash present, so the two neighbouring optionals have
  // different tags and a mix-up would be visible. The default public key is the identity.
  return ProofOfSpace{fixed<32>(0x11), std::nullopt, fixed<32>(0x22), bls::PublicKey(), 32, Bytes{1, 2, 3}};
}

TEST(ProofOfSpaceRecord, WorkedExample) {
  const ProofOfSpace pos = example_pos();
  const Wire wire = cat({fill(32, 0x11), hx("00 01"), fill(32, 0x22), kIdentityG1, hx("20 00000003 010203")});
  // The parts are 32 for the challenge, 1 for the absent key, 33 for the present hash, 48 for the
  // plot key, 1 for the size, and 4 + 3 for the proof.
  EXPECT_EQ(wire.size(), 122u);
  EXPECT_EQ(wire_of(pos), wire);
  EXPECT_EQ(to_text(pos), "ProofOfSpace { challenge: " + rep("11", 32) + ", pool_public_key: None, " +
                              "pool_contract_puzzle_hash: Some(" + rep("22", 32) + "), plot_public_key: c0" +
                              rep("0", 94) + ", size: 32, proof: 010203 }");
  // The words 0 and 1 next to each other are the tags of the two optionals. The plot key goes in
  // raw, while the hashes and the proof carry a length word.
  const int64_t h = Feed()
                        .bytes(fill(32, 0x11))
                        .u64(0)
                        .u64(1)
                        .bytes(fill(32, 0x22))
                        .raw(kIdentityG1)
                        .u8(32)
                        .bytes(hx("010203"))
                        .python_hash();
  EXPECT_EQ(python_hash(pos), h);
  check_reader_edges<ProofOfSpace>(wire);
  check_mutations<ProofOfSpace>(wire);
}

TEST(ProofOfSpaceRecord, SmallestAndFullest) {
  ProofOfSpace small = example_pos();
  small.pool_contract_puzzle_hash.reset();
  small.proof = Bytes{};
  const Wire wire = cat({fill(32, 0x11), hx("00 00"), kIdentityG1, hx("20 00000000")});
  // Without both optionals and the proof bytes, 32 + 2 + 48 + 1 + 4 = 87 bytes remain.
  EXPECT_EQ(wire.size(), 87u);
  EXPECT_EQ(wire_of(small), wire);
  EXPECT_TRUE(to_text(small).ends_with(", size: 32, proof:  }"));
  check_reader_edges<ProofOfSpace>(wire);

  ProofOfSpace full = example_pos();
  full.pool_public_key = bls::PublicKey::generator();
  full.plot_public_key = bls::PublicKey::generator();
  const Wire full_wire = wire_of(full);
  // With all fields present the record takes 167 bytes apart from the proof contents, here three
  // bytes.
  EXPECT_EQ(full_wire.size(), 167u + 3u);
  check_reader_edges<ProofOfSpace>(full_wire);
  // the presence tag alone changes the feed
  ProofOfSpace no_pool = full;
  no_pool.pool_public_key.reset();
  EXPECT_NE(python_hash(full), python_hash(no_pool));
}

TEST(ProofOfSpaceRecord, ReaderErrors) {
  const Wire head = fill(32, 0x11);
  EXPECT_EQ(parse_error<ProofOfSpace>(cat({head, hx("02")})), "invalid optional encoding");
  EXPECT_EQ(parse_error<ProofOfSpace>(cat({head, hx("00 02"), fill(32, 0x22)})), "invalid optional encoding");
  const Wire tail = hx("20 00000000");
  const std::string off = "PublicKey is invalid (BLST ERROR: BLST_POINT_NOT_ON_CURVE)";
  // Each bad key is placed once as the plot key and once as the pool key, so the curve and
  // subgroup checks must also run for a key inside an optional.
  for (const Wire& key : {bad_g1(BadPoint::OffCurve), bad_g1(BadPoint::OutsideSubgroup)}) {
    EXPECT_EQ(parse_error<ProofOfSpace>(cat({head, hx("00 00"), key, tail})), off);  // plot key
    EXPECT_EQ(parse_error<ProofOfSpace>(cat({head, hx("01"), key, hx("00"), kIdentityG1, tail})), off);  // pool key
  }
  // An all-zero key is refused on its leading bits before any curve check, hence the different
  // message. The next case sets the infinity flag but ends in 01, and the encoding of infinity
  // must have zeros after its first byte.
  EXPECT_EQ(parse_error<ProofOfSpace>(cat({head, hx("00 00"), fill(48, 0), tail})),
            "Given G1 non-infinity element must start with 0b10");
  EXPECT_EQ(parse_error<ProofOfSpace>(cat({head, hx("00 00"), hx("c0"), fill(46, 0), hx("01"), tail})),
            "Given G1 infinity element must be canonical");
  // a proof count past the end
  EXPECT_EQ(parse_error<ProofOfSpace>(cat({head, hx("00 00"), kIdentityG1, hx("20 00000004 010203")})),
            "unexpected end of buffer");
}

TEST(ProofOfSpaceRecord, UncheckedKeyIsWrittenAsIsAndRefusedOnRead) {
  // Builds a record that normal parsing would refuse. Writing does not check the key, so such a
  // record can be serialised but not read back, and code that uses the unchecked constructor
  // cannot rely on a round trip.
  const Wire key = bad_g1(BadPoint::OutsideSubgroup);
  auto unchecked = bls::PublicKey::from_bytes_unchecked(std::span<const uint8_t, 48>(key.data(), 48));
  ASSERT_TRUE(unchecked.ok());
  ProofOfSpace pos = example_pos();
  pos.plot_public_key = *unchecked;
  const Wire wire = wire_of(pos);
  // The key sits at offset 66, after the challenge (32), the absent pool key (1) and the present
  // contract hash (33), and ends at 66 + 48 = 114.
  EXPECT_EQ(Wire(wire.begin() + 66, wire.begin() + 114), key);
  EXPECT_EQ(parse_error<ProofOfSpace>(wire), "PublicKey is invalid (BLST ERROR: BLST_POINT_NOT_ON_CURVE)");
}

// --- ClassgroupElement, VDFInfo, VDFProof -------------------------------------------------------

TEST(ClassgroupElementRecord, DefaultElementAndPadding) {
  const ClassgroupElement d = ClassgroupElement::default_element();
  const Wire wire = cat({hx("08"), fill(99, 0)});
  EXPECT_EQ(wire_of(d), wire);
  EXPECT_EQ(ClassgroupElement::kSize, 100u);
  EXPECT_EQ(to_text(d), "ClassgroupElement { data: 08" + rep("0", 198) + " }");
  // Both fixed values come from outside this code: the digest is hashlib.sha256 of the wire form,
  // and the hash is what CPython 3.11 started with PYTHONHASHSEED=0 gives hash() of the feed
  // bytes (u64 LE 100, then the wire form), its own SipHash-1-3 with zero keys.
  EXPECT_EQ(digest_hex(get_hash(d)), "a31094bbafbecfceccbfb1f5065ef6194d4f8fae39e88e040b2d4c2b3a292776");
  EXPECT_EQ(python_hash(d), Feed().bytes(wire).python_hash());
  EXPECT_EQ(python_hash(d), 7085943269213531713);
  check_reader_edges<ClassgroupElement>(wire);

  // Inputs up to 100 bytes are accepted and filled with zeros at the end; 101 bytes give no
  // element instead of a cut one. Empty input yields 100 zero bytes, which is not the default
  // element with its leading 08.
  struct Case {
    size_t n;
    bool ok;
  };
  for (const Case c : {Case{0, true}, Case{2, true}, Case{99, true}, Case{100, true}, Case{101, false}}) {
    Wire in(c.n);
    // The bytes count up from 1, so no input byte is zero and the padding can be told apart from
    // the data. For a length of 2 the result is 01 02 and 98 zeros.
    for (size_t i = 0; i < c.n; ++i) in[i] = uint8_t(i + 1);
    auto e = ClassgroupElement::padded(in);
    ASSERT_EQ(e.has_value(), c.ok) << c.n;
    if (!e) continue;
    Wire expect = in;
    expect.resize(100, 0);
    EXPECT_EQ(wire_of(*e), expect) << c.n;
  }
}

TEST(VdfRecords, VdfInfoVectors) {
  // The 40 zero bytes expected below are the 32-byte challenge and the eight-byte iteration count,
  // directly followed by the element.
  const VDFInfo zero{Bytes32{}, 0, ClassgroupElement::default_element()};
  EXPECT_EQ(wire_of(zero), cat({fill(40, 0), hx("08"), fill(99, 0)}));
  const VDFInfo info{fixed<32>(0xab), 1000, ClassgroupElement::default_element()};
  EXPECT_EQ(to_text(info), "VDFInfo { challenge: " + rep("ab", 32) +
                               ", number_of_iterations: 1000, output: ClassgroupElement { data: 08" + rep("0", 198) +
                               " } }");
  const Wire data = cat({hx("08"), fill(99, 0)});
  // The element has a fixed size and no length on the wire, but the feed puts the word 100 in
  // front of it, as it does for any byte field passed to bytes().
  EXPECT_EQ(python_hash(info), Feed().bytes(fill(32, 0xab)).u64(1000).bytes(data).python_hash());
  const VDFInfo max{fixed<32>(1), UINT64_MAX, ClassgroupElement::default_element()};
  EXPECT_EQ(wire_of(max), cat({fill(32, 1), hx("ffffffffffffffff"), data}));
  check_reader_edges<VDFInfo>(wire_of(info));
  check_mutations<VDFInfo>(wire_of(info));
}

TEST(VdfRecords, VdfProofVectors) {
  // The proofs vary the witness length and the flag, so the flag is found at different offsets:
  // behind two witness bytes in one and directly behind the count in the other.
  const VDFProof two{0, Bytes{1, 2}, false};
  const VDFProof empty{0, Bytes{}, true};
  EXPECT_EQ(to_text(two), "VDFProof { witness_type: 0, witness: 0102, normalized_to_identity: false }");
  EXPECT_EQ(to_text(empty), "VDFProof { witness_type: 0, witness: , normalized_to_identity: true }");
  EXPECT_EQ(wire_of(two), hx("00 00000002 0102 00"));
  EXPECT_EQ(wire_of(empty), hx("00 00000000 01"));
  const VDFProof typed{7, Bytes{0xaa}, true};
  // The flag is fed as one byte, 1 for true, and the witness type as one byte too.
  EXPECT_EQ(python_hash(typed), Feed().u8(7).bytes(hx("aa")).u8(1).python_hash());
  VDFProof flipped = two;
  flipped.normalized_to_identity = true;
  EXPECT_FALSE(flipped == two);
  EXPECT_NE(get_hash(flipped), get_hash(two));
  for (const VDFProof& p : {two, empty, typed}) {
    check_reader_edges<VDFProof>(wire_of(p));
    check_mutations<VDFProof>(wire_of(p));
  }
  EXPECT_EQ(parse_error<VDFProof>(hx("00 00000000 02")), "invalid bool encoding");
  // The count of 3 takes in 0102 and the 00 that was meant as the flag, so the witness itself is
  // complete and the input ends where the flag should be.
  EXPECT_EQ(parse_error<VDFProof>(hx("00 00000003 0102 00")), "unexpected end of buffer");
}

// --- PoolTarget ---------------------------------------------------------------------------------

TEST(PoolTargetRecord, WorkedExample) {
  PoolTarget t{};
  // Bytes rising from 00 to 1f make a reversed or shifted hash visible, which a repeated fill
  // value would hide.
  for (size_t i = 0; i < 32; ++i) t.puzzle_hash[i] = uint8_t(i);
  t.max_height = 100;
  const Wire wire = hx("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f00000064");
  EXPECT_EQ(wire_of(t), wire);
  EXPECT_EQ(digest_hex(get_hash(t)), "65afe7e5ba0f64bea018de6304465429fa5e2e61e004318a37c0fa28f411fde1");
  EXPECT_EQ(to_text(t),
            "PoolTarget { puzzle_hash: 000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f, "
            "max_height: 100 }");
  EXPECT_EQ(python_hash(t), -984001791471081334);
  // The hash bytes can be taken from the wire form, but the height cannot: it is 00000064 there
  // and little-endian in the feed.
  EXPECT_EQ(python_hash(t), Feed().bytes(Wire(wire.begin(), wire.begin() + 32)).u32(100).python_hash());
  check_reader_edges<PoolTarget>(wire);
}

}  // namespace
}  // namespace zarn::core_test

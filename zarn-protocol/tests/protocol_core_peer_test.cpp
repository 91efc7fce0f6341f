// The protocol core records natively, part two: FeeRate, FeeEstimate, FeeEstimateGroup, the two
// enumerations, Message and Handshake, and the field lists of every core record.
#include "protocol_core_test_util.h"

#include <map>
#include <sstream>

namespace zarn::core_test {
namespace {

// --- fee rates and estimates --------------------------------------------------------------------

TEST(FeeRecords, WorkedExamples) {
  // The rate is checked in four forms: wire bytes, digest, text and Python hash. On the wire an
  // integer is big-endian at its full width, so 5 becomes seven zero bytes and 05, with no framing
  // around the record.
  const FeeRate rate{5};
  EXPECT_EQ(wire_of(rate), hx("0000000000000005"));
  EXPECT_EQ(digest_hex(get_hash(rate)), "5dee4dd60ff8d0ba9900fe91e90e0dcf65f0570d42c431f727d0300dd70dc431");
  EXPECT_EQ(to_text(rate), "FeeRate { velts_per_kesp_cost: 5 }");
  EXPECT_EQ(python_hash(rate), -2652361773392756964);
  // The hash is checked twice on purpose. The fixed number would expose a mistake that Feed and
  // the record code share, while the hand-built feed shows which fields go in and how wide each
  // one is.
  EXPECT_EQ(python_hash(rate), Feed().u64(5).python_hash());

  // An absent error costs one zero byte and the nested rate adds its eight bytes without a header,
  // so this estimate is 1 + 8 + 8 = 17 bytes long; 60 shows up as 3c.
  const FeeEstimate est{std::nullopt, 60, rate};
  EXPECT_EQ(wire_of(est), hx("00 000000000000003c 0000000000000005"));
  EXPECT_EQ(digest_hex(get_hash(est)), "58c1566f9fbc516d8bafec3e94b336e74b663a3bf85e7a6e11ef06dbd6d228a4");
  const std::string est_text = "FeeEstimate { error: None, time_target: 60, estimated_fee_rate: FeeRate { "
                               "velts_per_kesp_cost: 5 } }";
  EXPECT_EQ(to_text(est), est_text);
  EXPECT_EQ(python_hash(est), 5923850008830915117);
  // The presence tag is one byte on the wire but a u64 word in the feed, so the missing error
  // still contributes eight zero bytes to the hash.
  EXPECT_EQ(python_hash(est), Feed().u64(0).u64(60).u64(5).python_hash());

  // A present error writes tag 01, a u32 byte count and the text, so "busy" takes 1 + 4 + 4 bytes
  // and the whole estimate grows from 17 to 25.
  const FeeEstimate busy{"busy", 60, rate};
  EXPECT_EQ(wire_of(busy), hx("01 00000004 62757379 000000000000003c 0000000000000005"));
  EXPECT_EQ(to_text(busy), "FeeEstimate { error: Some(\"busy\"), time_target: 60, estimated_fee_rate: FeeRate { "
                           "velts_per_kesp_cost: 5 } }");
  EXPECT_EQ(python_hash(busy), -7460131333129445554);
  // Texts enter the feed without a length word and are closed by 0xFF instead, which is why text()
  // is used here and not bytes().
  EXPECT_EQ(python_hash(busy), Feed().u64(1).text("busy").u64(60).u64(5).python_hash());

  // A list is a count followed by its elements back to back. The group is therefore its own error
  // tag, the count 1 and the unchanged bytes of est: 1 + 4 + 17 = 22 bytes.
  const FeeEstimateGroup group{std::nullopt, {est}};
  EXPECT_EQ(wire_of(group), cat({hx("00 00000001"), wire_of(est)}));
  EXPECT_EQ(digest_hex(get_hash(group)), "186af51fa94b5040a2640786aca1bdcc233149ab6310e3a35d8641f9f85562d0");
  EXPECT_EQ(to_text(group), "FeeEstimateGroup { error: None, estimates: [" + est_text + "] }");
  EXPECT_EQ(python_hash(group), 2943077568918687683);
  // The words are, in order, the group's absent error, the list count, then the estimate's absent
  // error, time and rate. The count is a u64 here although the wire stores it in four bytes.
  EXPECT_EQ(python_hash(group), Feed().u64(0).u64(1).u64(0).u64(60).u64(5).python_hash());

  const FeeEstimateGroup empty{};
  EXPECT_EQ(wire_of(empty), hx("00 00000000"));
  EXPECT_EQ(to_text(empty), "FeeEstimateGroup { error: None, estimates: [] }");
  EXPECT_EQ(python_hash(empty), 8556445246977061536);

  // This group puts a text, a count of two and both shapes of estimate into one buffer, so the
  // checks below meet present and absent tags as well as elements of different lengths (25 and 17
  // bytes).
  const FeeEstimateGroup mixed{"stale", {busy, est}};
  check_reader_edges<FeeRate>(wire_of(rate));
  check_reader_edges<FeeEstimate>(wire_of(est));
  check_reader_edges<FeeEstimate>(wire_of(busy));
  check_reader_edges<FeeEstimateGroup>(wire_of(group));
  check_reader_edges<FeeEstimateGroup>(wire_of(empty));
  check_reader_edges<FeeEstimateGroup>(wire_of(mixed));
  check_mutations<FeeEstimateGroup>(wire_of(mixed));
}

// A present but empty text must survive as a value of its own. Both estimates print and hash
// differently although neither carries any error characters, so code that tests the text for
// emptiness instead of the optional for presence would break this.
TEST(FeeRecords, EmptyErrorTextIsNotAbsent) {
  const FeeEstimate empty{"", 60, FeeRate{5}};
  const FeeEstimate none{std::nullopt, 60, FeeRate{5}};
  EXPECT_EQ(wire_of(empty), hx("01 00000000 000000000000003c 0000000000000005"));
  EXPECT_FALSE(empty == none);
  // The empty text still leaves its 0xFF in the feed after the tag word 1, whereas an absent error
  // would leave just the word 0.
  EXPECT_EQ(python_hash(empty), Feed().u64(1).text("").u64(60).u64(5).python_hash());
  EXPECT_TRUE(to_text(empty).starts_with("FeeEstimate { error: Some(\"\"), "));
}

TEST(FeeRecords, ErrorTextEscapes) {
  // The text mixes characters that need escaping with plain letters. Quote, backslash, tab,
  // newline and carriage return are escaped in the text form, but the single quote stays as it is
  // because the output is delimited by double quotes.
  const FeeEstimate e{"a\"b\\c\td\ne'f\rg", 1, FeeRate{2}};
  EXPECT_TRUE(to_text(e).starts_with("FeeEstimate { error: Some(\"a\\\"b\\\\c\\td\\ne'f\\rg\"), ")) << to_text(e);
  // the wire form holds the text unescaped
  const Wire wire = wire_of(e);
  // The text starts at offset 5, after one tag byte and the four-byte length, and runs for 13
  // bytes: seven letters and six special characters, one byte each.
  EXPECT_EQ(Wire(wire.begin() + 5, wire.begin() + 5 + 13), Wire({'a', '"', 'b', '\\', 'c', '\t', 'd', '\n', 'e', '\'',
                                                                 'f', '\r', 'g'}));
}

TEST(FeeRecords, ReaderErrors) {
  const Wire est = hx("00 000000000000003c 0000000000000005");
  // The count of 1 is honest, but the last byte of the estimate is cut off, so the failure comes
  // from the nested rate and has to travel up through the estimate and the list.
  EXPECT_EQ(parse_error<FeeEstimateGroup>(cat({hx("00 00000001"), Wire(est.begin(), est.end() - 1)})),
            "unexpected end of buffer");
  EXPECT_EQ(parse_error<FeeEstimateGroup>(cat({hx("02 00000001"), est})), "invalid optional encoding");
  // The estimate's own tag is skipped with begin() + 1 and replaced by 02, so the same message
  // must come from an optional inside a list element, not just from the group's own error as in
  // the case before.
  EXPECT_EQ(parse_error<FeeEstimateGroup>(cat({hx("00 00000001 02"), Wire(est.begin() + 1, est.end())})),
            "invalid optional encoding");
  // The bytes c3 28 are malformed UTF-8: c3 opens a two-byte sequence and 28 is not a continuation
  // byte. The length 2 fits the input, so the refusal comes from the encoding and not from the
  // size.
  EXPECT_EQ(parse_error<FeeEstimateGroup>(hx("01 00000002 c328 00000000")), "invalid string encoding");
  EXPECT_EQ(parse_error<FeeEstimate>(hx("01 00000002 c328 000000000000003c 0000000000000005")),
            "invalid string encoding");
  EXPECT_EQ(parse_error<FeeEstimate>(hx("01 00000005 62757379")), "unexpected end of buffer");
  // A count of about four billion with no elements behind it must fail before anything is
  // allocated. A reader that reserved space from the declared count would break the zero-byte
  // check.
  auto a = measure_failed_parse<FeeEstimateGroup>(hx("00 ffffffff"), "unexpected end of buffer");
  EXPECT_EQ(a.bytes, 0u);
  // Two estimates are readable before the input ends, so some allocation is expected. The limits
  // follow the elements really read, with room for the vector to grow in steps, and stay far below
  // what the declared count would need.
  auto b = measure_failed_parse<FeeEstimateGroup>(cat({hx("00 ffffffff"), est, est}), "unexpected end of buffer");
  EXPECT_LE(b.largest, 8 * sizeof(FeeEstimate));
  EXPECT_LE(b.bytes, 64 * sizeof(FeeEstimate));
}

// --- the enumerations ---------------------------------------------------------------------------

// The member list as the format publishes it ("code Name, ...").
constexpr std::string_view kMessageTypeList =
    "1 Handshake, 3 HarvesterHandshake, 5 NewProofOfSpace, 6 RequestSignatures, 7 RespondSignatures, 8 "
    "NewSignagePoint, 9 DeclareProofOfSpace, 10 RequestSignedValues, 11 SignedValues, 12 FarmingInfo, 13 "
    "NewPeakTimelord, 14 NewUnfinishedBlockTimelord, 15 NewInfusionPointVdf, 16 NewSignagePointVdf, 17 "
    "NewEndOfSubSlotVdf, 18 RequestCompactProofOfTime, 19 RespondCompactProofOfTime, 20 NewPeak, 21 NewTransaction, "
    "22 RequestTransaction, 23 RespondTransaction, 24 RequestProofOfWeight, 25 RespondProofOfWeight, 26 "
    "RequestBlock, 27 RespondBlock, 28 RejectBlock, 29 RequestBlocks, 30 RespondBlocks, 31 RejectBlocks, 32 "
    "NewUnfinishedBlock, 33 RequestUnfinishedBlock, 34 RespondUnfinishedBlock, 35 NewSignagePointOrEndOfSubSlot, 36 "
    "RequestSignagePointOrEndOfSubSlot, 37 RespondSignagePoint, 38 RespondEndOfSubSlot, 39 "
    "RequestMempoolTransactions, 40 RequestCompactVdf, 41 RespondCompactVdf, 42 NewCompactVdf, 43 RequestPeers, 44 "
    "RespondPeers, 45 RequestPuzzleSolution, 46 RespondPuzzleSolution, 47 RejectPuzzleSolution, 48 SendTransaction, "
    "49 TransactionAck, 50 NewPeakWallet, 51 RequestBlockHeader, 52 RespondBlockHeader, 53 RejectHeaderRequest, 54 "
    "RequestRemovals, 55 RespondRemovals, 56 RejectRemovalsRequest, 57 RequestAdditions, 58 RespondAdditions, 59 "
    "RejectAdditionsRequest, 60 RequestHeaderBlocks, 61 RejectHeaderBlocks, 62 RespondHeaderBlocks, 63 "
    "RequestPeersIntroducer, 64 RespondPeersIntroducer, 65 FarmNewBlock, 66 NewSignagePointHarvester, 67 "
    "RequestPlots, 68 RespondPlots, 69 CoinStateUpdate, 70 RegisterForPhUpdates, 71 RespondToPhUpdates, 72 "
    "RegisterForCoinUpdates, 73 RespondToCoinUpdates, 74 RequestChildren, 75 RespondChildren, 76 RequestSesInfo, 77 "
    "RespondSesInfo, 78 PlotSyncStart, 79 PlotSyncLoaded, 80 PlotSyncRemoved, 81 PlotSyncInvalid, 82 "
    "PlotSyncKeysMissing, 83 PlotSyncDuplicates, 84 PlotSyncDone, 85 PlotSyncResponse, 86 RequestBlockHeaders, 87 "
    "RejectBlockHeaders, 88 RespondBlockHeaders, 89 RequestFeeEstimates, 90 RespondFeeEstimates, 91 NoneResponse";

// Turns the list text into a map from code to name. A code that appears twice keeps its last name,
// and reading stops at the first pair that does not parse, so callers should check the size of the
// result.
std::map<int, std::string> parse_member_list(std::string_view list) {
  std::map<int, std::string> out;
  std::string s(list);
  // Commas become spaces so that stream extraction splits on them; otherwise "Handshake," would be
  // read with its comma and match no text form.
  for (char& c : s)
    if (c == ',') c = ' ';
  std::istringstream in(s);
  int code;
  std::string name;
  while (in >> code >> name) out[code] = name;
  return out;
}

// Tests an enumeration against its full list of members by trying all 256 byte values, so a member
// that is missing, misnamed or wrongly accepted shows up. The error, text, wire and hash forms are
// checked in the same pass.
template <typename E>
void check_enum(const std::map<int, std::string>& members) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int code = 0; code < 256; ++code) {
    const Wire one{uint8_t(code)};
    auto r = from_bytes<E>(one);
    const auto it = members.find(code);
    if (it == members.end()) {
      // ASSERT is needed here, since the next line reads the error and that has meaning only for a
      // failed result.
      ASSERT_FALSE(r.ok()) << code;
      EXPECT_EQ(r.error().message(), "invalid enum value") << code;
      EXPECT_FALSE(zarn_enum_valid(E{}, uint8_t(code)));
      continue;
    }
    ASSERT_TRUE(r.ok()) << code;
    EXPECT_EQ(uint8_t(*r), code);
    EXPECT_EQ(to_text(*r), it->second);
    EXPECT_EQ(wire_of(*r), one);
    // An enumeration goes into the feed as a single byte, unlike the tags of optionals and the
    // list counts, which are widened to u64.
    EXPECT_EQ(python_hash(*r), Feed().u8(uint8_t(code)).python_hash());
  }
  // Empty input has to be reported as a short buffer. It must not be confused with a bad code,
  // because there is no byte to judge.
  auto empty = from_bytes<E>(Wire{});
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().message(), "unexpected end of buffer");
}

TEST(Enumerations, CodesNamesAndRefusals) {
  const auto messages = parse_member_list(kMessageTypeList);
  // The codes run from 1 to 91 without 2 and 4, which makes 89. The count also guards the parser:
  // a list cut short or a repeated code would give a smaller map and leave check_enum testing
  // against the wrong set.
  EXPECT_EQ(messages.size(), 89u);
  check_enum<ProtocolMessageTypes>(messages);
  check_enum<NodeType>({{1, "FullNode"}, {2, "Harvester"}, {3, "Farmer"}, {4, "Timelord"},
                        {5, "Introducer"}, {6, "Wallet"}, {7, "DataLayer"}});
}

// --- Message ------------------------------------------------------------------------------------

TEST(MessageRecord, Vectors) {
  // RespondPeers has code 44, hence the leading 2C. The present id takes a tag and two bytes and
  // the data a four-byte count, so the message is 1 + 3 + 4 + 2 = 10 bytes.
  const Message example{ProtocolMessageTypes::RespondPeers, 5, Bytes{1, 2}};
  const Wire wire = hx("2C 01 0005 00000002 0102");
  EXPECT_EQ(wire_of(example), wire);
  EXPECT_EQ(to_text(example), "Message { msg_type: RespondPeers, id: Some(5), data: 0102 }");
  const int64_t h = Feed().u8(44).u64(1).u16(5).bytes(hx("0102")).python_hash();
  EXPECT_EQ(python_hash(example), h);
  EXPECT_EQ(h, -4874499187414376036);
  EXPECT_EQ(digest_hex(get_hash(example)), "d9f17d9e7f747aced03ba98d752ee2ea75761d6b823fb52b79ee7cdd63fcc7be");

  // The shortest message is six bytes: the type, an absent id and a zero count.
  const Wire small = hx("01 00 00000000");
  auto m = from_bytes<Message>(small);
  ASSERT_TRUE(m.ok());
  EXPECT_EQ(m->msg_type, ProtocolMessageTypes::Handshake);
  EXPECT_FALSE(m->id.has_value());
  EXPECT_EQ(m->data.size(), 0u);
  // Empty data prints as nothing at all, so the two spaces before the closing brace are part of
  // the expected form.
  EXPECT_EQ(to_text(*m), "Message { msg_type: Handshake, id: None, data:  }");

  // An id of 0 and no id are different messages. The first writes 01 0000 and feeds a tag word
  // plus a u16, the second writes a lone 00 and feeds just the tag word; the final u64(0) in both
  // feeds is the length of the empty data.
  const Message zero{ProtocolMessageTypes::NoneResponse, 0, Bytes{}};
  const Message absent{ProtocolMessageTypes::NoneResponse, std::nullopt, Bytes{}};
  EXPECT_FALSE(zero == absent);
  EXPECT_EQ(python_hash(zero), Feed().u8(91).u64(1).u16(0).u64(0).python_hash());
  EXPECT_EQ(python_hash(absent), Feed().u8(91).u64(0).u64(0).python_hash());
  EXPECT_EQ(wire_of(zero), hx("5b 01 0000 00000000"));

  for (const Wire& w : {wire, small, wire_of(zero)}) {
    check_reader_edges<Message>(w);
    check_mutations<Message>(w);
  }
}

TEST(MessageRecord, ReaderErrors) {
  // The values cover the gaps in the codes (0, 2 and 4), the first code past the end (0x5c is 92)
  // and the largest byte.
  for (uint8_t first : {0x00, 0x02, 0x04, 0x5c, 0xff}) {
    EXPECT_EQ(parse_error<Message>(cat({Wire{first}, hx("01 0005 00000002 0102")})), "invalid enum value");
    // With nothing after the type byte the error is still about the enum value, so the code is
    // checked before the id is read.
    EXPECT_EQ(parse_error<Message>(Wire{first}), "invalid enum value");
  }
  EXPECT_EQ(parse_error<Message>(hx("2C 02 0005 00000002 0102")), "invalid optional encoding");
  EXPECT_EQ(parse_error<Message>(hx("2C 01 00")), "unexpected end of buffer");
  // The data declares three bytes and two are left, so the payload itself is short.
  EXPECT_EQ(parse_error<Message>(hx("2C 00 00000003 0102")), "unexpected end of buffer");
  auto a = measure_failed_parse<Message>(hx("01 00 ffffffff 00"), "unexpected end of buffer");
  EXPECT_EQ(a.bytes, 0u);
}

// --- Handshake ----------------------------------------------------------------------------------

Handshake example_handshake() { return Handshake{"net", "1", "2", 8444, NodeType::FullNode, {{1, "1"}}}; }
// The parts add up to 31 bytes: texts of 7, 5 and 5 bytes with their length words, the port (20FC
// is 8444) in 2, the node type in 1, the capability count in 4, and one capability made of a u16
// and a 5-byte text.
const Wire kHandshakeWire = hx("00000003 6E6574 00000001 31 00000001 32 20FC 01 00000001 0001 00000001 31");

TEST(HandshakeRecord, Vectors) {
  const Handshake h = example_handshake();
  EXPECT_EQ(kHandshakeWire.size(), 31u);
  EXPECT_EQ(wire_of(h), kHandshakeWire);
  EXPECT_EQ(to_text(h),
            "Handshake { network_id: \"net\", protocol_version: \"1\", software_version: \"2\", server_port: 8444, "
            "node_type: FullNode, capabilities: [(1, \"1\")] }");
  // The word u64(1) is the number of capabilities, and each pair then follows as a u16 and a text
  // with no extra marker around it.
  const int64_t ph =
      Feed().text("net").text("1").text("2").u16(8444).u8(1).u64(1).u16(1).text("1").python_hash();
  EXPECT_EQ(python_hash(h), ph);
  EXPECT_EQ(ph, 4738513302381453313);
  EXPECT_EQ(digest_hex(get_hash(h)), "fc77179a88f88cea06146404b67f8eabe923d1e5fcc619068b967d2063cc1a0d");

  // Three empty texts take 12 bytes, the port 2, the node type 1 and the empty list 4. The node
  // type is 01 because 0 is not a member, so an all-zero buffer would be refused.
  const Wire minimal = hx("00000000 00000000 00000000 0000 01 00000000");
  EXPECT_EQ(minimal.size(), 19u);
  auto m = from_bytes<Handshake>(minimal);
  ASSERT_TRUE(m.ok());
  EXPECT_TRUE(*m == (Handshake{"", "", "", 0, NodeType::FullNode, {}}));
  EXPECT_EQ(to_text(*m),
            "Handshake { network_id: \"\", protocol_version: \"\", software_version: \"\", server_port: 0, "
            "node_type: FullNode, capabilities: [] }");

  const Handshake two{"mainnet", "0.0.36", "2.4.1", 65535, NodeType::DataLayer, {{1, "1"}, {2, "a b"}}};
  // Swapping the two capabilities must change both equality and hash: the list is an ordered
  // sequence, not a set.
  Handshake swapped = two;
  std::swap(swapped.capabilities[0], swapped.capabilities[1]);
  EXPECT_FALSE(two == swapped);
  EXPECT_NE(python_hash(two), python_hash(swapped));
  EXPECT_TRUE(to_text(two).ends_with("server_port: 65535, node_type: DataLayer, capabilities: [(1, \"1\"), (2, \"a b\")] }"));

  for (const Wire& w : {kHandshakeWire, minimal, wire_of(two)}) {
    check_reader_edges<Handshake>(w);
    check_mutations<Handshake>(w);
  }
}

TEST(HandshakeRecord, ReaderErrors) {
  for (uint8_t node : {0x00, 0x08, 0xff}) {
    Wire w = hx("00000000 00000000 00000000 0000 01 00000000");
    // Offset 14 is the node type, after three four-byte lengths and the two-byte port.
    w[14] = node;
    EXPECT_EQ(parse_error<Handshake>(w), "invalid enum value");
    // refused before the capabilities are read
    EXPECT_EQ(parse_error<Handshake>(Wire(w.begin(), w.begin() + 15)), "invalid enum value");
  }
  EXPECT_EQ(parse_error<Handshake>(hx("00000002 c328 00000000 00000000 0000 01 00000000")), "invalid string encoding");
  EXPECT_EQ(parse_error<Handshake>(hx("00000000 00000000 00000003 eda080 0000 01 00000000")),
            "invalid string encoding");  // an encoded surrogate
  EXPECT_EQ(parse_error<Handshake>(hx("00000000 00000000 00000000 0000 01 00000001 0001 00000002 c328")),
            "invalid string encoding");
  // The capability's text claims nine bytes and one remains, so the length check inside a list
  // element is what fails.
  EXPECT_EQ(parse_error<Handshake>(hx("00000000 00000000 00000000 0000 01 00000001 0001 00000009 31")),
            "unexpected end of buffer");
  auto a = measure_failed_parse<Handshake>(hx("00000000 00000000 00000000 0000 01 ffffffff"),
                                           "unexpected end of buffer");
  EXPECT_EQ(a.bytes, 0u);
  // One capability is complete and the second stops after its number, so the reader has done real
  // work before it fails. The limit of 1024 bytes allows for that element but not for storage
  // sized by the count.
  auto b = measure_failed_parse<Handshake>(hx("00000000 00000000 00000000 0000 01 ffffffff 0001 00000001 31 0002"),
                                           "unexpected end of buffer");
  EXPECT_LE(b.bytes, 1024u);
}

// The same value is used as the network id and inside a capability, so a text at the top level and
// one nested in a pair within a list must be escaped alike.
TEST(HandshakeRecord, TextEscapes) {
  struct Case {
    std::string value;
    std::string shown;
  };
  // The first value needs an explicit length of 3, because a plain literal would end at its zero
  // byte. Characters that are invisible or combine with their neighbour appear as their code point
  // in hex without leading zeros, while printable non-ASCII text passes through unchanged.
  const Case cases[] = {
      {std::string("a\0b", 3), "\"a\\0b\""},
      {"\t\n\r\"\\'", "\"\\t\\n\\r\\\"\\\\'\""},
      {"\x07\x1b\x7f", "\"\\u{7}\\u{1b}\\u{7f}\""},
      {"\xc2\x85", "\"\\u{85}\""},                       // C1 control
      {"e\xcc\x81", "\"e\\u{301}\""},                    // combining acute accent
      {"\xe2\x80\x8b\xe2\x80\xa8", "\"\\u{200b}\\u{2028}\""},  // zero-width space, line separator
      {"\xef\xbb\xbf", "\"\\u{feff}\""},                 // byte order mark
      {"caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80\""},  // printable
  };
  for (const Case& c : cases) {
    const Handshake h{c.value, "", "", 0, NodeType::Wallet, {{9, c.value}}};
    const std::string text = to_text(h);
    EXPECT_EQ(text, "Handshake { network_id: " + c.shown +
                        ", protocol_version: \"\", software_version: \"\", server_port: 0, node_type: Wallet, "
                        "capabilities: [(9, " +
                        c.shown + ")] }")
        << c.shown;
    // The hash takes the raw value, not the escaped one, so a change to the text form must leave
    // it alone.
    EXPECT_EQ(python_hash(h), Feed().text(c.value).text("").text("").u16(0).u8(6).u64(1).u16(9).text(c.value).python_hash());
  }
}

// --- the field lists ----------------------------------------------------------------------------

template <typename T>
std::vector<std::string> names() {
  // The views are copied into strings so that the result can be compared directly with a vector of
  // strings and printed when a test fails.
  std::vector<std::string> out;
  for (std::string_view n : field_names<T>()) out.emplace_back(n);
  return out;
}

// Comparing whole vectors fixes the number, spelling and order of the fields. Moving a member in a
// record will fail here even when its neighbours have the same type and the wire size stays equal.
TEST(FieldLists, DeclarationOrder) {
  using V = std::vector<std::string>;
  EXPECT_EQ(names<SpendBundle>(), (V{"coin_spends", "aggregated_signature"}));
  EXPECT_EQ(names<CoinState>(), (V{"coin", "spent_height", "created_height"}));
  EXPECT_EQ(names<ProofOfSpace>(), (V{"challenge", "pool_public_key", "pool_contract_puzzle_hash", "plot_public_key",
                                      "size", "proof"}));
  EXPECT_EQ(names<ClassgroupElement>(), (V{"data"}));
  EXPECT_EQ(names<VDFInfo>(), (V{"challenge", "number_of_iterations", "output"}));
  EXPECT_EQ(names<VDFProof>(), (V{"witness_type", "witness", "normalized_to_identity"}));
  EXPECT_EQ(names<PoolTarget>(), (V{"puzzle_hash", "max_height"}));
  EXPECT_EQ(names<FeeRate>(), (V{"velts_per_kesp_cost"}));
  EXPECT_EQ(names<FeeEstimate>(), (V{"error", "time_target", "estimated_fee_rate"}));
  EXPECT_EQ(names<FeeEstimateGroup>(), (V{"error", "estimates"}));
  EXPECT_EQ(names<Message>(), (V{"msg_type", "id", "data"}));
  EXPECT_EQ(names<Handshake>(), (V{"network_id", "protocol_version", "software_version", "server_port", "node_type",
                                   "capabilities"}));
}

}  // namespace
}  // namespace zarn::core_test

// The peer protocol's envelope: the message and node type enumerations, Message and Handshake.
//
// ProtocolMessageTypes holds the codes 1, 3 and 5..91; NodeType the codes 1..7. A byte outside a
// set is refused wherever a value enters (wire, Python, JSON) with InvalidEnumValue; the text form
// of a value is its name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "zarn/protocol/bytes.h"
#include "zarn/traits/enums.h"

namespace zarn {

// Values are wire codes, so a member must never be renumbered. A new code also needs the range in
// zarn_enum_valid and the name table in zarn_protocol.cpp extended, because neither is derived
// from this list.
enum class ProtocolMessageTypes : uint8_t {
  Handshake = 1,
  HarvesterHandshake = 3,
  NewProofOfSpace = 5,
  RequestSignatures = 6,
  RespondSignatures = 7,
  NewSignagePoint = 8,
  DeclareProofOfSpace = 9,
  RequestSignedValues = 10,
  SignedValues = 11,
  FarmingInfo = 12,
  NewPeakTimelord = 13,
  NewUnfinishedBlockTimelord = 14,
  NewInfusionPointVdf = 15,
  NewSignagePointVdf = 16,
  NewEndOfSubSlotVdf = 17,
  RequestCompactProofOfTime = 18,
  RespondCompactProofOfTime = 19,
  NewPeak = 20,
  NewTransaction = 21,
  RequestTransaction = 22,
  RespondTransaction = 23,
  RequestProofOfWeight = 24,
  RespondProofOfWeight = 25,
  RequestBlock = 26,
  RespondBlock = 27,
  RejectBlock = 28,
  RequestBlocks = 29,
  RespondBlocks = 30,
  RejectBlocks = 31,
  NewUnfinishedBlock = 32,
  RequestUnfinishedBlock = 33,
  RespondUnfinishedBlock = 34,
  NewSignagePointOrEndOfSubSlot = 35,
  RequestSignagePointOrEndOfSubSlot = 36,
  RespondSignagePoint = 37,
  RespondEndOfSubSlot = 38,
  RequestMempoolTransactions = 39,
  RequestCompactVdf = 40,
  RespondCompactVdf = 41,
  NewCompactVdf = 42,
  RequestPeers = 43,
  RespondPeers = 44,
  RequestPuzzleSolution = 45,
  RespondPuzzleSolution = 46,
  RejectPuzzleSolution = 47,
  SendTransaction = 48,
  TransactionAck = 49,
  NewPeakWallet = 50,
  RequestBlockHeader = 51,
  RespondBlockHeader = 52,
  RejectHeaderRequest = 53,
  RequestRemovals = 54,
  RespondRemovals = 55,
  RejectRemovalsRequest = 56,
  RequestAdditions = 57,
  RespondAdditions = 58,
  RejectAdditionsRequest = 59,
  RequestHeaderBlocks = 60,
  RejectHeaderBlocks = 61,
  RespondHeaderBlocks = 62,
  RequestPeersIntroducer = 63,
  RespondPeersIntroducer = 64,
  FarmNewBlock = 65,
  NewSignagePointHarvester = 66,
  RequestPlots = 67,
  RespondPlots = 68,
  CoinStateUpdate = 69,
  RegisterForPhUpdates = 70,
  RespondToPhUpdates = 71,
  RegisterForCoinUpdates = 72,
  RespondToCoinUpdates = 73,
  RequestChildren = 74,
  RespondChildren = 75,
  RequestSesInfo = 76,
  RespondSesInfo = 77,
  PlotSyncStart = 78,
  PlotSyncLoaded = 79,
  PlotSyncRemoved = 80,
  PlotSyncInvalid = 81,
  PlotSyncKeysMissing = 82,
  PlotSyncDuplicates = 83,
  PlotSyncDone = 84,
  PlotSyncResponse = 85,
  RequestBlockHeaders = 86,
  RejectBlockHeaders = 87,
  RespondBlockHeaders = 88,
  RequestFeeEstimates = 89,
  RespondFeeEstimates = 90,
  NoneResponse = 91,
};

// The unnamed first argument only selects the overload. The cast back to uint8_t makes code 0 wrap
// to 255 and fail the range test, while 91 gives 90 and passes and 92 gives 91 and fails. The gaps
// at 2 and 4 need tests of their own.
constexpr bool zarn_enum_valid(ProtocolMessageTypes, uint8_t code) {
  return uint8_t(code - 1) <= 90 && code != 2 && code != 4;
}
// The value must be a member: the lookup does no check, so call zarn_enum_valid first on a raw
// byte.
std::string_view zarn_enum_name(ProtocolMessageTypes v);

enum class NodeType : uint8_t {
  FullNode = 1,
  Harvester = 2,
  Farmer = 3,
  Timelord = 4,
  Introducer = 5,
  Wallet = 6,
  DataLayer = 7,
};

// The members have no gaps, so one comparison is enough: 0 wraps to 255 and is refused, 7 gives 6
// and passes, 8 gives 7 and is refused.
constexpr bool zarn_enum_valid(NodeType, uint8_t code) { return uint8_t(code - 1) < 7; }
std::string_view zarn_enum_name(NodeType v);

}  // namespace zarn

// Both specialisations must come before Message and Handshake, whose records hold these enums; a
// specialisation declared after its first implicit use is ill-formed. The namespace is closed and
// reopened around them.
template <>
struct zarn::Streamable<zarn::ProtocolMessageTypes> : zarn::EnumStreamable<zarn::ProtocolMessageTypes> {};
template <>
struct zarn::Streamable<zarn::NodeType> : zarn::EnumStreamable<zarn::NodeType> {};

namespace zarn {

// The payload stays as raw bytes here, and msg_type is what tells a receiver which record to read
// them as. The id is optional, so an absent id and an id of 0 are different.
struct Message {
  // Starts at a real member because the enum has no member with value 0.
  ProtocolMessageTypes msg_type = ProtocolMessageTypes::Handshake;
  std::optional<uint16_t> id;
  Bytes data;
  ZARN_RECORD(Message, msg_type, id, data)
};

// Capabilities are number and text pairs in a plain list, so order and duplicates are kept.
struct Handshake {
  std::string network_id;
  std::string protocol_version;
  std::string software_version;
  uint16_t server_port = 0;
  NodeType node_type = NodeType::FullNode;
  std::vector<std::tuple<uint16_t, std::string>> capabilities;
  ZARN_RECORD(Handshake, network_id, protocol_version, software_version, server_port, node_type, capabilities)
};

}  // namespace zarn

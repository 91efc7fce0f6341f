/*
 * Gives the text names of message and node types by direct table lookup. Each table is indexed by
 * code minus one, so its order must follow the enum in the header: Handshake, code 1, is entry 0
 * and NoneResponse, code 91, is entry 90. The empty strings at entries 1 and 3 keep the later
 * names in step; removing one would shift each name after it.
 */
#include "zarn/protocol/zarn_protocol.h"

#include <array>

namespace zarn {

namespace {

// Indexed by code - 1; codes 2 and 4 are not members and have no name.
constexpr std::array<std::string_view, 91> kMessageTypeNames = {
    "Handshake", "", "HarvesterHandshake", "", "NewProofOfSpace", "RequestSignatures", "RespondSignatures",
    "NewSignagePoint", "DeclareProofOfSpace", "RequestSignedValues", "SignedValues", "FarmingInfo",
    "NewPeakTimelord", "NewUnfinishedBlockTimelord", "NewInfusionPointVdf", "NewSignagePointVdf",
    "NewEndOfSubSlotVdf", "RequestCompactProofOfTime", "RespondCompactProofOfTime", "NewPeak", "NewTransaction",
    "RequestTransaction", "RespondTransaction", "RequestProofOfWeight", "RespondProofOfWeight", "RequestBlock",
    "RespondBlock", "RejectBlock", "RequestBlocks", "RespondBlocks", "RejectBlocks", "NewUnfinishedBlock",
    "RequestUnfinishedBlock", "RespondUnfinishedBlock", "NewSignagePointOrEndOfSubSlot",
    "RequestSignagePointOrEndOfSubSlot", "RespondSignagePoint", "RespondEndOfSubSlot", "RequestMempoolTransactions",
    "RequestCompactVdf", "RespondCompactVdf", "NewCompactVdf", "RequestPeers", "RespondPeers",
    "RequestPuzzleSolution", "RespondPuzzleSolution", "RejectPuzzleSolution", "SendTransaction", "TransactionAck",
    "NewPeakWallet", "RequestBlockHeader", "RespondBlockHeader", "RejectHeaderRequest", "RequestRemovals",
    "RespondRemovals", "RejectRemovalsRequest", "RequestAdditions", "RespondAdditions", "RejectAdditionsRequest",
    "RequestHeaderBlocks", "RejectHeaderBlocks", "RespondHeaderBlocks", "RequestPeersIntroducer",
    "RespondPeersIntroducer", "FarmNewBlock", "NewSignagePointHarvester", "RequestPlots", "RespondPlots",
    "CoinStateUpdate", "RegisterForPhUpdates", "RespondToPhUpdates", "RegisterForCoinUpdates",
    "RespondToCoinUpdates", "RequestChildren", "RespondChildren", "RequestSesInfo", "RespondSesInfo",
    "PlotSyncStart", "PlotSyncLoaded", "PlotSyncRemoved", "PlotSyncInvalid", "PlotSyncKeysMissing",
    "PlotSyncDuplicates", "PlotSyncDone", "PlotSyncResponse", "RequestBlockHeaders", "RejectBlockHeaders",
    "RespondBlockHeaders", "RequestFeeEstimates", "RespondFeeEstimates", "NoneResponse",
};

// The size is fixed at 7, so an extra name fails to compile, but a missing one would leave an
// empty name at the end.
constexpr std::array<std::string_view, 7> kNodeTypeNames = {
    "FullNode", "Harvester", "Farmer", "Timelord", "Introducer", "Wallet", "DataLayer",
};

}  // namespace

// There is no bounds check, so v must already have passed zarn_enum_valid; a value of 0 would
// index outside the table. The returned view points at a string literal and stays valid for the
// life of the program.
std::string_view zarn_enum_name(ProtocolMessageTypes v) { return kMessageTypeNames[uint8_t(v) - 1]; }
// Same precondition with a range of 1 to 7: Wallet, code 6, reads entry 5.
std::string_view zarn_enum_name(NodeType v) { return kNodeTypeNames[uint8_t(v) - 1]; }

}  // namespace zarn

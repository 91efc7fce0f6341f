// The Python types of the wallet protocol messages, first part: puzzle solutions, transactions,
// peaks, removals, additions, sub-epoch summaries and fee estimates. The messages that hold header
// blocks or coin states are in classes_wallet2.cpp (two units keep each compile short).
#include "wallet_classes.h"
#include "protocol_classes.h"

ZARN_INSTANTIATE_CLASS(RequestPuzzleSolution)
ZARN_INSTANTIATE_CLASS(PuzzleSolutionResponse)
ZARN_INSTANTIATE_CLASS(RespondPuzzleSolution)
ZARN_INSTANTIATE_CLASS(RejectPuzzleSolution)
ZARN_INSTANTIATE_CLASS(SendTransaction)
ZARN_INSTANTIATE_CLASS(TransactionAck)
ZARN_INSTANTIATE_CLASS(NewPeakWallet)
ZARN_INSTANTIATE_CLASS(RequestBlockHeader)
ZARN_INSTANTIATE_CLASS(RejectHeaderRequest)
ZARN_INSTANTIATE_CLASS(RequestRemovals)
ZARN_INSTANTIATE_CLASS(RespondRemovals)
ZARN_INSTANTIATE_CLASS(RejectRemovalsRequest)
ZARN_INSTANTIATE_CLASS(RequestAdditions)
ZARN_INSTANTIATE_CLASS(RespondAdditions)
ZARN_INSTANTIATE_CLASS(RejectAdditionsRequest)
ZARN_INSTANTIATE_CLASS(RequestSesInfo)
ZARN_INSTANTIATE_CLASS(RespondSesInfo)
ZARN_INSTANTIATE_CLASS(RequestFeeEstimates)
ZARN_INSTANTIATE_CLASS(RespondFeeEstimates)

namespace zarn::py {

ZARN_DEFINE_ADD_CLASS(RequestPuzzleSolution)
ZARN_DEFINE_ADD_CLASS(PuzzleSolutionResponse)
ZARN_DEFINE_ADD_CLASS(RespondPuzzleSolution)
ZARN_DEFINE_ADD_CLASS(RejectPuzzleSolution)
ZARN_DEFINE_ADD_CLASS(SendTransaction)
ZARN_DEFINE_ADD_CLASS(TransactionAck)
ZARN_DEFINE_ADD_CLASS(NewPeakWallet)
ZARN_DEFINE_ADD_CLASS(RequestBlockHeader)
ZARN_DEFINE_ADD_CLASS(RejectHeaderRequest)
ZARN_DEFINE_ADD_CLASS(RequestRemovals)
ZARN_DEFINE_ADD_CLASS(RespondRemovals)
ZARN_DEFINE_ADD_CLASS(RejectRemovalsRequest)
ZARN_DEFINE_ADD_CLASS(RequestAdditions)
ZARN_DEFINE_ADD_CLASS(RespondAdditions)
ZARN_DEFINE_ADD_CLASS(RejectAdditionsRequest)
ZARN_DEFINE_ADD_CLASS(RequestSesInfo)
ZARN_DEFINE_ADD_CLASS(RespondSesInfo)
ZARN_DEFINE_ADD_CLASS(RequestFeeEstimates)
ZARN_DEFINE_ADD_CLASS(RespondFeeEstimates)

}  // namespace zarn::py

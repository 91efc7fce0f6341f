// The wallet protocol messages: the generated member set of each record.
#pragma once

#include "block_classes.h"
#include "zarn/binding/streamable_class.h"
#include "zarn/protocol/wallet_protocol.h"

template <>
struct zarn::py::ClassDef<zarn::RequestPuzzleSolution> : zarn::py::StreamableClass<zarn::RequestPuzzleSolution> {};
template <>
struct zarn::py::ClassDef<zarn::PuzzleSolutionResponse> : zarn::py::StreamableClass<zarn::PuzzleSolutionResponse> {};
template <>
struct zarn::py::ClassDef<zarn::RespondPuzzleSolution> : zarn::py::StreamableClass<zarn::RespondPuzzleSolution> {};
template <>
struct zarn::py::ClassDef<zarn::RejectPuzzleSolution> : zarn::py::StreamableClass<zarn::RejectPuzzleSolution> {};
template <>
struct zarn::py::ClassDef<zarn::SendTransaction> : zarn::py::StreamableClass<zarn::SendTransaction> {};
template <>
struct zarn::py::ClassDef<zarn::TransactionAck> : zarn::py::StreamableClass<zarn::TransactionAck> {};
template <>
struct zarn::py::ClassDef<zarn::NewPeakWallet> : zarn::py::StreamableClass<zarn::NewPeakWallet> {};
template <>
struct zarn::py::ClassDef<zarn::RequestBlockHeader> : zarn::py::StreamableClass<zarn::RequestBlockHeader> {};
template <>
struct zarn::py::ClassDef<zarn::RespondBlockHeader> : zarn::py::StreamableClass<zarn::RespondBlockHeader> {};
template <>
struct zarn::py::ClassDef<zarn::RejectHeaderRequest> : zarn::py::StreamableClass<zarn::RejectHeaderRequest> {};
template <>
struct zarn::py::ClassDef<zarn::RequestRemovals> : zarn::py::StreamableClass<zarn::RequestRemovals> {};
template <>
struct zarn::py::ClassDef<zarn::RespondRemovals> : zarn::py::StreamableClass<zarn::RespondRemovals> {};
template <>
struct zarn::py::ClassDef<zarn::RejectRemovalsRequest> : zarn::py::StreamableClass<zarn::RejectRemovalsRequest> {};
template <>
struct zarn::py::ClassDef<zarn::RequestAdditions> : zarn::py::StreamableClass<zarn::RequestAdditions> {};
template <>
struct zarn::py::ClassDef<zarn::RespondAdditions> : zarn::py::StreamableClass<zarn::RespondAdditions> {};
template <>
struct zarn::py::ClassDef<zarn::RejectAdditionsRequest> : zarn::py::StreamableClass<zarn::RejectAdditionsRequest> {};
template <>
struct zarn::py::ClassDef<zarn::RespondBlockHeaders> : zarn::py::StreamableClass<zarn::RespondBlockHeaders> {};
template <>
struct zarn::py::ClassDef<zarn::RejectBlockHeaders> : zarn::py::StreamableClass<zarn::RejectBlockHeaders> {};
template <>
struct zarn::py::ClassDef<zarn::RequestBlockHeaders> : zarn::py::StreamableClass<zarn::RequestBlockHeaders> {};
template <>
struct zarn::py::ClassDef<zarn::RequestHeaderBlocks> : zarn::py::StreamableClass<zarn::RequestHeaderBlocks> {};
template <>
struct zarn::py::ClassDef<zarn::RejectHeaderBlocks> : zarn::py::StreamableClass<zarn::RejectHeaderBlocks> {};
template <>
struct zarn::py::ClassDef<zarn::RespondHeaderBlocks> : zarn::py::StreamableClass<zarn::RespondHeaderBlocks> {};
template <>
struct zarn::py::ClassDef<zarn::RegisterForPhUpdates> : zarn::py::StreamableClass<zarn::RegisterForPhUpdates> {};
template <>
struct zarn::py::ClassDef<zarn::RespondToPhUpdates> : zarn::py::StreamableClass<zarn::RespondToPhUpdates> {};
template <>
struct zarn::py::ClassDef<zarn::RegisterForCoinUpdates> : zarn::py::StreamableClass<zarn::RegisterForCoinUpdates> {};
template <>
struct zarn::py::ClassDef<zarn::RespondToCoinUpdates> : zarn::py::StreamableClass<zarn::RespondToCoinUpdates> {};
template <>
struct zarn::py::ClassDef<zarn::CoinStateUpdate> : zarn::py::StreamableClass<zarn::CoinStateUpdate> {};
template <>
struct zarn::py::ClassDef<zarn::RequestChildren> : zarn::py::StreamableClass<zarn::RequestChildren> {};
template <>
struct zarn::py::ClassDef<zarn::RespondChildren> : zarn::py::StreamableClass<zarn::RespondChildren> {};
template <>
struct zarn::py::ClassDef<zarn::RequestSesInfo> : zarn::py::StreamableClass<zarn::RequestSesInfo> {};
template <>
struct zarn::py::ClassDef<zarn::RespondSesInfo> : zarn::py::StreamableClass<zarn::RespondSesInfo> {};
template <>
struct zarn::py::ClassDef<zarn::RequestFeeEstimates> : zarn::py::StreamableClass<zarn::RequestFeeEstimates> {};
template <>
struct zarn::py::ClassDef<zarn::RespondFeeEstimates> : zarn::py::StreamableClass<zarn::RespondFeeEstimates> {};

// Their type creators and JSON walks are instantiated once, beside add_class (classes_*.cpp).
ZARN_EXTERN_CLASS(RequestPuzzleSolution)
ZARN_EXTERN_CLASS(PuzzleSolutionResponse)
ZARN_EXTERN_CLASS(RespondPuzzleSolution)
ZARN_EXTERN_CLASS(RejectPuzzleSolution)
ZARN_EXTERN_CLASS(SendTransaction)
ZARN_EXTERN_CLASS(TransactionAck)
ZARN_EXTERN_CLASS(NewPeakWallet)
ZARN_EXTERN_CLASS(RequestBlockHeader)
ZARN_EXTERN_CLASS(RespondBlockHeader)
ZARN_EXTERN_CLASS(RejectHeaderRequest)
ZARN_EXTERN_CLASS(RequestRemovals)
ZARN_EXTERN_CLASS(RespondRemovals)
ZARN_EXTERN_CLASS(RejectRemovalsRequest)
ZARN_EXTERN_CLASS(RequestAdditions)
ZARN_EXTERN_CLASS(RespondAdditions)
ZARN_EXTERN_CLASS(RejectAdditionsRequest)
ZARN_EXTERN_CLASS(RespondBlockHeaders)
ZARN_EXTERN_CLASS(RejectBlockHeaders)
ZARN_EXTERN_CLASS(RequestBlockHeaders)
ZARN_EXTERN_CLASS(RequestHeaderBlocks)
ZARN_EXTERN_CLASS(RejectHeaderBlocks)
ZARN_EXTERN_CLASS(RespondHeaderBlocks)
ZARN_EXTERN_CLASS(RegisterForPhUpdates)
ZARN_EXTERN_CLASS(RespondToPhUpdates)
ZARN_EXTERN_CLASS(RegisterForCoinUpdates)
ZARN_EXTERN_CLASS(RespondToCoinUpdates)
ZARN_EXTERN_CLASS(CoinStateUpdate)
ZARN_EXTERN_CLASS(RequestChildren)
ZARN_EXTERN_CLASS(RespondChildren)
ZARN_EXTERN_CLASS(RequestSesInfo)
ZARN_EXTERN_CLASS(RespondSesInfo)
ZARN_EXTERN_CLASS(RequestFeeEstimates)
ZARN_EXTERN_CLASS(RespondFeeEstimates)

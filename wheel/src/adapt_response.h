// A machine error as the Python exception ValueError(message, hex of the serialized error node).
#pragma once

#include "veriz/allocator.h"
#include "veriz/node.h"
#include "zarn/binding/ref.h"

namespace zarn::py {

// Raises the exception and returns the failure. When the node is too large for the plain writer, the second argument is
// the empty str.
Err<PyFailure> adapt_response(const veriz::Allocator& a, const veriz::EvalErr& err);

}  // namespace zarn::py

// Fatal internal errors ("panics"): a broken invariant of a call, not a value error.
//
// Contract: panic() throws zarn::Panic carrying the text. Native code never catches it; the Python
// binding catches it at the boundary and raises the binding's PanicException with the same text,
// so it never unwinds through the interpreter. Use it only for errors a caller cannot recover from
// and valid input cannot reach (for example Bytes32::from_atom of an atom that is not 32 bytes).
#pragma once

#include <stdexcept>
#include <string>

namespace zarn {

class Panic : public std::runtime_error {
 public:
  explicit Panic(const std::string& what) : std::runtime_error(what) {}
};

[[noreturn]] inline void panic(const std::string& message) { throw Panic(message); }

}  // namespace zarn

#include "veriz/op_utils.h"

#include <gmp.h>


namespace veriz {

namespace detail {

zarn::Err<EvalErr> exact_count_error(NodePtr args, std::string_view name, size_t n) {
  std::string msg(name);
  msg += " takes exactly ";
  msg += std::to_string(n);
  msg += n == 1 ? " argument" : " arguments";
  return eval_err(args, std::move(msg));
}

zarn::Err<EvalErr> max_count_error(NodePtr args, std::string_view name, size_t n) {
  std::string msg(name);
  msg += " takes no more than ";
  msg += std::to_string(n);
  msg += " arguments";
  return eval_err(args, std::move(msg));
}

zarn::Err<EvalErr> named_error(NodePtr node, std::string_view name, std::string_view piece) {
  std::string msg(name);
  msg += piece;
  return eval_err(node, std::move(msg));
}

}  // namespace detail

namespace {

// r in little-endian byte order, the form it is published in for the scalar field.
constexpr uint8_t kGroupOrderLe[32] = {
    0x01, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0xfe, 0x5b, 0xfe, 0xff, 0x02, 0xa4, 0xbd, 0x53,
    0x05, 0xd8, 0xa1, 0x09, 0x08, 0xd8, 0x39, 0x33, 0x48, 0x7d, 0x9d, 0x29, 0x53, 0xa7, 0xed, 0x73,
};

}  // namespace

const Number& group_order() {
  // A function-local static: C++ guarantees one initialisation even under concurrent first use.
  static const Number r = [] {
    Number v;
    mpz_import(v.raw(), sizeof kGroupOrderLe, -1, 1, 0, 0, kGroupOrderLe);
    return v;
  }();
  return r;
}

Number reduce_mod_group_order(const Number& n) {
  Number out;
  // Floor remainder by a positive divisor is already non-negative.
  mpz_fdiv_r(out.raw(), n.raw(), group_order().raw());
  return out;
}

}  // namespace veriz

// Builds machine values for tests from a small text form:
//   ()            nil
//   (a b c)       a proper list; (a b . c) ends in c
//   0x0102        an atom with exactly these bytes (0x alone is the empty atom)
//   -5, 128       an integer in canonical atom form (128 is 00 80, 0 is empty)
//   {0}, {1}      the node given at that position in `subs`
//   #3:33         an atom of 33 bytes, every byte 03
#pragma once

#include <cctype>
#include <cstdlib>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "veriz/allocator.h"
#include "zarn/platform/hex.h"

namespace test_tree {

// Reads one text by recursive descent and builds its nodes in the given arena. parse() calls
// value() once and then insists that nothing but whitespace is left; value() calls itself for list
// items and dotted tails. All these calls share the cursor pos_, which only moves forward, so a
// builder serves a single parse. The text is viewed, not copied, and must outlive the builder.
class Builder {
 public:
  Builder(veriz::Allocator& a, std::string_view text, std::vector<veriz::NodePtr> subs)
      : a_(a), s_(text), subs_(std::move(subs)) {}

  veriz::NodePtr parse() {
    const veriz::NodePtr n = value();
    skip();
    if (pos_ != s_.size()) fail("trailing text");
    return n;
  }

 private:
  [[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + " at " + std::to_string(pos_) + " in " + std::string(s_));
  }
  void skip() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  // Turns an arena error, such as a reached limit, into the same exception as a syntax error, so
  // value() can nest its calls.
  veriz::NodePtr check(veriz::NodeResult r) {
    if (!r.ok()) fail("arena error");
    return *r;
  }
  veriz::NodePtr value() {
    skip();
    if (pos_ >= s_.size()) fail("unexpected end");
    const char c = s_[pos_];
    if (c == '(') {
      ++pos_;
      std::vector<veriz::NodePtr> items;
      veriz::NodePtr tail = veriz::kNil;
      for (;;) {
        skip();
        if (pos_ >= s_.size()) fail("unclosed list");
        if (s_[pos_] == ')') {
          ++pos_;
          break;
        }
        // The tail may be any value, even a list: (1 . (2)) builds the same tree as (1 2).
        if (s_[pos_] == '.' ) {
          ++pos_;
          tail = value();
          skip();
          if (pos_ >= s_.size() || s_[pos_] != ')') fail("expected ) after dotted tail");
          ++pos_;
          break;
        }
        items.push_back(value());
      }
      veriz::NodePtr out = tail;
      // Built from the last item backwards, since a pair needs its rest first: (1 2) makes (2 .
      // nil), then puts 1 before it. With no items the tail itself is returned, so () allocates
      // nothing.
      for (auto it = items.rbegin(); it != items.rend(); ++it) out = check(a_.new_pair(*it, out));
      return out;
    }
    const size_t start = pos_;
    while (pos_ < s_.size() && !std::isspace(static_cast<unsigned char>(s_[pos_])) && s_[pos_] != '(' &&
           s_[pos_] != ')')
      ++pos_;
    const std::string tok(s_.substr(start, pos_ - start));
    // Tested before the integer case, because std::stoll would read 0x0102 as 0 and stop at the x.
    if (tok.rfind("0x", 0) == 0) {
      auto bytes = zarn::hex_decode(tok.substr(2));
      if (!bytes) fail("bad hex");
      return check(a_.new_atom(*bytes));
    }
    if (tok.front() == '{') {
      // std::stoul stops at the closing brace, so "1}" reads as 1.
      const size_t i = std::stoul(tok.substr(1));
      if (i >= subs_.size()) fail("substitution out of range");
      return subs_[i];
    }
    if (tok.front() == '#') {
      const size_t colon = tok.find(':');
      // The byte is hexadecimal but the length is decimal: #10:20 is 20 bytes of 0x10.
      const auto byte = static_cast<uint8_t>(std::stoul(tok.substr(1, colon - 1), nullptr, 16));
      const size_t len = std::stoul(tok.substr(colon + 1));
      return check(a_.new_atom(std::vector<uint8_t>(len, byte)));
    }
    return check(a_.new_small_number(std::stoll(tok)));
  }

  veriz::Allocator& a_;
  std::string_view s_;
  std::vector<veriz::NodePtr> subs_;
  size_t pos_ = 0;
};

inline veriz::NodePtr build(veriz::Allocator& a, std::string_view text, std::vector<veriz::NodePtr> subs = {}) {
  return Builder(a, text, std::move(subs)).parse();
}

inline std::string atom_hex(const veriz::Allocator& a, veriz::NodePtr n) { return zarn::hex_encode(a.atom(n)); }

}  // namespace test_tree

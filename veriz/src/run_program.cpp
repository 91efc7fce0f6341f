#include "veriz/run_program.h"

#include <array>
#include <bit>
#include <cstdlib>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "veriz/op_utils.h"
#include "veriz/thread_cache.h"
#include "veriz/traverse_path.h"

namespace veriz {

namespace {

enum class InterpOp : uint8_t { Apply = 0, Cons = 1, ExitSoftfork = 2, EvalOperand = 3 };

struct SoftforkFrame {
  uint64_t expected_cost;  // the absolute running cost at which the guarded program must finish
  Checkpoint checkpoint;
  OperatorSet operator_set;
};

constexpr const char kCostExceeded[] = "cost exceeded";

}  // namespace

// Defined ahead of the interpreter, so that its failure path compiles it inline.
void attach_max_cost_to_cost_errors(EvalErr& err, NodePtr max_cost_node) noexcept {
  if (err.message == kCostExceeded) err.node = max_cost_node;
}

namespace {

inline bool is_one_byte(std::span<const uint8_t> b, uint8_t v) noexcept { return b.size() == 1 && b[0] == v; }

// A growable stack of trivially copyable entries: push checks capacity only, so the loop's pushes
// and pops stay a compare, a store and an increment. An empty Stack owns no buffer; movable so
// that a finished run can leave its buffer to the next run on the thread.
template <typename T>
class Stack {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  Stack() noexcept = default;
  Stack(Stack&& o) noexcept
      : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)), cap_(std::exchange(o.cap_, 0)) {}
  Stack& operator=(Stack&& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
    std::swap(cap_, o.cap_);
    return *this;
  }
  ~Stack() { std::free(data_); }

  // Empties the stack and makes room for at least `cap` entries.
  void reset(size_t cap) {
    size_ = 0;
    if (cap_ < cap) {
      std::free(data_);
      data_ = static_cast<T*>(std::malloc(cap * sizeof(T)));
      if (data_ == nullptr) fatal("out of memory for interpreter stack");
      cap_ = cap;
    }
  }
  size_t capacity_bytes() const noexcept { return cap_ * sizeof(T); }

  size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  void push(T v) {
    if (size_ == cap_) [[unlikely]]
      grow();
    data_[size_++] = v;
  }
  T pop() noexcept { return data_[--size_]; }
  T& back() noexcept { return data_[size_ - 1]; }
  T& operator[](size_t i) noexcept { return data_[i]; }
  void shrink(size_t n) noexcept { size_ = n; }

 private:
  [[gnu::noinline]] void grow() {
    const size_t cap = cap_ * 2;
    T* p = static_cast<T*>(std::realloc(data_, cap * sizeof(T)));
    if (p == nullptr) fatal("out of memory for interpreter stack");
    data_ = p;
    cap_ = cap;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
  size_t cap_ = 0;
};

// A stack taken from the thread's spares (slot Key) and given back when the run ends.
template <typename T, int Key>
class SpareStack : public Stack<T> {
 public:
  explicit SpareStack(size_t initial) : Stack<T>(ThreadCached<Stack<T>, Key>::take()) { this->reset(initial); }
  ~SpareStack() { ThreadCached<Stack<T>, Key>::give(*this, this->capacity_bytes()); }
};

// One run's state. Every step returns false after storing its error in err_, so the loop carries
// no error values on its common path.
class Interpreter {
 public:
  Interpreter(Allocator& a, const ZarnDialect& d) : a_(a), d_(d), vals_(1024), envs_(256), ops_(1024) {}

  EvalResult run(NodePtr program, NodePtr env, uint64_t max_cost);

 private:
  bool fail(NodePtr n, std::string msg) {
    err_ = EvalErr(n, std::move(msg));
    return false;
  }
  bool fail(EvalErr e) {
    err_ = std::move(e);
    return false;
  }

  bool push_value(NodePtr n) {
    if (vals_.size() == kValueStackLimit) [[unlikely]]
      return fail(n, "value stack limit reached");
    vals_.push(n);
    return true;
  }
  bool push_env(NodePtr n) {
    if (envs_.size() == kEnvStackLimit) [[unlikely]]
      return fail(n, "environment stack limit reached");
    envs_.push(n);
    return true;
  }
  void push_op(InterpOp op) { ops_.push(static_cast<uint8_t>(op)); }

  OperatorSet operator_set() const noexcept {
    return frames_.empty() ? OperatorSet::Default : frames_.back().operator_set;
  }

  // Evaluates an atom (a path lookup) or a quote in place, without scheduling work: 1 with the
  // value and its cost, -1 on failure (err_ set), 0 when program is an application.
  int eval_leaf(NodePtr program, NodePtr env, NodePtr& value, uint64_t& cost);
  bool schedule_eval(NodePtr program, NodePtr env, uint64_t& cost);
  bool eval_operand(uint64_t& cost);
  bool cons(uint64_t& cost);
  bool apply(uint64_t limit, uint64_t running, uint64_t& cost);
  bool softfork(NodePtr operands, uint64_t limit, uint64_t running, uint64_t& cost);
  bool exit_softfork(uint64_t running, uint64_t& cost);

  Allocator& a_;
  const ZarnDialect& d_;
  SpareStack<NodePtr, 0> vals_;
  SpareStack<NodePtr, 1> envs_;
  SpareStack<uint8_t, 0> ops_;
  std::vector<SoftforkFrame> frames_;
  EvalErr err_;
};

int Interpreter::eval_leaf(NodePtr program, NodePtr env, NodePtr& value, uint64_t& cost) {
  if (is_atom(program)) {
    const std::span<const uint8_t> path = a_.atom(program);
    if (path.empty()) {
      value = kNil;
      cost = kTraverseBaseCost;
      return 1;
    }
    if (path.size() == 1 && path[0] != 0) {
      // One-byte paths are nearly all of them: walk here, with traverse_path's rule and costs.
      const uint8_t byte = path[0];
      const unsigned steps = static_cast<unsigned>(std::bit_width(byte)) - 1;
      NodePtr cur = env;
      for (unsigned i = 0; i < steps; ++i) {
        if (is_atom(cur)) [[unlikely]] {
          fail(cur, "path into atom");
          return -1;
        }
        const NodeView v = a_.node_view(cur);
        cur = (byte >> i) & 1 ? v.rest : v.first;
      }
      value = cur;
      cost = kTraverseBaseCost + kTraverseCostPerBit * steps;
      return 1;
    }
    EvalResult r = traverse_path(a_, path, env);
    if (!r.ok()) {
      fail(std::move(r).error());
      return -1;
    }
    value = r->node;
    cost = r->cost;
    return 1;
  }
  const NodeView pv = a_.node_view(program);
  if (is_atom(pv.first) && is_one_byte(a_.atom(pv.first), ZarnDialect::kQuoteKeyword)) {
    value = pv.rest;
    cost = kQuoteCost;
    return 1;
  }
  return 0;
}

bool Interpreter::schedule_eval(NodePtr program, NodePtr env, uint64_t& cost) {
  NodePtr value;
  const int leaf = eval_leaf(program, env, value, cost);
  if (leaf != 0) return leaf > 0 && push_value(value);
  const NodeView pv = a_.node_view(program);
  const NodePtr op = pv.first;
  const NodePtr operands = pv.rest;

  if (is_pair(op)) {
    // ((X) . operands): X is applied to the operands as they stand, unevaluated and unchecked.
    auto inner = take_args<1>(a_, op, "in the ((X)...) syntax, the inner list");
    if (!inner.ok()) return fail(std::move(inner).error());
    const NodePtr x = (*inner)[0];
    if (is_pair(x)) return fail(program, "in ((X)...) syntax X must be lone atom");
    if (!push_env(env) || !push_value(x) || !push_value(operands)) return false;
    push_op(InterpOp::Apply);
    cost = kInnerListApplyCost;
    return true;
  }

  if (!push_env(env)) return false;
  push_op(InterpOp::Apply);
  if (!push_value(op)) return false;
  NodePtr it = operands;
  while (is_pair(it)) {
    const NodeView v = a_.node_view(it);
    push_op(InterpOp::EvalOperand);
    if (!push_value(v.first)) return false;
    it = v.rest;
  }
  if (a_.atom_len(it) != 0) return fail(operands, "bad operand list");
  cost = kApplicationCost;
  return push_value(kNil);
}

bool Interpreter::eval_operand(uint64_t& cost) {
  // Value stack: ... operand, args-so-far. Leaves ... args-so-far and evaluates the operand.
  const size_t n = vals_.size();
  if (n < 2) [[unlikely]]
    return fail(kNil, "runtime error: value stack empty");
  const NodePtr operand = vals_[n - 2];
  vals_[n - 2] = vals_[n - 1];
  vals_.shrink(n - 1);
  if (envs_.empty()) [[unlikely]]
    return fail(operand, "runtime error: env stack empty");
  push_op(InterpOp::Cons);
  return schedule_eval(operand, envs_.back(), cost);
}

bool Interpreter::cons(uint64_t& cost) {
  const size_t n = vals_.size();
  if (n < 2) [[unlikely]]
    return fail(kNil, "runtime error: value stack empty");
  NodeResult p = a_.new_pair(vals_[n - 1], vals_[n - 2]);
  if (!p.ok()) return fail(std::move(p).error());
  vals_.shrink(n - 1);
  vals_.back() = *p;
  cost = 0;
  return true;
}

bool Interpreter::apply(uint64_t limit, uint64_t running, uint64_t& cost) {
  const size_t n = vals_.size();
  if (n < 2) [[unlikely]]
    return fail(kNil, "runtime error: value stack empty");
  const NodePtr operands = vals_[n - 1];
  const NodePtr op = vals_[n - 2];
  vals_.shrink(n - 2);
  if (is_pair(op)) [[unlikely]]
    return fail(op, "(internal error) apply on list");
  if (envs_.empty()) [[unlikely]]
    return fail(op, "runtime error: env stack empty");
  envs_.shrink(envs_.size() - 1);

  const std::span<const uint8_t> b = a_.atom(op);
  if (b.size() == 1) {
    if (b[0] == ZarnDialect::kApplyKeyword) {
      auto pe = take_args<2>(a_, operands, "apply");
      if (!pe.ok()) return fail(std::move(pe).error());
      if (!schedule_eval((*pe)[0], (*pe)[1], cost)) return false;
      cost += kApplyKeywordCost;
      return true;
    }
    if (b[0] == ZarnDialect::kSoftforkKeyword) return softfork(operands, limit, running, cost);
  }
  EvalResult r = d_.dispatch_op(a_, op, operands, limit - running, operator_set());
  if (!r.ok()) return fail(std::move(r).error());
  cost = r->cost;
  return push_value(r->node);
}

bool Interpreter::softfork(NodePtr operands, uint64_t limit, uint64_t running, uint64_t& cost) {
  NodeResult first = pair_first(a_, operands);
  if (!first.ok()) return fail(std::move(first).error());
  auto declared = arg_as_uint<8>(a_, *first, "softfork");
  if (!declared.ok()) return fail(std::move(declared).error());
  const uint64_t expected = *declared;
  if (expected > limit - running) return fail(kNil, kCostExceeded);
  if (expected == 0) return fail(operands, "cost must be > 0");

  // parse_softfork_args: its failures are dropped in favour of nil when unknown operators are
  // allowed, so that a later extension is charged its declared cost by nodes that lack it.
  auto parsed = [&]() -> EvalOr<std::pair<OperatorSet, std::array<NodePtr, 2>>> {
    ZARN_TRY(args, take_args<4>(a_, operands, "softfork"));
    ZARN_TRY(extension, arg_as_uint<4>(a_, args[1], "softfork"));
    std::optional<OperatorSet> set = d_.softfork_operator_set(extension);
    if (!set) return eval_err(operands, "unknown softfork extension");
    return std::pair{*set, std::array<NodePtr, 2>{args[2], args[3]}};
  }();
  if (!parsed.ok()) {
    if (!d_.allows_unknown_ops()) return fail(std::move(parsed).error());
    cost = expected;
    return push_value(kNil);
  }

  // The guard's own cost and the scheduling of its program count against the declared cost.
  frames_.push_back({running + expected, a_.checkpoint(), parsed->first});
  push_op(InterpOp::ExitSoftfork);
  if (!schedule_eval(parsed->second[0], parsed->second[1], cost)) return false;
  cost += kSoftforkGuardCost;
  return true;
}

bool Interpreter::exit_softfork(uint64_t running, uint64_t& cost) {
  if (frames_.empty()) fatal("internal error. exiting a softfork that's already been popped");
  const SoftforkFrame frame = frames_.back();
  frames_.pop_back();
  if (running != frame.expected_cost) return fail(kNil, "softfork specified cost mismatch");
  a_.restore_checkpoint(frame.checkpoint);
  if (vals_.empty()) fatal("internal error, softfork program did not push value onto stack");
  vals_.back() = kNil;
  cost = 0;
  return true;
}

// Flattened: the steps and the arena's inline accessors compile into one loop body.
[[gnu::flatten]] EvalResult Interpreter::run(NodePtr program, NodePtr env, uint64_t max_cost) {
  const uint64_t effective = max_cost == 0 ? std::numeric_limits<uint64_t>::max() : max_cost;
  NodeResult mc = effective <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                      ? a_.new_small_number(static_cast<int64_t>(effective))
                      : [&] {
                          uint8_t be[8];
                          for (int i = 0; i < 8; ++i) be[i] = static_cast<uint8_t>(effective >> (56 - 8 * i));
                          return a_.new_number(Number::from_unsigned_bytes(be));
                        }();
  if (!mc.ok()) return zarn::Err(std::move(mc).error());
  const NodePtr max_cost_node = *mc;

  uint64_t cost = 0;
  if (!schedule_eval(program, env, cost)) return zarn::Err(std::move(err_));

  for (;;) {
    const uint64_t limit = frames_.empty() ? effective : frames_.back().expected_cost;
    if (cost > limit) return eval_err(max_cost_node, kCostExceeded);
    if (ops_.empty()) {
      if (vals_.empty()) return eval_err(kNil, "runtime error: value stack empty");
      return CostedNode{cost, vals_.back()};
    }
    const auto op = static_cast<InterpOp>(ops_.pop());
    uint64_t step = 0;
    bool ok;
    switch (op) {
      case InterpOp::EvalOperand: {
        const size_t n = vals_.size();
        if (n >= 2 && !envs_.empty()) [[likely]] {
          // A leaf operand is evaluated and consed onto the argument list in one iteration; the
          // limit check that would run between the two steps is made here.
          NodePtr value;
          const int leaf = eval_leaf(vals_[n - 2], envs_.back(), value, step);
          if (leaf > 0) {
            if (step > std::numeric_limits<uint64_t>::max() - cost) [[unlikely]]
              return eval_err(max_cost_node, kCostExceeded);
            cost += step;
            if (cost > limit) return eval_err(max_cost_node, kCostExceeded);
            NodeResult p = a_.new_pair(value, vals_[n - 1]);
            if (!p.ok()) return zarn::Err(std::move(p).error());
            vals_[n - 2] = *p;
            vals_.shrink(n - 1);
            continue;
          }
          if (leaf < 0) {
            ok = false;
            break;
          }
        }
        ok = eval_operand(step);
        break;
      }
      case InterpOp::Cons:
        ok = cons(step);
        break;
      case InterpOp::Apply:
        ok = apply(limit, cost, step);
        break;
      case InterpOp::ExitSoftfork:
        ok = exit_softfork(cost, step);
        break;
      default:
        fatal("internal error: bad interpreter operation");
    }
    if (!ok) [[unlikely]] {
      attach_max_cost_to_cost_errors(err_, max_cost_node);
      return zarn::Err(std::move(err_));
    }
    // A sum past 2^64 - 1 is above every limit; failing here keeps the wrap from passing a check.
    if (step > std::numeric_limits<uint64_t>::max() - cost) [[unlikely]]
      return eval_err(max_cost_node, kCostExceeded);
    cost += step;
  }
}

}  // namespace

EvalResult run_program(Allocator& a, const ZarnDialect& dialect, NodePtr program, NodePtr env, uint64_t max_cost) {
  Interpreter interp(a, dialect);
  return interp.run(program, env, max_cost);
}

}  // namespace veriz

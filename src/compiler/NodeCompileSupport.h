#pragma once
// Small helpers the node compilers share: reading children of groups, the writer and class
// of the context, a code block's writer for the span of one compilation step, and the break
// list of one loop.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "compiler/CmpError.h"
#include "compiler/Context.h"
#include "compiler/ProgWriter.h"
#include "grammar/LexList.h"
#include "grammar/ResList.h"
#include "platform/ShiftJis.h"
#include "vm/Rtti.h"
#include "platform/Texts.h"

namespace kelvo::nodes {

inline TProgWriter& Writer(TContext& ctx) {
  if (!ctx.Writer) throw std::logic_error("no code block is being written");
  return *ctx.Writer;
}

inline TRTTI& CurClass(TContext& ctx) {
  if (!ctx.CurClass) throw std::logic_error("no class is being compiled");
  return *ctx.CurClass;
}

inline TVirtualMachine& Vm(TContext& ctx) {
  if (!ctx.Vm) throw std::logic_error("the compile context has no machine");
  return *ctx.Vm;
}

inline std::string TokenText(const TResList& node, int32_t i) { return node.Token(i)->Text(); }

// Whether an optional group ([] or {}) matched anything.
inline bool Present(const TResList& group) { return group.Count() > 0; }

// Compiles every node of a group in order (statements, declarations); tokens are skipped.
inline void CompileNodes(const TResList& group, TContext& ctx) {
  for (int32_t i = 0; i < group.Count(); ++i)
    if (group.IsNode(i)) group.Child(i)->Compile(ctx);
}

inline void RecordPoint(TContext& ctx) { Writer(ctx).WritePoint(CurClass(ctx), ctx.Position); }

// The name the context last resolved (`extends X`, `new X`) is found, but is not a class:
// The name found is something other than a class.
[[noreturn]] inline void ThrowNotAClass(TContext& ctx) {
  throw ECmpError(Say(TText::NotAClass, ctx.FoundName, ctx.Found.KindName), ctx);
}

// Makes a new writer the context's Writer for one code block; the previous writer (none,
// normally) comes back when the block is done or its compilation fails.
class TBlockWriter {
 public:
  explicit TBlockWriter(TContext& ctx)
      : ctx_(ctx), saved_(ctx.Writer), writer_(std::make_unique<TProgWriter>(Vm(ctx))) {
    ctx.Writer = writer_.get();
  }
  ~TBlockWriter() { ctx_.Writer = saved_; }
  TBlockWriter(const TBlockWriter&) = delete;
  TBlockWriter& operator=(const TBlockWriter&) = delete;

  TProgWriter& operator*() const { return *writer_; }
  TProgWriter* operator->() const { return writer_.get(); }

 private:
  TContext& ctx_;
  TProgWriter* saved_;
  std::unique_ptr<TProgWriter> writer_;
};

// The break list of one loop: a fresh list for the loop's body, the outer loop's list back
// afterwards.
class TLoopBreaks {
 public:
  explicit TLoopBreaks(TContext& ctx) : ctx_(ctx), saved_(ctx.Breaks) { ctx.Breaks = &breaks_; }
  ~TLoopBreaks() { ctx_.Breaks = saved_; }
  TLoopBreaks(const TLoopBreaks&) = delete;
  TLoopBreaks& operator=(const TLoopBreaks&) = delete;

  // Lands every break of the loop on `end`.
  void PatchTo(TProgWriter& writer, int32_t end) const {
    for (int32_t b : breaks_) writer.PatchJump(b, end);
  }

 private:
  TContext& ctx_;
  std::vector<int32_t>* saved_;
  std::vector<int32_t> breaks_;
};

// Sets LValueMode for the span of a scope and restores the previous mode.
class TLValueScope {
 public:
  TLValueScope(TContext& ctx, bool mode) : ctx_(ctx), saved_(ctx.LValueMode) {
    ctx.LValueMode = mode;
  }
  ~TLValueScope() { ctx_.LValueMode = saved_; }
  TLValueScope(const TLValueScope&) = delete;
  TLValueScope& operator=(const TLValueScope&) = delete;

 private:
  TContext& ctx_;
  bool saved_;
};

}  // namespace kelvo::nodes

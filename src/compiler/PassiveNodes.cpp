// Node classes that compile nothing of their own. Sentence, Una and This never appear in a
// tree (choices make no node, and no rule is named This). A G_Err is a group or a node of an
// unknown rule name; the shipped grammar never asks one to compile, so this happens only
// with a changed grammar, and it is shown rather than compiled.
#include "compiler/GrammarNodes.h"
#include "compiler/NodeCompileSupport.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

int32_t G_Sentence::Compile(TContext&) { return 0; }
int32_t G_Una::Compile(TContext&) { return 0; }
int32_t G_This::Compile(TContext&) { return 0; }

int32_t G_Err::Compile(TContext& ctx) {
  nodes::Vm(ctx).Diagnostics().ReportError("Error!? Usrsub");
  return 0;
}

}  // namespace kelvo

/*
 * A global-value resource: a named tree resource whose member `value` is the script variable's
 * cell. initStep assigns the saved text by evaluating NAME=TEXT;, save reads the current value
 * back and writes it as a <globalvalue> element, and forgetValues, mark and Dispose keep the cell
 * in step with the collector and the handle registry.
 */
#include "resources/GlobalValue.h"

#include "platform/Errors.h"
#include "resources/Globals.h"
#include "resources/ResourceTree.h"
#include "resources/SGML.h"
#include "vm/Collector.h"
#include "vm/Conversions.h"
#include "vm/Diagnostics.h"
#include "vm/Strings.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

TGlobalValue::TGlobalValue(TResourceTree& tree, std::string name, std::string src,
                           std::string valueText)
    : TResource(tree, std::move(name), std::move(src)), valueText(std::move(valueText)) {}

void TGlobalValue::initStep(TInitContext& context) {
  ++context.done;
  // An empty text evaluates nothing, so the cell keeps whatever it holds, yet the step still
  // counts as done.
  if (!valueText.empty()) Tree().Eval(name() + "=" + valueText + ";");
}

void TGlobalValue::save(std::vector<std::string>& writer, const std::string& indent, int flag) {
  const TVirtualMachine& vm = Tree().Vm();
  std::string text;
  // Only ints and strings are written: 42 becomes value="42", a string its quoted literal escaped
  // for the attribute; any other value, or no cell, writes an empty value, which initStep then
  // skips.
  if (const TScriptValue* cell = GlobalCell(Tree(), name())) {
    if (cell->Tag == vkInt)
      text = std::to_string(cell->Int);
    else if (cell->Tag == vkObject && IsStringObject(vm, cell->Object))
      text = QuoteStringLiteral(StringText(vm, *cell->Object));
  }
  // Keeps valueText equal to what was just written.
  valueText = text;
  writer.push_back(indent + "<globalvalue name=\"" + name() + "\" value=\"" +
                   TSGML::escapeAttr(text) + "\"/>");
}

void TGlobalValue::forgetValues() {
  TResource::forgetValues();
  ClearCell(value);
}

void TGlobalValue::mark(TCollector& collector) {
  TResource::mark(collector);
  collector.MarkValue(value);
}

void TGlobalValue::Dispose() {
  TResource::Dispose();
  // Code that refers to the variable by handle finds nothing from now on.
  Tree().Vm().Cells().Unregister(&value);
  // Should nulling raise, the cell is cleared directly and the error reported, so disposal still
  // ends.
  try {
    SetNull(value);
  } catch (...) {
    ClearCell(value);
    Tree().Diagnostics().ReportError(CaughtErrorText(), false);
  }
}

}  // namespace kelvo

#pragma once
// Relinking: after a class file is loaded, the names its code refers to are resolved again
// against the running machine, since handles and member slots differ from run to run.

namespace kelvo {

class TCompiledInfo;
class TRelinkLookup;
class TRTTI;

// Re-resolves every operand the entries of `block` name, for the code of `cls` (its main code
// or one of its functions): global and resource values, member slots, symbols, method-table
// indexes, functions and classes. A name that cannot be resolved raises its message
// ("メソッド" + name + "が見つかりません", ...); an entry that does not fit the code raises
// "クラスファイル" + class name + "は壊れています。". Entries before a failure stay relinked.
void Relink(TCompiledInfo& block, TRTTI& cls, TRelinkLookup& lookup);

}  // namespace kelvo

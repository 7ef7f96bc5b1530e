/*
 * Implements the String natives over the receiver's text, taken with ValToText, and writes each
 * answer into the result cell with SetString or SetInt. native_substring and _n_wsubstring share
 * one cutting routine and differ only in how they turn argument values into byte offsets. _n_split
 * turns the separator into a pattern, splits the text with the resource tree's regular-expression
 * object, and hands the pieces to AnswerArray.
 */
#include "natives/StringNatives.h"

#include <memory>
#include <string>
#include <vector>

#include "natives/ScriptArrays.h"
#include "platform/BRegExp.h"
#include "resources/ResourceTree.h"
#include "vm/Conversions.h"
#include "vm/Rtti.h"
#include "vm/Strings.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

// A walk over the text, one character per step, stopping after count characters or at the end. For
// example, with "A", one two-byte character and then "B", a count of 2 stops at offset 3.
int64_t CharOffset(std::string_view text, int64_t count) {
  int64_t offset = 0;
  const auto length = static_cast<int64_t>(text.size());
  for (int64_t passed = 0; passed < count && offset < length; ++passed) {
    auto b = static_cast<unsigned char>(text[static_cast<size_t>(offset)]);
    offset += (b >= 0x80 && b <= 0x9F) || b >= 0xE0 ? 2 : 1;
  }
  return offset;
}

int32_t CharLength(std::string_view text) {
  int32_t count = 0;
  for (size_t offset = 0; offset < text.size(); ++count)
    offset += static_cast<unsigned char>(text[offset]) >= 0x80 ? 2 : 1;
  return count;
}

std::string_view CutText(std::string_view text, int64_t start, int64_t end) {
  const auto length = static_cast<int64_t>(text.size());
  // For example, with a 5-byte text, start -2 and end 3 give from 0 and count 5, so the whole text
  // is returned. A start at or past the end, or an end before the start, gives an empty view.
  if (start >= length || end < start) return {};
  int64_t from = start < 0 ? 0 : start;
  int64_t count = end - start;
  if (count > length - from) count = length - from;
  return text.substr(static_cast<size_t>(from), static_cast<size_t>(count));
}

namespace {

std::string ReceiverText(const TVirtualMachine& vm, const TScriptValue& result) {
  return ValToText(vm, result);
}

// Without an object receiver nothing happens. The body member is found through RTTI with the VM's
// slot hint. The new string holds one byte, the low 8 bits of argument 1, so for example 0x141
// gives 'A'.
void Init(TVirtualMachine& vm, TScriptValue& result, const TNativeArgs& args) {
  TInstance* self = GetObject(result);
  if (!self) return;
  TScriptValue& body = TRTTI::MemberCell(*self, vm.Symbols().BodySymbol(), vm.BodySlotHint());
  std::string text(1, static_cast<char>(args.Int(1) & 0xFF));
  TfString* str = vm.Hosts().Adopt(std::make_unique<TfString>(vm.Hosts(), std::move(text)));
  // The old body is not freed here: the kernel calls native_init on fresh strings only.
  body = HostValue(str->HostHandle());
}

// The cut of native_substring and _n_wsubstring: `toOffset` turns argument values into byte
// offsets; without argument 2 the end is the byte length taken through the same conversion.
template <class ToOffset>
void Substring(TVirtualMachine& vm, TScriptValue& result, const TNativeArgs& args,
               ToOffset toOffset) {
  std::string text = ReceiverText(vm, result);
  const auto length = static_cast<int64_t>(text.size());
  // The end is passed through toOffset as well. For the character version, the byte length read as
  // a character count still lands on the end of the text, because CharOffset stops there.
  int64_t start = toOffset(text, args.Int(1));
  int64_t end = toOffset(text, args.Has(2) ? args.Int(2) : length);
  SetString(vm, result, CutText(text, start, end));
}

void CharAt(TVirtualMachine& vm, TScriptValue& result, const TNativeArgs& args) {
  std::string text = ReceiverText(vm, result);
  int32_t index = args.Int(1);
  // The index counts bytes. An index outside the text leaves the result as it was.
  if (index < 0 || static_cast<size_t>(index) >= text.size()) return;
  SetInt(result, static_cast<unsigned char>(text[static_cast<size_t>(index)]));
}

// The separator as a pattern: "," by default; the first character that is not a letter,
// digit or underscore is escaped.
std::string SplitSeparator(TBRegExp& regExp, const TNativeArgs& args) {
  // A missing, null or empty argument 1 all give ",".
  std::string separator = ",";
  if (args.Has(1) && args.Cell(1).Tag != vkNull) {
    separator = args.Str(1);
    if (separator.empty()) separator = ",";
  }
  // The substitution has no g flag, so only the first non-word character is escaped; for example
  // "." becomes "\.".
  regExp.Subst("s/\\W/\\\\$&/", separator);
  return separator;
}

void Split(TResourceTree& tree, TScriptValue& result, const TNativeArgs& args) {
  TVirtualMachine& vm = tree.Vm();
  TBRegExp& regExp = tree.RegExp();
  std::string separator = SplitSeparator(regExp, args);
  // A limit of 0, the default, makes the split drop trailing empty pieces.
  int limit = args.Int(2, 0);
  std::string text = ReceiverText(vm, result);

  std::vector<std::string> pieces;
  // An empty receiver text gives an empty array without running the regex.
  if (!text.empty()) {
    regExp.Split("/" + separator + "/", text, limit);
    for (int i = 0; i < regExp.Count(); ++i) pieces.push_back(regExp.Strings(i));
  }

  // Each piece is held by a counted cell until the array holds it: a string nothing holds
  // could be recycled by the next one made.
  std::vector<TScriptValue> values(pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) SetString(vm, values[i], pieces[i]);
  AnswerArray(tree, values, result);
  // The cells are released once AnswerArray has made its counted copies.
  for (TScriptValue& value : values) SetNull(value);
}

}  // namespace

// The bindings keep references to tree and vm, so both must outlive the table.
TNativeBindings StringNatives(TResourceTree& tree) {
  TVirtualMachine& vm = tree.Vm();
  auto offsetOfBytes = [](const std::string&, int64_t bytes) { return bytes; };
  auto offsetOfChars = [](const std::string& text, int64_t chars) {
    return CharOffset(text, chars);
  };
  return {
      {"_free_body", 1,
       [&vm](TScriptValue& r, int32_t n) { FreeStringBody(vm, TNativeArgs(vm, r, n).Cell(1)); }},
      {"native_init", 1, [&vm](TScriptValue& r, int32_t n) { Init(vm, r, TNativeArgs(vm, r, n)); }},
      {"native_strcat", 1,
       [&vm](TScriptValue& r, int32_t n) {
         SetString(vm, r, ReceiverText(vm, r) + TNativeArgs(vm, r, n).Str(1));
       }},
      {"native_substring", 1,
       [&vm, offsetOfBytes](TScriptValue& r, int32_t n) {
         Substring(vm, r, TNativeArgs(vm, r, n), offsetOfBytes);
       }},
      {"_n_wsubstring", 1,
       [&vm, offsetOfChars](TScriptValue& r, int32_t n) {
         Substring(vm, r, TNativeArgs(vm, r, n), offsetOfChars);
       }},
      {"native_length", 0,
       [&vm](TScriptValue& r, int32_t) {
         // The byte length; _n_wlength below counts characters.
         SetInt(r, static_cast<int32_t>(ReceiverText(vm, r).size()));
       }},
      {"_n_wlength", 0,
       [&vm](TScriptValue& r, int32_t) { SetInt(r, CharLength(ReceiverText(vm, r))); }},
      {"native_charAt", 1,
       [&vm](TScriptValue& r, int32_t n) { CharAt(vm, r, TNativeArgs(vm, r, n)); }},
      {"_n_split", 0,
       [&tree, &vm](TScriptValue& r, int32_t n) { Split(tree, r, TNativeArgs(vm, r, n)); }},
  };
}

}  // namespace kelvo

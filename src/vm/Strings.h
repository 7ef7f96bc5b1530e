#pragma once
// String values: a string is an object of the kernel class classes.lang.String whose member
// "_body" holds a vkHost reference to a TfString with the Shift-JIS text. Only direct
// instances of that class are strings; instances of subclasses are not.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "values/ScriptValue.h"
#include "vm/HostObject.h"
#include "vm/KeptHosts.h"

namespace kelvo {

class TVirtualMachine;

class TfString : public THostObject {
 public:
  static constexpr THostKind kHostKind = THostKind::String;
  TfString(THostRegistry& registry, std::string text)
      : THostObject(registry, kHostKind), Text(std::move(text)) {}
  std::string HostClassName() const override { return "TfString"; }

  // The text never changes while a string holds the body: it is written when the string is
  // made, and again only after the body was given back and taken for a new string (Take
  // forgets the hashes then).
  std::string Text;

  // What the hash tables file a string key by (natives/Hashtable.cpp), worked out the first
  // time the body's string is used as a key and kept for the later uses.
  struct TKeyHashes {
    uint64_t TextClass = 0;
    uint32_t ByteSum = 0;
    uint32_t Slot = 0;  // where the text's entry is looked for in a table's index
  };
  bool KeyHashesKnown = false;
  TKeyHashes KeyHashes;
};

// A new string instance with count 0 (the caller stores it with a counted store). Raises the
// member lookup error when the String class has no "_body".
TInstance* NewString(TVirtualMachine& vm, std::string_view text);
// The same with the text of a and b appended (ValToText of each), built in place: the string
// joining of the + operator.
TInstance* NewJoinedString(TVirtualMachine& vm, const TScriptValue& a, const TScriptValue& b);
// The same for a join whose result replaces `a` (the + operator's left operand cell): when
// `a` holds the only count of a string, b's text is appended to that string's text, which then
// moves to the new string's body; the left string, dropped by the caller right after, is left
// with an empty text. Bodies and records are made as by NewJoinedString.
TInstance* NewJoinedStringReplacing(TVirtualMachine& vm, TScriptValue& a, const TScriptValue& b);
// Appends ValToText(v) to the text.
void AppendValText(const TVirtualMachine& vm, const TScriptValue& v, std::string& text);
// NewString, then stored as by SetObject: the new string has count 1.
void SetString(TVirtualMachine& vm, TScriptValue& dst, std::string_view text);
// Whether the instance is a string (its class is the String class itself).
bool IsStringObject(const TVirtualMachine& vm, const TInstance* inst);
// The text of a string instance; empty when its "_body" holds no string body.
std::string StringText(const TVirtualMachine& vm, const TInstance& inst);
// The same without a copy: valid until the string's body changes or goes.
std::string_view StringTextView(const TVirtualMachine& vm, const TInstance& inst);
// The body of a string instance, or nullptr when its "_body" holds none.
TfString* StringBodyOf(const TVirtualMachine& vm, const TInstance& inst);
// The string body a "_body" value refers to, or nullptr.
TfString* StringBody(const TVirtualMachine& vm, const TScriptValue& body);
// Frees the string body a "_body" value refers to (the String class's _free_body native).
void FreeStringBody(TVirtualMachine& vm, const TScriptValue& body);
// Gives back the body of a string instance that is being finalized and clears its "_body": a
// string owns its text, so the host takes it back without running a script for it. A body
// freed already (by a destructor calling _free_body) is left alone. The body is kept for
// the next new string (its handle finds nothing from now on).
void FreeOwnBody(TVirtualMachine& vm, TInstance& inst);
// The finalization of a string record that is handed out again in place, when none of its
// members holds an object (the common case: only "_body" is ever set): the body is given back
// as by FreeOwnBody and every member is left null, the same as the general release of the
// members would leave them. False, and nothing done, when a member holds an object.
bool FinalizeStringInPlace(TVirtualMachine& vm, TInstance& inst);

// Bodies of finalized strings, kept for new strings so that making a string costs no
// allocation in the common case. Keeping and taking one are inline: a string is made and
// dropped for every join.
class TStringBodies {
 public:
  static constexpr size_t kKept = 256;
  static constexpr size_t kLargestKept = 4096;  // bytes of text capacity
  // A body registered under a new handle and owned by the registry, with empty text.
  TfString* Take(THostRegistry& hosts) {
    TfString* body = kept_.Newest();
    if (!body) return TakeNew(hosts);
    body->Text.clear();
    body->KeyHashesKnown = false;
    return kept_.Readmit();
  }
  // Keeps the body, withdrawn from the registry (its own from now on), or destroys it.
  void Keep(TfString* body) {
    if (body->Text.capacity() <= kLargestKept)
      kept_.Keep(body);
    else
      delete body;
  }
  // Destroys the kept bodies (before the registry goes).
  void Clear() { kept_.Clear(); }

 private:
  static TfString* TakeNew(THostRegistry& hosts);

  TKeptHosts<TfString, kKept> kept_;
};

}  // namespace kelvo

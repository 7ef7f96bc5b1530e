#pragma once
// Run-time errors of the virtual machine. The message is Shift-JIS text, as everywhere inside
// the system; the process runner reports it and ends the process that raised it.
#include <stdexcept>
#include <string>

#include "platform/Errors.h"
#include "platform/ShiftJis.h"
#include "platform/Texts.h"

namespace kelvo {

class EScriptError : public EKelvoError {
 public:
  using EKelvoError::EKelvoError;
};

// Arithmetic faults of the host (zero divisor, integer division overflow). They end the
// running process like every other run-time error.
class EArithmeticError : public EScriptError {
 public:
  using EScriptError::EScriptError;
};

// The host's list index error: an index outside a list (method table, member record, element
// list).
class EListIndexError : public EScriptError {
 public:
  explicit EListIndexError(long long index)
      : EScriptError("List index out of bounds (" + std::to_string(index) + ")") {}
};

// The text of code that cannot be run or listed: an invalid opcode, an operand that names no
// function or class, a stack that does not hold what an instruction needs, a missing block.
inline const std::string& MalformedCodeText() { return Say(TText::MalformedCode); }

// Code the machine cannot run.
class EMalformedCode : public EScriptError {
 public:
  EMalformedCode() : EScriptError(MalformedCodeText()) {}
};

[[noreturn]] inline void ThrowMalformedCode() { throw EMalformedCode(); }

}  // namespace kelvo

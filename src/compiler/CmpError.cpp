/*
 * Builds a compile error whose message is prefixed with the current class's name and a colon.
 */
#include "compiler/CmpError.h"

#include "compiler/Context.h"
#include "vm/Rtti.h"

namespace kelvo {
namespace {

std::string ClassPrefixed(const std::string& message, const TContext& context) {
  // With no current class the text is ":message".
  return (context.CurClass ? context.CurClass->Name : std::string()) + ":" + message;
}

}  // namespace

ECmpError::ECmpError(const std::string& message, const TContext& context)
    : EKelvoError(ClassPrefixed(message, context)) {}

}  // namespace kelvo

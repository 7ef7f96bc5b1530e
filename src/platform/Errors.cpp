/*
 * Turns any exception into report text: a failed allocation becomes "Out of memory", and an
 * exception of no std::exception type becomes "unknown error".
 */
#include "platform/Errors.h"

#include <new>

namespace kelvo {

std::string ErrorText(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e)) return "Out of memory";
  return e.what();
}

std::string ErrorText(const std::exception_ptr& error) {
  if (!error) return "unknown error";
  try {
    // Rethrowing is the only way to learn the type an exception_ptr holds, so the handlers below
    // can sort it.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return ErrorText(e);
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace kelvo

#pragma once
// The message of the error a call raises, for tests that compare messages.
#include <string>
#include <utility>

namespace kelvo::testing {

// The message (what()) of the exception of type E that `call` raises, or `none` when it raises
// none. An exception of another type passes through and fails the test.
template <class E, class F>
std::string ErrorText(F&& call, std::string none = "(no error)") {
  try {
    std::forward<F>(call)();
  } catch (const E& e) {
    return e.what();
  }
  return none;
}

}  // namespace kelvo::testing

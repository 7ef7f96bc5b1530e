// Every exception reads as the system's text where it is caught at a boundary.
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace kelvo {
namespace {

TEST(ErrorText, IsTheSystemsTextForEveryException) {
  auto caught = [](auto thrown) {
    try {
      throw thrown;
    } catch (...) {
      return CaughtErrorText();
    }
  };
  EXPECT_EQ(caught(EKelvoError("\x95\x5C\x8E\xA6")), "\x95\x5C\x8E\xA6");
  EXPECT_EQ(caught(std::runtime_error("host")), "host");
  EXPECT_EQ(caught(std::bad_alloc()), "Out of memory");
  EXPECT_EQ(caught(std::bad_array_new_length()), "Out of memory");
  EXPECT_EQ(caught(7), "unknown error");
  EXPECT_EQ(ErrorText(std::exception_ptr()), "unknown error");
}

}  // namespace
}  // namespace kelvo

#pragma once
// The error the grammar engine raises: a definition text that cannot be read, a missing
// node factory, input nested deeper than the matcher allows, or a syntax-tree child read
// with the wrong index or kind. The message is Shift-JIS text, like every message inside
// the system.
#include <string>

#include "platform/Errors.h"

namespace kelvo {

class EGrammarError : public EKelvoError {
 public:
  using EKelvoError::EKelvoError;
};

}  // namespace kelvo

#pragma once
// ECmpError: a node compiler rejects the source. The message (Shift-JIS) names the class
// being compiled: "ClassName:message".
#include <string>

#include "platform/Errors.h"

namespace kelvo {

struct TContext;

class ECmpError : public EKelvoError {
 public:
  ECmpError(const std::string& message, const TContext& context);
};

}  // namespace kelvo

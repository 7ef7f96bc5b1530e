#pragma once
// The base of the system's own errors, and the errors of the platform layer.
#include <stdexcept>
#include <string>

namespace kelvo {

// Every error the system raises itself derives from EKelvoError: run-time errors of scripts,
// compile and grammar errors, read, file and resource errors. Its message is the text shown
// to the user, in Shift-JIS like every text inside the system (a few host messages are
// plain ASCII). Code that reports errors catches std::exception, so faults of the C++
// library (bad_alloc and the like) are reported the same way.
class EKelvoError : public std::runtime_error {
 public:
  explicit EKelvoError(const std::string& sjisMessage) : std::runtime_error(sjisMessage) {}
};

// Raised by drawing surfaces used in a state where they cannot work (lost, not ready). The
// frame loop and the application error handler treat it apart from other errors: frames stop
// being presented until the next paint, and no dialog is shown.
class EInvalidOperation : public EKelvoError {
 public:
  using EKelvoError::EKelvoError;
};

}  // namespace kelvo

#pragma once
// The base of the system's own errors, the errors of the platform layer, and the one way an
// exception becomes the text a person reads.
#include <exception>
#include <stdexcept>
#include <string>

namespace kelvo {

// Every error the system raises itself derives from EKelvoError: run-time errors of scripts,
// compile and grammar errors, read, file, image, card and resource errors. Its message is the
// text shown to the user, in Shift-JIS like every text inside the system (a few host messages
// are plain ASCII).
//
// The std::logic_error of the compiler's guards are not among them on purpose: they tell of
// a fault of the player's own code, never of a source or a file, and are reported like any
// other exception.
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

// The text a report shows for an error: its message, except for an allocation the system
// could not satisfy, which is the host's "Out of memory" (the library's own text names no
// cause a game author would recognise).
std::string ErrorText(const std::exception& e);
// The same for any exception, one that derives from no std::exception included ("unknown
// error").
std::string ErrorText(const std::exception_ptr& error);

// The catch-and-convert of every boundary (process run, frame pass, page load, window event,
// command line): the text of the exception being handled, whatever its type. Only inside a
// catch block:
//
//   } catch (...) {
//     diagnostics.ReportError(CaughtErrorText());
//   }
//
// Every other handler either undoes what it must and rethrows (`catch (...) { undo; throw; }`,
// which is no boundary), or says next to it why it keeps the error to itself.
inline std::string CaughtErrorText() { return ErrorText(std::current_exception()); }

}  // namespace kelvo

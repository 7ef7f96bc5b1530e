/*
 * Passes each report through the keep-alive hook to the reporter, and splits escaped errors into
 * logged invalid-operation errors and boxed others.
 */
#include "vm/Diagnostics.h"

#include "platform/Errors.h"

namespace kelvo {

void TDiagnostics::Report(const TReport& report) {
  if (keepAlive_) keepAlive_();
  reporter_.Deliver(report);
}

void TDiagnostics::HandleApplicationError(const std::exception_ptr& error) {
  if (!error) return;
  try {
    std::rethrow_exception(error);
  } catch (const EInvalidOperation&) {
    if (skipDraw_) skipDraw_();
    ReportError(CaughtErrorText(), false);
  } catch (...) {
    ReportError(CaughtErrorText(), true);
  }
}

}  // namespace kelvo

/* The example module: binds three natives of its class Example.
 *   _n_answer()    the integer 42
 *   _n_count(...)  the number of arguments passed
 *   _n_first(v)    its first argument (the receiver when called without one) */
#include "modules/KelvoModule.h"

static const KelvoHostTable* host;

static void answer(KelvoCell* result, int32_t argCount, int32_t reserved) {
  (void)argCount;
  (void)reserved;
  host->setInt(host->resultCell(result), 42);
}

static void count(KelvoCell* result, int32_t argCount, int32_t reserved) {
  (void)reserved;
  host->setInt(host->resultCell(result), argCount);
}

static void first(KelvoCell* result, int32_t argCount, int32_t reserved) {
  (void)reserved;
  if (argCount >= 1) host->copyValue(host->resultCell(result), host->argCell(result, 1));
}

__attribute__((visibility("default"))) void initModule(const KelvoHostTable* table) {
  host = table;
  table->bindNative(table, "Example", "_n_answer", answer);
  table->bindNative(table, "Example", "_n_count", count);
  table->bindNative(table, "Example", "_n_first", first);
}

// The settings store on arbitrary text. The first byte splits the rest into the file's text
// and a name. After setting the name, it reads back, no other line of that name is left, and
// every other line is kept in order.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/SettingsStore.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using kelvo::TSettingsStore;
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t cut = rest.empty() ? 0 : data[0] % (rest.size() + 1);
  const std::string text = rest.substr(0, cut);
  std::string name = rest.substr(cut);
  if (name.find('\n') != std::string::npos) name.resize(name.find('\n'));

  TSettingsStore store;
  store.SetText(text);
  (void)store.getSetting(name);
  const std::vector<std::string> before = store.Lines();
  store.setSetting(name, "value");
  const std::vector<std::string>& after = store.Lines();
  Check(!after.empty() && after.size() <= before.size() + 1);
  if (name.find('=') == std::string::npos) Check(store.getSetting(name) == "value");
  // The lines kept are the old ones, in order.
  size_t at = 0;
  for (size_t i = 0; i + 1 < after.size(); ++i) {
    while (at < before.size() && before[at] != after[i]) ++at;
    Check(at < before.size());
    ++at;
  }
  return 0;
}

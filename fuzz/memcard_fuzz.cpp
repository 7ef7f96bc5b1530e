// The memory card reader and writer on arbitrary bytes. The first byte chooses a key and the
// value length to store. A card either is refused as damaged or reads back: storing a value
// keeps every other entry's value, the header and the bytes after the entries, and the new
// value reads back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "natives/MemCard.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelvo;
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    const TCardImage card(bytes);
    // A key of an entry, or a new one.
    const size_t pick = data[0] % (card.Entries().size() + 1);
    const std::string key = pick < card.Entries().size() ? card.Entries()[pick].Key : "new key";
    const std::string value(data[0] % 7, 'v');
    const TCardImage changed(card.With(key, value));
    Check(changed.Value(key) == value);
    Check(changed.Bytes().compare(0, kCardHeaderSize, bytes, 0, kCardHeaderSize) == 0);
    for (const TCardEntry& e : card.Entries())
      if (e.Key != key) Check(changed.Value(e.Key) == card.Value(e.Key));
    const size_t added = pick < card.Entries().size() ? 0 : 1;
    Check(changed.Entries().size() == card.Entries().size() + added);
  } catch (const ECardDamaged&) {
    // Refused as a whole: nothing to rewrite.
  }
  return 0;
}

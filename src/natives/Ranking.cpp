/*
 * Keeps the ranking parameter lines in the order they were first set, signs them into a URL, and
 * rations browser openings by the clock given at construction, which must outlive the ranking.
 */
#include "natives/Ranking.h"

#include "platform/Clock.h"

namespace kelvo {
namespace {

constexpr uint32_t kSignatureKey = 0x3B52F61C;

// Whether the line is "name=..." for exactly this name.
bool LineNames(std::string_view line, std::string_view name) {
  // The size test comes first so the '=' index is in range; for name "sc", "score=5" fails because
  // its third byte is 'o'.
  return line.size() > name.size() && line[name.size()] == '=' && line.starts_with(name);
}

}  // namespace

TRanking::TRanking(TClock& clock) : clock_(clock), lastOpenMs_(clock.NowMs()) {}

void TRanking::setParam(std::string_view name, std::string_view value) {
  for (auto it = params_.begin(); it != params_.end(); ++it) {
    if (!LineNames(*it, name)) continue;
    if (value.empty())
      params_.erase(it);
    else
      *it = std::string(name) + "=" + std::string(value);
    return;
  }
  if (!value.empty()) params_.push_back(std::string(name) + "=" + std::string(value));
}

int32_t TRanking::Signature(const std::vector<std::string>& params, int32_t appHash,
                            int32_t kernelHash) {
  const uint32_t k =
      kSignatureKey ^ static_cast<uint32_t>(appHash) ^ static_cast<uint32_t>(kernelHash);
  const uint32_t hi = k >> 16, lo = k & 0xFFFF;
  uint32_t result = 0;
  for (const std::string& line : params) {
    uint32_t d = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      const uint32_t p = static_cast<uint32_t>(i + 1);
      const uint32_t b = static_cast<unsigned char>(line[i]);
      // Odd positions are weighed by the key's low 16 bits and even ones by its high 16 bits; the
      // mask keeps d below 65536, so the signature is never negative.
      d = (d + p * b * (p % 2 == 1 ? lo : hi)) & 0xFFFF;
      d = (d * 5) & 0xFFFF;
    }
    result ^= d;
  }
  return static_cast<int32_t>(result);
}

std::string TRanking::Url(std::string_view base, int32_t appHash, int32_t kernelHash) const {
  std::string url = std::string(base) + "?";
  for (const std::string& line : params_) url += line + "&";
  return url + "ID=" + std::to_string(Signature(params_, appHash, kernelHash));
}

bool TRanking::TakeOpening() {
  const double now = clock_.NowMs();
  // With four openings used (two left), more than 40000 ms since the last one resets the count to
  // six.
  if ((now - lastOpenMs_) / kOpenSpanMs > kOpens - opensLeft_) opensLeft_ = kOpens;
  if (opensLeft_ <= 0) return false;
  --opensLeft_;
  lastOpenMs_ = now;
  return true;
}

}  // namespace kelvo

/*
 * Binds the System and Ranking natives to a system host. _n_openBrowser builds the ranking
 * address, checks it against the open policy, applies the ranking's rate limit, opens the address
 * through the host and then clears the ranking parameters.
 */
#include "natives/SystemNatives.h"

#include <optional>

#include "natives/Ranking.h"
#include "natives/SystemHost.h"
#include "platform/OpenPolicy.h"
#include "platform/ShiftJis.h"
#include "resources/KelvoSystem.h"
#include "vm/Conversions.h"
#include "platform/Texts.h"

namespace kelvo {

void THeadlessSystemHost::OpenUrl(const std::string& url) { log_.LogLine("browser: " + url); }

namespace {

// What the opener may be given for an address the game supplies (platform/OpenPolicy.h), or
// nothing after the message and the log line that tell why it is refused.
std::optional<std::string> GameOpenTarget(TKelvoSystem& system, const std::string& address) {
  // The policy judges the address against the project's base directory; an accepted decision can
  // hand back a target that differs from the address given.
  const TOpenDecision decision = JudgeOpenTarget(address, system.Tree.BaseDir());
  if (decision.Kind != TOpenKind::Refused) return decision.Target;
  system.Diagnostics.LogLine("browser refused: " + address + " (" + decision.Reason + ")");
  system.Diagnostics.ReportError(Say(TText::AddressRefused, address, decision.Reason));
  return std::nullopt;
}

}  // namespace

TNativeBindings SystemNatives(TSystemHost& host) {
  return {
      {"_n_exit", 0, [&host](TScriptValue&, int32_t) { host.CloseMainWindow(); }},
      {"_n_openIDE", 0, [&host](TScriptValue&, int32_t) { host.CloseMainWindow(); }},
      {"_n_version", 0, [](TScriptValue& result, int32_t) { SetInt(result, kHostVersion); }},
  };
}

TNativeBindings RankingNatives(TKelvoSystem& system, TRanking& ranking, TSystemHost& host) {
  TVirtualMachine& vm = system.Vm;
  return {
      {"_n_openBrowser", 2,
       [&system, &vm, &ranking, &host](TScriptValue& result, int32_t n) {
         // Only argument 2 is read; argument 1 is ignored.
         const std::string url = ranking.Url(TNativeArgs(vm, result, n).Str(2), system.Boot.appHash,
                                             system.Boot.kernelHash);
         const std::optional<std::string> target = GameOpenTarget(system, url);
         if (!target) return;
         // The rate check comes only after the policy has accepted the address.
         if (!ranking.TakeOpening()) {
           system.Diagnostics.MessageBox(Say(TText::BrowserRateLimit));
           return;
         }
         host.OpenUrl(*target);
         // Parameters are cleared only after a page was opened, so a refused or rate-limited call
         // keeps them.
         ranking.ClearParam();
       }},
      {"_n_setParam", 3,
       [&vm, &ranking](TScriptValue& result, int32_t n) {
         const TNativeArgs args(vm, result, n);
         // Argument 1 is not read.
         ranking.setParam(args.Str(2), args.Str(3));
       }},
      {"_n_clearParam", 1, [&ranking](TScriptValue&, int32_t) { ranking.ClearParam(); }},
  };
}

}  // namespace kelvo

#include "natives/SystemNatives.h"

#include <optional>

#include "natives/Ranking.h"
#include "natives/SystemHost.h"
#include "platform/OpenPolicy.h"
#include "platform/ShiftJis.h"
#include "resources/KelvoSystem.h"
#include "vm/Conversions.h"

namespace kelvo {

void THeadlessSystemHost::OpenUrl(const std::string& url) { log_.LogLine("browser: " + url); }

namespace {

// What the opener may be given for an address the game supplies (platform/OpenPolicy.h), or
// nothing after the message and the log line that tell why it is refused.
std::optional<std::string> GameOpenTarget(TKelvoSystem& system, const std::string& address) {
  const TOpenDecision decision = JudgeOpenTarget(address, system.Tree.BaseDir());
  if (decision.Kind != TOpenKind::Refused) return decision.Target;
  system.Diagnostics.LogLine("browser refused: " + address + " (" + decision.Reason + ")");
  system.Messages.MessageBox(address + SJ("は開けません") + " (" + decision.Reason + ")");
  return std::nullopt;
}

}  // namespace

TNativeBindings SystemNatives(TSystemHost& host) {
  return {
      {"_n_exit", [&host](TScriptValue&, int32_t, int32_t) { host.CloseMainWindow(); }},
      {"_n_openIDE", [&host](TScriptValue&, int32_t, int32_t) { host.CloseMainWindow(); }},
      {"_n_version", [](TScriptValue& result, int32_t, int32_t) { SetInt(result, kHostVersion); }},
  };
}

TNativeBindings RankingNatives(TKelvoSystem& system, TRanking& ranking, TSystemHost& host) {
  TVirtualMachine& vm = system.Vm;
  return {
      {"_n_openBrowser",
       [&system, &vm, &ranking, &host](TScriptValue& result, int32_t n, int32_t) {
         if (n < 2) return;
         const std::string url = ranking.Url(ValToText(vm, ArgAt(result, 2)),
                                             system.Boot.appHash, system.Boot.kernelHash);
         const std::optional<std::string> target = GameOpenTarget(system, url);
         if (!target) return;
         if (!ranking.TakeOpening()) {
           system.Messages.MessageBox(SJ("ブラウザは1分間に6回しか開けません"));
           return;
         }
         host.OpenUrl(*target);
         ranking.clearParam();
       }},
      {"_n_setParam",
       [&vm, &ranking](TScriptValue& result, int32_t n, int32_t) {
         if (n < 3) return;
         ranking.setParam(ValToText(vm, ArgAt(result, 2)), ValToText(vm, ArgAt(result, 3)));
       }},
      {"_n_clearParam",
       [&ranking](TScriptValue&, int32_t n, int32_t) {
         if (n >= 1) ranking.clearParam();
       }},
  };
}

}  // namespace kelvo

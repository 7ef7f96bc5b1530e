#include "natives/SystemNatives.h"

#include "natives/Ranking.h"
#include "natives/SystemHost.h"
#include "platform/ShiftJis.h"
#include "resources/KelvoSystem.h"
#include "vm/Conversions.h"

namespace kelvo {

void THeadlessSystemHost::OpenUrl(const std::string& url) { log_.LogLine("browser: " + url); }

TNativeBindings SystemNatives(TSystemHost& host) {
  return {
      {"_n_exit", [&host](TScriptValue&, int32_t) { host.CloseMainWindow(); }},
      {"_n_openIDE", [&host](TScriptValue&, int32_t) { host.CloseMainWindow(); }},
      {"_n_version", [](TScriptValue& result, int32_t) { SetInt(result, kHostVersion); }},
  };
}

TNativeBindings RankingNatives(TKelvoSystem& system, TRanking& ranking, TSystemHost& host) {
  TVirtualMachine& vm = system.Vm;
  return {
      {"_n_openBrowser",
       [&system, &vm, &ranking, &host](TScriptValue& result, int32_t n) {
         if (n < 2) return;
         const std::string url = ranking.Url(ValToText(vm, ArgAt(result, 2)),
                                             system.Boot.appHash, system.Boot.kernelHash);
         if (!ranking.TakeOpening()) {
           system.Diagnostics.MessageBox(SJ("ブラウザは1分間に6回しか開けません"));
           return;
         }
         host.OpenUrl(url);
         ranking.clearParam();
       }},
      {"_n_setParam",
       [&vm, &ranking](TScriptValue& result, int32_t n) {
         if (n < 3) return;
         ranking.setParam(ValToText(vm, ArgAt(result, 2)), ValToText(vm, ArgAt(result, 3)));
       }},
      {"_n_clearParam",
       [&ranking](TScriptValue&, int32_t n) {
         if (n >= 1) ranking.clearParam();
       }},
  };
}

}  // namespace kelvo

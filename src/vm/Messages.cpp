/*
 * Builds the shared error texts by placing a name between fixed Shift-JIS phrases, with each fixed
 * phrase passed through SJ.
 */
#include "vm/Messages.h"

#include "platform/ShiftJis.h"

namespace kelvo {

std::string UndefinedMethodText(std::string_view name) {
  return SJ("メソッド") + std::string(name) + SJ("は未定義です");
}

std::string NativeNotCallableText(std::string_view name) {
  return SJ("Native関数") + std::string(name) + SJ("は呼び出せません");
}

std::string BrokenClassFileText(std::string_view className) {
  return SJ("クラスファイル") + std::string(className) + SJ("は壊れています。");
}

std::string ObjectsRemainText(std::string_view classIdentity) {
  return std::string(classIdentity) + SJ(":オブジェクトがまだ残っています");
}

}  // namespace kelvo

#pragma once
// Message texts that more than one place raises (the machine, its loaders, and the compiler
// above it), each written once here. The texts are Shift-JIS, built from a name and fixed
// phrases.
#include <string>
#include <string_view>

namespace kelvo {

// "メソッド" + name + "は未定義です": a method a call names does not exist.
std::string UndefinedMethodText(std::string_view name);
// "Native関数" + name + "は呼び出せません": a native method reached where only a bytecode
// method can run.
std::string NativeNotCallableText(std::string_view name);
// "クラスファイル" + class name + "は壊れています。"
std::string BrokenClassFileText(std::string_view className);
// identity text + ":オブジェクトがまだ残っています": a class is reset while instances of it
// are still referenced.
std::string ObjectsRemainText(std::string_view classIdentity);

}  // namespace kelvo

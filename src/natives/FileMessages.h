#pragma once
// The run-time error messages of the file natives, built from the file's system path.
#include <string>
#include <string_view>

#include "platform/ShiftJis.h"

namespace kelvo {

// A file that is missing or cannot be opened.
inline std::string CannotOpenMessage(std::string_view path) {
  return SJ("ファイル") + std::string(path) + SJ("を開けません");
}
// A file that could not be written (a full disk, a file gone read-only).
inline std::string CannotWriteMessage(std::string_view path) {
  return SJ("ファイル") + std::string(path) + SJ("に書き込めません");
}
// A file that could not be read after it was opened.
inline std::string CannotReadMessage(std::string_view path) {
  return SJ("ファイル") + std::string(path) + SJ("を読み込めません");
}
// A file name a script gave that the player does not use; `why` tells why (English, as
// platform/Confinement.h gives it).
inline std::string RefusedFileMessage(std::string_view name, std::string_view why) {
  return SJ("ファイル") + std::string(name) + SJ("は使えません") + " (" + std::string(why) + ")";
}
// A memory card whose contents do not hold together; `what` tells where (English).
inline std::string CardDamagedMessage(std::string_view path, std::string_view what) {
  return SJ("メモリーカード") + std::string(path) + SJ("が壊れています") + " (" +
         std::string(what) + ")";
}
// A memory card larger than a card may be (`limit` as SizeLimitText gives it).
inline std::string CardTooLargeMessage(std::string_view path, std::string_view limit) {
  return SJ("メモリーカード") + std::string(path) + SJ("は大きすぎるため読み込めません") + " (" +
         std::string(limit) + ")";
}
// A memory card whose new contents could not be saved; the old card is kept.
inline std::string CardNotSavedMessage(std::string_view path, std::string_view why) {
  return SJ("メモリーカード") + std::string(path) + SJ("を保存できませんでした") + " (" +
         std::string(why) + ")";
}

}  // namespace kelvo

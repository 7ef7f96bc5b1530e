#include "natives/FileNatives.h"

#include <memory>
#include <optional>

#include "natives/AccessibleFile.h"
#include "natives/BufferedStreams.h"
#include "platform/Texts.h"
#include "platform/BRegExp.h"
#include "platform/Confinement.h"
#include "platform/Files.h"
#include "platform/LittleEndian.h"
#include "platform/Paths.h"
#include "platform/WritablePlaces.h"
#include "resources/Globals.h"
#include "resources/KelvoSystem.h"
#include "values/ScriptError.h"
#include "vm/Conversions.h"
#include "vm/Strings.h"

namespace kelvo {

std::string ScriptFilePath(TBRegExp& regExp, std::string_view gameDir, std::string name,
                           std::string* why) {
  if (name.empty()) name = "untitled";
  for (const char* pattern : {"s/\\\\//g", "s/://g", "s/\\///g"}) regExp.Subst(pattern, name);
  if (name == "." || name == "..") {
    if (why) *why = "it names a folder";
    return {};
  }
  return ConfinedPath(gameDir, "files\\" + name, why);
}

std::string GameFilePlace(const TKelvoSystem& system, const std::string& path, TGameFileUse use) {
  const std::string copy = UserCopyPath(system.ProgramDir(), path);
  if (copy.empty()) return path;
  if (use == TGameFileUse::Read) return FileExists(copy) ? copy : path;
  if (!FileExists(copy)) {
    ForceDirectories(ExtractFileDir(copy));
    if (use == TGameFileUse::Update && IsRegularFile(path)) {
      // A file too large to copy stays behind: the game then starts from an empty one.
      if (const std::optional<std::string> bytes = ReadFileBytes(path, kMaxSourceBytes))
        WriteFileBytes(copy, *bytes);
    }
  }
  return copy;
}

std::string GameFilePath(TKelvoSystem& system, const std::string& name, TGameFileUse use) {
  std::string why;
  std::string path = ConfinedPath(system.Tree.BaseDir(), name, &why);
  if (path.empty()) throw EScriptError(Say(TText::FileRefused, name, why));
  return GameFilePlace(system, path, use);
}

namespace {

// The file a FileReader or FileWriter opens for the name, or "" with a log line that tells
// why it is refused. For a writer the folder "files" is created when it is missing (it was
// just found to be no link, so it is made inside the game's folder).
std::string ScriptFileOrLog(TKelvoSystem& system, const std::string& name, bool forWriting) {
  std::string why;
  std::string path = ScriptFilePath(system.RegExp, system.Tree.BaseDir(), name, &why);
  if (path.empty()) {
    system.Diagnostics.LogLine(Say(TText::FileRefused, name, why));
    return path;
  }
  path = GameFilePlace(system, path, forWriting ? TGameFileUse::Write : TGameFileUse::Read);
  const std::string dir = ExtractFileDir(path);
  if (forWriting && !DirectoryExists(dir)) ForceDirectories(dir);
  return path;
}

// Stores a new stream, owned by the registry, as the result; 0 when there is none.
template <class T>
void SetStream(TVirtualMachine& vm, TScriptValue& result, std::unique_ptr<T> stream) {
  if (!stream) {
    SetInt(result, 0);
    return;
  }
  SetHost(result, vm.Hosts().Adopt(std::move(stream))->HostHandle());
}

// _n_close of readers: destroys the stream of argument 1; a stream closed already (or any
// other value) is left alone.
void CloseReader(TVirtualMachine& vm, const TNativeArgs& args) {
  if (auto* stream = args.HostOrNull<TBufferedInputStream>(1))
    vm.Hosts().Free(stream->HostHandle());
}

// _n_close of writers: flushes and destroys; the stream is destroyed also when its last bytes
// could not be written, and that error is then raised.
void CloseWriter(TVirtualMachine& vm, const TNativeArgs& args) {
  auto* stream = args.HostOrNull<TBufferedOutputStream>(1);
  if (!stream) return;
  struct FreeAfter {
    TVirtualMachine& vm;
    uint32_t handle;
    ~FreeAfter() { vm.Hosts().Free(handle); }
  } freeAfter{vm, stream->HostHandle()};
  stream->Close();
}

// _n_read: the next byte, or null at the end.
void ReadByte(TScriptValue& result, const TNativeArgs& args) {
  const int b = args.Host<TBufferedInputStream>(1).Read();
  if (b < 0)
    SetNull(result);
  else
    SetInt(result, b);
}

// The little-endian integer of the next four bytes; false when fewer than four are left.
bool ReadInt32(TBufferedInputStream& in, int32_t& value) {
  char bytes[4];
  for (char& c : bytes) {
    const int b = in.Read();
    if (b < 0) return false;
    c = static_cast<char>(b);
  }
  value = Int32LE(bytes);
  return true;
}

// The text of the URL a resource reader or writer's script object answers.
std::string ResourceUrlText(TKelvoSystem& system, std::string_view objectGlobal) {
  TScriptValue* url = ValueOfText(system.Tree, std::string(objectGlobal) + ".getURL()");
  return url ? ValToText(system.Vm, *url) : std::string();
}

// Opens the file and reads its header. Not accessible: the warning, and unless it is a ".map"
// file the refusal `refusal` and nullptr; a ".map" file is read again from its start. A file
// that cannot be opened raises.
std::unique_ptr<TBufferedInputStream> OpenAccessible(TKelvoSystem& system, const std::string& path,
                                                     const char* refusal) {
  std::unique_ptr<TBufferedInputStream> in = TBufferedInputStream::Open(system.Vm.Hosts(), path);
  if (!in) throw EScriptError(Say(TText::FileCannotOpen, path));
  std::string head;
  for (size_t i = 0; i < kAccessibleHeader.size(); ++i) {
    const int b = in->Read();
    if (b < 0) break;
    head += static_cast<char>(b);
  }
  if (IsAccessible(head)) return in;
  system.Diagnostics.LogLine("warning: not a kelvo accessible");
  if (ExtractFileExt(path) != ".map") {
    system.Diagnostics.LogLine(refusal);
    return nullptr;
  }
  in->Rewind();
  return in;
}

}  // namespace

TNativeBindings FileReaderNatives(TKelvoSystem& system) {
  TVirtualMachine& vm = system.Vm;
  return {
      {"_n_FileReader", 2,
       [&system, &vm](TScriptValue& result, int32_t n) {
         const std::string path = ScriptFileOrLog(system, TNativeArgs(vm, result, n).Str(2), false);
         SetStream(vm, result,
                   path.empty() ? nullptr : TBufferedInputStream::Open(vm.Hosts(), path));
       }},
      {"_n_close", 1,
       [&vm](TScriptValue& result, int32_t n) { CloseReader(vm, TNativeArgs(vm, result, n)); }},
      {"_n_read", 1,
       [&vm](TScriptValue& result, int32_t n) { ReadByte(result, TNativeArgs(vm, result, n)); }},
      {"_n_readLn", 1,
       [&vm](TScriptValue& result, int32_t n) {
         TBufferedInputStream& in = TNativeArgs(vm, result, n).Host<TBufferedInputStream>(1);
         std::string line;
         bool any = false;
         for (int b = in.Read(); b >= 0; b = in.Read()) {
           any = true;
           if (b == '\n') break;
           if (b != '\r') line += static_cast<char>(b);
         }
         if (any)
           SetString(vm, result, line);
         else
           SetNull(result);
       }},
  };
}

TNativeBindings FileWriterNatives(TKelvoSystem& system) {
  TVirtualMachine& vm = system.Vm;
  return {
      {"_n_FileWriter", 2,
       [&system, &vm](TScriptValue& result, int32_t n) {
         const std::string path = ScriptFileOrLog(system, TNativeArgs(vm, result, n).Str(2), true);
         SetStream(vm, result,
                   path.empty() ? nullptr : TBufferedOutputStream::Create(vm.Hosts(), path));
       }},
      {"_n_close", 1,
       [&vm](TScriptValue& result, int32_t n) { CloseWriter(vm, TNativeArgs(vm, result, n)); }},
      {"_n_write", 2,
       [&vm](TScriptValue& result, int32_t n) {
         const TNativeArgs args(vm, result, n);
         args.Host<TBufferedOutputStream>(1).Write(static_cast<unsigned char>(args.Int(2) & 0xFF));
       }},
      {"_n_writeLn", 2,
       [&vm](TScriptValue& result, int32_t n) {
         const TNativeArgs args(vm, result, n);
         args.Host<TBufferedOutputStream>(1).Write(args.Str(2));
       }},
  };
}

TNativeBindings ResourceReaderNatives(TKelvoSystem& system) {
  TVirtualMachine& vm = system.Vm;
  return {
      {"_n_close", 1,
       [&vm](TScriptValue& result, int32_t n) { CloseReader(vm, TNativeArgs(vm, result, n)); }},
      {"_n_init", 0,
       [&system, &vm](TScriptValue& result, int32_t) {
         const std::string path =
             GameFilePath(system, ResourceUrlText(system, globals::kTmpResReader));
         std::unique_ptr<TBufferedInputStream> in =
             OpenAccessible(system, path, "not a valid file. read aborted");
         if (in) SetStream(vm, result, std::move(in));
       }},
      {"_n_read", 1,
       [&vm](TScriptValue& result, int32_t n) { ReadByte(result, TNativeArgs(vm, result, n)); }},
      {"_n_readInt", 1,
       [&vm](TScriptValue& result, int32_t n) {
         int32_t value;
         if (ReadInt32(TNativeArgs(vm, result, n).Host<TBufferedInputStream>(1), value))
           SetInt(result, value);
         else
           SetNull(result);
       }},
  };
}

TNativeBindings ResourceWriterNatives(TKelvoSystem& system) {
  TVirtualMachine& vm = system.Vm;
  return {
      {"_n_close", 1,
       [&vm](TScriptValue& result, int32_t n) { CloseWriter(vm, TNativeArgs(vm, result, n)); }},
      {"_n_init", 0,
       [&system, &vm](TScriptValue& result, int32_t) {
         const std::string path = GameFilePath(
             system, ResourceUrlText(system, globals::kTmpResWriter), TGameFileUse::Update);
         if (!OpenAccessible(system, path, "not a valid file. not wrote")) return;
         std::unique_ptr<TBufferedOutputStream> out =
             TBufferedOutputStream::Create(vm.Hosts(), path);
         if (!out) throw EScriptError(Say(TText::FileCannotOpen, path));
         out->Write(kAccessibleHeader);
         SetStream(vm, result, std::move(out));
       }},
      {"_n_write", 2,
       [&vm](TScriptValue& result, int32_t n) {
         const TNativeArgs args(vm, result, n);
         const auto b = static_cast<unsigned char>(args.Int(2) & 0xFF);
         args.Host<TBufferedOutputStream>(1).Write(b);
         SetInt(result, b);
       }},
      {"_n_writeInt", 2,
       [&vm](TScriptValue& result, int32_t n) {
         const TNativeArgs args(vm, result, n);
         const int32_t value = args.Int(2);
         std::string bytes;
         AppendInt32LE(bytes, value);
         args.Host<TBufferedOutputStream>(1).Write(bytes);
         SetInt(result, value);
       }},
  };
}

}  // namespace kelvo

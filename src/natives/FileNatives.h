#pragma once
// The natives of the kernel's file classes: FileReader and FileWriter (files of the page's
// "files" folder), ResourceReader and ResourceWriter (files carrying the accessible-file
// header), MemoryCard (save data), BinWriter and BinReader (integers packed into Base64).
//
// Every file name a script gives is read relative to the page's folder, which is the resource
// tree's base directory: the folder of the page that is open (or of the class source that
// `kelvo eval` runs).
#include <string>
#include <string_view>

#include "natives/NativeBinding.h"

namespace kelvo {

class TBRegExp;
class TKelvoSystem;

// The file a FileReader or FileWriter may open for `name`, or "" when it is refused (`why`
// says why): the name loses every backslash, colon and slash ("untitled" when empty) and is
// read in the folder "files" of `gameDir` (the page's folder); "." and "..", and a path that
// passes through a symbolic link ("files" itself included), are refused.
std::string ScriptFilePath(TBRegExp& regExp, std::string_view gameDir, std::string name,
                           std::string* why = nullptr);
// What a file is opened for. A game inside a program directory that cannot be written (the
// installed bundled game) keeps what it writes in the user's folder (platform/WritablePlaces.h):
// a file opened for reading is the user's copy when there is one, else the game's own; a file
// opened for writing is always the user's copy, and for Update it starts as a copy of the
// game's file (a memory card, a resource file written in place).
enum class TGameFileUse { Read, Write, Update };

// The file a script names outside "files" (ResourceReader, ResourceWriter, MemoryCard): `name`
// read relative to the page's folder, which it must not leave by name or through a link
// (platform/Confinement.h), then placed for `use` as above. A refused name raises
// EScriptError with TText::FileRefused.
std::string GameFilePath(TKelvoSystem& system, const std::string& name,
                         TGameFileUse use = TGameFileUse::Read);
// Where a confined file of the game's folder is opened for `use`, as above.
std::string GameFilePlace(const TKelvoSystem& system, const std::string& path, TGameFileUse use);

// _n_FileReader, _n_close, _n_read, _n_readLn
TNativeBindings FileReaderNatives(TKelvoSystem& system);
// _n_FileWriter, _n_close, _n_write, _n_writeLn
TNativeBindings FileWriterNatives(TKelvoSystem& system);
// _n_close, _n_init, _n_read, _n_readInt; _n_init reads the file named by
// "$_tmp_rrdr.getURL()".
TNativeBindings ResourceReaderNatives(TKelvoSystem& system);
// _n_close, _n_init, _n_write, _n_writeInt; _n_init writes the file named by
// "$_tmp_rwrt.getURL()".
TNativeBindings ResourceWriterNatives(TKelvoSystem& system);
// _n_load, _n_unload, _n_get, _n_set
TNativeBindings MemoryCardNatives(TKelvoSystem& system);
// _n_init, _n_writeInt, _n_toB64, _n_free
TNativeBindings BinWriterNatives(TKelvoSystem& system);
// _n_init, _n_readInt, _n_free
TNativeBindings BinReaderNatives(TKelvoSystem& system);

}  // namespace kelvo

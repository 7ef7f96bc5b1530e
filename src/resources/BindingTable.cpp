/*
 * Holds the native binding rows as function-local static tables, each built on its first call and
 * returned by reference for the rest of the run. Every row pairs a class name, what to do when
 * that class is absent, and the native names to bind on it, in the order they are bound. The boot
 * walks the main table first, then the player's extra rows, then the single generate row, so a
 * later row binding natives on the same class runs after the earlier ones.
 */
#include "resources/BindingTable.h"

namespace kelvo {

namespace {

using enum TMissingClass;

}  // namespace

// The names are string literals, so the string_views kept in the rows point at storage that lasts
// for the whole program.
const std::vector<TBindingRow>& NativeBindingTable() {
  // A missing class stops the boot for most rows. The resource-handling and data classes marked
  // Skip are optional, and the three sound classes marked Question stop it with "?". The
  // enumerators are written bare through the using enum at the top.
  static const std::vector<TBindingRow> rows = {
      {"classes.lang.Array",
       BrokenKernel,
       {"native_add", "_n_insert", "native_init", "native_get", "native_set", "native_size",
        "native_free", "native_delete", "_n_pack"}},
      {"classes.lang.Object",
       BrokenKernel,
       {"print",        "getkey",          "pset",           "suspend",      "currentProcess",
        "getGlobal",    "setGlobal",       "_getClassName",  "_newInstance", "_n_clearAllValues",
        "TObject",      "native_is",       "native_gc_mark", "_n_refcount",  "_n_objhandle",
        "breakExec",    "currentFunc",     "setMapPat",      "rnd",          "sin",
        "cos",          "angle",           "dist",           "trunc",        "floor",
        "valueOf",      "_n_initResource", "_n_getResource", "_inspect",     "_dynamicInspect",
        "_n_setGenAttr"}},
      {"classes.lang.String",
       BrokenKernel,
       {"_free_body", "native_init", "native_strcat", "native_substring", "_n_wsubstring",
        "native_length", "_n_wlength", "native_charAt", "_n_split"}},
      {"classes.lang.Process",
       BrokenKernel,
       {"native_init", "native_exec", "native_suspend", "native_halted", "native_free",
        "native_kill", "native_proc_mark"}},
      {"classes.scr.Sprite",
       BrokenKernel,
       {"native_init", "native_set", "native_setText", "_n_setFont", "native_textExtent",
        "native_drawLine", "native_fillRect", "native_free", "native_getPWidth",
        "native_getPHeight", "_n_drawChip", "_n_drawMapSprite", "_n_drawDxSprite"}},
      {"classes.game.Char", BrokenKernel, {"_changeAttr"}},
      {"Page", BrokenKernel, {"_n_open"}},
      {"ProjectManager", BrokenKernel, {"_n_currentPageName"}},
      {"Window", BrokenKernel, {"_n_setSize"}},
      {"classes.lang.CMML",
       Skip,
       {"_n_getTagName", "_n_getAttr", "_n_setAttr", "_n_setTagName", "_n_addSubItem",
        "_n_getSubItems"}},
      {"classes.customres.CustomResource", Skip, {"_n_getName", "_n_getURL", "_n_getFullPath"}},
      {"BuiltInResource",
       Skip,
       {"_n_getSubRes", "_n_addSubRes", "_n_delSubRes", "_n_onInit", "_n_save"}},
      {"BinWriter", Skip, {"_n_init", "_n_writeInt", "_n_toB64", "_n_free"}},
      {"BinReader", Skip, {"_n_init", "_n_readInt", "_n_free"}},
      {"ResourceReader", Skip, {"_n_close", "_n_init", "_n_read", "_n_readInt"}},
      {"ResourceWriter", Skip, {"_n_close", "_n_init", "_n_write", "_n_writeInt"}},
      {"SoundEffect", Question, {"_n_loadSE", "_n_play"}},
      {"BGM", Question, {"_n_play"}},
      {"MediaPlayer", Question, {"_n_freeAllSE", "_n_stop", "_n_setEnable"}},
      {"MemoryCard", BrokenKernel, {"_n_load", "_n_unload", "_n_get", "_n_set"}},
      {"JoyStick",
       BrokenKernel,
       {"_n_getX", "_n_getY", "_n_left", "_n_right", "_n_up", "_n_down", "_n_getButtons"}},
      {"Panel",
       BrokenKernel,
       {"_n_drawSprite", "_n_drawLine", "_n_getPixel", "_n_fillRect", "_n_drawText", "_n_draw",
        "_n_init", "_n_free"}},
      {"AbstractHashTable",
       BrokenKernel,
       {"_n_get", "_n_put", "_n_startFind", "_n_hasNext", "_n_nextKey", "_n_size", "_n_destroy"}},
      {"LightHashTable", BrokenKernel, {"_n_init"}},
      {"HashTable", BrokenKernel, {"_n_init"}},
      {"InputBox", BrokenKernel, {"_n_open", "_n_getStatus", "_n_getText"}},
      {"Ranking", BrokenKernel, {"_n_openBrowser", "_n_setParam", "_n_clearParam"}},
      {"System", BrokenKernel, {"_n_exit", "_n_openIDE", "_n_version"}},
      {"FileReader", BrokenKernel, {"_n_FileReader", "_n_close", "_n_read", "_n_readLn"}},
      {"FileWriter", BrokenKernel, {"_n_FileWriter", "_n_close", "_n_write", "_n_writeLn"}},
      {"MouseManager", BrokenKernel, {"_n_moveCursor", "_n_showCursor", "_n_refreshXY"}},
  };
  return rows;
}

const std::vector<TBindingRow>& PlayerNativeRows() {
  // Each of these classes also has a row in the main table, which is walked first, so that row's
  // IfMissing has already been applied before these Skip rows are reached.
  static const std::vector<TBindingRow> rows = {
      // objectFromID: the object of an object handle.
      {"classes.lang.Object", Skip, {"_n_objectOf"}},
      // clear(): empties an array's element list in place.
      {"classes.lang.Array", Skip, {"_n_clear"}},
      // The tables' cells live outside the script object: its gc_mark marks them.
      {"AbstractHashTable", Skip, {"_n_gcMark"}},
  };
  return rows;
}

// A single row rather than a list: the boot wraps it in a one-row vector and binds generate after
// the player's rows and after the array slot has been looked up.
const TBindingRow& BootGenerateRow() {
  static const TBindingRow row = {"classes.lang.Boot", BrokenKernel, {"generate"}};
  return row;
}

}  // namespace kelvo

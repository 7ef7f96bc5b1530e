/* The interface between the player and a module library: a shared library in a directory
 * below kernel/modules, named by a "module" tag of that directory's resource file. The player
 * calls the library's exported function initModule once, after the kernel and the module's
 * classes are initialised, with the host table below. Through it the library binds native
 * callbacks to the native methods its classes declare.
 *
 * A native callback receives the call's result cell (which holds the receiver on entry), the
 * number of arguments and a reserved 0. Cells are opaque: reach argument i with argCell and
 * write results with copyValue and setInt. */
#ifndef KELVO_MODULE_H
#define KELVO_MODULE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KelvoCell KelvoCell;
typedef void (*KelvoNative)(KelvoCell* result, int32_t argCount, int32_t reserved);

typedef struct KelvoHostTable KelvoHostTable;
struct KelvoHostTable {
  /* Binds callback to the native method nativeName of the class className (a dotted name
   * looked up from the root, short class names included). Nothing happens when the name is
   * not a class; a class without such a native shows the binding error. */
  void (*bindNative)(const KelvoHostTable* host, const char* className, const char* nativeName,
                     KelvoNative callback);
  /* The cell that receives the call's result: the pointer passed to the callback. */
  KelvoCell* (*resultCell)(KelvoCell* args);
  /* The cell of argument i (1 is the first). */
  KelvoCell* (*argCell)(KelvoCell* args, int32_t i);
  /* Releases dst's old value and stores a counted copy of src (null when src is NULL). */
  KelvoCell* (*copyValue)(KelvoCell* dst, const KelvoCell* src);
  /* Releases the cell's old value and stores the integer. */
  int32_t (*setInt)(KelvoCell* cell, int32_t value);
};

/* The one function a module library exports. */
typedef void (*KelvoInitModule)(const KelvoHostTable* host);

#ifdef __cplusplus
}
#endif

#endif

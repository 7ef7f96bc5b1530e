/* A module library that leaves a mark the moment it is loaded: its constructor writes the file
 * that the environment variable KELVO_MODULE_MARK names, before any initModule could be
 * called. The hostile game suite ships it in game folders to show that they never load it. */
#include <stdio.h>
#include <stdlib.h>

__attribute__((constructor)) static void LeaveMark(void) {
  const char* mark = getenv("KELVO_MODULE_MARK");
  if (mark == NULL) return;
  FILE* f = fopen(mark, "w");
  if (f == NULL) return;
  fputs("native code of the game folder ran\n", f);
  fclose(f);
}

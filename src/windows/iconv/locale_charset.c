/*
 * Builds the name from GetACP in a static buffer that later calls rewrite.
 */
#include <stdio.h>
#include <windows.h>

#include "localcharset.h"

const char* locale_charset(void) {
  static char name[16];
  const UINT code_page = GetACP();
  if (code_page == CP_UTF8) return "UTF-8";
  snprintf(name, sizeof name, "CP%u", code_page);
  return name;
}

#pragma once
// Texts in entity fields are 32-bit offsets from the globals' string base.
//
// Two ways to make one, by the lifetime of the text:
// - MAKE_STRING for texts that live as long as the library (literals, static
//   tables): the plain difference when it fits in 32 bits, else an engine copy;
// - ALLOC_STRING for everything built at run time (key values, formatted
//   names): always an engine copy, so no entity keeps an offset into a stack
//   or heap buffer.

#include "extdll.h"

inline const char *STRING(string_t offset) { return gpGlobals->string_base + offset; }

inline string_t ALLOC_STRING(const char *text) { return g_engfuncs.alloc_string(text); }

inline string_t MAKE_STRING(const char *static_text) {
  const intptr_t diff = static_text - gpGlobals->string_base;
  if (diff >= INT32_MIN && diff <= INT32_MAX) return static_cast<string_t>(diff);
  return ALLOC_STRING(static_text);
}

inline bool FStringNull(string_t s) { return s == 0; }
inline bool FStrEq(const char *a, const char *b) { return std::strcmp(a, b) == 0; }

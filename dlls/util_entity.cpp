// Entity helpers, log lines, formatting and string parsers.
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "monsters.h"
#include "util.h"

// Wraps engine calls that size, place, remove and precache entities, and turns numbers into text
// and text into numbers. The numeric readers limit or replace values that do not fit their type,
// and the vector and array parsers build on them, working on a bounded copy of the text. The
// formatting helpers return static buffers, so a result lasts only until the same helper is called
// again.
void UTIL_SetSize(entvars_t *pev, const Vector &mins, const Vector &maxs) {
  g_engfuncs.set_size(ENT(pev), mins, maxs);
}

void UTIL_SetOrigin(entvars_t *pev, const Vector &origin) {
  edict_t *e = ENT(pev);
  if (e) g_engfuncs.set_origin(e, origin);
}

// Only marks the entity; the engine frees it later. UpdateOnRemove runs while the entity still has
// its name, which is then cleared so that searches by name no longer find it.
void UTIL_Remove(CBaseEntity *entity) {
  if (!entity) return;
  entity->UpdateOnRemove();
  entity->pev->flags |= FL_KILLME;
  entity->pev->targetname = 0;
}

bool UTIL_EngineMakesClass(const char *className) {
  return std::strcmp(className, "worldspawn") == 0 || std::strcmp(className, "player") == 0;
}

void UTIL_PrecacheOther(const char *className) { UTIL_PrecacheOtherWith(className, 0); }

void UTIL_PrecacheOtherWith(const char *className, string_t message) {
  edict_t *e = g_engfuncs.create_named_entity(ALLOC_STRING(className));  // a copy: the text may be reused
  if (FNullEnt(e)) {
    ALERT(at_console, "NULL Ent in UTIL_PrecacheOther\n");
    return;
  }
  // Set before Precache runs, so that Precache can read it.
  if (message) e->v.message = message;
  if (CBaseEntity *entity = static_cast<CBaseEntity *>(GET_PRIVATE(e))) entity->Precache();
  // The entity existed only to run its Precache, so it is removed at once, even when it had no
  // object.
  g_engfuncs.remove_entity(e);
}

// --- log lines and formatting ------------------------------------------------------

namespace {

// Room for any int in "%d", sign and terminator included.
constexpr size_t kIntTextSize = 16;

char *FormatInt(char (&buffer)[kIntTextSize], int n) {
  std::snprintf(buffer, sizeof(buffer), "%d", n);
  return buffer;
}

// The parsers read at most this much of a map text.
constexpr size_t kParseTextSize = 128;

void CopyForParsing(char (&buffer)[kParseTextSize], const char *text) {
  // Null reads as empty text, and longer text is cut to 127 characters.
  std::snprintf(buffer, sizeof(buffer), "%s", text ? text : "");
}

// Moves past the number at p and one separating space; null at the end.
char *NextNumber(char *p) {
  while (*p && *p != ' ') ++p;
  return *p ? p + 1 : nullptr;
}

}  // namespace

int UTIL_TextToInt(const char *text) {
  // Read in 64 bits so that the limits below can be tested: "40000000000" gives INT_MAX, "12abc"
  // gives 12 and text without digits gives 0.
  const long long v = std::strtoll(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

short UTIL_TextToShort(const char *text) {
  const int v = UTIL_TextToInt(text);
  if (v > SHRT_MAX) return SHRT_MAX;
  if (v < SHRT_MIN) return SHRT_MIN;
  return static_cast<short>(v);
}

float UTIL_TextToFloat(const char *text) {
  const float value = static_cast<float>(std::strtod(text, nullptr));
  // strtod accepts "inf" and "nan", and neither may get into game values.
  if (std::isfinite(value)) return value;
  ALERT(at_warning, "The number \"%.32s\" is not finite: read as 0\n", text);
  return 0;
}

float UTIL_FiniteOr0(float value, const char *what) {
  if (std::isfinite(value)) return value;
  ALERT(at_warning, "%s is not finite: read as 0\n", what);
  return 0;
}

size_t UTIL_CopyText(char *out, size_t size, const char *text) {
  // The size must be at least 1, as one byte is kept for the terminator. The text is cut to fit
  // and the length actually copied is returned.
  const size_t length = strnlen(text, size - 1);
  std::memcpy(out, text, length);
  out[length] = '\0';
  return length;
}

size_t UTIL_AppendText(char *out, size_t size, const char *text) {
  // At most size - 1, so at least one byte is left for the terminator. Returns the total length.
  const size_t used = strnlen(out, size - 1);
  return used + UTIL_CopyText(out + used, size - used, text);
}

void UTIL_LogPrintf(const char *format, ...) {
  static char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  // Passed through "%s" so that percent signs in the finished text are not read as a format again.
  ALERT(at_logged, "%s", buffer);
}

char *UTIL_VarArgs(const char *format, ...) {
  static char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  return buffer;
}

// Each of these four helpers has its own buffer, so one format call can use four numbers; using
// the same helper twice there would show one number twice.
char *UTIL_dtos1(int n) {
  static char buffer[kIntTextSize];
  return FormatInt(buffer, n);
}

char *UTIL_dtos2(int n) {
  static char buffer[kIntTextSize];
  return FormatInt(buffer, n);
}

char *UTIL_dtos3(int n) {
  static char buffer[kIntTextSize];
  return FormatInt(buffer, n);
}

char *UTIL_dtos4(int n) {
  static char buffer[kIntTextSize];
  return FormatInt(buffer, n);
}

// --- string parsers -----------------------------------------------------------------

void UTIL_StringToVector(float *out, const char *text) {
  char buffer[kParseTextSize];
  CopyForParsing(buffer, text);
  char *p = buffer;
  for (int j = 0; j < 3; ++j) {
    // Missing numbers become 0: "1 2" gives 1, 2, 0.
    out[j] = p ? UTIL_TextToFloat(p) : 0.0f;
    if (p) p = NextNumber(p);
  }
}

void UTIL_StringToIntArray(int *out, int count, const char *text) {
  char buffer[kParseTextSize];
  CopyForParsing(buffer, text);
  char *p = buffer;
  for (int j = 0; j < count; ++j) {
    out[j] = p ? UTIL_TextToInt(p) : 0;
    if (p) p = NextNumber(p);
  }
}

void UTIL_StripToken(const char *key, char *dest, int destSize) {
  if (!dest || destSize <= 0) return;
  int i = 0;
  // Copies up to the first '#' or until dest is full: "door#1" gives "door". A null key gives
  // empty text.
  for (; key && key[i] && key[i] != '#' && i < destSize - 1; ++i) dest[i] = key[i];
  dest[i] = '\0';
}

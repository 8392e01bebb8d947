// Entity helpers and string parsers.
#include <cstdlib>

#include "util.h"

void UTIL_SetSize(entvars_t *pev, const Vector &mins, const Vector &maxs) {
  g_engfuncs.set_size(ENT(pev), mins, maxs);
}

void UTIL_SetOrigin(entvars_t *pev, const Vector &origin) {
  edict_t *e = ENT(pev);
  if (e) g_engfuncs.set_origin(e, origin);
}

void UTIL_Remove(CBaseEntity *entity) {
  if (!entity) return;
  entity->UpdateOnRemove();
  entity->pev->flags |= FL_KILLME;
  entity->pev->targetname = 0;
}

void UTIL_StringToVector(float *out, const char *text) {
  char buffer[128];
  std::strncpy(buffer, text, sizeof(buffer) - 1);
  buffer[sizeof(buffer) - 1] = '\0';

  char *p = buffer;
  int j = 0;
  for (; j < 3; ++j) {
    out[j] = static_cast<float>(std::atof(p));
    while (*p && *p != ' ') ++p;  // the number
    if (!*p) break;
    ++p;  // one separating space
  }
  for (++j; j < 3; ++j) out[j] = 0;
}

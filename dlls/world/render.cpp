// The render copier: gives the entities it names its own render settings.
#include "profile_hooks.h"
#include "util.h"

namespace {
enum { SF_RENDER_MASKFX = 1, SF_RENDER_MASKAMT = 2, SF_RENDER_MASKMODE = 4, SF_RENDER_MASKCOLOR = 8 };
}  // namespace

// --- env_render -------------------------------------------------------------------

// Copies its render settings onto the entities it names.
class CRenderFxManager : public CBaseEntity {
 public:
  void Spawn() override { pev->solid = SOLID_NOT; }
#ifdef VT_FRAMEWORK
  // "m_fScale" gives the scale too; the framework's copier may fade, scale
  // the amount by a locus ratio, fire a target and remove what it faded.
  void KeyValue(KeyValueData *kvd) override {
    if (!FStrEq(kvd->szKeyName, "m_fScale")) return CBaseEntity::KeyValue(kvd);
    pev->scale = UTIL_TextToFloat(kvd->szValue);
    kvd->fHandled = 1;
  }
  int ObjectCaps() override { return 0; }
#endif
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
};

LINK_ENTITY_TO_CLASS(env_render, CRenderFxManager)

void CRenderFxManager::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  CopyRenderToTargets(this, activator);
}

// Each target takes the settings the copier's flags do not mask.
VT_REPLACEABLE void CopyRenderToTargets(CBaseEntity *copier, CBaseEntity *) {
  const entvars_t *pev = copier->pev;
  if (FStringNull(pev->target)) return;
  const int keep = pev->spawnflags;
  edict_t *found = nullptr;
  for (;;) {
    found = g_engfuncs.find_entity_by_string(found, "targetname", STRING(pev->target));
    if (FNullEnt(found)) break;
    entvars_t *target = VARS(found);
    if (!(keep & SF_RENDER_MASKFX)) target->renderfx = pev->renderfx;
    if (!(keep & SF_RENDER_MASKAMT)) target->renderamt = pev->renderamt;
    if (!(keep & SF_RENDER_MASKMODE)) target->rendermode = pev->rendermode;
    if (!(keep & SF_RENDER_MASKCOLOR)) target->rendercolor = pev->rendercolor;
  }
}

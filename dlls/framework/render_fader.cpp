// The framework's render changes: the targets env_render finds through
// aliases for its activator, what it gives each target, and the fader that
// steps a target's amount, colour and scale over the fade time.
#include "locus.h"
#include "profile_hooks.h"
#include "render_fader.h"
#include "util.h"

namespace {
enum { SF_RENDERFX_KEEP_FX = 1, SF_RENDERFX_KEEP_AMT = 2, SF_RENDERFX_KEEP_MODE = 4, SF_RENDERFX_KEEP_COLOR = 8 };
constexpr float kFaderRemoveDelay = 0.1f;
}  // namespace

// Carries the fade of one entity. It keeps start values and offsets, so each step is computed
// afresh from the start and rounding does not add up.
class CRenderFxFader : public CBaseEntity {
 public:
  float m_flStartTime;
  float m_flDuration;
  // Seconds between two steps: 0.1 over a fade of 2 seconds gives about 20 steps.
  float m_flCoarseness;
  int m_iStartAmt;
  int m_iOffsetAmt;
  Vector m_vecStartColor;
  Vector m_vecOffsetColor;
  float m_fStartScale;
  float m_fOffsetScale;
  // A handle rather than a pointer, since the target may be removed in the middle of a fade.
  EHANDLE m_hTarget;

  static TYPEDESCRIPTION m_SaveData[];

  void Spawn() override {
    SetThink(&CRenderFxFader::FadeThink);
    // The fader is made in code and gets no class name from a map. The name must match the one
    // linked below, by which a restore creates the entity again.
    pev->classname = MAKE_STRING("render_fader");
  }
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
  // Without the transition flag, a fader does not travel to the next level.
  int ObjectCaps() override { return 0; }

  VT_EXPORT void FadeThink();
};

LINK_ENTITY_TO_CLASS(render_fader, CRenderFxFader)

TYPEDESCRIPTION CRenderFxFader::m_SaveData[] = {
    DEFINE_FIELD(CRenderFxFader, m_flStartTime, ftTime),
    DEFINE_FIELD(CRenderFxFader, m_flDuration, ftFloat),
    DEFINE_FIELD(CRenderFxFader, m_flCoarseness, ftFloat),
    DEFINE_FIELD(CRenderFxFader, m_iStartAmt, ftInteger),
    DEFINE_FIELD(CRenderFxFader, m_iOffsetAmt, ftInteger),
    DEFINE_FIELD(CRenderFxFader, m_vecStartColor, ftVector),
    DEFINE_FIELD(CRenderFxFader, m_vecOffsetColor, ftVector),
    DEFINE_FIELD(CRenderFxFader, m_fStartScale, ftFloat),
    DEFINE_FIELD(CRenderFxFader, m_fOffsetScale, ftFloat),
    DEFINE_FIELD(CRenderFxFader, m_hTarget, ftHandle),
};

IMPLEMENT_SAVERESTORE(CRenderFxFader, CBaseEntity)

// The last step lands exactly on the final values. A fade time that is not
// positive ends at the first step rather than never.
void CRenderFxFader::FadeThink() {
  CBaseEntity *target = m_hTarget;
  if (!target) {
    SUB_Remove();
    return;
  }
  entvars_t *t = target->pev;
  // A fade of 4 seconds begun at 10 stands at 0.25 when the time is 11; an amount going from 255
  // to 0 is then 191.25.
  const float progress = m_flDuration > 0 ? (gpGlobals->time - m_flStartTime) / m_flDuration : 1;
  if (progress < 1) {
    t->renderamt = m_iStartAmt + m_iOffsetAmt * progress;
    t->rendercolor = m_vecStartColor + m_vecOffsetColor * progress;
    t->scale = m_fStartScale + m_fOffsetScale * progress;
    SetNextThink(m_flCoarseness);
    return;
  }
  t->renderamt = static_cast<float>(m_iStartAmt + m_iOffsetAmt);
  t->rendercolor = m_vecStartColor + m_vecOffsetColor;
  t->scale = m_fStartScale + m_fOffsetScale;
  // Fires the name taken from the env_render's "netname", with the faded entity as activator. Only
  // the first target's fader was given one.
  SUB_UseTargets(target, USE_TOGGLE, 0);
  if (pev->spawnflags & SF_RENDER_KILL_TARGET) {
    // Replaces the target's own think, so whatever it was doing ends here.
    target->SetThink(&CBaseEntity::SUB_Remove);
    target->SetNextThink(kFaderRemoveDelay);
  }
  m_hTarget = nullptr;
  SetThink(&CBaseEntity::SUB_Remove);
  SetNextThink(kFaderRemoveDelay);
}

void RenderFxAffect(CBaseEntity *manager, CBaseEntity *target, bool first, CBaseEntity *activator) {
  entvars_t *r = manager->pev;
  entvars_t *t = target->pev;
  const int flags = r->spawnflags;
  float ratio = 1;
  // The ratio scales only the amount, so the locus is not asked when the amount is kept. An amount
  // of 200 with a ratio of 0.5 becomes 100.
  if (!FStringNull(r->message) && !(flags & SF_RENDERFX_KEEP_AMT)) ratio = CalcLocus_Ratio(activator, STRING(r->message));
  if (!(flags & SF_RENDERFX_KEEP_FX)) t->renderfx = r->renderfx;
  if (!(flags & SF_RENDERFX_KEEP_MODE)) {
    // A fade starts from fully visible.
    if (r->frags != 0 && t->renderamt == 0 && t->rendermode == 0) t->renderamt = 255;
    // Has to follow the test above, which looks at the target's old mode.
    t->rendermode = r->rendermode;
  }
  // "frags" holds the fade time; zero applies everything now and makes no fader.
  if (r->frags == 0) {
    if (!(flags & SF_RENDERFX_KEEP_AMT)) t->renderamt = ratio * r->renderamt;
    if (!(flags & SF_RENDERFX_KEEP_COLOR)) t->rendercolor = r->rendercolor;
    // A scale of 0 means that none was set, and the target keeps its own.
    if (r->scale != 0) t->scale = r->scale;
    if (first && !FStringNull(r->netname)) FireTargets(STRING(r->netname), target, manager, USE_TOGGLE, 0);
    return;
  }
  CRenderFxFader *fader = GetClassPtr(static_cast<CRenderFxFader *>(nullptr));
  if (!fader) return;
  fader->m_hTarget = target;
  // Read after the mode change above, which may just have raised the amount to 255.
  fader->m_iStartAmt = UTIL_WholeNumber(t->renderamt);
  fader->m_vecStartColor = t->rendercolor;
  // An unset scale of 0 counts as 1, so a fade to 2 runs from 1 to 2 rather than from nothing.
  fader->m_fStartScale = t->scale != 0 ? t->scale : 1;
  // Hands over all the flags, as FadeThink later looks there for the one that removes the target.
  fader->pev->spawnflags = flags;
  if (first) fader->pev->target = r->netname;
  // Offsets are end minus start: from 255 to 100 gives -155, and a kept amount gives 0.
  fader->m_iOffsetAmt = (flags & SF_RENDERFX_KEEP_AMT) ? 0 : UTIL_WholeNumber(ratio * r->renderamt - t->renderamt);
  fader->m_vecOffsetColor = (flags & SF_RENDERFX_KEEP_COLOR) ? Vector(0, 0, 0) : r->rendercolor - t->rendercolor;
  fader->m_fOffsetScale = r->scale != 0 ? r->scale - fader->m_fStartScale : 0;
  fader->m_flStartTime = gpGlobals->time;
  fader->m_flDuration = r->frags;
  fader->m_flCoarseness = r->armorvalue;
  fader->SetNextThink(0);
  fader->Spawn();
}

// Only the first target fires the copier's "netname"; with its flag the
// copier removes itself once used.
void CopyRenderToTargets(CBaseEntity *copier, CBaseEntity *activator) {
  const char *name = STRING(copier->pev->target);
  bool first = true;
  for (CBaseEntity *target = UTIL_FindEntityByTargetname(nullptr, name, activator); target;
       target = UTIL_FindEntityByTargetname(target, name, activator)) {
    RenderFxAffect(copier, target, first, activator);
    first = false;
  }
  // The copier can go while fades still run, because each fader holds its own copy of the
  // settings.
  if (copier->pev->spawnflags & SF_RENDER_REMOVE_SELF) {
    copier->SetThink(&CBaseEntity::SUB_Remove);
    copier->SetNextThink(0.1f);
  }
}

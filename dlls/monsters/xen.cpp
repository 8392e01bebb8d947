// The plants of the alien world. None of them is a monster: each is an
// animated entity with its own Think and Touch, playing its sequences by
// activity.
#include "xen.h"

#include <cmath>
#include <iterator>

#include "activity.h"
#include "basemonster.h"
#include "effects.h"
#include "monsters.h"
#include "util.h"

namespace {

// The tree's model must carry this event number in its strike sequence; HandleAnimEvent answers it
// by calling Strike.
enum { TREE_AE_ATTACK = 1 };
enum { SF_HAIR_SYNC = 1 };
constexpr int kHullRenderMode = 2;
// Both the length of the array in Strike and the limit passed to the box search, so the search
// cannot write past the array.
constexpr int kMostStruck = 8;

}  // namespace

LINK_ENTITY_TO_CLASS(xen_plantlight, CXenPLight)
LINK_ENTITY_TO_CLASS(xen_hair, CXenHair)
LINK_ENTITY_TO_CLASS(xen_ttrigger, CXenTreeTrigger)
LINK_ENTITY_TO_CLASS(xen_tree, CXenTree)
LINK_ENTITY_TO_CLASS(xen_hull, CXenHull)
LINK_ENTITY_TO_CLASS(xen_spore_small, CXenSporeSmall)
LINK_ENTITY_TO_CLASS(xen_spore_medium, CXenSporeMed)
LINK_ENTITY_TO_CLASS(xen_spore_large, CXenSporeLarge)

TYPEDESCRIPTION CActAnimating::m_SaveData[] = {
    DEFINE_FIELD(CActAnimating, m_Activity, ftInteger),
};

IMPLEMENT_SAVERESTORE(CActAnimating, CBaseAnimating)

void CActAnimating::SetActivity(int activity) {
  const int sequence = LookupActivity(activity);
  // Without a matching sequence nothing changes, m_Activity included, so the state tested in Think
  // and Touch still names the animation that is playing.
  if (sequence == ACTIVITY_NOT_AVAILABLE) return;
  pev->sequence = sequence;
  m_Activity = activity;
  // The new sequence starts from its first frame, so a caller that wants a random starting frame
  // has to set it after this call.
  pev->frame = 0;
  // Clears the finished flag of the previous sequence and puts pev->framerate back to 1. The tree
  // therefore sets its own framerate after each SetActivity.
  ResetSequenceInfo();
}

// --- the light plant --------------------------------------------------------------------

TYPEDESCRIPTION CXenPLight::m_SaveData[] = {
    DEFINE_FIELD(CXenPLight, m_pGlow, ftHandle),
};

IMPLEMENT_SAVERESTORE(CXenPLight, CActAnimating)

void CXenPLight::Precache() {
  g_engfuncs.precache_model("models/light.mdl");
  g_engfuncs.precache_model("sprites/flare3.spr");
}

void CXenPLight::Spawn() {
  Precache();
  g_engfuncs.set_model(edict(), "models/light.mdl");
  pev->movetype = MOVETYPE_NONE;
  // A trigger reports touches without blocking, so a player can walk right through the 160 by 160
  // box that closes the plant.
  pev->solid = SOLID_TRIGGER;
  UTIL_SetSize(pev, Vector(-80, -80, 0), Vector(80, 80, 32));
  SetActivity(ACT_IDLE);
  SetNextThink(0.1f);
  pev->frame = RANDOM_FLOAT(0, 255);

  // Half the height of the box: mins.z 0 and maxs.z 32 put the glow 16 units above the origin.
  const Vector bulb = pev->origin + Vector(0, 0, (pev->mins.z + pev->maxs.z) * 0.5f);
  CSprite *glow = CSprite::SpriteCreate("sprites/flare3.spr", bulb, 0);
  if (glow) {
    glow->pev->rendermode = kRenderGlow;
    // The glow takes the plant's colour and brightness cut to whole numbers, so 127.9 becomes 127.
    glow->pev->rendercolor = Vector(std::trunc(pev->rendercolor.x), std::trunc(pev->rendercolor.y),
                                    std::trunc(pev->rendercolor.z));
    glow->pev->renderamt = std::trunc(pev->renderamt);
    glow->pev->renderfx = pev->renderfx;
    glow->SetAttachment(edict(), 1);
  }
  // May be null when no sprite was made; LightOn and LightOff test the handle before using it.
  m_pGlow = glow;
}

// A player near keeps it closed; it stays closed five seconds after the last.
void CXenPLight::Touch(CBaseEntity *other) {
  if (!other->IsPlayer()) return;
  // dmgtime serves here as the earliest time to reopen. Each touch moves it on: touches at 10 and
  // 12 seconds keep the plant closed until after 17.
  pev->dmgtime = gpGlobals->time + 5;
  // While closing or closed, a touch only extends the wait. One that comes while the plant is
  // opening makes it close again.
  if (m_Activity == ACT_IDLE || m_Activity == ACT_STAND) SetActivity(ACT_CROUCH);
}

// Steps the plant through a cycle: idle, crouch (closing), crouch idle (closed), stand (opening),
// idle. Touch only starts the closing; the other changes happen here. The light goes out once the
// closing sequence has ended, but comes back as soon as the opening one starts.
void CXenPLight::Think() {
  StudioFrameAdvance();
  SetNextThink(0.1f);
  switch (m_Activity) {
    case ACT_CROUCH:
      if (m_fSequenceFinished) {
        SetActivity(ACT_CROUCHIDLE);
        LightOff();
      }
      break;
    case ACT_CROUCHIDLE:
      if (gpGlobals->time > pev->dmgtime) {
        SetActivity(ACT_STAND);
        LightOn();
      }
      break;
    case ACT_STAND:
      if (m_fSequenceFinished) SetActivity(ACT_IDLE);
      break;
    default:
      break;
  }
}

void CXenPLight::LightOn() {
  SUB_UseTargets(this, USE_ON, 0);
  // The sprite is hidden by a flag, not removed, so the same handle serves for the next change.
  if (CBaseEntity *glow = m_pGlow) glow->pev->effects &= ~EF_NODRAW;
}

void CXenPLight::LightOff() {
  SUB_UseTargets(this, USE_OFF, 0);
  if (CBaseEntity *glow = m_pGlow) glow->pev->effects |= EF_NODRAW;
}

// --- hair -------------------------------------------------------------------------------

void CXenHair::Precache() { g_engfuncs.precache_model("models/hair.mdl"); }

void CXenHair::Spawn() {
  Precache();
  g_engfuncs.set_model(edict(), "models/hair.mdl");
  UTIL_SetSize(pev, Vector(-4, -4, 0), Vector(4, 4, 32));
  pev->sequence = 0;
  // Hair that sways in step starts on the same frame.
  if (!(pev->spawnflags & SF_HAIR_SYNC)) pev->frame = RANDOM_FLOAT(0, 255);
  // Must follow the choice of sequence, since it reads the rate and length from the sequence now
  // set.
  ResetSequenceInfo();
  pev->solid = SOLID_NOT;
  pev->movetype = MOVETYPE_NONE;
  // A random first delay spreads the thinking of many hairs over different server frames.
  SetNextThink(RANDOM_FLOAT(0.1f, 0.4f));
}

void CXenHair::Think() {
  StudioFrameAdvance();
  SetNextThink(0.5f);
}

// --- the tree ---------------------------------------------------------------------------

CXenTreeTrigger *CXenTreeTrigger::TriggerCreate(edict_t *owner, const Vector &position) {
  // A null pointer makes GetClassPtr create a new entity. No Spawn is called on it, so the fields
  // it needs are set here, and its size by the caller.
  CXenTreeTrigger *trigger = GetClassPtr(static_cast<CXenTreeTrigger *>(nullptr));
  if (!trigger) return nullptr;
  trigger->pev->origin = position;
  trigger->pev->classname = MAKE_STRING("xen_ttrigger");
  trigger->pev->solid = SOLID_TRIGGER;
  trigger->pev->movetype = MOVETYPE_NONE;
  // The owner link is how Touch finds the tree to pass the toucher on to.
  trigger->pev->owner = owner;
  return trigger;
}

// What steps into the trigger touches the tree.
void CXenTreeTrigger::Touch(CBaseEntity *other) {
  if (!pev->owner) return;
  if (CBaseEntity *tree = ObjectOf(pev->owner)) tree->Touch(other);
}

TYPEDESCRIPTION CXenTree::m_SaveData[] = {
    DEFINE_FIELD(CXenTree, m_pTrigger, ftHandle),
};

IMPLEMENT_SAVERESTORE(CXenTree, CActAnimating)

const char *const CXenTree::pAttackHitSounds[] = {"zombie/claw_strike1.wav", "zombie/claw_strike2.wav",
                                                  "zombie/claw_strike3.wav"};
const char *const CXenTree::pAttackMissSounds[] = {"zombie/claw_miss1.wav", "zombie/claw_miss2.wav"};

void CXenTree::Precache() {
  g_engfuncs.precache_model("models/tree.mdl");
  g_engfuncs.precache_model("sprites/flare3.spr");
  PrecacheSoundList(pAttackHitSounds);
  PrecacheSoundList(pAttackMissSounds);
}

void CXenTree::Spawn() {
  Precache();
  g_engfuncs.set_model(edict(), "models/tree.mdl");
  pev->movetype = MOVETYPE_NONE;
  pev->solid = SOLID_BBOX;
  // Needed for shots to reach TakeDamage, which starts a strike but takes no health.
  pev->takedamage = DAMAGE_YES;
  UTIL_SetSize(pev, Vector(-30, -30, 0), Vector(30, 30, 188));
  SetActivity(ACT_IDLE);
  SetNextThink(0.1f);
  pev->frame = RANDOM_FLOAT(0, 255);
  pev->framerate = RANDOM_FLOAT(0.7f, 1.4f);

  UTIL_MakeVectors(pev->angles);
  // The box lies ahead of the tree. With yaw 0 it covers 40 to 88 units forward, just beyond the
  // tree's own box, which ends at 30. Only its centre turns with the tree; its sides stay on the
  // world axes.
  CXenTreeTrigger *trigger = CXenTreeTrigger::TriggerCreate(edict(), pev->origin + gpGlobals->forward * 64);
  if (trigger) UTIL_SetSize(trigger->pev, Vector(-24, -24, 0), Vector(24, 24, 128));
  m_pTrigger = trigger;
}

int CXenTree::Classify() { return CLASS_PLANT; }

void CXenTree::Touch(CBaseEntity *other) {
  // Called both for contact with the tree's own box and for what its trigger passes on.
  if (other->IsPlayer() || FClassnameIs(other->pev, "monster_bigmomma")) Attack();
}

// A shot makes it strike and nothing more.
int CXenTree::TakeDamage(entvars_t *, entvars_t *, float, int) {
  Attack();
  return 0;
}

void CXenTree::Attack() {
  // Touches repeat while something stands in the trigger; without this test each would restart the
  // strike before it could land.
  if (m_Activity != ACT_IDLE) return;
  SetActivity(ACT_MELEE_ATTACK1);
  pev->framerate = RANDOM_FLOAT(1.0f, 1.4f);
  const char *swish = RandomSound(pAttackMissSounds);
  // The swish plays on every strike, before it is known whether anything is hit. Strike's hit
  // sound uses the same channel and so replaces it.
  EMIT_SOUND_DYN(edict(), CHAN_WEAPON, swish, 1, ATTN_NORM, 0, RANDOM_LONG(95, 105));
}

void CXenTree::Think() {
  StudioFrameAdvance();
  SetNextThink(0.1f);
  // Events are sent before the check for the end of the sequence, so one close to the last frame
  // still reaches Strike before the tree goes idle.
  DispatchAnimEvents();
  if (m_Activity == ACT_MELEE_ATTACK1 && m_fSequenceFinished) {
    SetActivity(ACT_IDLE);
    pev->framerate = RANDOM_FLOAT(0.6f, 1.4f);
  }
}

void CXenTree::HandleAnimEvent(MonsterEvent_t *event) {
  if (event->event == TREE_AE_ATTACK) Strike();
}

// Everything that lives in the trigger's box, up to eight, save the tree and
// what it owns.
void CXenTree::Strike() {
  CBaseEntity *trigger = m_pTrigger;
  if (!trigger) return;
  CBaseEntity *list[kMostStruck];
  // The box is searched when the blow lands, not when it starts, so a victim that has left by then
  // is spared.
  const int count = UTIL_EntitiesInBox(list, kMostStruck, trigger->pev->absmin, trigger->pev->absmax,
                                       FL_MONSTER | FL_CLIENT);
  UTIL_MakeVectors(pev->angles);
  const Vector shove = gpGlobals->forward * 100;
  bool struck = false;
  for (int i = 0; i < count; ++i) {
    CBaseEntity *victim = list[i];
    if (victim == this || victim->pev->owner == edict()) continue;
    // Set only past the skip above, so finding nothing but the tree or its own entities makes no
    // hit sound.
    struck = true;
    victim->TakeDamage(pev, pev, 25, DMG_CRUSH | DMG_SLASH);
    victim->pev->punchangle.x = 15;
    // Added to the victim's present motion, so one already running keeps its speed on top of the
    // push.
    victim->pev->velocity = victim->pev->velocity + shove;
  }
  if (struck) {
    const char *hit = RandomSound(pAttackHitSounds);
    EMIT_SOUND_DYN(edict(), CHAN_WEAPON, hit, 1, ATTN_NORM, 0, RANDOM_LONG(95, 105));
  }
}

// --- spores and the large spore's hulls -------------------------------------------------

const char *const CXenSpore::pModelNames[] = {"models/fungus(small).mdl", "models/fungus.mdl",
                                              "models/fungus(large).mdl"};

// Despite the name these are offsets, not sizes: x runs along the spore's forward, y along its
// right. The third stands 15 units behind the centre and 100 to the left.
const Vector CXenSporeLarge::m_hullSizes[] = {
    Vector(90, -25, 0), Vector(25, 75, 0), Vector(-15, -100, 0), Vector(-90, -35, 0), Vector(-90, 60, 0),
};

// A skin outside the table (a save may hold any) names no model: the restored
// model was precached with the save.
void CXenSpore::Precache() {
  if (pev->skin >= 0 && pev->skin < static_cast<int>(std::size(pModelNames)))
    g_engfuncs.precache_model(pModelNames[pev->skin]);
}

void CXenSpore::Spawn() {
  Precache();
  // The index is not checked here, so a derived Spawn has to set skin to 0, 1 or 2 before calling
  // this one.
  g_engfuncs.set_model(edict(), pModelNames[pev->skin]);
  pev->movetype = MOVETYPE_NONE;
  pev->solid = SOLID_BBOX;
  pev->takedamage = DAMAGE_YES;
  pev->sequence = 0;
  pev->frame = RANDOM_FLOAT(0, 255);
  ResetSequenceInfo();
  SetNextThink(RANDOM_FLOAT(0.1f, 0.4f));
}

void CXenSpore::Think() {
  StudioFrameAdvance();
  SetNextThink(0.1f);
}

void CXenSporeSmall::Spawn() {
  pev->skin = 0;
  CXenSpore::Spawn();
  // Comes after the base Spawn because setting a model also sets the entity's box from that model.
  UTIL_SetSize(pev, Vector(-16, -16, 0), Vector(16, 16, 64));
}

void CXenSporeMed::Spawn() {
  pev->skin = 1;
  CXenSpore::Spawn();
  UTIL_SetSize(pev, Vector(-40, -40, 0), Vector(40, 40, 120));
}

void CXenSporeLarge::Spawn() {
  pev->skin = 2;
  CXenSpore::Spawn();
  // The spore's own box is only the cap, from 110 to 240 units up. The space below is open except
  // for the five hulls, which rise to 120 and so overlap the cap by 10.
  UTIL_SetSize(pev, Vector(-48, -48, 110), Vector(48, 48, 240));
  UTIL_MakeVectors(pev->angles);
  const Vector forward = gpGlobals->forward;
  const Vector right = gpGlobals->right;
  for (const Vector &size : m_hullSizes)
    CXenHull::CreateHull(this, Vector(-12, -12, 0), Vector(12, 12, 120), forward * size.x + right * size.y);
}

int CXenHull::Classify() { return CLASS_PLANT; }

// Solid but never drawn: it gives the large spore its shape.
CXenHull *CXenHull::CreateHull(CBaseEntity *source, const Vector &mins, const Vector &maxs, const Vector &offset) {
  CXenHull *hull = GetClassPtr(static_cast<CXenHull *>(nullptr));
  if (!hull) return nullptr;
  UTIL_SetOrigin(hull->pev, source->pev->origin + offset);
  g_engfuncs.set_model(hull->edict(), STRING(source->pev->model));
  hull->pev->solid = SOLID_BBOX;
  hull->pev->classname = MAKE_STRING("xen_hull");
  hull->pev->movetype = MOVETYPE_NONE;
  // Owned by the spore, so the engine does not let the two block each other.
  hull->pev->owner = source->edict();
  // Has to come after set_model, which would otherwise replace this box with the model's.
  UTIL_SetSize(hull->pev, mins, maxs);
  hull->pev->renderamt = 0;
  hull->pev->rendermode = kHullRenderMode;
  return hull;
}

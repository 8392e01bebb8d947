// Quillary's bystanders: a civilian, a woman and a reporter who act, speak,
// flee and bleed as the scientist does but never follow the player, and the
// civilian's and the woman's corpses.
#include "monsters.h"
#include "scientist.h"
#include "skilldata.h"

namespace {

// A member of the family: its model and how many heads the model has.
struct Bystander {
  const char *model;
  int heads;
};
const Bystander kCivilian = {"models/civilian.mdl", 5};
const Bystander kFemale = {"models/female.mdl", 4};
const Bystander kNews = {"models/news.mdl", 3};

// Hears, opens automatic doors and doors, turns its head; no use.
constexpr int kBystanderCapability = 0x80 | 0x100 | 0x200 | 0x400;

void PickHead(entvars_t *pev, const Bystander &who) {
  if (pev->body == -1) pev->body = RANDOM_LONG(0, who.heads - 1);
}

void PrecacheBystander(CScientist *talker, const Bystander &who) {
  g_engfuncs.precache_model(who.model);
  talker->TalkInit();
  talker->CTalkMonster::Precache();
}

// The scientist's start, with another model; pressing use does nothing.
void SpawnBystander(CScientist *talker, const Bystander &who) {
  entvars_t *pev = talker->pev;
  PickHead(pev, who);
  talker->Precache();
  g_engfuncs.set_model(talker->edict(), who.model);
  UTIL_SetSize(pev, Vector(-16, -16, 0), Vector(16, 16, 72));
  pev->solid = SOLID_SLIDEBOX;
  pev->movetype = MOVETYPE_STEP;
  talker->m_bloodColor = kHumanBlood;
  pev->health = gSkillData.sk_scientist_health;
  pev->view_ofs = Vector(0, 0, 50);
  talker->m_flFieldOfView = -0.7f;
  talker->m_MonsterState = MS_NONE;
  talker->m_afCapability = kBystanderCapability;
  talker->MonsterInit();
  talker->SetUse(nullptr);
}

}  // namespace

class CCivilian : public CScientist {
 public:
  void Spawn() override { SpawnBystander(this, kCivilian); }
  void Precache() override { PrecacheBystander(this, kCivilian); }
};

class CFemale : public CScientist {
 public:
  void Spawn() override { SpawnBystander(this, kFemale); }
  void Precache() override { PrecacheBystander(this, kFemale); }
};

class CNews : public CScientist {
 public:
  void Spawn() override { SpawnBystander(this, kNews); }
  void Precache() override { PrecacheBystander(this, kNews); }
};

class CDeadCivilian : public CDeadScientist {
 public:
  void Spawn() override { LayAs(kCivilian.model, kCivilian.heads, "Dead civilian with bad pose\n"); }
};

class CDeadFemale : public CDeadScientist {
 public:
  void Spawn() override { LayAs(kFemale.model, kFemale.heads, "Dead female with bad pose\n"); }
};

LINK_ENTITY_TO_CLASS(monster_civilian, CCivilian)
LINK_ENTITY_TO_CLASS(monster_female, CFemale)
LINK_ENTITY_TO_CLASS(monster_news, CNews)
LINK_ENTITY_TO_CLASS(monster_civilian_dead, CDeadCivilian)
LINK_ENTITY_TO_CLASS(monster_Female_dead, CDeadFemale)

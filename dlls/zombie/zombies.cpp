// The zombie modification's zombies: a guard, a scientist and a soldier
// risen. Each is the zombie with a model, health and claws of its own and red
// blood; their growls draw the pitch and the sample in an order of their own.
#include "monsters.h"
#include "zombie.h"

namespace {

void Growl(CBaseEntity *zombie, const char *sample, int pitch) {
  EMIT_SOUND_DYN(zombie->edict(), CHAN_VOICE, sample, 1, ATTN_NORM, 0, pitch);
}

}  // namespace

// What the three share beyond the zombie.
class CRisenZombie : public CZombie {
 public:
  void AlertSound() override {
    const int pitch = 95 + RANDOM_LONG(0, 9);
    Growl(this, RandomSound(pAlertSounds), pitch);
  }
  void IdleSound() override {
    const char *sample = RandomSound(pIdleSounds);
    Growl(this, sample, 100 + RANDOM_LONG(-5, 5));
  }
  void PainSound() override {
    const int pitch = 95 + RANDOM_LONG(0, 9);
    if (RANDOM_LONG(0, 5) < 2) Growl(this, RandomSound(pPainSounds), pitch);
  }
  void AttackSound() override {
    const char *sample = RandomSound(pAttackSounds);
    Growl(this, sample, 100 + RANDOM_LONG(-5, 5));
  }
};

namespace {

int RedBlood() { return kHumanBlood; }

const CZombie::Make kZazezu = {"models/zombie_zazezu.mdl", &skilldata_t::sk_zombie_zazezu_health,
                               &skilldata_t::sk_zombie_zazezu_dmg_one_slash,
                               &skilldata_t::sk_zombie_zazezu_dmg_both_slash, RedBlood};
const CZombie::Make kGus = {"models/zombie_gus.mdl", &skilldata_t::sk_zombie_gus_health,
                            &skilldata_t::sk_zombie_gus_dmg_one_slash, &skilldata_t::sk_zombie_gus_dmg_both_slash,
                            RedBlood};
const CZombie::Make kSoldier = {"models/zombie_soldier.mdl", &skilldata_t::sk_zombie_soldier_health,
                                &skilldata_t::sk_zombie_soldier_dmg_one_slash,
                                &skilldata_t::sk_zombie_soldier_dmg_both_slash, RedBlood};

}  // namespace

class CZombie_ba : public CRisenZombie {
 protected:
  const Make &OwnMake() const override { return kZazezu; }
};

class CZombie_gus : public CRisenZombie {
 protected:
  const Make &OwnMake() const override { return kGus; }
};

class CZombie_soldier : public CRisenZombie {
 protected:
  const Make &OwnMake() const override { return kSoldier; }
};

LINK_ENTITY_TO_CLASS(monster_zombie_zazezu, CZombie_ba)
LINK_ENTITY_TO_CLASS(monster_zombie_gus, CZombie_gus)
LINK_ENTITY_TO_CLASS(monster_zombie_soldier, CZombie_soldier)

// The black-ops gunship: the attack helicopter in black, with a health of
// its own, black gibs, its own rockets launched faster, a launch smoke sent
// before its rocket is made, a splat when it is gibbed, and a chain of path
// corners flown again from its first corner once it passes the last.
#include "apache.h"
#include "util.h"

class CApache_boHVR : public CApacheHVR {
 public:
  int Save(CSave &save) override;
  int Restore(CRestore &restore) override;
};

IMPLEMENT_SAVERESTORE(CApache_boHVR, CGrenade)

class CApache_bo : public CApache {
 public:
  void GibMonster() override {
    EMIT_SOUND_DYN(edict(), CHAN_VOICE, "common/bodysplat.wav", 0.75f, ATTN_NORM, 0, 200);
  }

  static float s_flRocketSide;

 protected:
  const Make &OwnMake() const override;
};

float CApache_bo::s_flRocketSide = 1;

namespace {

// record, model, health, gibs, rocket, its side, launch speed, smoke first,
// launch light, chain restarted
const CApache::Make kBlackOps = {
    "CApache_bo", "models/blkop_apache.mdl", &skilldata_t::sk_apache_blackop_health,
    "models/metalplategibs_black.mdl", "hvr_rocket_bo", &CApache_bo::s_flRocketSide, 150, true, false, true};

}  // namespace

const CApache::Make &CApache_bo::OwnMake() const { return kBlackOps; }

LINK_ENTITY_TO_CLASS(monster_apache_blackop, CApache_bo)
LINK_ENTITY_TO_CLASS(hvr_rocket_bo, CApache_boHVR)

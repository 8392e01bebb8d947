// The zombie modification's own weapons in the player's hands: the automatic
// firearms' pace and fallbacks, the heavy pistol's quiet body and empty-clip
// reload, the automatic shotgun's shell reload and pump, their pick-ups.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "weapon_fixture.h"
#include "skilldata.h"
#include "weapons.h"
#include "zombie_weapons.h"

extern "C" {
void weapon_ak47(entvars_t *pev);
void weapon_mp41a(entvars_t *pev);
void weapon_9mm41a(entvars_t *pev);
void weapon_uzi(entvars_t *pev);
void weapon_minigun(entvars_t *pev);
void weapon_eagel(entvars_t *pev);
void weapon_autoshotgun(entvars_t *pev);
void weapon_swort(entvars_t *pev);
void weapon_shockrifle(entvars_t *pev);
void shock(entvars_t *pev);
void shockball(entvars_t *pev);
void ammo_41agrenades(entvars_t *pev);
void ammo_minigunbox(entvars_t *pev);
void grenade(entvars_t *pev);
}

namespace {

// Something to strike: a box that counts the damage it takes, of a class a
// test chooses, that keeps decals like a brush.
class CStrikeTarget : public CBaseEntity {
 public:
  int kind;
  float taken;
  int Classify() override { return kind; }
  int TakeDamage(entvars_t *, entvars_t *, float damage, int) override {
    taken += damage;
    return 1;
  }
};

class KxZombieWeaponsTest : public KxWeaponFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    factories.insert({{"weapon_ak47", weapon_ak47}, {"weapon_mp41a", weapon_mp41a},
                      {"weapon_9mm41a", weapon_9mm41a}, {"weapon_uzi", weapon_uzi},
                      {"weapon_minigun", weapon_minigun}, {"weapon_eagel", weapon_eagel},
                      {"weapon_autoshotgun", weapon_autoshotgun}, {"grenade", grenade},
                      {"weapon_swort", weapon_swort}, {"weapon_shockrifle", weapon_shockrifle}, {"shock", shock},
                      {"shockball", shockball}});
    host.globals().time = 20;
    StartWithPlayer();
  }

  std::string LastEventScript() {
    if (messages.events.empty()) return "";
    return host.eventScripts.at(messages.events.back().index - 1u);
  }

  // A target of 16 units a side centred `ahead` units in front of the
  // player's gun.
  CStrikeTarget *TargetAhead(float ahead, int kind) {
    CStrikeTarget *target = Make<CStrikeTarget>("strike_target");
    target->kind = kind;
    target->pev->solid = SOLID_BBOX;
    target->pev->movetype = MOVETYPE_PUSHSTEP;
    target->pev->takedamage = DAMAGE_YES;
    target->pev->health = 100;
    UTIL_SetSize(target->pev, Vector(-8, -8, -8), Vector(8, 8, 8));
    UTIL_SetOrigin(target->pev, Player()->GetGunPosition() + Vector(ahead, 0, 0));
    return target;
  }

  int Decals() {
    int count = 0;
    for (const vt::host::CapturedMessage &m : messages.messages)
      if (m.type == SVC_TEMPENTITY && !m.payload.empty() &&
          (m.payload[0] == TE_DECAL || m.payload[0] == TE_DECALHIGH))
        ++count;
    return count;
  }

  int SoundsOf(const char *sample) {
    int count = 0;
    for (const vt::host::CapturedSound &s : messages.sounds) count += s.sample == sample;
    return count;
  }
};

// Each automatic attack: one cartridge from the shared clip, its event, its
// pace from rest, and, where the catch-up of a late shot would put the next
// one in the past, its fallback (the machine pistol's 0.01 s).
TEST_F(KxZombieWeaponsTest, AutomaticAttacksKeepTheirPaceAndFallback) {
  struct Case {
    const char *weapon;
    bool secondary;
    const char *event;
    float pace, fallback;
  } const cases[] = {
      {"weapon_ak47", false, "events/ak47.sc", 0.1f, 0.1f},
      {"weapon_ak47", true, "events/ak47.sc", 0.3f, 0.3f},
      {"weapon_9mm41a", false, "events/mp41a.sc", 0.1f, 0.1f},
      {"weapon_uzi", false, "events/uzi.sc", 0.1f, 0.01f},
      {"weapon_minigun", false, "events/minigun.sc", 0.05f, 0.05f},
      {"weapon_minigun", true, "events/minigun.sc", 0.01f, 0.01f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.weapon) + (c.secondary ? " secondary" : " primary"));
    CBasePlayerWeapon *gun = Give(c.weapon);
    ASSERT_NE(gun, nullptr);
    float &timer = c.secondary ? gun->m_flNextSecondaryAttack : gun->m_flNextPrimaryAttack;
    auto fire = [&] { c.secondary ? gun->SecondaryAttack() : gun->PrimaryAttack(); };
    gun->m_iClip = 5;
    gun->m_flNextPrimaryAttack = -1;
    gun->m_flLastShotTime = 0;
    messages.clear();
    fire();
    EXPECT_EQ(gun->m_iClip, 4);
    EXPECT_EQ(LastEventScript(), c.event);
    EXPECT_EQ(messages.events.back().flags, FEV_NOTHOST);
    EXPECT_NEAR(timer, c.pace, 1e-6);
    EXPECT_EQ(Player()->m_iWeaponVolume, 600);

    // A shot a second after the last: the catch-up lies far in the past.
    gun->m_flNextPrimaryAttack = 0;
    gun->m_flLastShotTime = host.globals().time - 1;
    gun->m_flLastDelay = c.pace;
    fire();
    EXPECT_NEAR(timer, c.fallback, 1e-6);
  }
}

// The minigun shakes the screens near it with both attacks; the other
// firearms do not.
TEST_F(KxZombieWeaponsTest, TheMinigunShakesTheScreensNearIt) {
  CBasePlayerWeapon *minigun = Give("weapon_minigun");
  CBasePlayerWeapon *rifle = Give("weapon_ak47");
  ASSERT_TRUE(minigun && rifle);
  minigun->m_iClip = rifle->m_iClip = 10;
  Player()->pev->flags |= FL_ONGROUND;  // a shake reaches those standing
  messages.clear();
  rifle->PrimaryAttack();
  EXPECT_TRUE(messages.decodedNamed("ScreenShake").empty());
  minigun->PrimaryAttack();
  minigun->SecondaryAttack();
  EXPECT_EQ(messages.decodedNamed("ScreenShake").size(), 2u);
  EXPECT_EQ(minigun->m_iClip, 8) << "one clip for both";
}

// Under water up to the eyes every firearm clicks, whatever its clip holds:
// a 0.15 s lock, the shotgun's 0.05 s; the MP41's grenade locks the primary.
TEST_F(KxZombieWeaponsTest, SubmergedFirearmsClick) {
  CBasePlayer *player = Player();
  player->pev->waterlevel = 3;
  player->pev->watertype = CONTENTS_WATER;
  for (const char *name : {"weapon_ak47", "weapon_9mm41a", "weapon_uzi", "weapon_minigun", "weapon_autoshotgun"}) {
    SCOPED_TRACE(name);
    CBasePlayerWeapon *gun = Give(name);
    ASSERT_NE(gun, nullptr);
    gun->m_iClip = 5;
    gun->m_flNextPrimaryAttack = -1;
    gun->PrimaryAttack();
    EXPECT_EQ(gun->m_iClip, 5);
    EXPECT_FLOAT_EQ(gun->m_flNextPrimaryAttack, std::strcmp(name, "weapon_autoshotgun") ? 0.15f : 0.05f);
  }
  CBasePlayerWeapon *mp41 = Give("weapon_9mm41a");
  player->m_rgAmmo[mp41->m_iSecondaryAmmoType] = 3;
  mp41->m_flNextPrimaryAttack = mp41->m_flNextSecondaryAttack = -1;
  mp41->SecondaryAttack();
  EXPECT_EQ(player->m_rgAmmo[mp41->m_iSecondaryAmmoType], 3);
  EXPECT_FLOAT_EQ(mp41->m_flNextPrimaryAttack, 0.15f);
  EXPECT_FLOAT_EQ(mp41->m_flNextSecondaryAttack, -1);
}

// The MP41's grenade: one from the carried count, the launcher's event, a
// second's lock; with none left, the click without a lock.
TEST_F(KxZombieWeaponsTest, TheMP41LaunchesContactGrenades) {
  Player()->GiveNamedItem("weapon_mp41a");
  CBasePlayerWeapon *mp41 = Carried("weapon_9mm41a");
  ASSERT_NE(mp41, nullptr) << "either name makes the MP41";
  int &grenades = Player()->m_rgAmmo[mp41->m_iSecondaryAmmoType];
  grenades = 1;
  messages.clear();
  mp41->SecondaryAttack();
  EXPECT_EQ(grenades, 0);
  EXPECT_EQ(LastEventScript(), "events/mp41a2.sc");
  EXPECT_FLOAT_EQ(mp41->m_flNextSecondaryAttack, 1);
  EXPECT_FLOAT_EQ(mp41->m_flTimeWeaponIdle, 5);
  mp41->m_flNextSecondaryAttack = -1;
  messages.clear();
  mp41->SecondaryAttack();
  EXPECT_TRUE(messages.events.empty());
  EXPECT_FLOAT_EQ(mp41->m_flNextSecondaryAttack, -1) << "no lock";
}

// The pistol reloads only an empty clip; the key with a partly filled one
// only ends a zoom. Its multiplayer body fires quietly.
TEST_F(KxZombieWeaponsTest, ThePistolReloadsOnlyFromAnEmptyClip) {
  auto *pistol = static_cast<CEagel *>(Give("weapon_eagel"));
  ASSERT_NE(pistol, nullptr);
  CBasePlayer *player = Player();
  player->m_rgAmmo[pistol->m_iPrimaryAmmoType] = 30;
  pistol->SecondaryAttack();
  EXPECT_EQ(player->pev->fov, 40);
  EXPECT_EQ(player->m_iFOV, 40);
  pistol->m_iClip = 5;
  pistol->Reload();
  EXPECT_EQ(pistol->m_fReloading, 0) << "no top-up";
  EXPECT_EQ(player->pev->fov, 0) << "the zoom ends";
  EXPECT_EQ(pistol->m_fInZoom, 0);
  pistol->m_iClip = 0;
  player->m_flNextAttack = 0;
  pistol->Reload();
  EXPECT_EQ(pistol->m_fReloading, 1);
  EXPECT_FLOAT_EQ(player->m_flNextAttack, 1.5f);

  struct Case {
    int body, volume, flash;
  } const cases[] = {{0, 600, 256}, {1, 200, 128}};
  for (const Case &c : cases) {
    pistol->pev->body = c.body;
    pistol->m_iClip = 1;
    messages.clear();
    pistol->PrimaryAttack();
    EXPECT_EQ(player->m_iWeaponVolume, c.volume);
    EXPECT_EQ(player->m_iWeaponFlash, c.flash);
    EXPECT_EQ(LastEventScript(), "events/eagel1.sc");
    EXPECT_EQ(messages.events.back().b1, 1) << "the shot emptied the clip";
    EXPECT_FLOAT_EQ(pistol->m_flNextSecondaryAttack, pistol->m_flNextPrimaryAttack);
  }
  // Empty: nothing, unless the base asks for the click.
  pistol->m_flNextPrimaryAttack = -1;
  pistol->PrimaryAttack();
  EXPECT_FLOAT_EQ(pistol->m_flNextPrimaryAttack, -1);
  pistol->m_fEmptyFire = 1;
  pistol->PrimaryAttack();
  EXPECT_NEAR(pistol->m_flNextPrimaryAttack, 0.2f, 1e-6);
}

// The shotgun reloads from empty shell by shell, 0.5 s a shell, then cocks
// once and rests 1.5 s; a shot that leaves shells cocks it 0.5 s later.
TEST_F(KxZombieWeaponsTest, TheAutomaticShotgunReloadsShellByShellAndPumps) {
  CBasePlayerWeapon *shotgun = Give("weapon_autoshotgun");
  ASSERT_NE(shotgun, nullptr);
  CBasePlayer *player = Player();
  int &shells = player->m_rgAmmo[shotgun->m_iPrimaryAmmoType];
  shells = 20;
  shotgun->m_iClip = 0;
  shotgun->m_flNextPrimaryAttack = -1;
  shotgun->SecondaryAttack();  // zoomed: the reload's start ends it
  messages.clear();
  shotgun->PrimaryAttack();
  EXPECT_EQ(shotgun->m_fInSpecialReload, 1) << "an empty clip starts the reload";
  EXPECT_EQ(player->pev->fov, 0);
  EXPECT_FLOAT_EQ(player->m_flNextAttack, 0.6f);
  int idles = 0;
  while (shotgun->m_fInSpecialReload != 0 && idles < 40) {
    shotgun->m_flTimeWeaponIdle = -0.001f;  // the idle comes round
    shotgun->m_flNextPrimaryAttack = -1;
    shotgun->WeaponIdle();
    ++idles;
  }
  EXPECT_EQ(shotgun->m_iClip, 8);
  EXPECT_EQ(shells, 12);
  EXPECT_EQ(idles, 17) << "a sound and a shell for each of 8, then the end";
  EXPECT_EQ(SoundsOf("weapons/scock1.wav"), 1);
  EXPECT_EQ(SoundsOf("weapons/reload1.wav") + SoundsOf("weapons/reload3.wav"), 8);
  EXPECT_FLOAT_EQ(shotgun->m_flTimeWeaponIdle, 1.5f);

  messages.clear();
  shotgun->PrimaryAttack();
  EXPECT_EQ(shotgun->m_iClip, 7);
  EXPECT_EQ(LastEventScript(), "events/autoshotgun1.sc");
  EXPECT_FLOAT_EQ(shotgun->m_flNextPrimaryAttack, 0.35f);
  EXPECT_FLOAT_EQ(shotgun->m_flNextSecondaryAttack, 0.65f);
  EXPECT_FLOAT_EQ(shotgun->m_flPumpTime, host.globals().time + 0.5f);
  shotgun->WeaponIdle();
  EXPECT_EQ(SoundsOf("weapons/scock1.wav"), 0) << "not before its time";
  host.globals().time += 0.6f;
  shotgun->WeaponIdle();
  shotgun->WeaponIdle();
  EXPECT_EQ(SoundsOf("weapons/scock1.wav"), 1);
  EXPECT_FLOAT_EQ(shotgun->m_flPumpTime, 0);
}

// At rest the shotgun shows an idle or a fidget and lets it play out: an
// idle that comes round again at once shows nothing new, whichever it drew.
TEST_F(KxZombieWeaponsTest, TheAutomaticShotgunsIdleAnimationsPlayOut) {
  CBasePlayerWeapon *shotgun = Give("weapon_autoshotgun");
  ASSERT_NE(shotgun, nullptr);
  shotgun->m_iClip = 8;
  auto shown = [&] {
    int count = 0;
    for (const vt::host::CapturedMessage &m : messages.messages) count += m.type == SVC_WEAPONANIM;
    return count;
  };
  std::set<int> drawn;
  for (int seed = 0; seed < 20; ++seed) {
    SCOPED_TRACE(seed);
    Player()->m_iRandomSeed = seed;
    shotgun->m_flTimeWeaponIdle = -0.001f;  // the rest is over
    messages.clear();
    shotgun->WeaponIdle();
    ASSERT_EQ(shown(), 1);
    drawn.insert(Player()->pev->weapon_anim);
    shotgun->WeaponIdle();
    EXPECT_EQ(shown(), 1) << "the animation plays out first";
  }
  EXPECT_GE(drawn.size(), 2u) << "both an idle and a fidget drawn";
}

// Pick-ups carry their own limits: the grenades 2 up to 20, above the
// launcher's registered 10; the minigun's box 200 rounds of "12mm".
TEST_F(KxZombieWeaponsTest, PickUpsGiveUpToTheirOwnLimits) {
  CBasePlayer *player = Player();
  auto make = [&](void (*factory)(entvars_t *)) {
    edict_t *e = host.createEntity();
    factory(&e->v);
    auto *ammo = static_cast<CBasePlayerAmmo *>(CBaseEntity::Instance(e));
    ammo->Spawn();
    return ammo;
  };
  CBasePlayerAmmo *grenades = make(ammo_41agrenades);
  EXPECT_STREQ(STRING(grenades->pev->model), "models/w_ARgrenade.mdl");
  const int index = GetAmmoIndex("ARgrenades");
  player->m_rgAmmo[index] = 17;
  EXPECT_EQ(grenades->AddAmmo(player), 1);
  EXPECT_EQ(player->m_rgAmmo[index], 19);
  EXPECT_EQ(grenades->AddAmmo(player), 1);
  EXPECT_EQ(player->m_rgAmmo[index], 20);
  EXPECT_EQ(grenades->AddAmmo(player), 0) << "full";

  CBasePlayerAmmo *box = make(ammo_minigunbox);
  EXPECT_EQ(box->AddAmmo(player), 1);
  EXPECT_EQ(player->m_rgAmmo[GetAmmoIndex("12mm")], 200);
}

// The sword strikes with the full skill value after a rest and with half of
// it when swung again at once (single player); a creature is flesh (volume
// 51), a dead one ends the swing at 128 without a dent, anything else a wall
// (512) whose trace the delayed dent reads.
TEST_F(KxZombieWeaponsTest, TheSwordStrikesFullAfterARestAndHalfAtOnce) {
  gSkillData.sk_plr_swort = 40;
  auto *sword = static_cast<CSwort *>(Give("weapon_swort"));
  ASSERT_NE(sword, nullptr);
  Player()->pev->v_angle = Vector(0, 0, 0);
  CStrikeTarget *wall = TargetAhead(20, CLASS_NONE);
  sword->m_flNextPrimaryAttack = -1;
  sword->PrimaryAttack();
  EXPECT_FLOAT_EQ(wall->taken, 40) << "rested";
  EXPECT_EQ(Player()->m_iWeaponVolume, 512);
  EXPECT_EQ(sword->m_trLastHit.hit, wall->edict());
  EXPECT_NEAR(sword->m_flNextPrimaryAttack, 0.25f, 1e-6);
  sword->PrimaryAttack();
  EXPECT_FLOAT_EQ(wall->taken, 60) << "a quick follow-up: half";

  wall->kind = CLASS_ALIEN_MONSTER;
  sword->m_flNextPrimaryAttack = -1;
  messages.clear();
  sword->PrimaryAttack();
  EXPECT_EQ(Player()->m_iWeaponVolume, 51) << "flesh";
  EXPECT_EQ(SoundsOf("weapons/swort_hitbod1.wav") + SoundsOf("weapons/swort_hitbod2.wav") +
                SoundsOf("weapons/swort_hitbod3.wav"),
            1);
  wall->pev->deadflag = DEAD_DEAD;
  sword->m_flNextPrimaryAttack = 3;
  sword->Swing(1);
  EXPECT_EQ(Player()->m_iWeaponVolume, 128) << "a dead creature";
  EXPECT_FLOAT_EQ(sword->m_flNextPrimaryAttack, 0.25f);

  // Air: the first swing waits 0.5 s and swings once more on the next frame.
  UTIL_Remove(wall);
  host.runFrame(0.1f);
  sword->m_flNextPrimaryAttack = -1;
  sword->PrimaryAttack();
  EXPECT_NEAR(sword->m_flNextPrimaryAttack, 0.5f, 1e-6);
  EXPECT_FLOAT_EQ(sword->pev->nextthink, 0.1f);
}

// The delayed dent reads the trace an earlier wall strike stored: drawn while
// the struck entity stands, never on whatever took its slot since, and not at
// all before any wall was struck.
TEST_F(KxZombieWeaponsTest, TheSwordsDentNeverLandsOnAnEntityThatTookTheSlot) {
  auto *sword = static_cast<CSwort *>(Give("weapon_swort"));
  ASSERT_NE(sword, nullptr);
  Player()->pev->v_angle = Vector(0, 0, 0);
  messages.clear();
  sword->Smack();
  EXPECT_EQ(Decals(), 0) << "no trace stored yet";

  CStrikeTarget *wall = TargetAhead(20, CLASS_NONE);
  edict_t *slot = wall->edict();
  sword->m_flNextPrimaryAttack = -1;
  sword->PrimaryAttack();
  messages.clear();
  sword->Smack();
  EXPECT_EQ(Decals(), 1) << "on the wall it struck";

  UTIL_Remove(wall);
  host.runFrame(0.1f);
  CStrikeTarget *successor = nullptr;
  for (int i = 0; i < 64 && !successor; ++i) {
    CStrikeTarget *made = TargetAhead(300, CLASS_NONE);
    if (made->edict() == slot) successor = made;
  }
  ASSERT_NE(successor, nullptr) << "the slot is taken again";
  messages.clear();
  sword->Smack();
  EXPECT_EQ(Decals(), 0);
}

// The shock rifle lying in the level is alive: the clients play its world
// model's animation from its first moments on.
TEST_F(KxZombieWeaponsTest, AShockRifleInTheLevelPlaysItsAnimationForTheClientsAtOnce) {
  CBaseEntity *rifle =
      CBaseEntity::Create("weapon_shockrifle", Player()->pev->origin + Vector(64, 0, 0), Vector(0, 0, 0), nullptr);
  ASSERT_NE(rifle, nullptr);
  RunFrame();
  RunFrame();
  const entity_state_s *seen = nullptr;
  for (const entity_state_s &state : host.snapshots.at(1).entities)
    if (state.number == rifle->entindex()) seen = &state;
  ASSERT_NE(seen, nullptr) << "the player is sent the rifle";
  EXPECT_GT(seen->framerate, 0);
  EXPECT_LE(seen->animtime, gpGlobals->time) << "its frames advance on the clients by now";
}

// The shock rifle: ten shots empty it; the first charge returns 0.5 s after
// the last shot, each further one 0.7 s later, one sound a charge; a long
// rest refills it at once. Put away empty it keeps one charge.
TEST_F(KxZombieWeaponsTest, TheShockRifleRechargesItself) {
  CBasePlayerWeapon *rifle = Give("weapon_shockrifle");
  ASSERT_NE(rifle, nullptr);
  int &charges = Player()->m_rgAmmo[rifle->m_iPrimaryAmmoType];
  EXPECT_EQ(charges, 10);
  float &time = host.globals().time;
  for (int shot = 0; shot < 10; ++shot) {
    time += 0.25f;
    rifle->m_flNextPrimaryAttack = -1;
    rifle->PrimaryAttack();
  }
  EXPECT_EQ(charges, 0);
  EXPECT_FLOAT_EQ(rifle->m_flNextPrimaryAttack, 0.25f);
  messages.clear();
  rifle->m_flTimeWeaponIdle = 1;
  rifle->PrimaryAttack();  // silently nothing
  EXPECT_TRUE(messages.events.empty());
  const float last = time;
  time = last + 0.45f;
  rifle->WeaponIdle();
  EXPECT_EQ(charges, 0);
  time = last + 0.55f;
  rifle->WeaponIdle();
  EXPECT_EQ(charges, 1);
  time = last + 1.15f;
  rifle->WeaponIdle();
  EXPECT_EQ(charges, 1);
  time = last + 1.25f;
  rifle->WeaponIdle();
  EXPECT_EQ(charges, 2);
  messages.clear();
  time += 100;
  rifle->WeaponIdle();
  EXPECT_EQ(charges, 10);
  EXPECT_EQ(SoundsOf("weapons/shock_recharge.wav"), 8);

  charges = 0;
  rifle->Holster();
  EXPECT_EQ(charges, 1);
}

// Fired with the eyes under water the rifle discharges into its holder: 255
// damage and a fade, no bolt and no charge used.
TEST_F(KxZombieWeaponsTest, TheShockRifleDischargesUnderWater) {
  CBasePlayerWeapon *rifle = Give("weapon_shockrifle");
  ASSERT_NE(rifle, nullptr);
  CBasePlayer *player = Player();
  player->pev->waterlevel = 3;
  player->pev->watertype = CONTENTS_WATER;
  player->pev->health = 300;
  player->pev->armorvalue = 0;
  messages.clear();
  rifle->PrimaryAttack();
  EXPECT_EQ(player->m_rgAmmo[rifle->m_iPrimaryAmmoType], 10);
  EXPECT_LT(player->pev->health, 300);
  int shockFades = 0;
  for (const auto &m : messages.decodedNamed("ScreenFade"))
    shockFades += m.integer("r") == 201 && m.integer("g") == 236 && m.integer("b") == 255 && m.integer("a") == 128;
  EXPECT_EQ(shockFades, 1);
  EXPECT_TRUE(messages.events.empty()) << "no shot";
}

// The bolt's direct hit deals nothing; its blast of radius 16 deals the
// player's shock damage, and only a player's bolt has any. A player's bolt
// is of class 12, any other of 13.
TEST_F(KxZombieWeaponsTest, TheShockBoltHurtsOnlyByItsBlast) {
  gSkillData.sk_plr_shock = 10;
  CBasePlayerWeapon *rifle = Give("weapon_shockrifle");
  ASSERT_NE(rifle, nullptr);
  Player()->pev->v_angle = Vector(0, 0, 0);
  rifle->PrimaryAttack();
  CBaseMonster *bolt = nullptr;
  for (int i = 1; i < host.globals().max_entities && !bolt; ++i)
    if (!host.edict(i)->free && FClassnameIs(&host.edict(i)->v, "shock"))
      bolt = static_cast<CBaseMonster *>(CBaseEntity::Instance(host.edict(i)));
  ASSERT_NE(bolt, nullptr);
  EXPECT_FLOAT_EQ(bolt->pev->velocity.Length(), 1500);
  EXPECT_EQ(bolt->Classify(), CLASS_PLAYER_BIOWEAPON);
  EXPECT_FLOAT_EQ(bolt->pev->dmg, 10);

  CStrikeTarget *target = TargetAhead(0, CLASS_NONE);
  UTIL_SetOrigin(target->pev, bolt->pev->origin);
  bolt->Touch(target);
  EXPECT_FLOAT_EQ(target->taken, 10) << "the blast alone";
  EXPECT_TRUE(bolt->pev->flags & FL_KILLME) << "gone in the same frame";

  CBaseEntity *stray = CBaseEntity::Create("shock", Vector(0, 0, 0), Vector(0, 0, 0), nullptr);
  ASSERT_NE(stray, nullptr);
  EXPECT_EQ(stray->Classify(), CLASS_ALIEN_BIOWEAPON);
  EXPECT_FLOAT_EQ(stray->pev->dmg, 0);
}

// A bolt bursting on a wall leaves one of the three small scorches, a shock
// ball one of the two large ones; over many bursts each of them shows.
TEST_F(KxZombieWeaponsTest, ShockBurstsScorchWithEveryMarkOfTheirKind) {
  const struct {
    const char *projectile;
    std::set<std::string> marks;
  } cases[] = {{"shock", {"{smscorch1", "{smscorch2", "{smscorch3"}}, {"shockball", {"{scorch1", "{scorch2"}}};
  Player()->pev->v_angle = Vector(0, 0, 0);
  CStrikeTarget *wall = TargetAhead(200, CLASS_NONE);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.projectile);
    std::set<std::string> marks;
    for (int i = 0; i < 40; ++i) {
      CBaseEntity *shot = CBaseEntity::Create(c.projectile, wall->pev->origin - Vector(24, 0, 0), Vector(0, 0, 0),
                                              nullptr);
      ASSERT_NE(shot, nullptr);
      shot->pev->velocity = Vector(100, 0, 0);
      messages.clear();
      shot->Touch(wall);
      for (const vt::host::DecodedMessage &decal : messages.decodedNamed("decal"))
        for (const auto &[name, index] : messages.decals)
          if (index == decal.integer("decal")) marks.insert(name);
      host.runFrame(0.1f);
    }
    EXPECT_EQ(marks, c.marks);
  }
}

}  // namespace

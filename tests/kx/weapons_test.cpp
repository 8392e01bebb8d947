// The framework's weapon base: the weapon clock, the selection notice and the
// clip drain of a weapon strip, and what a weapon taken from the hand stops.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "arsenal.h"
#include "crossbow.h"
#include "egon.h"
#include "gauss.h"
#include "glock.h"
#include "hornetgun.h"
#include "weapon_fixture.h"
#include "save_game.h"
#include "weapons.h"
#include "support/shared_seed.h"

extern "C" void weapon_9mmhandgun(entvars_t *pev);
extern "C" void weapon_357(entvars_t *pev);
extern "C" void weapon_hornetgun(entvars_t *pev);
extern "C" void weapon_crowbar(entvars_t *pev);
extern "C" void weapon_9mmAR(entvars_t *pev);
extern "C" void weapon_crossbow(entvars_t *pev);
extern "C" void weapon_shotgun(entvars_t *pev);
extern "C" void weapon_rpg(entvars_t *pev);
extern "C" void weapon_gauss(entvars_t *pev);
extern "C" void weapon_egon(entvars_t *pev);
extern "C" void weapon_handgrenade(entvars_t *pev);
extern "C" void weapon_handgrenade(entvars_t *pev);
extern "C" void weapon_tripmine(entvars_t *pev);
extern "C" void weapon_satchel(entvars_t *pev);
extern "C" void weapon_snark(entvars_t *pev);
extern "C" void ammo_357speed(entvars_t *pev);
extern "C" void crossbow_bolt(entvars_t *pev);
extern "C" void rpg_rocket(entvars_t *pev);
extern "C" void ammo_gaussclip(entvars_t *pev);
extern "C" void ammo_egonclip(entvars_t *pev);
extern "C" void weapon_ak47(entvars_t *pev);
extern "C" void weapon_9mm41a(entvars_t *pev);
extern "C" void weapon_uzi(entvars_t *pev);
extern "C" void weapon_minigun(entvars_t *pev);
extern "C" void weapon_eagel(entvars_t *pev);
extern "C" void weapon_autoshotgun(entvars_t *pev);
extern "C" void weapon_swort(entvars_t *pev);
extern "C" void weapon_shockrifle(entvars_t *pev);

namespace {

// Records the blasts that reach it.
class CKxBlastTarget : public CBaseEntity {
 public:
  static inline std::vector<std::pair<float, int>> sBlasts;  // damage, damage bits
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int damage_bits) override {
    sBlasts.push_back({damage, damage_bits});
    return 1;
  }
};

class KxWeaponsTest : public KxWeaponFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    factories["weapon_9mmhandgun"] = weapon_9mmhandgun;
    factories["weapon_357"] = weapon_357;
    factories["weapon_hornetgun"] = weapon_hornetgun;
    factories["weapon_9mmAR"] = weapon_9mmAR;
    factories["weapon_shotgun"] = weapon_shotgun;
    factories["weapon_crowbar"] = weapon_crowbar;
    factories.insert({{"weapon_crossbow", weapon_crossbow}, {"crossbow_bolt", crossbow_bolt},
                      {"weapon_gauss", weapon_gauss}, {"weapon_egon", weapon_egon}});
  }

  std::vector<std::string> Notices() {
    std::vector<std::string> texts;
    for (const vt::host::DecodedMessage &m : messages.decodedNamed("text message")) {
      EXPECT_EQ(m.integer("channel"), 1);
      EXPECT_EQ(m.integer("holdtime"), 384);  // 1.5 s in 8.8 fixed point
      EXPECT_EQ(m.integer("r1"), 255);
      texts.push_back(m.text("text"));
    }
    return texts;
  }
};

// The map's weapon precache fills the registry with the framework's arsenal:
// every stock and zombie-modification weapon's id, menu place, loads and
// flags, and the ammunition indexes its order fixes ("12mm" 5, "357" 6).
TEST_F(KxWeaponsTest, ThePrecacheFillsTheRegistryWithTheFrameworksArsenal) {
  const std::pair<const char *, void (*)(entvars_t *)> arsenal[] = {
      {"weapon_crowbar", weapon_crowbar},   {"weapon_9mmAR", weapon_9mmAR},     {"weapon_crossbow", weapon_crossbow},
      {"weapon_shotgun", weapon_shotgun},   {"weapon_rpg", weapon_rpg},         {"weapon_gauss", weapon_gauss},
      {"weapon_egon", weapon_egon},         {"weapon_tripmine", weapon_tripmine}, {"weapon_satchel", weapon_satchel},
      {"weapon_handgrenade", weapon_handgrenade}, {"weapon_snark", weapon_snark},
      {"weapon_ak47", weapon_ak47}, {"weapon_9mm41a", weapon_9mm41a}, {"weapon_uzi", weapon_uzi},
      {"weapon_minigun", weapon_minigun}, {"weapon_eagel", weapon_eagel},
      {"weapon_autoshotgun", weapon_autoshotgun}, {"weapon_swort", weapon_swort},
      {"weapon_shockrifle", weapon_shockrifle}};
  for (const auto &entry : arsenal) factories[entry.first] = entry.second;
  StartWithPlayer();

  struct Row {
    const char *name, *ammo1;
    int max1;
    const char *ammo2;
    int max2, clip, slot, position, id, flags, weight;
    const char *display;
  } const expected[] = {
      {"weapon_crowbar", nullptr, -1, nullptr, -1, -1, 0, 1, 1, 0, 5, "Crowbar"},
      {"weapon_9mmhandgun", "9mm", 250, nullptr, -1, 25, 1, 0, 2, 0, 20, "9mm Handgun"},
      {"weapon_357", "357", 70, nullptr, -1, 8, 1, 1, 3, 0, 25, "357 Fullautomatic"},
      {"weapon_9mmAR", "9mm", 250, "ARgrenades", 20, 60, 2, 0, 4, 0, 25, "MP5 submachine gun"},
      {"weapon_crossbow", "bolts", 80, nullptr, -1, 6, 3, 1, 6, 0, 20, "Crossbow"},
      {"weapon_shotgun", "buckshot", 180, nullptr, -1, 8, 2, 2, 7, 0, 25, "Half Automatic Shotgun"},
      {"weapon_rpg", "rockets", 10, nullptr, -1, 1, 5, 0, 8, 32, 30, "Rocket Grenade Launcher Nuke"},
      {"weapon_gauss", "uranium", 200, nullptr, -1, -1, 5, 1, 9, 0, 30, "Energie Laser Gun"},
      {"weapon_egon", "uranium", 200, nullptr, -1, -1, 5, 2, 10, 0, 30, "Energie Puls Weapon"},
      {"weapon_hornetgun", "Hornets", 16, nullptr, -1, -1, 3, 2, 11, 6, 20, "Unknown Alien Weapon"},
      {"weapon_handgrenade", "Hand Grenade", 20, nullptr, -1, -1, 4, 0, 12, 24, 10, "Hand Grenade"},
      {"weapon_tripmine", "Trip Mine", 10, nullptr, -1, -1, 4, 2, 13, 24, -10, "Laser Tripmine"},
      {"weapon_satchel", "Satchel Charge", 10, nullptr, -1, -1, 4, 1, 14, 25, -10, "C4 Satchel"},
      {"weapon_snark", "Snarks", 25, nullptr, -1, -1, 3, 3, 15, 24, 10, "Unknown Alien Weapon"},
      {"weapon_swort", nullptr, -1, nullptr, -1, -1, 0, 3, 16, 0, 15, "Swort"},
      {"weapon_9mm41a", "9mm", 250, "ARgrenades", 10, 30, 2, 1, 17, 0, 20, "MP41"},
      {"weapon_eagel", "9mm", 250, nullptr, -1, 12, 1, 2, 18, 0, 30, "Desert Eagle"},
      {"weapon_minigun", "12mm", 200, nullptr, 0, 100, 5, 3, 19, 0, 40, "12mm Minigun"},
      {"weapon_uzi", "9mm", 250, nullptr, 0, 30, 1, 3, 20, 0, 30, "9mm Uzi"},
      {"weapon_autoshotgun", "buckshot", 180, nullptr, -1, 8, 2, 3, 21, 0, 30, "Full Automatic Shotgun"},
      {"weapon_shockrifle", "shock", 10, nullptr, -1, -1, 4, 3, 23, 6, 25, "Unknown Alien Weapon"},
      {"weapon_ak47", "9mm", 250, nullptr, 0, 30, 3, 0, 24, 0, 25, "Ostrelin Automatic 47"},
  };
  auto same = [](const char *a, const char *b) { return a && b ? std::strcmp(a, b) == 0 : a == b; };
  for (const Row &row : expected) {
    SCOPED_TRACE(row.name);
    const ItemInfo &info = CBasePlayerItem::ItemInfoArray[row.id];
    EXPECT_TRUE(same(info.className, row.name));
    EXPECT_TRUE(same(info.primaryAmmoName, row.ammo1));
    EXPECT_TRUE(same(info.secondaryAmmoName, row.ammo2));
    EXPECT_TRUE(same(info.pszDisplayName, row.display));
    EXPECT_EQ(info.primaryAmmoMax, row.max1);
    EXPECT_EQ(info.secondaryAmmoMax, row.max2);
    EXPECT_EQ(info.clipSize, row.clip);
    EXPECT_EQ(info.slot, row.slot);
    EXPECT_EQ(info.position, row.position);
    EXPECT_EQ(info.id, row.id);
    EXPECT_EQ(info.flags, row.flags);
    EXPECT_EQ(info.weight, row.weight);
  }
  EXPECT_EQ(CBasePlayerItem::ItemInfoArray[5].id, 0);
  EXPECT_EQ(CBasePlayerItem::ItemInfoArray[22].id, 0);
  const char *const ammunition[] = {nullptr,      "buckshot", "9mm",        "ARgrenades",     "shock",
                                    "12mm",       "357",      "uranium",    "rockets",        "bolts",
                                    "Trip Mine",  "Satchel Charge", "Hand Grenade", "Snarks", "Hornets"};
  for (int id = 1; id < 15; ++id) {
    EXPECT_TRUE(same(CBasePlayerItem::AmmoInfoArray[id].name, ammunition[id])) << id;
    EXPECT_EQ(GetAmmoIndex(ammunition[id]), id) << ammunition[id];
  }
  EXPECT_EQ(CBasePlayerItem::AmmoInfoArray[15].name, nullptr) << "each shared name once";
}

// A weapon lying in the world schedules its fall check on the weapon clock:
// at 0.1 whatever the server time, so the check runs on every frame.
TEST_F(KxWeaponsTest, AWeaponInTheWorldThinksOnTheWeaponClock) {
  host.globals().time = 10;
  StartWithPlayer({{{"classname", "weapon_357"}, {"origin", "0 0 500"}}});
  CBaseEntity *revolver = nullptr;
  for (int i = 1; i < host.globals().max_entities && !revolver; ++i)
    if (!host.edict(i)->free && FClassnameIs(&host.edict(i)->v, "weapon_357"))
      revolver = CBaseEntity::Instance(host.edict(i));
  ASSERT_NE(revolver, nullptr);
  EXPECT_FLOAT_EQ(revolver->pev->nextthink, 0.1f);
  EXPECT_FLOAT_EQ(revolver->m_fNextThink, 0.1f);
  for (int frame = 0; frame < 3; ++frame) {
    revolver->pev->nextthink = 0.1f;
    host.runFrame(0.1f);
    EXPECT_FLOAT_EQ(revolver->pev->nextthink, 0.1f) << "the fall check ran and comes again, frame " << frame;
  }
}

// Selecting a weapon names it on the owner's screen; picking up a second one
// of a class carried names that one, then the weapon in hand, whose notice
// stays.
TEST_F(KxWeaponsTest, ASelectedWeaponIsNamedOnTheScreen) {
  StartWithPlayer();
  ASSERT_NE(Give("weapon_357"), nullptr);
  ASSERT_NE(Give("weapon_9mmhandgun"), nullptr);
  Player()->SelectItem("weapon_9mmhandgun");
  messages.clear();
  Player()->SelectItem("weapon_357");
  EXPECT_EQ(Notices(), std::vector<std::string>{"357 Fullautomatic selected..."});

  Player()->SelectItem("weapon_9mmhandgun");
  messages.clear();
  Player()->GiveNamedItem("weapon_357");
  EXPECT_EQ(Notices(), (std::vector<std::string>{"357 Fullautomatic selected...", "9mm Handgun selected..."}));
}

// A weapon taken from the player's hand stops what its holster set going:
// the last hand grenade's holster schedules its removal.
TEST_F(KxWeaponsTest, AWeaponTakenFromTheHandStopsWhatItsHolsterScheduled) {
  factories["weapon_handgrenade"] = weapon_handgrenade;
  StartWithPlayer();
  CBasePlayer *player = Player();
  CBasePlayerWeapon *grenade = Give("weapon_handgrenade");
  ASSERT_NE(grenade, nullptr);
  player->SelectItem("weapon_handgrenade");
  ASSERT_EQ(player->m_pActiveItem, grenade);
  player->m_rgAmmo[grenade->PrimaryAmmoIndex()] = 0;
  ASSERT_TRUE(player->RemovePlayerItem(grenade, 1));
  EXPECT_EQ(grenade->ScheduledThink(), 0);
  EXPECT_EQ(player->m_pActiveItem, nullptr);
}

// A strip drains the clip by the amount for the weapon's own ammunition; a
// weapon taken away leaves the player carrying what its clip held.
TEST_F(KxWeaponsTest, AStripDrainsTheClipByItsAmmunitionsAmount) {
  StartWithPlayer();
  CBasePlayerWeapon *pistol = Give("weapon_9mmhandgun");
  CBasePlayerWeapon *revolver = Give("weapon_357");
  CBasePlayerWeapon *hornets = Give("weapon_hornetgun");
  ASSERT_TRUE(pistol && revolver && hornets);
  CBasePlayer *player = Player();
  int &carried9mm = player->m_rgAmmo[pistol->m_iPrimaryAmmoType];
  struct Case {
    int clip, amount, keep;
    int clipAfter, carriedAfter;
  } const cases[] = {
      {3, 5, 1, 0, 40},  {10, 4, 1, 6, 40},  {10, 0, 1, 0, 40},
      {10, -1, 1, 0, 40}, {10, -2, 1, 10, 40}, {10, 4, 0, 6, 6},
  };
  for (const Case &c : cases) {
    pistol->m_iClip = c.clip;
    carried9mm = 40;
    // Every other amount empties its own clip: only the 9mm one may count.
    pistol->DrainClip(player, c.keep, c.amount, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(pistol->m_iClip, c.clipAfter) << c.clip << " less " << c.amount;
    EXPECT_EQ(carried9mm, c.carriedAfter) << c.clip << " less " << c.amount << " keep " << c.keep;
  }

  revolver->m_iClip = 5;
  revolver->DrainClip(player, 1, 0, -2, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(revolver->m_iClip, 5) << "the 357 amount leaves it";
  const int hornetCount = player->m_rgAmmo[hornets->m_iPrimaryAmmoType];
  hornets->DrainClip(player, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(hornets->m_iClip, WEAPON_NOCLIP) << "hornets are none of the eleven";
  EXPECT_EQ(player->m_rgAmmo[hornets->m_iPrimaryAmmoType], hornetCount);
}

// The revolver's secondary attack is a rapid shot on its own timer, also in
// single player, and never zooms; on an empty clip it clicks.
TEST_F(KxWeaponsTest, TheRevolversSecondaryIsARapidShot) {
  StartWithPlayer();
  CBasePlayerWeapon *revolver = Give("weapon_357");
  ASSERT_NE(revolver, nullptr);
  revolver->m_iClip = 2;
  revolver->m_flNextPrimaryAttack = 0.4f;
  revolver->SecondaryAttack();
  EXPECT_EQ(revolver->m_iClip, 1);
  EXPECT_FLOAT_EQ(revolver->m_flNextSecondaryAttack, 0.2f) << "five shots a second";
  EXPECT_FLOAT_EQ(revolver->m_flNextPrimaryAttack, 0.4f) << "the primary timer is its own";
  EXPECT_EQ(Player()->pev->fov, 0) << "no zoom";
  revolver->m_iClip = 0;
  revolver->SecondaryAttack();
  EXPECT_EQ(revolver->m_iClip, 0);
  EXPECT_FLOAT_EQ(revolver->m_flNextSecondaryAttack, 0.15f) << "a click";
}

// A save that holds a weapon's id or ammunition types outside the registries
// (damaged, or written by another library) loads with the ids the weapon's
// class and the registry give it: the rifle keeps its place, reloads from the
// player's 9mm rounds and counts its grenades.
TEST_F(KxWeaponsTest, IdsASaveHoldsOutsideTheRegistriesLoadAsTheWeaponsOwn) {
  StartWithPlayer();
  CBasePlayerWeapon *rifle = Give("weapon_9mmAR");
  ASSERT_NE(rifle, nullptr);
  const struct {
    int id, primary, secondary;
  } cases[] = {{4000, 77, -5}, {-3, -2, 32}, {32, 1 << 30, 99}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    rifle = Carried("weapon_9mmAR");
    ASSERT_NE(rifle, nullptr);
    rifle->m_iId = c.id;
    rifle->m_iPrimaryAmmoType = c.primary;
    rifle->m_iSecondaryAmmoType = c.secondary;
    vt::host::SavedGame saved;
    std::string error;
    ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
    vt::host::RestoreReport report;
    ASSERT_TRUE(vt::host::LoadGame(host, saved, &report, &error)) << error;
    rifle = Carried("weapon_9mmAR");
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(rifle->m_iId, WEAPON_MP5);
    EXPECT_EQ(rifle->m_iPrimaryAmmoType, 2) << "9mm";
    EXPECT_EQ(rifle->m_iSecondaryAmmoType, 3) << "ARgrenades";
    rifle->m_iClip = 0;
    Player()->m_rgAmmo[2] = 100;
    rifle->Reload();
    EXPECT_EQ(rifle->m_fReloading, 1) << "from the player's 9mm rounds";
    rifle->m_fReloading = 0;
  }
}

// A player with his head in water cannot fire a firearm; in the float, swim
// and walk contents, however deep, he can.
TEST_F(KxWeaponsTest, FirearmsFireInTheDeepContentsThatHoldNoWater) {
  StartWithPlayer();
  CBasePlayerWeapon *revolver = Give("weapon_357");
  CBasePlayerWeapon *rifle = Give("weapon_9mmAR");
  CBasePlayerWeapon *shotgun = Give("weapon_shotgun");
  ASSERT_TRUE(revolver && rifle && shotgun);
  CBasePlayer *player = Player();
  int &grenades = player->m_rgAmmo[rifle->m_iSecondaryAmmoType];
  struct Case {
    int watertype;
    bool fires;
  } const cases[] = {{CONTENTS_WATER, false}, {CONTENTS_SLIME, false}, {CONTENTS_FLOAT, true},
                     {CONTENTS_SWIM, true},   {CONTENTS_WALK, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.watertype);
    player->pev->waterlevel = 3;
    player->pev->watertype = c.watertype;
    revolver->m_iClip = rifle->m_iClip = shotgun->m_iClip = 4;
    grenades = 2;
    revolver->PrimaryAttack();
    revolver->SecondaryAttack();
    rifle->PrimaryAttack();
    rifle->SecondaryAttack();
    shotgun->PrimaryAttack();
    shotgun->SecondaryAttack();
    EXPECT_EQ(revolver->m_iClip, c.fires ? 2 : 4);
    EXPECT_EQ(rifle->m_iClip, c.fires ? 3 : 4);
    EXPECT_EQ(grenades, c.fires ? 1 : 2);
    EXPECT_EQ(shotgun->m_iClip, c.fires ? 1 : 4);
  }
}

// Reloads: the handgun's clip holds 25, the rifle's 60 and takes 3 s.
TEST_F(KxWeaponsTest, ReloadsFillTheFrameworksClips) {
  StartWithPlayer();
  CBasePlayerWeapon *pistol = Give("weapon_9mmhandgun");
  CBasePlayerWeapon *rifle = Give("weapon_9mmAR");
  ASSERT_TRUE(pistol && rifle);
  CBasePlayer *player = Player();
  player->m_rgAmmo[pistol->m_iPrimaryAmmoType] = 100;
  pistol->m_iClip = 25;
  pistol->Reload();
  EXPECT_EQ(pistol->m_fReloading, 0) << "a full clip";
  pistol->m_iClip = 24;
  pistol->Reload();
  EXPECT_EQ(pistol->m_fReloading, 1);

  player->m_flNextAttack = 0;
  rifle->m_iClip = 59;
  rifle->Reload();
  EXPECT_EQ(rifle->m_fReloading, 1);
  EXPECT_FLOAT_EQ(player->m_flNextAttack, 3.0f);
}

// The speed loader gives what a box of 357 rounds gives, with its own model.
TEST_F(KxWeaponsTest, TheSpeedLoaderGivesRevolverRounds) {
  StartWithPlayer();
  edict_t *e = host.createEntity();
  ammo_357speed(&e->v);
  auto *loader = static_cast<CBasePlayerAmmo *>(CBaseEntity::Instance(e));
  ASSERT_NE(loader, nullptr);
  loader->Spawn();
  EXPECT_STREQ(STRING(loader->pev->model), "models/w_357ammo.mdl");
  CBasePlayer *player = Player();
  const int index = GetAmmoIndex("357");
  ASSERT_GT(index, 0);
  player->m_rgAmmo[index] = 60;
  EXPECT_EQ(loader->AddAmmo(player), 1);
  EXPECT_EQ(player->m_rgAmmo[index], 68);
  player->m_rgAmmo[index] = 70;
  EXPECT_EQ(loader->AddAmmo(player), 0) << "carried to the most";
}

// The crossbow, the egon and the rocket precache the framework's own sounds
// with the level's weapons: the bow's reload and draw-back, the beam's start
// and stop, and the rocket's second blast.
TEST_F(KxWeaponsTest, TheWeaponsPrecacheTheFrameworksOwnSounds) {
  factories.insert({{"weapon_rpg", weapon_rpg}, {"rpg_rocket", rpg_rocket}});
  StartWithPlayer();
  for (const char *sound : {"weapons/arrow6_reload.wav", "weapons/arrow6_drawback.wav", "buttons/button10.wav",
                            "debris/beamstart2.wav", "weapons/bfg_fire_sunofgod.wav"})
    EXPECT_TRUE(host.isPrecachedSound(sound)) << sound;
}

// The framework's crossbow model has one idle and one fidget, loaded or not:
// loaded, the crossbow idles or fidgets; empty, it plays nothing. Either way
// its next idle comes 10 to 15 s later.
TEST_F(KxWeaponsTest, TheCrossbowIdlesOnlyWhileLoaded) {
  StartWithPlayer();
  CBasePlayer *player = Player();
  CBasePlayerWeapon *crossbow = Give("weapon_crossbow");
  ASSERT_NE(crossbow, nullptr);
  const struct {
    int clip;
    bool fidget;
    int shown;  // -1: nothing
  } cases[] = {{5, false, 0}, {5, true, 1}, {0, false, -1}, {0, true, -1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "clip " << c.clip << (c.fidget ? ", fidget" : ", idle"));
    crossbow->m_iClip = c.clip;
    player->m_iRandomSeed = SeedDrawing(0.75f, c.fidget);
    player->pev->weapon_anim = -1;
    crossbow->m_flTimeWeaponIdle = -1;
    crossbow->WeaponIdle();
    EXPECT_EQ(player->pev->weapon_anim, c.shown);
    const float wait = crossbow->m_flTimeWeaponIdle - UTIL_WeaponTimeBase();
    EXPECT_GE(wait, 10);
    EXPECT_LE(wait, 15);
  }
}

// A crowbar that meets nothing swings again on the next frame (the weapon
// clock) and never postpones its idle.
TEST_F(KxWeaponsTest, TheCrowbarsSecondSwingComesOnTheNextFrame) {
  host.globals().time = 20;
  StartWithPlayer();
  CBasePlayerWeapon *crowbar = Give("weapon_crowbar");
  ASSERT_NE(crowbar, nullptr);
  crowbar->m_flTimeWeaponIdle = 3;
  crowbar->PrimaryAttack();
  EXPECT_FLOAT_EQ(crowbar->pev->nextthink, 0.1f);
  EXPECT_FLOAT_EQ(crowbar->m_flNextPrimaryAttack, 0.5f) << "a miss";
  EXPECT_FLOAT_EQ(crowbar->m_flTimeWeaponIdle, 3);
}

// Satchels and snarks drawn keep the draw's idle; the launcher's fidget is
// followed by 3 s, its plain idle by 6.
TEST_F(KxWeaponsTest, DeploysLeaveTheIdleAndTheLaunchersFidgetIsShort) {
  factories.insert({{"weapon_satchel", weapon_satchel}, {"weapon_snark", weapon_snark}, {"weapon_rpg", weapon_rpg}});
  StartWithPlayer();
  CBasePlayer *player = Player();
  for (const char *name : {"weapon_satchel", "weapon_snark"}) {
    CBasePlayerWeapon *weapon = Give(name);
    ASSERT_NE(weapon, nullptr) << name;
    player->SelectItem(name);
    ASSERT_EQ(player->m_pActiveItem, weapon) << name;
    EXPECT_FLOAT_EQ(weapon->m_flTimeWeaponIdle, UTIL_WeaponTimeBase() + 1) << name << ": the draw's own idle";
  }

  auto *rpg = static_cast<CRpg *>(Give("weapon_rpg"));
  ASSERT_NE(rpg, nullptr);
  player->m_rgAmmo[rpg->m_iPrimaryAmmoType] = 2;
  rpg->m_fSpotActive = 0;
  rpg->KillSpot();
  for (bool fidget : {true, false}) {
    player->m_iRandomSeed = SeedDrawing(0.75f, fidget);
    rpg->m_flTimeWeaponIdle = -1;
    rpg->WeaponIdle();
    EXPECT_FLOAT_EQ(rpg->m_flTimeWeaponIdle, UTIL_WeaponTimeBase() + (fidget ? 3 : 6)) << fidget;
  }
}

// The crossbow: a bolt every 2 s, at 2000 units a second also from deep in
// the contents that hold no water (1000 in water); a bolt that hits the world
// stays at the point of contact, rolled, for 10 s.
TEST_F(KxWeaponsTest, CrossboltsFlyAndStickWhereTheyHit) {
  host.globals().time = 30;
  StartWithPlayer();
  CBasePlayerWeapon *crossbow = Give("weapon_crossbow");
  ASSERT_NE(crossbow, nullptr);
  CBasePlayer *player = Player();
  struct Case {
    int watertype;
    float speed;
  } const cases[] = {{CONTENTS_EMPTY, 2000}, {CONTENTS_WATER, 1000}, {CONTENTS_FLOAT, 2000}, {CONTENTS_WALK, 2000}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.watertype);
    player->pev->waterlevel = c.watertype == CONTENTS_EMPTY ? 0 : 3;
    player->pev->watertype = c.watertype;
    crossbow->m_iClip = 2;
    static_cast<CCrossbow *>(crossbow)->FireBolt();
    EXPECT_FLOAT_EQ(crossbow->m_flNextSecondaryAttack, 2);
    CBaseEntity *bolt = UTIL_FindEntityByClassname(nullptr, "crossbow_bolt");
    ASSERT_NE(bolt, nullptr);
    EXPECT_FLOAT_EQ(bolt->pev->speed, c.speed);
    UTIL_Remove(bolt);
    RunFrame();
  }

  CCrossbowBolt *bolt = CCrossbowBolt::BoltCreate();
  ASSERT_NE(bolt, nullptr);
  bolt->pev->origin = Vector(10, 20, 30);
  bolt->pev->velocity = Vector(2000, 0, 0);
  bolt->BoltTouch(CBaseEntity::Instance(host.edict(0)));
  EXPECT_EQ(bolt->pev->origin, Vector(10, 20, 30)) << "not pulled back";
  EXPECT_EQ(bolt->pev->velocity, Vector(0, 0, 0));
  EXPECT_EQ(bolt->pev->solid, SOLID_NOT);
  EXPECT_FLOAT_EQ(bolt->pev->nextthink, host.globals().time + 10);
}

// In multiplayer a bolt that meets the wall explodes 0.1 s later: a fireball
// at scale 50 and 200 damage falling off to nothing at 128 units, gibbing;
// zoomed, the crossbow put away gives the player his own view back.
TEST_F(KxWeaponsTest, InMultiplayerBoltsBlastAndAZoomedCrossbowPutAwayUnzooms) {
  console.set("deathmatch", "1");
  StartWithPlayer();
  CBasePlayer *player = Player();
  const Vector wall(400, 0, 0);
  CKxBlastTarget::sBlasts.clear();
  for (const Vector &offset : {Vector(64, 0, 1), Vector(0, 130, 1)}) {
    auto *target = Make<CKxBlastTarget>("test_blast_target");
    target->pev->takedamage = DAMAGE_YES;
    UTIL_SetSize(target->pev, Vector(0, 0, 0), Vector(0, 0, 0));
    UTIL_SetOrigin(target->pev, wall + offset);
  }
  CCrossbowBolt *bolt = CCrossbowBolt::BoltCreate();
  ASSERT_NE(bolt, nullptr);
  bolt->pev->owner = player->edict();
  bolt->m_hShooter = player;
  UTIL_SetOrigin(bolt->pev, wall);
  bolt->pev->velocity = Vector(2000, 0, 0);
  bolt->BoltTouch(CBaseEntity::Instance(host.edict(0)));
  messages.clear();
  RunFrame(0.05f);
  EXPECT_TRUE(messages.decodedNamed("explosion").empty()) << "not yet";
  RunFrame(0.05f);
  RunFrame(0.05f);
  const auto blasts = messages.decodedNamed("explosion");
  ASSERT_EQ(blasts.size(), 1u);
  EXPECT_EQ(blasts[0].integer("scale"), 50);
  EXPECT_EQ(blasts[0].integer("framerate"), 15);
  ASSERT_EQ(CKxBlastTarget::sBlasts.size(), 1u) << "only the target within 128 units";
  EXPECT_FLOAT_EQ(CKxBlastTarget::sBlasts[0].first, 100) << "200 halved at 64 units";
  EXPECT_EQ(CKxBlastTarget::sBlasts[0].second, DMG_BLAST | DMG_ALWAYSGIB);
  EXPECT_EQ(UTIL_FindEntityByClassname(nullptr, "crossbow_bolt"), nullptr);

  Give("weapon_crowbar");
  CBasePlayerWeapon *crossbow = Give("weapon_crossbow");
  ASSERT_NE(crossbow, nullptr);
  player->SelectItem("weapon_crossbow");
  ASSERT_EQ(player->m_pActiveItem, crossbow);
  crossbow->SecondaryAttack();
  ASSERT_FLOAT_EQ(player->pev->fov, 20) << "zoomed";
  player->SelectItem("weapon_crowbar");
  EXPECT_FLOAT_EQ(player->pev->fov, 0);
  EXPECT_EQ(player->m_iFOV, 0);
  EXPECT_EQ(static_cast<CCrossbow *>(crossbow)->m_fZoomed, 0);
}

// In multiplayer a hornet gun comes with 16 hornets; they grow back one every
// 0.3 s, up to 16.
TEST_F(KxWeaponsTest, InMultiplayerTheHornetGunHolds16AndRegrowsThemQuickly) {
  console.set("deathmatch", "1");
  StartWithPlayer();
  CBasePlayer *player = Player();
  auto *gun = static_cast<CHgun *>(Give("weapon_hornetgun"));
  ASSERT_NE(gun, nullptr);
  int &hornets = player->m_rgAmmo[gun->m_iPrimaryAmmoType];
  EXPECT_EQ(hornets, 16) << "filled on pick-up";
  player->SelectItem("weapon_hornetgun");
  for (int i = 0; i < 10; ++i) RunFrame();  // drawn
  hornets = 0;
  gun->m_flRechargeTime = host.globals().time + 0.05f;
  for (int i = 0; i < 10; ++i) RunFrame();
  EXPECT_EQ(hornets, 4) << "one every 0.3 s";
  for (int i = 0; i < 60; ++i) RunFrame();
  EXPECT_EQ(hornets, 16);
}

// A charged gauss shot keeps the vertical part of its push in single player
// only where the map allows the gauss jump; the gun fires deep in the
// contents that hold no water, and takes a second to put away.
TEST_F(KxWeaponsTest, TheGaussJumpAndTheGaussUnderWater) {
  host.globals().time = 30;
  StartWithPlayer();
  auto *gauss = static_cast<CGauss *>(Give("weapon_gauss"));
  ASSERT_NE(gauss, nullptr);
  CBasePlayer *player = Player();
  for (int allowed : {0, 1}) {
    g_allowGJump = allowed;
    player->pev->velocity = Vector(0, 0, 0);
    player->pev->v_angle = Vector(89, 0, 0);  // aiming down
    player->m_flChargeStartTime = host.globals().time - 10;
    gauss->m_fPrimaryFire = 0;
    gauss->StartFire();
    if (allowed) {
      EXPECT_GT(player->pev->velocity.z, 900) << "lifted";
    } else {
      EXPECT_FLOAT_EQ(player->pev->velocity.z, 0);
    }
    EXPECT_EQ(player->m_iWeaponFlash, 512);
  }
  g_allowGJump = 0;

  int &uranium = player->m_rgAmmo[gauss->m_iPrimaryAmmoType];
  uranium = 10;
  player->pev->waterlevel = 3;
  player->pev->watertype = CONTENTS_SWIM;
  gauss->PrimaryAttack();
  EXPECT_EQ(uranium, 8) << "fired";
  player->pev->watertype = CONTENTS_WATER;
  gauss->PrimaryAttack();
  EXPECT_EQ(uranium, 8) << "not in water";

  gauss->Holster();
  EXPECT_FLOAT_EQ(player->m_flNextAttack, 1);
}

// The egon shakes the screens within 150 units on every attack, also with no
// uranium to fire; gauss and egon share 200 uranium.
TEST_F(KxWeaponsTest, TheEgonShakesAndUraniumStopsAt200) {
  StartWithPlayer();
  auto *egon = static_cast<CEgon *>(Give("weapon_egon"));
  ASSERT_NE(egon, nullptr);
  CBasePlayer *player = Player();
  player->pev->flags |= FL_ONGROUND;
  egon->pev->origin = player->pev->origin + Vector(100, 0, 0);
  player->m_rgAmmo[egon->m_iPrimaryAmmoType] = 0;
  messages.clear();
  egon->PrimaryAttack();
  egon->PrimaryAttack();
  EXPECT_EQ(messages.decodedNamed("ScreenShake").size(), 2u);

  const int uranium = GetAmmoIndex("uranium");
  for (auto factory : {ammo_gaussclip, ammo_egonclip}) {
    edict_t *e = host.createEntity();
    factory(&e->v);
    auto *clip = static_cast<CBasePlayerAmmo *>(CBaseEntity::Instance(e));
    clip->Spawn();
    player->m_rgAmmo[uranium] = 190;
    EXPECT_EQ(clip->AddAmmo(player), 1);
    EXPECT_EQ(player->m_rgAmmo[uranium], 200);
    EXPECT_EQ(clip->AddAmmo(player), 0);
  }
}

}  // namespace

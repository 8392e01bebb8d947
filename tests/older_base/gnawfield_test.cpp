// The Gnawfield library's weapon registry and weapon frame on the older
// revision: what its precache registers and in which order, reloads that top
// the clip up, and weapon timers that are server times.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <initializer_list>
#include <string>

#include "egon.h"
#include "gnaw_weapons.h"
#include "save_game.h"
#include "studio_builder.h"
#include "zazezu.h"
#include "scientist.h"
#include "sentences.h"
#include "support/vtable_slot.h"
#include "client.h"
#include "func_break.h"
#include "agrunt.h"
#include "apache.h"
#include "bullsquid.h"
#include "gnaw_aliens.h"
#include "gnaw_civilians.h"
#include "gnaw_creatures.h"
#include "hgrunt.h"
#include "houndeye.h"
#include "islave.h"
#include "trains.h"
#include "vehicle.h"
#include "weapons_fixture.h"

#define VT_FACTORY(name) extern "C" void name(entvars_t *pev);
VT_FACTORY(item_suit)
VT_FACTORY(item_healthkit)
VT_FACTORY(item_battery)
VT_FACTORY(item_antidote)
VT_FACTORY(item_security)
VT_FACTORY(item_longjump)
VT_FACTORY(weapon_gauss)
VT_FACTORY(ammo_gaussclip)
VT_FACTORY(weapon_egon)
VT_FACTORY(ammo_egonclip)
VT_FACTORY(weapon_snark)
VT_FACTORY(ammo_crossbow)
VT_FACTORY(weapon_gf_ap9)
VT_FACTORY(ammo_gf_ap9)
VT_FACTORY(weapon_gf_chaingun)
VT_FACTORY(weapon_gf_medkit)
VT_FACTORY(weapon_gf_shovel)
VT_FACTORY(weapon_brenn1)
VT_FACTORY(weapon_gf_sniper)
VT_FACTORY(ammo_gf_sniper)
VT_FACTORY(weapon_gf_spanner)
VT_FACTORY(weapon_gf_taurus)
VT_FACTORY(ammo_gf_taurus)
VT_FACTORY(brenn_flame)
VT_FACTORY(func_tracktrain)
VT_FACTORY(func_breakable)
VT_FACTORY(monster_headcrab)
VT_FACTORY(brenn_hand)
VT_FACTORY(monster_gf_chicken)
VT_FACTORY(monster_human_grunt)
VT_FACTORY(monster_zazezu)
VT_FACTORY(monster_alien_grunt)
VT_FACTORY(monster_alien_slave)
VT_FACTORY(monster_houndeye)
VT_FACTORY(monster_bullchicken)
VT_FACTORY(monster_gf_zombiebull)
VT_FACTORY(monster_gf_megasquid)
VT_FACTORY(monster_gf_babykelly)
VT_FACTORY(monster_grunt_repel)
VT_FACTORY(monster_hgrunt_dead)
VT_FACTORY(monster_zazezu_dead)
VT_FACTORY(beam)
VT_FACTORY(monster_zombie)
VT_FACTORY(monstermaker)
VT_FACTORY(monster_apache)
VT_FACTORY(monster_gf_boss)
VT_FACTORY(monster_gf_cyberdovrik)
VT_FACTORY(monster_scientist)
VT_FACTORY(monster_scientist_dead)
VT_FACTORY(monster_sitting_scientist)
VT_FACTORY(brenn_civ)
VT_FACTORY(brenn_civ_dead)
VT_FACTORY(brenn_civ_sit)
#undef VT_FACTORY

namespace {

class GnawfieldWeaponsTest : public WeaponsTest {
 protected:
  void SetUp() override {
    WeaponsTest::SetUp();
    factories.insert({{"item_suit", item_suit}, {"item_healthkit", item_healthkit}, {"item_battery", item_battery},
                      {"item_antidote", item_antidote}, {"item_security", item_security},
                      {"item_longjump", item_longjump}});
    factories.insert({{"weapon_shotgun", weapon_shotgun}, {"ammo_buckshot", ammo_buckshot},
                      {"weapon_9mmAR", weapon_9mmAR}, {"ammo_9mmAR", ammo_9mmAR}, {"ammo_ARgrenades", ammo_ARgrenades},
                      {"ammo_9mmbox", ammo_9mmbox}, {"weapon_357", weapon_357}, {"ammo_357", ammo_357},
                      {"weapon_gauss", weapon_gauss}, {"ammo_gaussclip", ammo_gaussclip}, {"weapon_rpg", weapon_rpg},
                      {"ammo_rpgclip", ammo_rpgclip}, {"ammo_crossbow", ammo_crossbow}, {"weapon_egon", weapon_egon},
                      {"ammo_egonclip", ammo_egonclip}, {"weapon_snark", weapon_snark}});
    factories.insert({{"weapon_gf_ap9", weapon_gf_ap9}, {"ammo_gf_ap9", ammo_gf_ap9},
                      {"weapon_gf_chaingun", weapon_gf_chaingun}, {"weapon_gf_medkit", weapon_gf_medkit},
                      {"weapon_gf_shovel", weapon_gf_shovel}, {"weapon_brenn1", weapon_brenn1},
                      {"weapon_gf_sniper", weapon_gf_sniper}, {"ammo_gf_sniper", ammo_gf_sniper},
                      {"weapon_gf_spanner", weapon_gf_spanner}, {"weapon_gf_taurus", weapon_gf_taurus},
                      {"ammo_gf_taurus", ammo_gf_taurus}, {"brenn_flame", brenn_flame}});
  }
};

TEST_F(GnawfieldWeaponsTest, PrecacheRegistersTwentyOneWeaponsAndSixteenAmmunitionTypesInOrder) {
  Begin();
  int weapons = 0;
  for (const ItemInfo &info : CBasePlayerItem::ItemInfoArray) weapons += info.className != nullptr;
  EXPECT_EQ(weapons, 21);
  const char *const expected[] = {"buckshot", "9mm",       "ARgrenades",     "357",          "uranium", "rockets",
                                  "bolts",    "gas",       "Trip Mine",      "Satchel Charge", "Hand Grenade",
                                  "Snarks",   "ap9",       "health",         "bullets",      "taurus"};
  for (int i = 0; i < 16; ++i) {
    ASSERT_NE(CBasePlayerItem::AmmoInfoArray[i + 1].name, nullptr) << i + 1;
    EXPECT_STREQ(CBasePlayerItem::AmmoInfoArray[i + 1].name, expected[i]) << i + 1;
  }
  EXPECT_EQ(CBasePlayerItem::AmmoInfoArray[17].name, nullptr);
  EXPECT_EQ(GetAmmoIndex("Hornets"), -1);

  const ItemInfo &flamethrower = CBasePlayerItem::ItemInfoArray[WEAPON_EGON];
  EXPECT_STREQ(flamethrower.primaryAmmoName, "gas");
  EXPECT_EQ(flamethrower.primaryAmmoMax, 100);
  const ItemInfo &medkit = CBasePlayerItem::ItemInfoArray[23];
  EXPECT_STREQ(medkit.className, "weapon_gf_medkit");
  EXPECT_EQ(medkit.flags, 24);
  EXPECT_EQ(medkit.clipSize, WEAPON_NOCLIP);
  EXPECT_EQ(CBasePlayerItem::ItemInfoArray[18].flags, 0) << "the shovel leaves the zeroed flags";
  EXPECT_EQ(CBasePlayerItem::ItemInfoArray[5].className, nullptr);
  EXPECT_EQ(CBasePlayerItem::ItemInfoArray[11].className, nullptr);
  EXPECT_TRUE(host.isPrecachedSound("kelly/bullet_kelly1.wav"));
}

// A map's hornet gun is the chaingun, and goes by the chaingun's name.
TEST_F(GnawfieldWeaponsTest, AHornetGunIsTheChaingun) {
  Begin();
  auto *chaingun = PickUp<CWeaponBrennChaingun>("weapon_hornetgun");
  ASSERT_NE(chaingun, nullptr);
  EXPECT_STREQ(STRING(chaingun->pev->classname), "weapon_gf_chaingun");
  EXPECT_EQ(chaingun->m_iId, 22);
  EXPECT_TRUE(player->HasPlayerItemFromID(22));
}

// A reload keeps the rounds still in the clip and fills only what is carried.
TEST_F(GnawfieldWeaponsTest, AReloadTopsTheClipUpFromWhatIsCarried) {
  Begin();
  Floor();
  auto *pistol = PickUp<CGlock>("weapon_9mmhandgun");
  ASSERT_NE(pistol, nullptr);
  const struct {
    int clip, carried, clipAfter, carriedAfter;
  } cases[] = {{5, 100, 17, 88}, {5, 4, 9, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.carried);
    Steps(20, 0);
    pistol->m_iClip = c.clip;
    player->m_rgAmmo[pistol->m_iPrimaryAmmoType] = c.carried;
    Step(IN_RELOAD);
    Steps(20, 0);
    EXPECT_EQ(pistol->m_iClip, c.clipAfter);
    EXPECT_EQ(player->m_rgAmmo[pistol->m_iPrimaryAmmoType], c.carriedAfter);
  }
}

// A weapon whose secondary ammunition has no index of its own (-1) reads it
// as none: the frame marks the attack as fired on empty.
TEST_F(GnawfieldWeaponsTest, SecondaryAmmunitionWithoutAnIndexReadsAsNone) {
  Begin();
  ItemInfo info = TestInfo("weapon_test", 6, 20, 2, 5);
  info.secondaryAmmoName = "ARgrenades";
  info.secondaryAmmoMax = 10;
  CTestWeapon::sInfo = info;
  Register(info);
  auto *weapon = Spawned<CTestWeapon>("weapon_test");
  ASSERT_NE(weapon, nullptr);
  weapon->m_pPlayer = player;
  weapon->m_iClip = 5;
  ASSERT_EQ(weapon->SecondaryAmmoIndex(), -1);
  weapon->m_flNextSecondaryAttack = 0;
  player->pev->button = IN_ATTACK2;
  CTestWeapon::sCalls.clear();
  weapon->ItemPostFrame();
  EXPECT_EQ(weapon->m_fEmptyFire, 1);
  EXPECT_EQ(CTestWeapon::sCalls, std::vector<std::string>{"secondary"});
}

// The timers are server times: a weapon fires again in the first frame at
// or after its next attack time, and a save moves that time with the level
// time, so the wait left is the same after a load at another time.
TEST_F(GnawfieldWeaponsTest, WeaponTimersAreServerTimesThatASaveKeeps) {
  Begin();
  Floor();
  auto *pistol = PickUp<CGlock>("weapon_9mmhandgun");
  ASSERT_NE(pistol, nullptr);
  Steps(8, 0);
  EXPECT_EQ(pistol->UseDecrement(), 0);
  EXPECT_EQ(UTIL_WeaponTimeBase(), host.globals().time);

  host.globals().time = 100;
  pistol->m_flNextPrimaryAttack = 100.4f;
  pistol->m_flNextSecondaryAttack = 100.5f;
  pistol->m_flTimeWeaponIdle = 103;
  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  host.clearLevel();
  host.globals().time = 5;
  vt::host::RestoreReport report;
  ASSERT_TRUE(vt::host::RestoreGame(host, saved, {}, &report, &error)) << error;
  auto *restored = static_cast<CGlock *>(UTIL_FindEntityByClassname(nullptr, "weapon_9mmhandgun"));
  ASSERT_NE(restored, nullptr);
  EXPECT_NEAR(restored->m_flNextPrimaryAttack, 5.4f, 1e-4);
  EXPECT_NEAR(restored->m_flNextSecondaryAttack, 5.5f, 1e-4);
  EXPECT_NEAR(restored->m_flTimeWeaponIdle, 8, 1e-4);
}

// Nothing is handed over to the client's prediction: the weapon data come
// back empty, and the client data carry no weapon state.
TEST_F(GnawfieldWeaponsTest, NothingGoesToClientPrediction) {
  Begin();
  PickUp<CGlock>("weapon_9mmhandgun");
  player->m_flNextAttack = host.globals().time + 5;
  weapon_data_s data[32];
  std::memset(data, 0xAB, sizeof(data));
  EXPECT_EQ(host.game().GetWeaponData(player->edict(), data), 1);
  const weapon_data_s zero{};
  for (const weapon_data_s &entry : data) EXPECT_EQ(std::memcmp(&entry, &zero, sizeof(zero)), 0);
  clientdata_s cd{};
  host.game().UpdateClientData(player->edict(), 1, &cd);
  EXPECT_EQ(cd.m_flNextAttack, 0);
  EXPECT_EQ(cd.m_iId, 0);
  EXPECT_EQ(cd.vuser4[1], 0);
}

// --- the flamethrower and its flame ---------------------------------------------------------------

// A box that records the burns it takes.
class CBurnVictim : public CBaseEntity {
 public:
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int bits) override {
    sAttacker = attacker;
    sDamage = damage;
    sBits = bits;
    return 1;
  }
  int Classify() override { return sClass; }
  static entvars_t *sAttacker;
  static float sDamage;
  static int sBits;
  static int sClass;
};
int CBurnVictim::sClass = 0;
entvars_t *CBurnVictim::sAttacker = nullptr;
float CBurnVictim::sDamage = 0;
int CBurnVictim::sBits = 0;

class FlamethrowerTest : public GnawfieldWeaponsTest {
 protected:
  CEgon *Armed(int gas) {
    Begin();
    Floor();
    auto *flamer = PickUp<CEgon>("weapon_egon");
    if (flamer) player->m_rgAmmo[flamer->m_iPrimaryAmmoType] = gas;
    Steps(6, 0);
    messages.clear();
    return flamer;
  }
  int Gas() { return player->m_rgAmmo[GetAmmoIndex("gas")]; }
  size_t Flames() { return All("brenn_flame").size(); }
  CBaseEntity *Victim(const Vector &at, float takedamage) {
    edict_t *e = host.createEntity();
    auto *victim = GetClassPtr(reinterpret_cast<CBurnVictim *>(&e->v));
    e->v.takedamage = takedamage;
    e->v.solid = SOLID_BBOX;
    UTIL_SetSize(&e->v, Vector(-8, -8, -8), Vector(8, 8, 8));
    UTIL_SetOrigin(&e->v, at);
    CBurnVictim::sAttacker = nullptr;
    CBurnVictim::sDamage = 0;
    return victim;
  }
};

// The last unit of gas goes out as a flame; the next pull only clicks, as
// every pull under water does.
TEST_F(FlamethrowerTest, TheLastGasThrowsAFlameThenTheTriggerClicks) {
  Begin();
  Floor();
  auto *flamer = PickUp<CEgon>("weapon_egon");
  ASSERT_NE(flamer, nullptr);
  EXPECT_EQ(Gas(), 25) << "a new flamethrower carries 25";

  player->m_rgAmmo[flamer->m_iPrimaryAmmoType] = 1;
  Steps(6, 0);
  messages.clear();
  Step(IN_ATTACK);
  EXPECT_EQ(Gas(), 0);
  EXPECT_EQ(Flames(), 1u);
  Steps(3, 0);
  Step(IN_ATTACK);
  EXPECT_EQ(Flames(), 1u) << "no second flame";
  const auto samples = Samples();
  EXPECT_NE(std::find(samples.begin(), samples.end(), "weapons/357_cock1.wav"), samples.end()) << "a click";

  player->m_rgAmmo[flamer->m_iPrimaryAmmoType] = 10;
  player->pev->waterlevel = 3;  // the movement code sets it again at the next command
  flamer->PrimaryAttack();
  EXPECT_EQ(Gas(), 10) << "no gas under water";
  EXPECT_EQ(Flames(), 1u);
}

// A can of gas fills up to 100 and is left lying by a full player.
TEST_F(FlamethrowerTest, AGasCanFillsUpTo100) {
  ASSERT_NE(Armed(90), nullptr);
  CBaseEntity *can = PickUp<CBaseEntity>("ammo_egonclip");
  EXPECT_EQ(Gas(), 100);
  EXPECT_EQ(can->m_pfnTouch, nullptr) << "taken";
  can = PickUp<CBaseEntity>("ammo_egonclip");
  EXPECT_EQ(Gas(), 100);
  EXPECT_NE(can->m_pfnTouch, nullptr) << "left lying";
}

// What the clients are told of a thrown flame, and who burns: its thrower,
// or the flame itself when it has none.
TEST_F(FlamethrowerTest, AFlameTellsTheClientsItsOwnerAndNamesWhoBurns) {
  Begin();
  for (bool thrown : {true, false}) {
    SCOPED_TRACE(thrown ? "thrown" : "placed");
    messages.clear();
    CBrennFlameRocket *flame =
        CBrennFlameRocket::FlameCreate(Vector(0, 0, 100), Vector(0, 0, 0), thrown ? player->edict() : nullptr);
    ASSERT_NE(flame, nullptr);
    EXPECT_FLOAT_EQ(flame->pev->velocity.x, 400) << "single player";
    ASSERT_EQ(messages.messages.size(), 1u);
    const vt::host::DecodedMessage sent = messages.decode(messages.messages[0]);
    EXPECT_EQ(sent.name, "projectile");
    EXPECT_TRUE(sent.complete && sent.unread == 0);
    EXPECT_EQ(sent.number("velx"), 400);
    EXPECT_EQ(sent.integer("model"), g_engfuncs.model_index("sprites/fthrow.spr"));
    EXPECT_EQ(sent.integer("life"), 1);
    EXPECT_EQ(sent.integer("owner"), thrown ? 1 : 0);

    CBaseEntity *victim = Victim(Vector(40, 0, 100), DAMAGE_YES);
    flame->FlameTouch(victim);
    EXPECT_EQ(CBurnVictim::sAttacker, thrown ? player->pev : flame->pev);
    EXPECT_EQ(CBurnVictim::sBits & DMG_BURN, DMG_BURN);
    EXPECT_TRUE(flame->pev->flags & FL_KILLME);
  }
}

TEST_F(FlamethrowerTest, AFlameFliesFasterInMultiplayer) {
  Begin(1);
  CBrennFlameRocket *flame = CBrennFlameRocket::FlameCreate(Vector(0, 0, 100), Vector(0, 90, 0), player->edict());
  ASSERT_NE(flame, nullptr);
  EXPECT_NEAR(flame->pev->velocity.y, 500, 1e-3);
  EXPECT_FLOAT_EQ(flame->pev->nextthink, gpGlobals->time + 1.1f) << "550 units before it goes out";
}

// A flame that meets something that takes no damage goes out harmlessly.
TEST_F(FlamethrowerTest, AFlameOnSomethingUnharmedGoesOutWithoutDamage) {
  Begin();
  CBrennFlameRocket *flame = CBrennFlameRocket::FlameCreate(Vector(0, 0, 100), Vector(0, 0, 0), player->edict());
  ASSERT_NE(flame, nullptr);
  CBaseEntity *wall = Victim(Vector(40, 0, 100), DAMAGE_NO);
  flame->FlameTouch(wall);
  EXPECT_EQ(CBurnVictim::sAttacker, nullptr);
  EXPECT_EQ(CBurnVictim::sDamage, 0);
  EXPECT_TRUE(flame->pev->flags & FL_KILLME);
  EXPECT_EQ(flame->pev->solid, SOLID_NOT);
}

// --- the AP9, the chaingun and the medical kit ------------------------------------------------------

class GnawFirearmsTest : public FlamethrowerTest {
 protected:
  template <class T>
  T *Drawn(const char *classname) {
    Begin();
    Floor();
    T *weapon = PickUp<T>(classname);
    Steps(10, 0);
    messages.clear();
    return weapon;
  }
};

// A burst started on the last round fires it; the two further steps find the
// clip empty and the burst ends at 0.
TEST_F(GnawFirearmsTest, AnAP9BurstFromOneRoundFiresItAndEnds) {
  auto *ap9 = Drawn<CWeaponBrennAP9>("weapon_gf_ap9");
  ASSERT_NE(ap9, nullptr);
  ap9->m_iClip = 1;
  Step(IN_ATTACK2);
  EXPECT_EQ(ap9->m_iClip, 0);
  EXPECT_EQ(ap9->m_iBurstShots, 2);
  Steps(4, 0);
  EXPECT_EQ(ap9->m_iBurstShots, 0);
  EXPECT_EQ(EventsOf("events/ap9.sc").size(), 1u);
}

// A burst saved after its first shot fires its other two after the load:
// the count is saved, and the restored pistol's idle steps go on with it.
TEST_F(GnawFirearmsTest, AnAP9BurstSavedMidwayGoesOnAfterTheLoad) {
  auto *ap9 = Drawn<CWeaponBrennAP9>("weapon_gf_ap9");
  ASSERT_NE(ap9, nullptr);
  ap9->m_iClip = 10;
  Step(IN_ATTACK2);
  ASSERT_EQ(ap9->m_iBurstShots, 2);
  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  vt::host::RestoreReport report;
  ASSERT_TRUE(vt::host::LoadGame(host, saved, &report, &error)) << error;
  EXPECT_TRUE(report.refused.empty()) << report.refused.front();
  auto *restored = static_cast<CWeaponBrennAP9 *>(UTIL_FindEntityByClassname(nullptr, "weapon_gf_ap9"));
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->m_iBurstShots, 2);
  EXPECT_EQ(restored->m_iClip, 9);
  // The restored player holds the restored pistol.
  player = static_cast<CBasePlayer *>(CBaseEntity::Instance(host.edict(1)));
  ASSERT_NE(player, nullptr);
  ASSERT_EQ(player->m_pActiveItem, restored);
  ASSERT_EQ(restored->m_pPlayer, player);
  for (int step = 0; step < 2; ++step) {
    host.runFrame();
    restored->WeaponIdle();
  }
  EXPECT_EQ(restored->m_iClip, 7);
  EXPECT_EQ(restored->m_iBurstShots, 0);
}

// One round left: the step fires two bullets and empties the clip; the spun
// down barrels then block every attack for 1.2 s.
TEST_F(GnawFirearmsTest, TheChaingunsLastRoundFiresTwoAndItsSpinDownBlocks) {
  auto *gun = Drawn<CWeaponBrennChaingun>("weapon_gf_chaingun");
  ASSERT_NE(gun, nullptr);
  gun->m_iClip = 3;
  player->m_rgAmmo[gun->m_iPrimaryAmmoType] = 0;
  Step(IN_ATTACK);
  EXPECT_EQ(gun->m_fInAttack, 1) << "spinning up";
  for (int i = 0; i < 10 && gun->m_iClip == 3; ++i) Step(IN_ATTACK);
  EXPECT_EQ(gun->m_iClip, 1) << "two rounds a step";
  for (int i = 0; i < 3 && gun->m_iClip == 1; ++i) Step(IN_ATTACK);
  EXPECT_EQ(gun->m_iClip, 0);
  const auto shots = EventsOf("events/chaingun2.sc");
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].b1, 1);
  EXPECT_EQ(shots[1].b1, 0) << "the last round alone";

  for (int i = 0; i < 3 && gun->m_fInAttack; ++i) Step(IN_ATTACK);  // an empty clip spins the barrels down
  EXPECT_EQ(gun->m_fInAttack, 0);
  const float blocked = gpGlobals->time + 1.2f;
  EXPECT_NEAR(player->m_flNextAttack, blocked, 0.11f);
  gun->m_iClip = 50;
  while (gpGlobals->time < blocked - 0.15f) {
    Step(IN_ATTACK);
    ASSERT_EQ(gun->m_fInAttack, 0) << "no spin-up during the block";
  }
  Steps(3, IN_ATTACK);
  EXPECT_EQ(gun->m_fInAttack, 1) << "spins up again after it";
}

// Shots without auto-aim go along the view as it is at the shot, whatever
// direction the engine's globals were last made from.
TEST_F(GnawFirearmsTest, ShotsFollowTheViewNotTheLastComputedDirection) {
  auto *gun = Drawn<CWeaponBrennChaingun>("weapon_gf_chaingun");
  ASSERT_NE(gun, nullptr);
  player->pev->v_angle = Vector(0, 0, 0);
  player->pev->punchangle = Vector(0, 0, 0);
  CBaseEntity *ahead = Victim(player->GetGunPosition() + Vector(200, 0, 0), DAMAGE_YES);
  UTIL_SetSize(ahead->pev, Vector(-16, -16, -16), Vector(16, 16, 16));
  UTIL_MakeVectors(Vector(0, 90, 0));  // something else looked to the left
  gun->Fire(0, 0, 0);
  EXPECT_EQ(CBurnVictim::sAttacker, player->pev) << "the chaingun's bullets went elsewhere";

  auto *ap9 = PickUp<CWeaponBrennAP9>("weapon_gf_ap9");
  ASSERT_NE(ap9, nullptr);
  CBurnVictim::sAttacker = nullptr;
  UTIL_MakeVectors(Vector(0, 90, 0));
  ap9->m_iClip = 5;
  ap9->SecondaryAttack();
  EXPECT_EQ(CBurnVictim::sAttacker, player->pev) << "the AP9's burst shot went elsewhere";
}

// A dose takes 90 to 100 and warns of the last one; a holstered preparation
// uses nothing; a dose whose count is gone meanwhile is not given.
TEST_F(GnawFirearmsTest, TheMedicalKitHealsADoseAndNeverCountsBelowZero) {
  auto *kit = Drawn<CWeaponBrennMedkit>("weapon_gf_medkit");
  ASSERT_NE(kit, nullptr);
  const int doses = kit->m_iPrimaryAmmoType;
  player->m_rgAmmo[doses] = 1;
  player->pev->health = 90;
  Step(IN_ATTACK);
  EXPECT_EQ(kit->m_fInAttack, 1);
  Steps(14, 0);
  EXPECT_EQ(player->pev->health, 100);
  EXPECT_EQ(player->m_rgAmmo[doses], 0);
  EXPECT_EQ(kit->m_fInAttack, 0);

  player->m_rgAmmo[doses] = 2;
  player->pev->health = 50;
  Steps(14, 0);
  Step(IN_ATTACK);
  ASSERT_EQ(kit->m_fInAttack, 1);
  kit->Holster();
  EXPECT_EQ(kit->m_fInAttack, 0);
  EXPECT_EQ(player->m_rgAmmo[doses], 2) << "a holstered dose is not used";

  kit->Use();
  player->m_rgAmmo[doses] = 0;  // taken meanwhile
  kit->Heal();
  EXPECT_EQ(player->m_rgAmmo[doses], 0);
  EXPECT_EQ(player->pev->health, 50);
}

// In single player a blow more than 1 s past the recovery is fresh (1.2 times
// the crowbar's damage), one in a quick series half that; a class-14
// creature sounds like a kelly, any other like flesh.
TEST_F(GnawFirearmsTest, AShovelHitsHarderAfterARestAndSoundsByWhatItHits) {
  auto *shovel = Drawn<CWeaponBrennShovel>("weapon_gf_shovel");
  ASSERT_NE(shovel, nullptr);
  player->pev->v_angle = Vector(0, 0, 0);
  CBaseEntity *target = Victim(player->GetGunPosition() + Vector(24, 0, 0), DAMAGE_YES);
  target->pev->health = 100;
  const float kept = gSkillData.sk_plr_crowbar;
  gSkillData.sk_plr_crowbar = 10;

  struct Case {
    int kind;
    bool rested;
    float damage;
    const char *sound;
  };
  for (const Case &c : {Case{2, true, 12, "weapons/cbar_hitbod"}, Case{2, false, 6, "weapons/cbar_hitbod"},
                        Case{14, false, 6, "kelly/cbar_hitkelly"}}) {
    SCOPED_TRACE(std::to_string(c.kind) + (c.rested ? " rested" : " quick"));
    CBurnVictim::sClass = c.kind;
    CBurnVictim::sDamage = 0;
    shovel->m_flNextPrimaryAttack = c.rested ? gpGlobals->time - 5 : gpGlobals->time + 0.25f;
    messages.clear();
    EXPECT_EQ(shovel->Swing(1), 1);
    EXPECT_FLOAT_EQ(CBurnVictim::sDamage, c.damage);
    const auto samples = Samples();
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(),
                            [&](const std::string &s) { return s.rfind(c.sound, 0) == 0; }));
  }
  CBurnVictim::sClass = 0;
  gSkillData.sk_plr_crowbar = kept;
}

// The swing counter is unsigned: past its largest value the misses keep
// alternating their animations instead of reaching a negative parity.
TEST_F(GnawFirearmsTest, ASpannerCountsSwingsPastTheLargestCount) {
  auto *spanner = Drawn<CWeaponBrennSpanner>("weapon_gf_spanner");
  ASSERT_NE(spanner, nullptr);
  player->pev->v_angle = Vector(0, 0, 0);
  CBaseEntity *target = Victim(player->GetGunPosition() + Vector(24, 0, 0), DAMAGE_YES);
  target->pev->health = 100;
  CBurnVictim::sClass = 2;
  spanner->m_iSwing = 0xFFFFFFFFu;
  std::vector<int> anims;
  for (int i = 0; i < 3; ++i) {
    spanner->Swing(1);
    anims.push_back(player->pev->weapon_anim);
  }
  EXPECT_EQ(anims, (std::vector<int>{2, 1, 2}));
  CBurnVictim::sClass = 0;
}

// A miss schedules the late retry and a hit the dent, each the tool's own
// handler, exported under its name for saved games.
TEST_F(GnawFirearmsTest, TheShovelAndSpannerSaveTheirOwnHandlers) {
  auto *shovel = Drawn<CWeaponBrennShovel>("weapon_gf_shovel");
  auto *spanner = PickUp<CWeaponBrennSpanner>("weapon_gf_spanner");
  ASSERT_TRUE(shovel && spanner);
  player->pev->v_angle = Vector(0, 0, 0);
  const struct {
    CBrennTool *tool;
    BASEPTR retry, smack;
  } cases[] = {
      {shovel, static_cast<BASEPTR>(&CWeaponBrennShovel::SwingAgain), static_cast<BASEPTR>(&CWeaponBrennShovel::Smack)},
      {spanner, static_cast<BASEPTR>(&CWeaponBrennSpanner::SwingAgain),
       static_cast<BASEPTR>(&CWeaponBrennSpanner::Smack)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(STRING(c.tool->pev->classname));
    c.tool->PrimaryAttack();
    EXPECT_EQ(c.tool->m_pfnThink, c.retry);
  }
  CBaseEntity *target = Victim(player->GetGunPosition() + Vector(24, 0, 0), DAMAGE_YES);
  target->pev->health = 100;
  CBurnVictim::sClass = 2;
  for (const auto &c : cases) {
    SCOPED_TRACE(STRING(c.tool->pev->classname));
    EXPECT_EQ(c.tool->Swing(1), 1);
    EXPECT_EQ(c.tool->m_pfnThink, c.smack);
  }
  CBurnVictim::sClass = 0;
}

// The rifle's spread by zoom (the same seed, so the shots differ by the
// spread alone), its kick unzoomed, and a reload that leaves the zoom and
// clears the tint.
TEST_F(GnawFirearmsTest, SniperSpreadFollowsTheZoomAndAReloadLeavesIt) {
  auto *rifle = Drawn<CWeaponBrennSniper>("weapon_gf_sniper");
  ASSERT_NE(rifle, nullptr);
  player->m_rgAmmo[rifle->m_iPrimaryAmmoType] = 10;
  auto shot = [&]() {
    player->m_iRandomSeed = 7;
    player->pev->punchangle = Vector(0, 0, 0);
    messages.clear();
    rifle->PrimaryAttack();
    const auto events = EventsOf("events/sniper.sc");
    return events.empty() ? Vector(0, 0, 0) : Vector(events.back().f1, events.back().f2, 0);
  };
  const Vector wide = shot();
  EXPECT_LT(player->pev->punchangle.x, -3.9f) << "kicked";
  ASSERT_NE(wide.x, 0);

  rifle->SecondaryAttack();
  EXPECT_EQ(rifle->m_fInZoom, 1);
  EXPECT_EQ(player->pev->fov, 20);
  const Vector narrow = shot();
  EXPECT_NEAR(narrow.x / wide.x, 0.004f / 0.08716f, 1e-4);
  EXPECT_EQ(player->pev->punchangle.x, 0) << "no kick zoomed";
  ASSERT_EQ(EventsOf("events/sniper.sc").back().b1, 1);

  messages.clear();
  Steps(10, 0);
  Step(IN_RELOAD);
  EXPECT_EQ(rifle->m_fInZoom, 0);
  EXPECT_EQ(player->pev->fov, 0);
  const auto fades = Named("ScreenFade");
  ASSERT_FALSE(fades.empty());
  EXPECT_EQ(fades.back().integer("flags"), 0) << "the tint cleared";
  EXPECT_TRUE(rifle->m_fReloading);
}

// The Taurus has no auto-aim: its shot follows the view too.
TEST_F(GnawFirearmsTest, TheTaurusFiresAlongTheView) {
  auto *taurus = Drawn<CWeaponBrennTaurus>("weapon_gf_taurus");
  ASSERT_NE(taurus, nullptr);
  player->pev->v_angle = Vector(0, 0, 0);
  player->pev->punchangle = Vector(0, 0, 0);
  CBaseEntity *ahead = Victim(player->GetGunPosition() + Vector(200, 0, 0), DAMAGE_YES);
  UTIL_SetSize(ahead->pev, Vector(-16, -16, -16), Vector(16, 16, 16));
  taurus->m_iClip = 1;
  UTIL_MakeVectors(Vector(0, 90, 0));
  taurus->TaurusFire(0.04f, 0.25f, 0);
  EXPECT_EQ(CBurnVictim::sAttacker, player->pev);
  ASSERT_EQ(EventsOf("events/taurus.sc").size(), 1u);
  EXPECT_EQ(EventsOf("events/taurus.sc")[0].b1, 1) << "the last round";
}

// --- the stock weapons as Gnawfield changes them ------------------------------------------------

// Single player: the bare pistol fires the fast loud shot; the secondary
// button fits the silencer, done when the pistol next idles, after which it
// fires the slow quiet one; a holster during the removal leaves it on.
TEST_F(GnawFirearmsTest, TheSilencerGoesOnAtTheNextIdleAndAHolsterKeepsIt) {
  auto *pistol = Drawn<CGlock>("weapon_9mmhandgun");
  ASSERT_NE(pistol, nullptr);
  EXPECT_EQ(pistol->pev->body, 0);
  auto shot = [&](float cycle, int volume) {
    pistol->m_iClip = 10;
    pistol->PrimaryAttack();
    EXPECT_EQ(pistol->m_iClip, 9);
    EXPECT_FLOAT_EQ(pistol->m_flNextPrimaryAttack, gpGlobals->time + cycle);
    EXPECT_EQ(player->m_iWeaponVolume, volume);
  };
  shot(0.2f, 600);

  Steps(5, 0);
  Step(IN_ATTACK2);
  EXPECT_EQ(pistol->pev->body, 0) << "fitting takes its time";
  EXPECT_EQ(player->pev->weapon_anim, 8);
  Steps(25, 0);
  EXPECT_EQ(pistol->pev->body, 1);
  shot(0.3f, 200);
  pistol->pev->body = 2;  // a map's body: any but the bare one is silenced
  shot(0.3f, 200);
  pistol->pev->body = 1;

  Steps(5, 0);
  Step(IN_ATTACK2);
  EXPECT_EQ(player->pev->weapon_anim, 9) << "taking it off";
  pistol->Holster();
  pistol->Deploy();
  Steps(40, 0);
  EXPECT_EQ(pistol->pev->body, 1) << "the holster dropped the removal";
}

// Multiplayer: the pistol comes silenced and its secondary button fires.
TEST_F(GnawFirearmsTest, AMultiplayerPistolIsSilencedAndItsSecondaryFires) {
  Begin(1);
  Floor();
  auto *pistol = Spawned<CGlock>("weapon_9mmhandgun");
  ASSERT_NE(pistol, nullptr);
  EXPECT_EQ(pistol->pev->body, 1);
  EXPECT_EQ(pistol->pev->modelindex, g_engfuncs.model_index("models/w_silencer.mdl"));
  host.game().DispatchTouch(pistol->edict(), player->edict());
  pistol->m_iClip = 5;
  pistol->m_pPlayer = player;
  pistol->SecondaryAttack();
  EXPECT_EQ(pistol->m_iClip, 4);
}

// Under water the launcher only clicks; in the air it sounds, animates and
// kicks from the server, with no event of its own.
TEST_F(GnawFirearmsTest, TheLauncherClicksUnderWaterAndFiresFromTheServer) {
  auto *rifle = Drawn<CMP5>("weapon_9mmAR");
  ASSERT_NE(rifle, nullptr);
  const int grenades = rifle->m_iSecondaryAmmoType;
  player->m_rgAmmo[grenades] = 2;
  player->pev->waterlevel = 3;
  rifle->SecondaryAttack();
  EXPECT_EQ(player->m_rgAmmo[grenades], 2);
  EXPECT_TRUE(All("grenade").empty());
  EXPECT_EQ(Samples(), std::vector<std::string>{"weapons/357_cock1.wav"});

  player->pev->waterlevel = 0;
  player->pev->punchangle = Vector(0, 0, 0);
  messages.clear();
  rifle->SecondaryAttack();
  EXPECT_EQ(player->m_rgAmmo[grenades], 1);
  EXPECT_EQ(All("grenade").size(), 1u);
  const auto samples = Samples();
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0].rfind("weapons/glauncher", 0), 0u);
  EXPECT_EQ(player->pev->weapon_anim, 2);
  EXPECT_FLOAT_EQ(player->pev->punchangle.x, -10);
  EXPECT_TRUE(messages.events.empty());
  EXPECT_EQ(std::find(host.eventScripts.begin(), host.eventScripts.end(), "events/mp52.sc"), host.eventScripts.end());
}

// The crowbar's blow by rules and by what it meets: a class-14 creature
// sounds like a kelly, another creature like flesh; single player strikes
// with full force only after a rest, multiplayer at 1.4 times the skill
// damage every time.
class GnawCrowbarTest : public GnawFirearmsTest {
 protected:
  struct Case {
    int kind;
    bool rested;
    float damage;
    const char *sound;
  };
  void Swings(float deathmatch, std::initializer_list<Case> cases) {
    Begin(deathmatch);
    auto *crowbar = PickUp<CCrowbar>("weapon_crowbar");
    ASSERT_NE(crowbar, nullptr);
    crowbar->m_pPlayer = player;
    const float kept = gSkillData.sk_plr_crowbar;
    gSkillData.sk_plr_crowbar = 10;
    player->pev->v_angle = Vector(0, 0, 0);
    CBaseEntity *target = Victim(player->GetGunPosition() + Vector(24, 0, 0), DAMAGE_YES);
    target->pev->health = 100;
    for (const Case &c : cases) {
      SCOPED_TRACE(std::to_string(c.kind) + (c.rested ? " rested" : " quick"));
      CBurnVictim::sClass = c.kind;
      CBurnVictim::sDamage = 0;
      crowbar->m_flNextPrimaryAttack = c.rested ? gpGlobals->time - 5 : gpGlobals->time;
      messages.clear();
      EXPECT_EQ(crowbar->Swing(1), 1);
      EXPECT_FLOAT_EQ(CBurnVictim::sDamage, c.damage);
      const auto samples = Samples();
      ASSERT_EQ(samples.size(), 1u);
      EXPECT_EQ(samples[0].rfind(c.sound, 0), 0u) << samples[0];
      EXPECT_TRUE(messages.events.empty()) << "no swing event";
    }
    CBurnVictim::sClass = 0;
    gSkillData.sk_plr_crowbar = kept;
  }
};

TEST_F(GnawCrowbarTest, SinglePlayerBlowsSoundLikeWhatTheyHit) {
  Swings(0, {{2, true, 10, "weapons/cbar_hitbod"}, {14, false, 5, "kelly/cbar_hitkelly"}});
}

TEST_F(GnawCrowbarTest, MultiplayerBlowsStrikeAtOnePointFourTimes) {
  Swings(1, {{2, false, 14, "weapons/cbar_hitbod"}, {14, true, 14, "kelly/cbar_hitkelly"}});
}

// The crowbar at rest idles as the later crowbar does: one of three
// animations by the player's shared seed, each with a wait of its own.
TEST_F(GnawFirearmsTest, TheCrowbarIdlesByTheSharedSeed) {
  auto *crowbar = Drawn<CCrowbar>("weapon_crowbar");
  ASSERT_NE(crowbar, nullptr);
  ASSERT_EQ(player->m_pActiveItem, crowbar);
  crowbar->m_flTimeWeaponIdle = gpGlobals->time - 0.001f;  // due
  player->pev->weapon_anim = -1;
  Step(0);
  const float r = UTIL_SharedRandomFloat(player->m_iRandomSeed, 0, 1);
  const int anim = r > 0.9f ? 9 : r > 0.5f ? 0 : 10;
  EXPECT_EQ(player->pev->weapon_anim, anim);
  EXPECT_NEAR(crowbar->m_flTimeWeaponIdle - gpGlobals->time, anim == 0 ? 2.8f : 160.0f / 30, 1e-4);
}

// A thrown charge is TNT and blasts for 100 whatever the skill says.
TEST_F(GnawFirearmsTest, AThrownChargeIsTntOfAFixedBlast) {
  auto *tnt = Drawn<CHandGrenade>("weapon_handgrenade");
  ASSERT_NE(tnt, nullptr);
  const float kept = gSkillData.sk_plr_hand_grenade;
  gSkillData.sk_plr_hand_grenade = 150;
  Step(IN_ATTACK);
  Steps(10, 0);
  gSkillData.sk_plr_hand_grenade = kept;
  const auto charges = All("grenade");
  ASSERT_EQ(charges.size(), 1u);
  EXPECT_EQ(charges[0]->pev->modelindex, g_engfuncs.model_index("models/w_tnt.mdl"));
  EXPECT_FLOAT_EQ(charges[0]->pev->dmg, 100);
}

// A zoomed multiplayer shot: a bolt stays 5 s in the world's wall, none in
// anything else that takes no damage; the plain shot kicks the view.
TEST_F(GnawFirearmsTest, AZoomedBoltStaysInTheWorldsWallsOnly) {
  Begin(1);
  SolidWorld();
  auto *bow = PickUp<CCrossbow>("weapon_crossbow");
  ASSERT_NE(bow, nullptr);
  bow->m_pPlayer = player;
  bow->SecondaryAttack();
  ASSERT_EQ(bow->m_fZoomed, 1);
  player->pev->v_angle = Vector(0, 0, 0);
  player->pev->punchangle = Vector(0, 0, 0);
  const Vector gun = player->GetGunPosition();
  host.worldBoxes.push_back({gun + Vector(300, -64, -64), gun + Vector(340, 64, 64)});

  for (bool wall : {true, false}) {
    SCOPED_TRACE(wall ? "wall" : "door");
    if (!wall) Victim(gun + Vector(100, 0, 0), DAMAGE_NO);
    bow->m_iClip = 2;
    bow->m_flNextPrimaryAttack = 0;
    bow->PrimaryAttack();
    const auto bolts = All("crossbow_bolt");
    ASSERT_FALSE(bolts.empty());
    CBaseEntity *bolt = bolts.back();
    EXPECT_EQ(bolt->pev->solid, SOLID_NOT);
    EXPECT_FLOAT_EQ(bolt->pev->nextthink, gpGlobals->time + (wall ? 5 : 0));
    EXPECT_NEAR(bolt->pev->origin.x, gun.x + (wall ? 290 : 82), 1) << "10 units short of the hit";
    bolt->pev->flags |= FL_KILLME;
  }
  EXPECT_EQ(player->pev->punchangle.x, 0) << "no kick zoomed";
  bow->SecondaryAttack();
  bow->m_flNextPrimaryAttack = 0;
  bow->PrimaryAttack();
  EXPECT_FLOAT_EQ(player->pev->punchangle.x, -2);
}

// --- the plain suit and the player's gifts -------------------------------------------------------

class GnawSuitTest : public GnawfieldWeaponsTest {
 protected:
  // An item made with its spawn flags and health before its spawn, touched
  // by the player.
  CBaseEntity *Touch(const char *classname, int spawnflags = 0, float health = 0) {
    edict_t *e = host.createNamedEntity(classname);
    if (!e) return nullptr;
    e->v.origin = player->pev->origin;
    e->v.spawnflags = spawnflags;
    e->v.health = health;
    host.game().DispatchSpawn(e);
    host.game().DispatchTouch(e, player->edict());
    return CBaseEntity::Instance(e);
  }
  bool Taken(CBaseEntity *item) const { return item->m_pfnTouch == nullptr || (item->pev->flags & FL_KILLME); }
  bool Plain() const { return (player->m_iHideHUD & 0x20) != 0; }
  int Queued() const {
    int n = 0;
    for (int entry : player->m_rgSuitPlayList) n += entry != 0;
    return n;
  }
  void Impulse(int impulse) {
    usercmd_s cmd{};
    cmd.msec = 10;
    cmd.impulse = static_cast<unsigned char>(impulse);
    host.runCommand(1, cmd);
  }
};

// Single player: the plain suit takes no battery or long-jump module and
// queues no sentence; a full suit then replaces it with the long logon and
// serves.
TEST_F(GnawSuitTest, APlainSuitServesNothingInSinglePlayerUntilAFullOneReplacesIt) {
  Begin();
  Floor();
  host.files.addFile("sound/sentences.txt", "HEV_AAx a\n");
  SENTENCEG_Init();
  const float kept = gSkillData.sk_battery;
  gSkillData.sk_battery = 15;
  ASSERT_TRUE(Taken(Touch("item_suit", 32)));
  EXPECT_TRUE(player->HasSuit());
  EXPECT_TRUE(Plain());
  EXPECT_FALSE(Taken(Touch("item_battery")));
  EXPECT_EQ(player->pev->armorvalue, 0);
  EXPECT_FALSE(Taken(Touch("item_longjump")));
  player->SetSuitUpdate("!HEV_AMO0", 0, 0);
  EXPECT_EQ(Queued(), 0);
  EXPECT_TRUE(Taken(Touch("item_suit", 32))) << "another plain suit is taken too";
  EXPECT_TRUE(messages.sounds.empty()) << "without a logon";

  ASSERT_TRUE(Taken(Touch("item_suit")));
  EXPECT_FALSE(Plain());
  ASSERT_EQ(messages.sounds.size(), 1u);
  EXPECT_EQ(messages.sounds[0].sample, "!0") << "the long logon, the only sentence";
  EXPECT_TRUE(Taken(Touch("item_battery")));
  EXPECT_EQ(player->pev->armorvalue, 15);
  EXPECT_FALSE(Taken(Touch("item_suit", 32))) << "a full suit is kept";
  EXPECT_FALSE(Plain());
  gSkillData.sk_battery = kept;
}

// Multiplayer: the plain suit takes batteries and is kept against a full one.
TEST_F(GnawSuitTest, APlainSuitServesInMultiplayer) {
  Begin(1);
  Floor();
  const float kept = gSkillData.sk_battery;
  gSkillData.sk_battery = 15;
  player->pev->weapons &= ~static_cast<int>(1u << 31);  // the multiplayer spawn's suit
  Touch("item_suit", 32);
  ASSERT_TRUE(Plain());
  Touch("item_battery");
  EXPECT_EQ(player->pev->armorvalue, 15);
  Touch("item_suit");
  EXPECT_TRUE(Plain()) << "kept against a full suit";
  gSkillData.sk_battery = kept;
}

// The cheat gives Gnawfield's arsenal and, in single player, the plain suit,
// which then refuses the battery it gives.
TEST_F(GnawSuitTest, TheCheatGivesThePlainSuitAndGnawfieldsArsenal) {
  Begin();
  Floor();
  console.set("sv_cheats", "1");
  Impulse(101);
  console.set("sv_cheats", "0");
  EXPECT_TRUE(player->HasSuit());
  EXPECT_TRUE(Plain());
  EXPECT_EQ(player->pev->armorvalue, 0);
  for (int id : {1, 2, 10, 16, 17, 18, 19, 21, 22, 23}) EXPECT_TRUE(player->HasPlayerItemFromID(id)) << id;
  EXPECT_FALSE(player->HasPlayerItemFromID(20)) << "no second sniper rifle";
}

// A kit's own health heals that much, whatever the skill; without it the
// skill amount.
TEST_F(GnawSuitTest, AHealthKitHealsItsOwnAmount) {
  Begin();
  Floor();
  const float kept = gSkillData.sk_healthkit;
  gSkillData.sk_healthkit = 15;
  for (float own : {50.0f, 0.0f}) {
    player->pev->health = 10;
    Touch("item_healthkit", 0, own);
    EXPECT_FLOAT_EQ(player->pev->health, own != 0 ? 60 : 25);
  }
  gSkillData.sk_healthkit = kept;
}

// --- the world's changes --------------------------------------------------------------------------

class GnawWorldTest : public FlamethrowerTest {
 protected:
  // An entity made by its factory with its map keys, then spawned.
  template <class T>
  T *Placed(void (*factory)(entvars_t *), const char *classname,
            std::initializer_list<std::pair<const char *, const char *>> keys) {
    edict_t *e = host.createEntity();
    e->v.classname = host.allocString(classname);
    factory(&e->v);
    for (const auto &[key, value] : keys) {
      KeyValueData kvd{classname, key, value, 0};
      host.game().DispatchKeyValue(e, &kvd);
    }
    host.game().DispatchSpawn(e);
    return static_cast<T *>(CBaseEntity::Instance(e));
  }
};

// A train flagged for its set starts, runs and brakes with the set of its
// number, and its controls sound the set's use; the flag on number 1, or a
// set's number without the flag, sounds like a stock train.
TEST_F(GnawWorldTest, ATrainWithASoundSetStartsBrakesAndIsTakenWithItsOwnSounds) {
  Begin();
  struct Case {
    const char *flags, *sounds, *move, *start, *brake, *use;
  };
  for (const Case &c : {Case{"32", "5", "plats/ttrain6.wav", "plats/ttrain_start6.wav", "plats/ttrain_brake6.wav",
                             "plats/train_use6.wav"},
                        Case{"32", "1", "plats/ttrain1.wav", "plats/ttrain_start1.wav", "plats/ttrain_brake1.wav",
                             "plats/train_use1.wav"},
                        Case{"0", "5", "plats/ttrain6.wav", "plats/ttrain_start1.wav", "plats/ttrain_brake1.wav",
                             "plats/train_use1.wav"}}) {
    SCOPED_TRACE(std::string(c.flags) + " " + c.sounds);
    auto *train =
        Placed<CFuncTrackTrain>(func_tracktrain, "func_tracktrain", {{"spawnflags", c.flags}, {"sounds", c.sounds}});
    ASSERT_NE(train, nullptr);
    EXPECT_STREQ(STRING(train->pev->noise), c.move);
    EXPECT_EQ(host.isPrecachedSound(c.use), std::string(c.use) != "plats/train_use1.wav") << "the set's use";
    messages.clear();
    train->UpdateSound();
    train->StopSound();
    EXPECT_EQ(Samples(), (std::vector<std::string>{c.start, c.move, c.brake}));
    EXPECT_STREQ(TrainUseSound(train), c.use);
  }
}

// A set's number at either end of what a whole number holds names no set:
// the flagged train sounds like a stock one.
TEST_F(GnawWorldTest, ATrainSoundSetNumberAtTheEndsOfTheWholeNumbersIsNoSet) {
  Begin();
  for (const char *number : {"-2147483648", "2147483647"}) {
    auto *train =
        Placed<CFuncTrackTrain>(func_tracktrain, "func_tracktrain", {{"spawnflags", "32"}, {"sounds", number}});
    ASSERT_NE(train, nullptr) << number;
    EXPECT_STREQ(TrainUseSound(train), "plats/train_use1.wav") << number;
  }
}

TEST_F(GnawWorldTest, BreakablesDropGnawfieldsWeaponsUpToThirtyThree) {
  Begin();
  const struct {
    const char *object, *drops;
  } cases[] = {{"21", "weapon_hornetgun"}, {"22", "weapon_brenn1"}, {"33", "ammo_gf_sniper"}, {"34", nullptr}};
  for (const auto &c : cases) {
    auto *box = Placed<CBreakable>(func_breakable, "func_breakable", {{"spawnobject", c.object}});
    ASSERT_NE(box, nullptr);
    if (c.drops)
      EXPECT_STREQ(STRING(box->m_iszSpawnObject), c.drops) << c.object;
    else
      EXPECT_EQ(box->m_iszSpawnObject, 0) << c.object;
  }
}

// A creature of class 14 has its own flesh: kelly impacts, none from a
// melee swing (the weapon sounds it), and alien gibs.
class CKellyDummy : public CBaseMonster {
 public:
  int Classify() override { return 14; }
};

TEST_F(GnawWorldTest, ClassFourteenFleshSoundsLikeAKellyAndGibsLikeAnAlien) {
  Begin();
  edict_t *e = host.createEntity();
  auto *kelly = GetClassPtr(reinterpret_cast<CKellyDummy *>(&e->v));
  e->v.solid = SOLID_BBOX;
  UTIL_SetSize(&e->v, Vector(-16, -16, -16), Vector(16, 16, 16));
  UTIL_SetOrigin(&e->v, Vector(100, 0, 0));
  EXPECT_TRUE(kelly->HasAlienGibs());

  for (int bullet : {BULLET_PLAYER_9MM, BULLET_PLAYER_CROWBAR}) {
    SCOPED_TRACE(bullet);
    TraceResult tr;
    UTIL_TraceLine(Vector(0, 0, 0), Vector(200, 0, 0), dont_ignore_monsters, nullptr, &tr);
    ASSERT_EQ(tr.hit, e);
    messages.clear();
    TEXTURETYPE_PlaySound(&tr, Vector(0, 0, 0), Vector(200, 0, 0), bullet);
    const auto samples = Samples();
    if (bullet == BULLET_PLAYER_CROWBAR) {
      EXPECT_TRUE(samples.empty());
    } else {
      ASSERT_EQ(samples.size(), 1u);
      EXPECT_EQ(samples[0].rfind("kelly/bullet_kelly", 0), 0u) << samples[0];
    }
  }
}

TEST_F(GnawWorldTest, EveryClientHasTheGiantsStepsPrecached) {
  Begin();
  ClientPrecache();
  EXPECT_TRUE(host.isPrecachedSound("garg/gar_step1.wav"));
  EXPECT_TRUE(host.isPrecachedSound("garg/gar_step2.wav"));
}

// --- the hand and the chicken on the headcrab ---------------------------------------------------

class GnawLeaperTest : public GnawWorldTest {
 protected:
  template <class T>
  T *Crab(void (*factory)(entvars_t *), const char *classname) {
    T *crab = Placed<T>(factory, classname, {{"origin", "300 0 0"}});
    if (crab) crab->pev->flags &= ~FL_ONGROUND;  // in the air, where a leap bites
    return crab;
  }
};

// The hand: twice a crab's health and bite, its own bite sound through the
// crab's leap, silence otherwise; the chicken: a crab's health and bite with
// a chicken's voice. Both bleed red and count as class 7, as the crab bleeds
// red here.
TEST_F(GnawLeaperTest, TheHandAndTheChickenAreCrabsOfTheirOwnHealthBiteAndVoice) {
  Begin();
  const float health = gSkillData.sk_headcrab_health, bite = gSkillData.sk_headcrab_dmg_bite;
  gSkillData.sk_headcrab_health = 10;
  gSkillData.sk_headcrab_dmg_bite = 5;
  auto *crab = Crab<CHeadCrab>(monster_headcrab, "monster_headcrab");
  auto *hand = Crab<CBrennHand>(brenn_hand, "brenn_hand");
  auto *chicken = Crab<CBrennChicken>(monster_gf_chicken, "monster_gf_chicken");
  ASSERT_TRUE(crab && hand && chicken);
  EXPECT_EQ(crab->m_bloodColor, 247);
  struct Case {
    CHeadCrab *leaper;
    float health, damage;
    const char *bite;
  };
  for (const Case &c : {Case{hand, 20, 10, "thehand/hnd_headbite.wav"},
                        Case{chicken, 10, 5, "thehand/hnd_headbite.wav"}}) {
    SCOPED_TRACE(STRING(c.leaper->pev->classname));
    EXPECT_FLOAT_EQ(c.leaper->pev->health, c.health);
    EXPECT_EQ(c.leaper->m_bloodColor, 247);
    EXPECT_EQ(c.leaper->Classify(), 7);
    CBaseEntity *victim = Victim(Vector(0, 0, 100), DAMAGE_YES);
    CBurnVictim::sDamage = 0;
    messages.clear();
    c.leaper->LeapTouch(victim);
    EXPECT_FLOAT_EQ(CBurnVictim::sDamage, c.damage);
    const auto samples = Samples();
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples.back(), c.bite);
  }

  messages.clear();
  hand->IdleSound();
  hand->AlertSound();
  hand->PainSound();
  hand->DeathSound();
  hand->StartAttackSound();
  EXPECT_TRUE(messages.sounds.empty()) << "the hand is silent";
  chicken->PainSound();
  ASSERT_EQ(messages.sounds.size(), 1u);
  EXPECT_EQ(messages.sounds[0].sample.rfind("chicken/ch_pain", 0), 0u);
  messages.clear();
  chicken->AttackSound();
  ASSERT_FALSE(messages.sounds.empty());
  EXPECT_EQ(messages.sounds.back().sample, "thehand/hnd_attack1.wav") << "always the hand's cry last";
  gSkillData.sk_headcrab_health = health;
  gSkillData.sk_headcrab_dmg_bite = bite;
}

// The chicken clucks as a leap starts one time in ten: on the draw of 0 from
// ten.
TEST_F(GnawLeaperTest, TheChickenClucksAtOneLeapInTen) {
  Begin();
  auto *chicken = Crab<CBrennChicken>(monster_gf_chicken, "monster_gf_chicken");
  ASSERT_NE(chicken, nullptr);
  const Task_t leap = {TASK_RANGE_ATTACK1, 0};
  const struct {
    int draw;
    bool clucks;
  } cases[] = {{0, true}, {1, false}, {5, false}, {9, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.draw);
    messages.clear();
    host.scriptedLongs = {c.draw};
    chicken->StartTask(&leap);
    host.scriptedLongs.clear();
    EXPECT_EQ(chicken->m_IdealActivity, ACT_RANGE_ATTACK1);
    const auto samples = Samples();
    EXPECT_EQ(std::any_of(samples.begin(), samples.end(),
                          [](const std::string &s) { return s.rfind("chicken/ch_idle", 0) == 0; }),
              c.clucks);
  }
}

// --- creature classes and relationships -----------------------------------------------------------

// The fifteen-class table: the alien slave's class 14 sees and is seen as
// class 7, which it ignores as class 7 ignores it; classes outside the table
// (the vehicle's 15, the plants' 99, negatives) relate to nothing.
TEST_F(GnawWorldTest, TheSlavesClassSeesAndIsSeenAsTheAlienMonsters) {
  const struct {
    int own, other, expected;
  } cases[] = {{14, 7, 0},  {7, 14, 0},  {14, 14, 0}, {3, 14, 2}, {2, 14, 1},  {11, 14, 1}, {5, 14, 0},
               {14, 5, 0},  {14, 2, 1},  {14, 3, 1},  {4, 7, 1},  {7, 4, 1},   {4, 5, 2},   {15, 2, 0},
               {2, 15, 0},  {99, 3, 0},  {3, 99, 0},  {-1, 2, 0}, {2, -3, 0},  {10, 14, -1}};
  for (const auto &c : cases) EXPECT_EQ(ClassRelationship(c.own, c.other), c.expected) << c.own << " -> " << c.other;
}

// Spawn flag 64 makes soldiers and guards zombies of class 7: a zombie and a
// living soldier dislike each other; a living soldier merely dislikes a
// player and holds its grudge against alien grunts, a zombie holds none; a
// zombie guard fights players where a living one is their ally.
TEST_F(GnawWorldTest, ZombieSoldiersAndGuardsAreAlienMonsters) {
  Begin();
  auto *soldier = Placed<CBaseMonster>(monster_human_grunt, "monster_human_grunt", {{"origin", "300 0 0"}});
  auto *zombie =
      Placed<CBaseMonster>(monster_human_grunt, "monster_human_grunt", {{"origin", "-300 0 0"}, {"spawnflags", "64"}});
  auto *guard = Placed<CBaseMonster>(monster_zazezu, "monster_zazezu", {{"origin", "0 300 0"}});
  auto *zombieGuard =
      Placed<CBaseMonster>(monster_zazezu, "monster_zazezu", {{"origin", "0 -300 0"}, {"spawnflags", "64"}});
  auto *alien = Placed<CBaseMonster>(monster_alien_grunt, "monster_alien_grunt", {{"origin", "300 300 0"}});
  ASSERT_TRUE(soldier && zombie && guard && zombieGuard && alien);
  EXPECT_EQ(soldier->Classify(), 4);
  EXPECT_EQ(zombie->Classify(), 7);
  EXPECT_EQ(guard->Classify(), 11);
  EXPECT_EQ(zombieGuard->Classify(), 7);
  EXPECT_EQ(soldier->IRelationship(zombie), 1);
  EXPECT_EQ(zombie->IRelationship(soldier), 1);
  EXPECT_EQ(guard->IRelationship(zombieGuard), 1);
  EXPECT_EQ(soldier->IRelationship(player), 1);
  EXPECT_EQ(zombie->IRelationship(player), 1);
  EXPECT_EQ(soldier->IRelationship(alien), 3);
  EXPECT_EQ(zombie->IRelationship(alien), 0);
  EXPECT_EQ(alien->IRelationship(soldier), 2) << "the table alone";
  EXPECT_EQ(zombieGuard->IRelationship(player), 1);
  EXPECT_EQ(guard->IRelationship(player), -2);
}

// Blood: the alien slave bleeds nothing, the small aliens red, the final
// boss by its spawn flag 32 whenever asked.
TEST_F(GnawWorldTest, AliensBleedAsGnawfieldHasThem) {
  Begin();
  auto *slave = Placed<CBaseMonster>(monster_alien_slave, "monster_alien_slave", {{"origin", "300 0 0"}});
  auto *alien = Placed<CBaseMonster>(monster_alien_grunt, "monster_alien_grunt", {{"origin", "-300 0 0"}});
  ASSERT_TRUE(slave && alien);
  EXPECT_EQ(slave->Classify(), 14);
  EXPECT_EQ(slave->m_bloodColor, DONT_BLEED);
  EXPECT_EQ(alien->m_bloodColor, 247);
  EXPECT_EQ(LargeAlienBlood(alien), 195);
  alien->pev->spawnflags |= 32;
  EXPECT_EQ(LargeAlienBlood(alien), 247) << "read when asked";
}

// --- the bullsquid, the houndeye and the alien slave ----------------------------------------------

// A skill value for one test, put back after it.
struct KeptSkill {
  KeptSkill(float &value, float now) : value(value), kept(value) { value = now; }
  ~KeptSkill() { value = kept; }
  float &value;
  float kept;
};

class GnawCreatureTest : public GnawWorldTest {
 protected:
  void SetUp() override {
    GnawWorldTest::SetUp();
    factories.insert({{"monster_human_grunt", monster_human_grunt},
                      {"beam", beam},
                      {"monster_alien_grunt", monster_alien_grunt},
                      {"monster_zombie", monster_zombie}});
    messages.useSentenceFile(&host.files);
    host.files.addFile("sound/sentences.txt",
                       "HG_IDLE0 hgrunt/idle\nHG_CHECK0 hgrunt/check\nHG_QUEST0 hgrunt/quest\nHG_CLEAR0 hgrunt/clear\n"
                       "HG_ANSWER0 hgrunt/answer\nHG_ALERT0 hgrunt/alert\nHG_GREN0 hgrunt/gren\nHG_MONSTER0 hgrunt/monst\n"
                       "HG_THROW0 hgrunt/throw\nHG_TAUNT0 hgrunt/taunt\nHG_COVER0 hgrunt/cover\nHG_CHARGE0 hgrunt/charge\n"
                       "BA_SHOT0 zazezu/shot\nBA_MAD0 zazezu/mad\n");
  }
  void TearDown() override {
    SENTENCEG_Clear();
    GnawWorldTest::TearDown();
  }
  // The level with its sentences read, as the world's precache reads them.
  void Level() {
    Begin();
    SENTENCEG_Clear();
    SENTENCEG_Init();
  }
  bool PrecachedModel(const char *path) const {
    return std::find(host.models.begin(), host.models.end(), path) != host.models.end();
  }
};

// A spit deals the skill's damage at its common size and its size times that
// when launched bigger, drawn red at the size's scale.
TEST_F(GnawCreatureTest, ASpitDealsDamageByItsSize) {
  Begin();
  KeptSkill spitDamage(gSkillData.sk_bullsquid_dmg_spit, 10);
  auto *squid = Placed<CBullsquid>(monster_bullchicken, "monster_bullchicken", {{"origin", "300 0 0"}});
  ASSERT_NE(squid, nullptr);
  EXPECT_EQ(squid->m_bloodColor, 247);
  for (int size : {1, 2}) {
    SCOPED_TRACE(size);
    const size_t before = All("squidspit").size();
    CSquidSpit::Shoot(squid->pev, Vector(0, 0, 100), Vector(900, 0, 0), size);
    const auto spits = All("squidspit");
    ASSERT_EQ(spits.size(), before + 1);
    CBaseEntity *spit = spits.back();
    EXPECT_FLOAT_EQ(spit->pev->scale, 0.5f * size);
    EXPECT_STREQ(STRING(spit->pev->model), "sprites/redbspit.spr");
    CBaseEntity *victim = Victim(Vector(40, 0, 100), DAMAGE_YES);
    spit->Touch(victim);
    EXPECT_FLOAT_EQ(CBurnVictim::sDamage, gSkillData.sk_bullsquid_dmg_spit * size);
  }
}

// A houndeye with spawn flag 256 comes within 64 and bites at its warm-up
// (hit or miss it sounds a bite; a player is thrown forward and up); its
// blast is only a hunting cry. A common houndeye blasts from 192.
TEST_F(GnawCreatureTest, ABitingHoundeyeBitesCloseAndNeverBlasts) {
  Begin();
  KeptSkill blast(gSkillData.sk_houndeye_dmg_blast, 15);
  auto *plain = Placed<CHoundeye>(monster_houndeye, "monster_houndeye", {{"origin", "-600 -600 0"}});
  auto *biter =
      Placed<CHoundeye>(monster_houndeye, "monster_houndeye", {{"origin", "600 600 0"}, {"spawnflags", "256"}});
  ASSERT_TRUE(plain && biter);
  EXPECT_EQ(plain->m_bloodColor, 247);
  const struct {
    CHoundeye *hound;
    float distance;
    int attacks;
  } reach[] = {{plain, 192, 1}, {plain, 193, 0}, {biter, 64, 1}, {biter, 65, 0}};
  for (const auto &c : reach) EXPECT_EQ(c.hound->CheckRangeAttack1(0.5f, c.distance), c.attacks) << c.distance;

  // The bite on a box in reach, then on nothing.
  biter->pev->angles = Vector(0, 0, 0);
  CBaseEntity *victim = Victim(biter->pev->origin + Vector(60, 0, 18), DAMAGE_YES);
  messages.clear();
  biter->WarmUpSound();
  EXPECT_FLOAT_EQ(CBurnVictim::sDamage, static_cast<int>(gSkillData.sk_houndeye_dmg_blast * 0.4f));
  EXPECT_EQ(CBurnVictim::sBits, DMG_SLASH);
  UTIL_Remove(victim);
  host.runFrame();
  CBurnVictim::sDamage = 0;
  messages.clear();
  biter->WarmUpSound();
  EXPECT_EQ(CBurnVictim::sDamage, 0);
  ASSERT_EQ(Samples().size(), 1u);
  EXPECT_EQ(Samples()[0].rfind("houndeye/rex_bite", 0), 0u) << "a miss sounds a bite too";

  // A player in reach is thrown forward and up.
  UTIL_SetOrigin(biter->pev, player->pev->origin + Vector(-50, 0, -30));
  player->pev->velocity = Vector(0, 0, 0);
  biter->WarmUpSound();
  EXPECT_GT(player->pev->velocity.x, 99);
  EXPECT_GT(player->pev->velocity.z, 49);

  // The blast of a biter hurts nobody beside it; the common one's does.
  for (CHoundeye *hound : {biter, plain}) {
    CBaseEntity *near = Victim(hound->pev->origin + Vector(40, 0, 18), DAMAGE_YES);
    messages.clear();
    hound->SonicAttack();
    const auto samples = Samples();
    ASSERT_FALSE(samples.empty());
    if (hound == biter) {
      EXPECT_EQ(CBurnVictim::sDamage, 0);
      EXPECT_EQ(samples, std::vector<std::string>{samples[0]});
      EXPECT_EQ(samples[0].rfind("houndeye/he_hunt", 0), 0u);
    } else {
      EXPECT_GT(CBurnVictim::sDamage, 0);
      EXPECT_EQ(samples[0].rfind("houndeye/he_blast", 0), 0u);
    }
    UTIL_Remove(near);
    host.runFrame();
  }
}

// An alien slave wears and precaches the model a map names; with spawn flag
// 256 it never throws its lightning.
TEST_F(GnawCreatureTest, AnAlienSlaveTakesTheMapsModelAndMayOnlyClaw) {
  Begin();
  auto *slave = Placed<CISlave>(monster_alien_slave, "monster_alien_slave",
                                {{"origin", "300 0 0"}, {"model", "models/kelly_blue.mdl"}});
  auto *clawer =
      Placed<CISlave>(monster_alien_slave, "monster_alien_slave", {{"origin", "-300 0 0"}, {"spawnflags", "256"}});
  ASSERT_TRUE(slave && clawer);
  EXPECT_STREQ(STRING(slave->pev->model), "models/kelly_blue.mdl");
  EXPECT_TRUE(PrecachedModel("models/kelly_blue.mdl"));
  EXPECT_STREQ(STRING(clawer->pev->model), "models/islave.mdl");
  EXPECT_EQ(slave->CheckRangeAttack1(1, 300), 1);
  EXPECT_EQ(clawer->CheckRangeAttack1(1, 300), 0);
}

// --- the zombie bull, the megasquid and the baby kelly ------------------------------------------

class GnawBeastTest : public GnawCreatureTest {
 protected:
  CBrennZombieBull *Bull(const char *origin) {
    return Placed<CBrennZombieBull>(monster_gf_zombiebull, "monster_gf_zombiebull", {{"origin", origin}});
  }
  CBrennMegasquid *Megasquid(const char *origin) {
    return Placed<CBrennMegasquid>(monster_gf_megasquid, "monster_gf_megasquid", {{"origin", origin}});
  }
  static int Detours(const CBaseMonster *monster) {
    int count = 0;
    for (const auto &point : monster->m_Route) count += (point.iType & WAYPOINT_DETOUR) != 0;
    return count;
  }
};

// The bull: five times a bullsquid's health, no spit at any distance, the
// whip only for an enemy it would finish and the gore for any other, and in
// a fight nothing but waking angry, its two blows and the chase: neither the
// bullsquid's spit nor its food, whatever it senses.
TEST_F(GnawBeastTest, TheBullNeverSpitsAndWhipsOnlyTheWeak) {
  Begin();
  KeptSkill health(gSkillData.sk_bullsquid_health, 40);
  KeptSkill whip(gSkillData.sk_bullsquid_dmg_whip, 25);
  CBrennZombieBull *bull = Bull("600 600 0");
  ASSERT_NE(bull, nullptr);
  EXPECT_FLOAT_EQ(bull->pev->health, 200);
  EXPECT_EQ(bull->m_bloodColor, 247);
  EXPECT_EQ(bull->Classify(), 7);
  EXPECT_STREQ(STRING(bull->pev->model), "models/zombiebull.mdl");
  bull->m_hEnemy = player;
  for (float distance : {65.0f, 300.0f, 600.0f, 1000.0f}) EXPECT_EQ(bull->CheckRangeAttack1(1, distance), 0) << distance;

  const struct {
    float health, distance;
    bool whipSet;
    int whips, gores;
  } blows[] = {{25, 110, false, 1, 1}, {25, 111, false, 0, 0}, {26, 110, false, 0, 1}, {26, 110, true, 0, 0}};
  for (const auto &c : blows) {
    SCOPED_TRACE(std::to_string(c.health) + " at " + std::to_string(c.distance));
    player->pev->health = c.health;
    bull->ClearConditions(COND_CAN_MELEE_ATTACK1);
    if (c.whipSet) bull->SetConditions(COND_CAN_MELEE_ATTACK1);
    EXPECT_EQ(bull->CheckMeleeAttack1(0.7f, c.distance), c.whips);
    EXPECT_EQ(bull->CheckMeleeAttack2(0.7f, c.distance), c.gores);
  }

  bull->m_MonsterState = MS_COMBAT;
  const struct {
    int conditions, schedule;
  } choices[] = {
      {COND_NEW_ENEMY | COND_CAN_MELEE_ATTACK1, SCHEDULE_WAKE_ANGRY},
      {COND_CAN_MELEE_ATTACK1 | COND_CAN_MELEE_ATTACK2 | COND_SMELL_FOOD, SCHEDULE_MELEE_ATTACK1},
      {COND_CAN_MELEE_ATTACK2 | COND_CAN_RANGE_ATTACK1, SCHEDULE_MELEE_ATTACK2},
      {COND_CAN_RANGE_ATTACK1 | COND_SMELL_FOOD, SCHEDULE_CHASE_ENEMY},
  };
  for (const auto &c : choices) {
    bull->ClearConditions(~0);
    bull->SetConditions(c.conditions);
    EXPECT_EQ(bull->GetSchedule(), bull->GetScheduleOfType(c.schedule)) << c.conditions;
  }
  EXPECT_STREQ(bull->GetScheduleOfType(SCHEDULE_CHASE_ENEMY)->pName, "Squid Chase Enemy");
  for (int type : {int{SCHEDULE_RANGE_ATTACK1}, int{SCHED_SQUID_SNIFF_AND_EAT}})
    EXPECT_EQ(bull->GetScheduleOfType(type), bull->CBaseMonster::GetScheduleOfType(type)) << type;
  bull->m_MonsterState = MS_ALERT;
  bull->ClearConditions(~0);
  bull->SetConditions(COND_HEAVY_DAMAGE | COND_SMELL_FOOD);
  EXPECT_EQ(bull->GetSchedule(), bull->CBaseMonster::GetSchedule()) << "no hop, no meal";
  UTIL_Remove(bull);
}

// Shot by its enemy from afar while it runs, the bull swerves by a detour
// waypoint, once in every 3 s of undamaged time; an enemy close by, or a
// shot from another, moves it nowhere. Any hurt shuts its nose for 20 s.
TEST_F(GnawBeastTest, TheBullSwervesWhenItsEnemyShootsItFromAfar) {
  Begin();
  StandOnFloor();
  CBrennZombieBull *bull = Bull("0 0 1");
  ASSERT_NE(bull, nullptr);
  UTIL_SetOrigin(player->pev, Vector(900, 0, 36));
  CBaseEntity *other = Victim(Vector(-600, 600, 40), DAMAGE_YES);
  const auto run = [&](const Vector &to) {
    bull->m_hEnemy = player;
    bull->m_movementGoal = GOAL_ENEMY;
    for (auto &point : bull->m_Route) point = {};
    bull->m_Route[0] = {to, WAYPOINT_TO_ENEMY | WAYPOINT_GOAL};
    bull->m_iRouteIndex = 0;
  };
  run(player->pev->origin);
  bull->m_flLastHurtTime = gpGlobals->time - 10;
  bull->TakeDamage(player->pev, player->pev, 1, DMG_BULLET);
  EXPECT_EQ(Detours(bull), 1) << "shot by its enemy from afar";
  EXPECT_EQ(bull->IgnoreConditions(), COND_SMELL | COND_SMELL_FOOD);
  bull->TakeDamage(player->pev, player->pev, 1, DMG_BULLET);
  EXPECT_EQ(Detours(bull), 1) << "within 3 s";
  bull->m_flLastHurtTime = gpGlobals->time - 3.5f;
  bull->TakeDamage(player->pev, player->pev, 1, DMG_BULLET);
  EXPECT_EQ(Detours(bull), 2) << "3 s on";

  run(player->pev->origin);
  bull->m_flLastHurtTime = gpGlobals->time - 10;
  bull->TakeDamage(other->pev, other->pev, 1, DMG_BULLET);
  EXPECT_EQ(Detours(bull), 0) << "shot by another";
  EXPECT_FLOAT_EQ(bull->m_flLastHurtTime, gpGlobals->time) << "but hurt all the same";
  UTIL_SetOrigin(player->pev, Vector(200, 0, 36));
  run(player->pev->origin);
  bull->m_flLastHurtTime = gpGlobals->time - 10;
  bull->TakeDamage(player->pev, player->pev, 1, DMG_BULLET);
  EXPECT_EQ(Detours(bull), 0) << "an enemy close by";
  bull->m_movementGoal = GOAL_NONE;
  bull->m_flLastHurtTime = gpGlobals->time - 21;
  EXPECT_NE(bull->IgnoreConditions(), COND_SMELL | COND_SMELL_FOOD) << "20 s on it smells again";
}

// The blows of the bull and of the megasquid: each hits what lies within its
// reach for the skill's damage and pushes it its own way; the toss hurts
// nothing, shakes and throws a player.
TEST_F(GnawBeastTest, TheBullAndTheMegasquidStrikeAndThrowAsFarAsTheirReach) {
  Begin();
  KeptSkill whip(gSkillData.sk_bullsquid_dmg_whip, 25);
  KeptSkill bite(gSkillData.sk_bullsquid_dmg_bite, 15);
  CBrennZombieBull *bull = Bull("-1000 -1000 0");
  CBrennMegasquid *mega = Megasquid("-1000 600 0");
  ASSERT_TRUE(bull && mega);
  const struct {
    CBullsquid *beast;
    int event;
    float at;  // how far ahead the victim stands
    float damage;
    int bits;
    Vector push;
  } cases[] = {
      {bull, BSQUID_AE_TAILWHIP, 100, 25, DMG_CLUB | DMG_ALWAYSGIB, Vector(500, 0, 30)},
      {bull, BSQUID_AE_BITE, 100, 15, DMG_SLASH, Vector(-50, 0, 30)},
      {bull, BSQUID_AE_BITE, 150, 0, 0, Vector(0, 0, 0)},
      {mega, BSQUID_AE_BITE, 400, 15, DMG_SLASH, Vector(-200, 0, 200)},
      {mega, BSQUID_AE_BITE, 500, 0, 0, Vector(0, 0, 0)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(STRING(c.beast->pev->classname)) + " event " + std::to_string(c.event) + " at " +
                 std::to_string(c.at));
    c.beast->pev->angles = Vector(0, 0, 0);
    const Vector center = c.beast->pev->origin + Vector(0, 0, c.beast->pev->size.z * 0.5f);
    CBaseEntity *victim = Victim(center + Vector(c.at, 0, 0), DAMAGE_YES);
    CBurnVictim::sBits = 0;
    MonsterEvent_t event{c.event, nullptr};
    c.beast->HandleAnimEvent(&event);
    EXPECT_FLOAT_EQ(CBurnVictim::sDamage, c.damage);
    EXPECT_EQ(CBurnVictim::sBits, c.bits);
    EXPECT_NEAR(victim->pev->velocity.x, c.push.x, 0.01f);
    EXPECT_NEAR(victim->pev->velocity.z, c.push.z, 0.01f);
    UTIL_Remove(victim);
    host.runFrame();
  }

  const struct {
    CBullsquid *beast;
    float at;
    Vector thrown;
    const char *sound;
  } tosses[] = {{bull, 100, Vector(500, 0, 30), "bull/bu_gore"}, {mega, 400, Vector(900, 0, 900), "bullchicken/bc_bite"}};
  for (const auto &c : tosses) {
    SCOPED_TRACE(STRING(c.beast->pev->classname));
    c.beast->pev->angles = Vector(0, 0, 0);
    UTIL_SetOrigin(player->pev, c.beast->pev->origin + Vector(c.at, 0, c.beast->pev->size.z * 0.5f));
    player->pev->velocity = Vector(0, 0, 0);
    player->pev->flags |= FL_ONGROUND;  // a shake reaches only who stands
    const float health = player->pev->health;
    messages.clear();
    const size_t shakes = messages.screenShakes[player->entindex()].size();
    MonsterEvent_t toss{BSQUID_AE_THROW, nullptr};
    c.beast->HandleAnimEvent(&toss);
    EXPECT_NEAR(player->pev->velocity.x, c.thrown.x, 0.01f);
    EXPECT_NEAR(player->pev->velocity.z, c.thrown.z, 0.01f);
    EXPECT_FLOAT_EQ(player->pev->health, health);
    ASSERT_EQ(Samples().size(), 1u);
    EXPECT_EQ(Samples()[0].rfind(c.sound, 0), 0u) << Samples()[0];
    EXPECT_EQ(messages.screenShakes[player->entindex()].size(), shakes + 1);
  }
}

// The megasquid: ten times the bullsquid's health, a fading corpse, spit
// only from beyond 450 out to 1256 (resting 5 s after a spit on the move,
// 0.5 s standing), bites and tosses only within 330, nothing in between; its
// spit is twice the size and the damage.
TEST_F(GnawBeastTest, TheMegasquidSpitsFromAfarBitesCloseAndHasAGapBetween) {
  Begin();
  KeptSkill health(gSkillData.sk_bullsquid_health, 40);
  KeptSkill spitDamage(gSkillData.sk_bullsquid_dmg_spit, 10);
  CBrennMegasquid *mega = Megasquid("-1000 0 0");
  ASSERT_NE(mega, nullptr);
  EXPECT_FLOAT_EQ(mega->pev->health, 400);
  EXPECT_NE(mega->pev->spawnflags & MONSTER_SF_FADE_CORPSE, 0);
  EXPECT_FLOAT_EQ(mega->pev->size.x, 320);
  EXPECT_EQ(mega->Classify(), 7);
  EXPECT_TRUE(PrecachedModel("models/megasquid.mdl"));
  mega->m_hEnemy = player;
  UTIL_SetOrigin(player->pev, mega->pev->origin + Vector(800, 0, 0));
  const struct {
    float distance;
    int melee, spit;
  } reach[] = {{330, 1, 0}, {331, 0, 0}, {450, 0, 0}, {451, 0, 1}, {1256, 0, 1}, {1257, 0, 0}};
  for (const auto &c : reach) {
    mega->m_flNextSpitTime = gpGlobals->time;
    EXPECT_EQ(mega->CheckMeleeAttack1(1, c.distance), 0) << c.distance;
    EXPECT_EQ(mega->CheckMeleeAttack2(1, c.distance), c.melee) << c.distance;
    EXPECT_EQ(mega->CheckRangeAttack1(1, c.distance), c.spit) << c.distance;
  }
  for (bool moving : {false, true}) {
    mega->m_movementGoal = moving ? GOAL_ENEMY : GOAL_NONE;
    mega->m_flNextSpitTime = gpGlobals->time;
    ASSERT_EQ(mega->CheckRangeAttack1(1, 800), 1);
    EXPECT_FLOAT_EQ(mega->m_flNextSpitTime, gpGlobals->time + (moving ? 5 : 0.5f));
    EXPECT_EQ(mega->CheckRangeAttack1(1, 800), 0) << "not again at once";
  }
  mega->m_movementGoal = GOAL_NONE;
  mega->m_flNextSpitTime = gpGlobals->time;
  player->pev->origin.z += 257;
  EXPECT_EQ(mega->CheckRangeAttack1(1, 800), 0) << "an enemy far above";
  player->pev->origin.z -= 257;

  MonsterEvent_t spit{BSQUID_AE_SPIT, nullptr};
  mega->HandleAnimEvent(&spit);
  const auto spits = All("squidspit");
  ASSERT_EQ(spits.size(), 1u);
  EXPECT_FLOAT_EQ(spits[0]->pev->scale, 1.0f);
  EXPECT_NEAR(spits[0]->pev->velocity.Length(), 900, 900 * 0.09f);
  CBaseEntity *victim = Victim(Vector(0, 0, 500), DAMAGE_YES);
  spits[0]->Touch(victim);
  EXPECT_FLOAT_EQ(CBurnVictim::sDamage, 20);
}

// A baby kelly: a bloodless slave of class 14 with its own model (or the
// map's, precached) and its own voice; alerted, it calls
// the slaves and baby kellies of its name within 512 to the fight.
TEST_F(GnawBeastTest, ABabyKellyCallsSlavesAndKelliesToHelp) {
  host.files.addFile("sound/sentences.txt", "BKL_ALERT0 babykelly/alert\nBKL_IDLE0 babykelly/idle\n");
  Level();
  const auto kelly = [&](std::initializer_list<std::pair<const char *, const char *>> keys) {
    return Placed<CBrennBabyKelly>(monster_gf_babykelly, "monster_gf_babykelly", keys);
  };
  const auto slave = [&](std::initializer_list<std::pair<const char *, const char *>> keys) {
    return Placed<CISlave>(monster_alien_slave, "monster_alien_slave", keys);
  };
  CBrennBabyKelly *caller = kelly({{"origin", "-1000 -1000 0"}, {"netname", "pack"}});
  CBrennBabyKelly *blue = kelly({{"origin", "-1000 -700 0"}, {"netname", "pack"}, {"model", "models/kelly_blue.mdl"}});
  CISlave *near = slave({{"origin", "-700 -1000 0"}, {"netname", "pack"}});
  CISlave *far = slave({{"origin", "-400 -1000 0"}, {"netname", "pack"}});
  CISlave *stranger = slave({{"origin", "-1000 -800 0"}, {"netname", "others"}});
  ASSERT_TRUE(caller && blue && near && far && stranger);
  EXPECT_STREQ(STRING(caller->pev->model), "models/babykelly.mdl");
  EXPECT_TRUE(PrecachedModel("models/babykelly.mdl"));
  EXPECT_STREQ(STRING(blue->pev->model), "models/kelly_blue.mdl");
  EXPECT_TRUE(PrecachedModel("models/kelly_blue.mdl"));
  EXPECT_EQ(caller->Classify(), 14);
  EXPECT_EQ(caller->m_bloodColor, DONT_BLEED);
  EXPECT_TRUE(host.isPrecachedSound("babykelly/slv_die1.wav"));

  caller->m_hEnemy = player;
  messages.clear();
  caller->AlertSound();
  ASSERT_FALSE(messages.sounds.empty());
  EXPECT_EQ(messages.sounds[0].group, "BKL_ALERT");
  EXPECT_TRUE(blue->HasMemory(MEM_PROVOKED));
  EXPECT_TRUE(near->HasMemory(MEM_PROVOKED));
  EXPECT_FALSE(far->HasMemory(MEM_PROVOKED)) << "beyond 512";
  EXPECT_FALSE(stranger->HasMemory(MEM_PROVOKED)) << "another name";

  messages.clear();
  caller->DeathSound();
  ASSERT_EQ(Samples().size(), 1u);
  EXPECT_EQ(Samples()[0].rfind("babykelly/slv_die", 0), 0u);
  EXPECT_EQ(messages.sounds[0].pitch, caller->m_voicePitch);
}

// --- soldiers and guards, and their zombies -----------------------------------------------------

class GnawSoldierTest : public GnawCreatureTest {
 protected:
  // The soldier's model with a fourth body group, the rope Gnawfield's
  // soldiers wear, under both soldier models.
  void SoldierModels() {
    std::ifstream in(std::string(VT_SOURCE_DIR) + "/host/game/models/hgrunt.mdl.txt");
    std::stringstream text;
    text << in.rdbuf();
    vt::host::StudioModelDesc desc;
    std::string error;
    ASSERT_TRUE(vt::host::ParseStudioModelText(text.str(), &desc, &error)) << error;
    vt::host::StudioBodyPart rope;
    rope.models = 2;
    rope.base = 1;
    for (const auto &part : desc.body_parts) rope.base *= part.models;
    desc.body_parts.push_back(rope);
    host.addStudioModel("models/hgrunt.mdl", desc);
    host.addStudioModel("models/zgrunt.mdl", desc);
  }
  // The sentence groups spoken by one entity since the last call.
  std::vector<std::string> SaidBy(CBaseEntity *speaker) {
    std::vector<std::string> said;
    for (const auto &sound : messages.sounds)
      if (!sound.group.empty() && sound.entity == speaker->entindex()) said.push_back(sound.group);
    return said;
  }
};

// Spawn flag 64 makes a soldier a zombie: its own model (the map's wins),
// the zombie heads, and silence wherever a soldier would speak.
TEST_F(GnawSoldierTest, AZombieSoldierWearsItsOwnLookAndNeverSpeaks) {
  Level();
  SoldierModels();
  const struct {
    const char *weapons, *flags;
    int head, skin;
  } heads[] = {{"8", "0", 2, -1}, {"8", "64", 1, -1}, {"4", "0", 3, 1}, {"4", "64", 0, 1}};
  for (const auto &c : heads) {
    SCOPED_TRACE(std::string(c.weapons) + " " + c.flags);
    auto *soldier = Placed<CHGrunt>(monster_human_grunt, "monster_human_grunt",
                                    {{"origin", "300 300 0"}, {"weapons", c.weapons}, {"spawnflags", c.flags}});
    ASSERT_NE(soldier, nullptr);
    EXPECT_EQ(soldier->GetBodygroup(1), c.head);
    if (c.skin >= 0) {
      EXPECT_EQ(soldier->pev->skin, c.skin);
    }
    EXPECT_STREQ(STRING(soldier->pev->model), std::string(c.flags) == "64" ? "models/zgrunt.mdl" : "models/hgrunt.mdl");
    UTIL_Remove(soldier);
  }
  auto *own = Placed<CHGrunt>(monster_human_grunt, "monster_human_grunt",
                              {{"origin", "300 300 0"}, {"spawnflags", "64"}, {"model", "models/ghoul.mdl"}});
  EXPECT_STREQ(STRING(own->pev->model), "models/ghoul.mdl");
  EXPECT_EQ(own->Classify(), 7);
  UTIL_Remove(own);

  auto *zombie = Placed<CHGrunt>(monster_human_grunt, "monster_human_grunt",
                                 {{"origin", "-400 0 0"}, {"spawnflags", "64"}, {"netname", "z"}});
  auto *living = Placed<CHGrunt>(monster_human_grunt, "monster_human_grunt", {{"origin", "-400 300 0"}});
  ASSERT_TRUE(zombie && living);
  EXPECT_EQ(zombie->FOkToSpeak(), 0);
  CTalkMonster::g_talkWaitTime = 0;
  EXPECT_EQ(living->FOkToSpeak(), 1);
  messages.clear();
  zombie->m_iSentence = 0;
  zombie->SpeakSentence();
  for (int i = 0; i < 20; ++i) zombie->IdleSound();
  EXPECT_TRUE(SaidBy(zombie).empty());
  EXPECT_EQ(zombie->m_iSentence, 0) << "the queued sentence waits, unspoken";
  living->m_iSentence = 0;
  living->SpeakSentence();
  EXPECT_EQ(SaidBy(living).size(), 1u);

  // A fight with the player: the living soldier calls out, the zombie never.
  player->pev->flags |= FL_GODMODE;
  UTIL_Remove(living);
  messages.clear();
  for (int i = 0; i < 80; ++i) Step(0);
  EXPECT_TRUE(SaidBy(zombie).empty());
}

// A repel spawner with flag 32 lets its soldier wear his own rope (no beam),
// with 512 his corpse fades, and hands on its AI trigger; the rope goes when
// he lands or dies.
TEST_F(GnawSoldierTest, ARepelledSoldierWearsHisRopeAndTakesTheSpawnersTrigger) {
  Begin();
  SoldierModels();
  for (const char *flags : {"544", "0"}) {
    SCOPED_TRACE(flags);
    const size_t beams = All("beam").size();
    auto *repel = Placed<CBaseMonster>(monster_grunt_repel, "monster_grunt_repel",
                                       {{"origin", "0 400 200"},
                                        {"spawnflags", flags},
                                        {"TriggerTarget", "dropped"},
                                        {"TriggerCondition", "4"}});
    ASSERT_NE(repel, nullptr);
    repel->Use(player, player, USE_TOGGLE, 0);
    const auto soldiers = All("monster_human_grunt");
    ASSERT_FALSE(soldiers.empty());
    auto *soldier = static_cast<CHGrunt *>(soldiers.back());
    EXPECT_EQ(soldier->m_iTriggerCondition, 4);
    EXPECT_STREQ(STRING(soldier->m_iszTriggerTarget), "dropped");
    const bool own = std::string(flags) == "544";
    EXPECT_EQ(soldier->GetBodygroup(3), own ? 1 : 0);
    EXPECT_EQ((soldier->pev->spawnflags & 512) != 0, own);
    EXPECT_EQ(All("beam").size(), beams + (own ? 0 : 1));
    if (own) {
      soldier->SetActivity(ACT_LAND);
      EXPECT_EQ(soldier->GetBodygroup(3), 0) << "landed";
      soldier->SetBodygroup(3, 1);
      soldier->Killed(player->pev, GIB_NEVER);
      EXPECT_EQ(soldier->GetBodygroup(3), 0) << "killed on the rope";
    }
    UTIL_Remove(soldier);
    host.runFrame();
  }
}

// A zombie guard will not follow, wears the zombie skins and pays a
// player's shots no heed; a living guard wears the living skins; both keep
// the map's health. Dead bodies take the zombie model rule too.
TEST_F(GnawSoldierTest, AZombieGuardIgnoresThePlayersUseAndShots) {
  Level();
  const struct {
    const char *flags, *skin;
    int first, second;  // the skins it may get
  } skins[] = {{"64", "0", 1, 2}, {"64", "3", 4, 4}, {"0", "1", 0, 0},
               {"0", "2", 0, 0},  {"0", "4", 3, 3},  {"64", "1", 1, 1}};
  for (const auto &c : skins) {
    SCOPED_TRACE(std::string(c.flags) + " " + c.skin);
    auto *guard = Placed<CZazezu>(monster_zazezu, "monster_zazezu",
                                  {{"origin", "0 400 0"}, {"spawnflags", c.flags}, {"skin", c.skin}, {"health", "200"}});
    ASSERT_NE(guard, nullptr);
    EXPECT_TRUE(guard->pev->skin == c.first || guard->pev->skin == c.second) << guard->pev->skin;
    EXPECT_FLOAT_EQ(guard->pev->health, 200);
    EXPECT_EQ(guard->m_pfnUse == nullptr, std::string(c.flags) == "64");
    UTIL_Remove(guard);
    host.runFrame();
  }

  auto *zombie = Placed<CZazezu>(monster_zazezu, "monster_zazezu", {{"origin", "0 400 0"}, {"spawnflags", "64"}});
  ASSERT_NE(zombie, nullptr);
  EXPECT_STREQ(STRING(zombie->pev->model), "models/zazezu.mdl");
  messages.clear();
  for (int i = 0; i < 3; ++i) zombie->TakeDamage(player->pev, player->pev, 1, DMG_BULLET);
  EXPECT_TRUE(SaidBy(zombie).empty());
  EXPECT_FALSE(zombie->HasMemory(MEM_PROVOKED));
  EXPECT_FLOAT_EQ(zombie->m_flPlayerDamage, 0);

  auto *deadSoldier = Placed<CBaseMonster>(monster_hgrunt_dead, "monster_hgrunt_dead",
                                           {{"origin", "200 -400 0"}, {"spawnflags", "64"}});
  auto *deadGuard = Placed<CBaseMonster>(monster_zazezu_dead, "monster_zazezu_dead", {{"origin", "-200 -400 0"}});
  ASSERT_TRUE(deadSoldier && deadGuard);
  EXPECT_STREQ(STRING(deadSoldier->pev->model), "models/zgrunt.mdl");
  EXPECT_EQ(deadSoldier->Classify(), 7);
  EXPECT_STREQ(STRING(deadGuard->pev->model), "models/zazezu.mdl");
}

// --- the alien grunt's and the zombie's sound sets ------------------------------------------------

class GnawSoundSetTest : public GnawCreatureTest {
 protected:
  // The samples played since the last call.
  std::vector<std::string> Played() {
    auto samples = Samples();
    messages.clear();
    return samples;
  }
};

// A map's sound folder gives an alien grunt its voice: every list composed in
// the built-in order and length, precached, played, and composed again after
// a load; its claws keep their sounds. Without one it plays the built-in list.
TEST_F(GnawSoundSetTest, AnAlienGruntSpeaksFromItsSoundSetAlsoAfterALoad) {
  Begin();
  auto *grunt = Placed<CAGrunt>(monster_alien_grunt, "monster_alien_grunt",
                                {{"origin", "300 300 0"}, {"message", "gnaw/ag"}, {"health", "333"}});
  auto *plain = Placed<CAGrunt>(monster_alien_grunt, "monster_alien_grunt", {{"origin", "-300 300 0"}});
  ASSERT_TRUE(grunt && plain);
  EXPECT_FLOAT_EQ(grunt->pev->health, 333);
  const char *const alerts[] = {"gnaw/ag/ag_alert1.wav", "gnaw/ag/ag_alert3.wav", "gnaw/ag/ag_alert4.wav",
                                "gnaw/ag/ag_alert5.wav"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(STRING(grunt->m_ownAlert[i]), alerts[i]);
    EXPECT_TRUE(host.isPrecachedSound(alerts[i]));
  }
  EXPECT_TRUE(host.isPrecachedSound("gnaw/ag/ag_die5.wav"));
  EXPECT_TRUE(host.isPrecachedSound("zork/rightfoot3.wav"));
  messages.clear();
  grunt->AttackSound();
  plain->AttackSound();
  auto played = Played();
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0].rfind("gnaw/ag/ag_attack", 0), 0u) << played[0];
  EXPECT_EQ(played[1].rfind("agrunt/ag_attack", 0), 0u) << played[1];

  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  vt::host::RestoreReport report;
  ASSERT_TRUE(vt::host::LoadGame(host, saved, &report, &error)) << error;
  CAGrunt *restored = nullptr;
  for (CBaseEntity *e : All("monster_alien_grunt"))
    if (!FStringNull(e->pev->message)) restored = static_cast<CAGrunt *>(e);
  ASSERT_NE(restored, nullptr);
  messages.clear();
  restored->m_flNextPainTime = 0;
  restored->PainSound();
  played = Played();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].rfind("gnaw/ag/ag_pain", 0), 0u) << played[0];
}

// It never speaks an idle word, steps on the zork sounds at pitch 70, and
// with spawn flag 256 never fires its hornets.
TEST_F(GnawSoundSetTest, AnAlienGruntIsQuietStepsOnZorksAndMayOnlyPunch) {
  Begin();
  auto *grunt = Placed<CAGrunt>(monster_alien_grunt, "monster_alien_grunt", {{"origin", "300 300 0"}});
  auto *puncher =
      Placed<CAGrunt>(monster_alien_grunt, "monster_alien_grunt", {{"origin", "-300 300 0"}, {"spawnflags", "256"}});
  ASSERT_TRUE(grunt && puncher);
  messages.clear();
  for (int i = 0; i < 50; ++i) {
    Step(0);
    grunt->PrescheduleThink();
  }
  EXPECT_EQ(grunt->ShouldSpeak(), 0);
  for (const auto &sample : Played()) EXPECT_EQ(sample.rfind("agrunt/ag_idle", 0), std::string::npos) << sample;
  for (int event : {10, 11}) {
    MonsterEvent_t step{event, nullptr};
    grunt->HandleAnimEvent(&step);
  }
  ASSERT_EQ(messages.sounds.size(), 2u);
  EXPECT_EQ(messages.sounds[0].sample.rfind("zork/leftfoot", 0), 0u);
  EXPECT_EQ(messages.sounds[1].sample.rfind("zork/rightfoot", 0), 0u);
  EXPECT_EQ(messages.sounds[0].pitch, 70);

  puncher->m_hEnemy = player;
  puncher->SetConditions(COND_SEE_ENEMY);
  puncher->m_flNextHornetAttackCheck = 0;
  EXPECT_EQ(puncher->CheckRangeAttack1(1, 300), 0);
  EXPECT_FLOAT_EQ(puncher->m_flNextHornetAttackCheck, gpGlobals->time + 0.2f);
}

// A zombie cries from its sound set when hurt (from the built-in list
// without one), keeps a map's model and health, and walks fast with spawn
// flag 1024. A folder name too long for a path keeps the built-in sounds.
TEST_F(GnawSoundSetTest, AZombieCriesFromItsSoundSetAndMayWalkFast) {
  Begin();
  const std::string tooLong(300, 'x');
  const struct {
    std::string message;
    const char *pain;
  } cases[] = {{"gnaw/zo", "gnaw/zo/zo_pain"}, {"", "zombie/zo_pain"}, {tooLong, "zombie/zo_pain"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message.size());
    auto *zombie = Placed<CBaseMonster>(
        monster_zombie, "monster_zombie",
        {{"origin", "300 300 0"}, {"message", c.message.c_str()}, {"model", "models/zombie2.mdl"}, {"health", "77"}});
    ASSERT_NE(zombie, nullptr);
    EXPECT_STREQ(STRING(zombie->pev->model), "models/zombie2.mdl");
    EXPECT_FLOAT_EQ(zombie->pev->health, 77);
    messages.clear();
    for (int i = 0; i < 30; ++i) zombie->PainSound();
    const auto played = Played();
    ASSERT_FALSE(played.empty());
    for (const auto &sample : played) EXPECT_EQ(sample.rfind(c.pain, 0), 0u) << sample;
    UTIL_Remove(zombie);
    host.runFrame();
  }

  // A walk in place, then a stand: the fast walker's walk runs at 1.5 and
  // its other activities at their own rate.
  static const Task_t kWalkThenStand[] = {
      {TASK_SET_ACTIVITY, ACT_WALK}, {TASK_WAIT_SECONDS, 1}, {TASK_SET_ACTIVITY, ACT_IDLE}, {TASK_WAIT_FOREVER, 0}};
  static const Schedule_t kWalkInPlace = {kWalkThenStand, 4, 0, 0, "Walk in place"};
  vt::host::StudioModelDesc model;
  for (const auto &[label, activity] : {std::pair<const char *, int>{"idle", ACT_IDLE}, {"walk", ACT_WALK}}) {
    vt::host::StudioSequence sequence;
    sequence.label = label;
    sequence.activity = activity;
    sequence.weight = 1;
    sequence.frames = 10;
    sequence.loops = true;
    model.sequences.push_back(sequence);
  }
  host.addStudioModel("models/zombie.mdl", model);
  auto *walker =
      Placed<CBaseMonster>(monster_zombie, "monster_zombie", {{"origin", "400 0 0"}, {"spawnflags", "1024"}});
  ASSERT_NE(walker, nullptr);
  Steps(5, 0);  // started, idle
  walker->ChangeSchedule(&kWalkInPlace);
  int walked = 0, stood = 0;
  for (int i = 0; i < 30; ++i) {
    Step(0);
    if (walker->m_Activity == ACT_WALK) {
      ++walked;
      EXPECT_FLOAT_EQ(walker->pev->framerate, 1.5f);
    } else if (walker->m_Activity == ACT_IDLE) {
      ++stood;
      EXPECT_FLOAT_EQ(walker->pev->framerate, 1.0f);
    }
  }
  EXPECT_GT(walked, 0);
  EXPECT_GT(stood, 0);
}

// --- the monster maker ---------------------------------------------------------------------------

// A maker hands on the creature flags 32, 64, 256 and 1024 (not its own
// cyclic 4 or the gag 2 and 16), its sound set, model, skin and health; its
// precache precaches its creature with its sound set. Each maker here is
// cyclic (4): one use, one creature.
TEST_F(GnawSoldierTest, AMakerHandsItsCreatureFlagsSoundSetModelSkinAndHealthOn) {
  Level();
  SoldierModels();
  factories.insert({{"monster_zazezu", monster_zazezu}});
  struct Case {
    const char *type;
    std::vector<std::pair<const char *, const char *>> keys;
  };
  const auto made = [&](const Case &c) -> CBaseMonster * {
    edict_t *e = host.createEntity();
    e->v.classname = host.allocString("monstermaker");
    monstermaker(&e->v);
    std::vector<std::pair<std::string, std::string>> keys = {
        {"origin", "0 500 0"}, {"monstertype", c.type}, {"monstercount", "1"}, {"targetname", "maker"}};
    for (const auto &[key, value] : c.keys) keys.push_back({key, value});
    for (const auto &[key, value] : keys) {
      KeyValueData kvd{"monstermaker", key.c_str(), value.c_str(), 0};
      host.game().DispatchKeyValue(e, &kvd);
    }
    host.game().DispatchSpawn(e);
    const size_t before = All(c.type).size();
    CBaseEntity::Instance(e)->Use(player, player, USE_TOGGLE, 0);
    const auto all = All(c.type);
    return all.size() == before + 1 ? all.back()->MyMonsterPointer() : nullptr;
  };

  auto *zombieSoldier = made({"monster_human_grunt", {{"spawnflags", "86"}, {"health", "500"}}});
  ASSERT_NE(zombieSoldier, nullptr);
  EXPECT_STREQ(STRING(zombieSoldier->pev->model), "models/zgrunt.mdl");
  EXPECT_EQ(zombieSoldier->Classify(), 7);
  EXPECT_EQ(zombieSoldier->pev->spawnflags & (64 | 16 | 2), 64) << "only the creature flags";
  EXPECT_FLOAT_EQ(zombieSoldier->pev->health, gSkillData.sk_hgrunt_health) << "a soldier's own health";
  UTIL_Remove(zombieSoldier);
  host.runFrame();

  auto *zombieGuard = made({"monster_zazezu", {{"spawnflags", "68"}, {"skin", "3"}, {"health", "500"}}});
  ASSERT_NE(zombieGuard, nullptr);
  EXPECT_EQ(zombieGuard->pev->skin, 4);
  EXPECT_FLOAT_EQ(zombieGuard->pev->health, 500);
  UTIL_Remove(zombieGuard);
  host.runFrame();

  auto *zombie =
      made({"monster_zombie", {{"spawnflags", "4"}, {"message", "gnaw/zm"}, {"model", "models/zombie3.mdl"}}});
  ASSERT_NE(zombie, nullptr);
  EXPECT_TRUE(host.isPrecachedSound("gnaw/zm/zo_alert20.wav")) << "precached with the maker's sound set";
  EXPECT_STREQ(STRING(zombie->pev->message), "gnaw/zm");
  EXPECT_STREQ(STRING(zombie->pev->model), "models/zombie3.mdl");
}

// --- the attack helicopter ---------------------------------------------------------------------

// Counts the times it is used (fired as a target).
class CUseCounter : public CBaseEntity {
 public:
  void Use(CBaseEntity *, CBaseEntity *, USE_TYPE, float) override { ++sUses; }
  static int sUses;
};
int CUseCounter::sUses = 0;

class GnawHelicopterTest : public GnawCreatureTest {
 protected:
  // A helicopter whose barrel (attachment 0) stands straight above its gun
  // (attachment 1), so a target straight above is in its sights.
  CApache *Helicopter(std::initializer_list<std::pair<const char *, const char *>> keys = {}) {
    vt::host::StudioModelDesc model;
    model.attachments = {Vector(0, 0, 10), Vector(0, 0, 0)};
    host.addStudioModel("models/apache.mdl", model);
    factories.insert({{"monster_apache", monster_apache}});
    std::vector<std::pair<const char *, const char *>> all = {{"origin", "0 600 400"}, {"spawnflags", "64"}};
    all.insert(all.end(), keys.begin(), keys.end());
    edict_t *e = host.createEntity();
    e->v.classname = host.allocString("monster_apache");
    monster_apache(&e->v);
    for (const auto &[key, value] : all) {
      KeyValueData kvd{"monster_apache", key, value, 0};
      host.game().DispatchKeyValue(e, &kvd);
    }
    host.game().DispatchSpawn(e);
    return static_cast<CApache *>(CBaseEntity::Instance(e));
  }
  // Calls of the gun with the target in its sights or not; 1 for each shot.
  std::string Calls(CApache *apache, const char *sights) {
    std::string shots;
    for (const char *c = sights; *c; ++c) {
      apache->m_posTarget = apache->pev->origin + (*c == '+' ? Vector(0, 0, 500) : Vector(500, 0, 0));
      shots += apache->FireGun() ? '1' : '0';
    }
    return shots;
  }
};

// On target the gun fires on calls 1, 3, 5...; a burst broken off right
// after a shot fires again at the next call on target; a save keeps the
// count. It carries no rockets.
TEST_F(GnawHelicopterTest, TheGunFiresEverySecondCallOnTargetAcrossALoad) {
  Begin();
  CApache *apache = Helicopter();
  ASSERT_NE(apache, nullptr);
  EXPECT_EQ(apache->m_iRockets, 0);
  EXPECT_EQ(Calls(apache, "+++++"), "10101");
  EXPECT_EQ(Calls(apache, "-+"), "01") << "broken off after a shot";
  EXPECT_EQ(Calls(apache, "+"), "0");
  EXPECT_EQ(apache->m_iShots, 8);
  EXPECT_EQ(Calls(apache, "+"), "1");

  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  vt::host::RestoreReport report;
  ASSERT_TRUE(vt::host::LoadGame(host, saved, &report, &error)) << error;
  auto *restored = static_cast<CApache *>(All("monster_apache").at(0));
  EXPECT_EQ(restored->m_iShots, 9);
  EXPECT_EQ(Calls(restored, "++"), "01");

  // A count saved at the top comes back within range, its cadence kept.
  restored->m_iShots = INT_MAX;
  vt::host::SavedGame topped;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &topped, &error)) << error;
  ASSERT_TRUE(vt::host::LoadGame(host, topped, &report, &error)) << error;
  restored = static_cast<CApache *>(All("monster_apache").at(0));
  EXPECT_LT(restored->m_iShots, 6);
  EXPECT_EQ(Calls(restored, "+++"), "010");
}

// Traced hits pass a quarter of a heavy or vital hit (and smoke), a tenth
// of any other (and ricochet); the armour keeps off bullets.
TEST_F(GnawHelicopterTest, HitsPassAQuarterOrATenthOfTheirDamage) {
  Begin();
  CApache *apache = Helicopter({{"health", "900"}, {"model", "models/apache.mdl"}});
  ASSERT_NE(apache, nullptr);
  EXPECT_FLOAT_EQ(apache->pev->health, 900);
  const struct {
    float damage;
    int group, bits;
    float passed;
    int smoke;
  } hits[] = {{100, 3, DMG_BULLET, 25, 8}, {40, 3, DMG_BULLET, 4, 0}, {40, 1, DMG_BULLET, 10, 5},
              {40, 6, DMG_BULLET, 0, 0},   {40, 6, DMG_BLAST, 4, 0}};
  for (const auto &c : hits) {
    SCOPED_TRACE(std::to_string(c.damage) + " on " + std::to_string(c.group));
    ClearMultiDamage();
    apache->m_iDoSmokePuff = 0;
    TraceResult tr{};
    tr.hit_group = c.group;
    tr.end_position = apache->pev->origin;
    apache->TraceAttack(player->pev, c.damage, Vector(1, 0, 0), &tr, c.bits);
    EXPECT_FLOAT_EQ(gMultiDamage.total, c.passed);
    EXPECT_EQ(apache->m_iDoSmokePuff, c.smoke);
  }
  ClearMultiDamage();
}

// Its death trigger fires once, as the wreck bursts.
TEST_F(GnawHelicopterTest, TheDeathTriggerFiresOnceAtTheBurst) {
  Begin();
  CApache *apache = Helicopter({{"TriggerTarget", "wreck"}, {"TriggerCondition", "4"}});
  ASSERT_NE(apache, nullptr);
  edict_t *e = host.createEntity();
  auto *counter = GetClassPtr(reinterpret_cast<CUseCounter *>(&e->v));
  counter->pev->targetname = host.allocString("wreck");
  CUseCounter::sUses = 0;
  apache->Killed(player->pev, GIB_NORMAL);
  apache->m_flNextRocket = 0;  // the fall is over
  apache->DyingThink();
  EXPECT_EQ(CUseCounter::sUses, 1);
  EXPECT_EQ(apache->m_iTriggerCondition, 0);
  apache->DyingThink();
  EXPECT_EQ(CUseCounter::sUses, 1);
}

// The boss gunship: the map's model and health kept, else its own model and
// twice the helicopter's health; on target its gun fires on every other call,
// the count going up by one on a shot and by two on the call between.
TEST_F(GnawHelicopterTest, TheBossFiresEveryOtherCallOfItsOwnGun) {
  Begin();
  KeptSkill health(gSkillData.sk_apache_health, 100);
  vt::host::StudioModelDesc model;
  model.attachments = {Vector(0, 0, 10), Vector(0, 0, 0)};
  host.addStudioModel("models/boss.mdl", model);
  const auto boss = [&](std::initializer_list<std::pair<const char *, const char *>> keys) {
    return Placed<CBrennBoss>(monster_gf_boss, "monster_gf_boss", keys);
  };
  CBrennBoss *own = boss({{"origin", "0 600 400"}, {"spawnflags", "64"}});
  CBrennBoss *mapped =
      boss({{"origin", "0 -600 400"}, {"spawnflags", "64"}, {"model", "models/apache.mdl"}, {"health", "70"}});
  ASSERT_TRUE(own && mapped);
  EXPECT_STREQ(STRING(own->pev->model), "models/boss.mdl");
  EXPECT_FLOAT_EQ(own->pev->health, 200);
  EXPECT_STREQ(STRING(mapped->pev->model), "models/apache.mdl");
  EXPECT_FLOAT_EQ(mapped->pev->health, 70);
  EXPECT_EQ(Calls(own, "+++++"), "10101");
  EXPECT_EQ(own->m_iShots, 7);
}

// --- the cyber Dovrik ----------------------------------------------------------------------------

class GnawDovrikTest : public GnawSoundSetTest {
 protected:
  CBrennCyberDovrik *Dovrik(const char *origin) {
    return Placed<CBrennCyberDovrik>(monster_gf_cyberdovrik, "monster_gf_cyberdovrik", {{"origin", origin}});
  }
  void Event(CBaseMonster *monster, int event) {
    MonsterEvent_t e{event, nullptr};
    monster->HandleAnimEvent(&e);
  }
};

// Six times the alien grunt's health whatever the map says, eyes all round,
// red blood; a pain cry at most every two seconds.
TEST_F(GnawDovrikTest, ABossOfSixGruntsHealthThatCriesOutEveryTwoSecondsAtMost) {
  Begin();
  KeptSkill health(gSkillData.sk_agrunt_health, 60);
  CBrennCyberDovrik *dovrik = Placed<CBrennCyberDovrik>(monster_gf_cyberdovrik, "monster_gf_cyberdovrik",
                                                        {{"origin", "300 300 0"}, {"health", "20"}});
  ASSERT_NE(dovrik, nullptr);
  EXPECT_STREQ(STRING(dovrik->pev->model), "models/dovrik2.mdl");
  EXPECT_FLOAT_EQ(dovrik->pev->health, 360);
  EXPECT_EQ(dovrik->m_bloodColor, 247);
  EXPECT_FLOAT_EQ(dovrik->m_flFieldOfView, -1.0f);
  EXPECT_EQ(dovrik->m_afCapability, 0x408);
  EXPECT_EQ(dovrik->Classify(), 5);
  EXPECT_TRUE(host.isPrecachedSound("dovrik/dovrik_step.wav"));

  const auto cries = [&] {
    dovrik->PainSound();
    int count = 0;
    for (const auto &sample : Played()) count += sample.rfind("dovrik/pain", 0) == 0;
    return count;
  };
  dovrik->m_flNextPainTime = 0;
  messages.clear();
  EXPECT_EQ(cries(), 1);
  EXPECT_EQ(cries(), 0);
  host.runFrame(1.9f);
  EXPECT_EQ(cries(), 0);
  host.runFrame(0.2f);
  EXPECT_EQ(cries(), 1);
}

// Its punch (event 3) throws a player forward, a little to either side, and
// kicks his view; anything else it hits is hurt but not moved.
TEST_F(GnawDovrikTest, ItsPunchThrowsOnlyPlayersAndThrowsThemForward) {
  Begin();
  KeptSkill punch(gSkillData.sk_agrunt_dmg_punch, 0);  // no damage's own push on the player
  CBrennCyberDovrik *dovrik = Dovrik("0 0 0");
  ASSERT_NE(dovrik, nullptr);
  dovrik->pev->angles = Vector(0, 0, 0);
  for (int i = 0; i < 8; ++i) {
    UTIL_SetOrigin(dovrik->pev, player->pev->origin + Vector(-60, 0, -36));
    player->pev->velocity = Vector(0, 0, 0);
    player->pev->punchangle = Vector(0, 0, 0);
    Event(dovrik, 3);
    EXPECT_FLOAT_EQ(player->pev->velocity.x, 100);
    EXPECT_LE(std::abs(player->pev->velocity.y), 50);
    EXPECT_FLOAT_EQ(player->pev->punchangle.x, 8);
    EXPECT_LE(std::abs(player->pev->punchangle.y), 5);
  }
  gSkillData.sk_agrunt_dmg_punch = 1;
  UTIL_SetOrigin(dovrik->pev, Vector(600, 600, 0));
  CBaseEntity *box = Victim(Vector(660, 600, 36), DAMAGE_YES);
  box->pev->velocity = Vector(0, 0, 0);
  Event(dovrik, 3);
  EXPECT_FLOAT_EQ(CBurnVictim::sDamage, 1);
  EXPECT_FLOAT_EQ(box->pev->velocity.Length(), 0);
}

// Hornets fly on events 4 to 6, not on the alien grunt's 1 and 2; a hornet
// the engine cannot make is left out, and the shot still flashes and sounds.
TEST_F(GnawDovrikTest, HornetsFlyOnItsOwnEventsAndOneNotMadeIsLeftOut) {
  Begin();
  CBrennCyberDovrik *dovrik = Dovrik("300 300 0");
  ASSERT_NE(dovrik, nullptr);
  for (int event : {1, 2, 4, 5, 6}) {
    SCOPED_TRACE(event);
    const size_t before = All("hornet").size();
    Event(dovrik, event);
    const auto hornets = All("hornet");
    ASSERT_EQ(hornets.size(), before + (event >= 4 ? 1 : 0));
    if (event >= 4) {
      EXPECT_NEAR(hornets.back()->pev->velocity.Length(), 300, 0.01f);
    }
  }
  factories.erase("hornet");
  dovrik->pev->effects = 0;
  messages.clear();
  const size_t before = All("hornet").size();
  Event(dovrik, 4);
  EXPECT_EQ(All("hornet").size(), before);
  EXPECT_EQ(dovrik->pev->effects, EF_MUZZLEFLASH);
  const auto played = Played();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].rfind("agrunt/ag_fire", 0), 0u) << played[0];
}

// --- talking monsters and scientists -------------------------------------------------------------

// A scientist who is never given leave to speak.
class CHushedScientist : public CScientist {
 public:
  int FOkToSpeak() override { return 0; }
};
extern "C" void hushed_scientist(entvars_t *pev) { GetClassPtr(reinterpret_cast<CHushedScientist *>(pev)); }

class GnawTalkerTest : public GnawSoldierTest {
 protected:
  void SetUp() override {
    GnawSoldierTest::SetUp();
    factories.insert({{"monster_scientist", monster_scientist},
                      {"monster_scientist_dead", monster_scientist_dead},
                      {"monster_sitting_scientist", monster_sitting_scientist},
                      {"monster_zazezu", monster_zazezu}});
    host.files.addFile("sound/sentences.txt",
                       "SC_SCREAM0 scientist/scream\nSC_FEAR0 scientist/fear\nSC_PLFEAR0 scientist/plfear\n"
                       "SC_OK0 scientist/ok\nSC_WAIT0 scientist/wait\nSC_HEAL0 scientist/heal\n");
    CTalkMonster::g_talkWaitTime = 0;
  }
  void TearDown() override {
    CTalkMonster::g_talkWaitTime = 0;
    GnawSoldierTest::TearDown();
  }
  CScientist *Scientist(const char *origin, const char *flags = "0") {
    return Placed<CScientist>(monster_scientist, "monster_scientist", {{"origin", origin}, {"spawnflags", flags}});
  }
  static bool StopsShooting(CBaseMonster *talker) {
    return talker->m_pSchedule && std::string(talker->m_pSchedule->pName) == "Idle Stop Shooting";
  }
};

// The talker's own slots: the answer and the leave to speak come first after
// the monster's, and the scientist's scream asks through the slot.
TEST_F(GnawTalkerTest, LeaveToSpeakIsAskedThroughTheTalkersOwnSlot) {
  using T = CTalkMonster;
  EXPECT_EQ(VtableSlotOf(&T::IdleRespond), 128);
  EXPECT_EQ(VtableSlotOf(&T::FOkToSpeak), 129);
  EXPECT_EQ(VtableSlotOf(&T::DeclineFollowing), 130);
  EXPECT_EQ(VtableSlotOf(&T::SetAnswerQuestion), 131);
  EXPECT_EQ(VtableSlotOf(&T::FriendNumber), 132);

  Level();
  CScientist *plain = Scientist("200 0 0");
  auto *hushed = Placed<CHushedScientist>(hushed_scientist, "monster_scientist", {{"origin", "-200 0 0"}});
  ASSERT_TRUE(plain && hushed);
  for (CScientist *scientist : {static_cast<CScientist *>(hushed), plain}) {
    CTalkMonster::g_talkWaitTime = 0;
    messages.clear();
    scientist->Scream();
    EXPECT_EQ(SaidBy(scientist).size(), scientist == plain ? 1u : 0u);
  }
}

// Spawn flag 64 keeps a talker mute and apart: it never has leave to speak,
// raises no alarm when the player shoots it, counts only its kind as friends
// and is never an ordinary talker's nearest friend.
TEST_F(GnawTalkerTest, AFlag64TalkerIsMuteAndKeptApart) {
  Level();
  CScientist *mute = Scientist("0 0 0", "64");
  CScientist *other = Scientist("100 0 0", "64");
  CScientist *plain = Scientist("0 100 0");
  CScientist *witness = Scientist("0 -100 0");
  ASSERT_TRUE(mute && other && plain && witness);
  EXPECT_EQ(plain->FOkToSpeak(), 1);
  EXPECT_EQ(mute->FOkToSpeak(), 0);
  messages.clear();
  mute->Scream();
  mute->FIdleSpeak();
  EXPECT_TRUE(SaidBy(mute).empty());
  // So is a zombie guard: it has no leave to speak where a living one has.
  auto *zombieGuard = Placed<CZazezu>(monster_zazezu, "monster_zazezu", {{"origin", "-300 0 0"}, {"spawnflags", "64"}});
  auto *guard = Placed<CZazezu>(monster_zazezu, "monster_zazezu", {{"origin", "-300 200 0"}});
  ASSERT_TRUE(zombieGuard && guard);
  EXPECT_EQ(zombieGuard->FOkToSpeak(), 0);
  EXPECT_EQ(guard->FOkToSpeak(), 1);
  UTIL_Remove(zombieGuard);
  UTIL_Remove(guard);
  host.runFrame();

  // Friends (list 0 is the scientists): the mute one counts only its kind;
  // an ordinary talker's nearest friend is never one of them, even the
  // closest.
  std::vector<CBaseEntity *> friends;
  for (CBaseEntity *e = mute->EnumFriends(nullptr, 0, 0); e; e = mute->EnumFriends(e, 0, 0)) friends.push_back(e);
  EXPECT_EQ(friends, std::vector<CBaseEntity *>{other});
  EXPECT_EQ(plain->EnumFriends(nullptr, 0, 0), mute) << "ordinary talkers still list it";
  EXPECT_EQ(plain->FindNearestFriend(0), witness);
  UTIL_Remove(witness);
  host.runFrame();
  EXPECT_EQ(plain->FindNearestFriend(0), nullptr);

  // Shots from the player: at a mute one nobody is told to hold fire; at an
  // ordinary one its nearest friend is.
  witness = Scientist("0 -100 0");
  ASSERT_NE(witness, nullptr);
  mute->TakeDamage(player->pev, player->pev, 1, DMG_BULLET);
  EXPECT_FALSE(StopsShooting(witness));
  EXPECT_FALSE(StopsShooting(plain));
  plain->TakeDamage(player->pev, player->pev, 1, DMG_BULLET);
  EXPECT_TRUE(StopsShooting(witness));
}

// No scientist heals: not by choice, not on the heal event; the needle still
// comes out and goes back.
TEST_F(GnawTalkerTest, AScientistNeverHeals) {
  Level();
  CScientist *scientist = Scientist("60 0 0");
  ASSERT_NE(scientist, nullptr);
  player->pev->health = 10;
  player->pev->max_health = 100;
  scientist->m_hTargetEnt = player;
  scientist->m_healTime = 0;
  EXPECT_EQ(scientist->CanHeal(), 0);
  scientist->pev->body = 1;
  for (int event : {2, 1, 3}) {
    MonsterEvent_t e{event, nullptr};
    scientist->HandleAnimEvent(&e);
    EXPECT_EQ(scientist->pev->body, event == 3 ? 1 : 5) << event;
  }
  EXPECT_FLOAT_EQ(player->pev->health, 10);
}

// A scientist keeps the map's health; standing, sitting or dead the dark head
// takes the dark skin only in place of skin 0.
TEST_F(GnawTalkerTest, ScientistsKeepTheMapsHealthAndSkin) {
  Level();
  KeptSkill health(gSkillData.sk_scientist_health, 20);
  const struct {
    void (*factory)(entvars_t *);
    const char *classname, *body, *skin;
    int expected;
  } looks[] = {{monster_scientist, "monster_scientist", "2", "0", 1},
               {monster_scientist, "monster_scientist", "2", "3", 3},
               {monster_scientist, "monster_scientist", "1", "3", 3},
               {monster_scientist, "monster_scientist", "1", "0", 0},
               {monster_scientist_dead, "monster_scientist_dead", "2", "0", 1},
               {monster_scientist_dead, "monster_scientist_dead", "2", "2", 2},
               {monster_sitting_scientist, "monster_sitting_scientist", "2", "0", 1},
               {monster_sitting_scientist, "monster_sitting_scientist", "2", "2", 2}};
  for (const auto &c : looks) {
    SCOPED_TRACE(std::string(c.classname) + " " + c.body + " " + c.skin);
    auto *e = Placed<CBaseMonster>(c.factory, c.classname, {{"origin", "0 300 0"}, {"body", c.body}, {"skin", c.skin}});
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->pev->skin, c.expected);
    UTIL_Remove(e);
    host.runFrame();
  }
  auto *given = Placed<CScientist>(monster_scientist, "monster_scientist", {{"origin", "0 300 0"}, {"health", "200"}});
  CScientist *own = Scientist("0 -300 0");
  ASSERT_TRUE(given && own);
  EXPECT_FLOAT_EQ(given->pev->health, 200);
  EXPECT_FLOAT_EQ(own->pev->health, 20);
}

// --- civilians -----------------------------------------------------------------------------------

class GnawCivilianTest : public GnawTalkerTest {
 protected:
  void SetUp() override {
    GnawTalkerTest::SetUp();
    std::ifstream in(std::string(VT_SOURCE_DIR) + "/host/game/models/scientist.mdl.txt");
    std::stringstream text;
    text << in.rdbuf();
    vt::host::StudioModelDesc desc;
    std::string error;
    ASSERT_TRUE(vt::host::ParseStudioModelText(text.str(), &desc, &error)) << error;
    host.addStudioModel("models/civ.mdl", desc);
  }
  template <class T = CBaseMonster>
  T *Civilian(void (*factory)(entvars_t *), const char *classname,
              std::initializer_list<std::pair<const char *, const char *>> keys) {
    return Placed<T>(factory, classname, keys);
  }
};

// Every civilian wears the civilian's model and draws one of five heads when
// the map leaves the body at -1; a map's body and skin are kept.
TEST_F(GnawCivilianTest, CiviliansDrawAmongFiveHeadsAndKeepTheMapsBodyAndSkin) {
  Level();
  const struct {
    void (*factory)(entvars_t *);
    const char *classname;
  } kinds[] = {{brenn_civ, "brenn_civ"}, {brenn_civ_dead, "brenn_civ_dead"}, {brenn_civ_sit, "brenn_civ_sit"}};
  for (const auto &kind : kinds) {
    SCOPED_TRACE(kind.classname);
    std::set<int> heads;
    for (int i = 0; i < 40; ++i) {
      auto *civilian = Civilian(kind.factory, kind.classname, {{"origin", "0 300 0"}, {"body", "-1"}});
      ASSERT_NE(civilian, nullptr);
      heads.insert(civilian->pev->body);
      EXPECT_STREQ(STRING(civilian->pev->model), "models/civ.mdl");
      UTIL_Remove(civilian);
      host.runFrame();
    }
    EXPECT_EQ(heads, (std::set<int>{0, 1, 2, 3, 4}));
    auto *kept = Civilian(kind.factory, kind.classname, {{"origin", "0 300 0"}, {"body", "2"}, {"skin", "0"}});
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->pev->body, 2);
    EXPECT_EQ(kept->pev->skin, 0) << "no dark skin for the civilians' third head";
    UTIL_Remove(kept);
    host.runFrame();
  }
}

// A walking civilian keeps a map's health and follows the player when used;
// the sitting one always has 50.
TEST_F(GnawCivilianTest, ACivilianKeepsTheMapsHealthAndFollowsWhereTheSittingOneHasFifty) {
  Level();
  KeptSkill health(gSkillData.sk_scientist_health, 20);
  auto *given = Civilian<CBrennCivilian>(brenn_civ, "brenn_civ", {{"origin", "60 0 0"}, {"health", "200"}});
  auto *own = Civilian<CBrennCivilian>(brenn_civ, "brenn_civ", {{"origin", "0 -300 0"}});
  auto *seated = Civilian(brenn_civ_sit, "brenn_civ_sit", {{"origin", "0 300 0"}, {"health", "200"}});
  ASSERT_TRUE(given && own && seated);
  EXPECT_FLOAT_EQ(given->pev->health, 200);
  EXPECT_FLOAT_EQ(own->pev->health, 20);
  EXPECT_FLOAT_EQ(seated->pev->health, 50);
  EXPECT_EQ(given->m_afCapability, 0x7c0);
  given->Use(player, player, USE_TOGGLE, 0);
  EXPECT_TRUE(given->IsFollowing());
}

// A corpse whose pose its model lacks, or one outside the pose table, says
// so and still lies down as a corpse.
TEST_F(GnawCivilianTest, ACivilianCorpseOfABadPoseSaysSoAndStillLiesDown) {
  Level();
  vt::host::StudioModelDesc bare;
  host.addStudioModel("models/civ.mdl", bare);
  for (const char *pose : {"2", "7", "-1"}) {
    SCOPED_TRACE(pose);
    host.clearAlerts();
    auto *corpse = Civilian(brenn_civ_dead, "brenn_civ_dead", {{"origin", "0 300 0"}, {"pose", pose}});
    ASSERT_NE(corpse, nullptr);
    int reports = 0;
    for (const auto &alert : host.alerts()) reports += alert.text == "Dead civilian with bad pose\n";
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(corpse->pev->sequence, 0);
    EXPECT_EQ(corpse->pev->deadflag, DEAD_DEAD);
    UTIL_Remove(corpse);
    host.runFrame();
  }
}

// No talker counts a civilian among its friends.
TEST_F(GnawCivilianTest, NoTalkerCountsACivilianAsAFriend) {
  Level();
  CScientist *scientist = Scientist("0 0 0");
  auto *civilian = Civilian(brenn_civ, "brenn_civ", {{"origin", "60 0 0"}});
  ASSERT_TRUE(scientist && civilian);
  EXPECT_EQ(scientist->FindNearestFriend(0), nullptr);
  for (int list = 0; list < 3; ++list) EXPECT_EQ(scientist->EnumFriends(nullptr, list, 0), nullptr) << list;
}

}  // namespace

// The Quillary library on the older revision: its user messages, the
// "playmp3" command, its rules without busting, the seven item slots of the
// player and the weapon box, its weapon registry and magazine reloads.
#include <algorithm>
#include <map>
#include <string>

#include "arsenal.h"
#include "crossbow.h"
#include "egon.h"
#include "gauss.h"
#include "glock.h"
#include "ambience.h"
#include "dave.h"
#include "func_break.h"
#include "hornetgun.h"
#include "quillary_triggers.h"
#include "talkmonster.h"
#include "terrorist.h"
#include "torch.h"

#include "gamerules.h"
#include "player.h"
#include "quillary_player.h"
#include "sentences.h"
#include "skilldata.h"
#include "rule_sets.h"
#include "save_game.h"
#include "user_messages.h"
#include "weapons_fixture.h"

extern "C" void player(entvars_t *pev);
extern "C" void info_player_start(entvars_t *pev);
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
VT_FACTORY(weapon_snark)
VT_FACTORY(ammo_crossbow)
VT_FACTORY(weapon_sillyrocket)
VT_FACTORY(monster_terrorist)
VT_FACTORY(monster_human_sentry)
VT_FACTORY(monster_terrorist_dead)
VT_FACTORY(player_weaponstrip)
VT_FACTORY(weapon_torch)
VT_FACTORY(weapon_holster)
VT_FACTORY(light_spot2)
VT_FACTORY(wall_spot)
VT_FACTORY(player_freeze)
VT_FACTORY(trigger_mp3audio)
VT_FACTORY(trigger_startpatrol)
VT_FACTORY(env_random_shake)
VT_FACTORY(env_random_shooter)
VT_FACTORY(path_corner)
VT_FACTORY(monster_civilian)
VT_FACTORY(monster_female)
VT_FACTORY(monster_news)
VT_FACTORY(monster_dave)
VT_FACTORY(monster_furniture)
VT_FACTORY(monster_passable_furniture)
#undef VT_FACTORY

namespace {

// The level saved and loaded again as the engine does it; every entity
// must come back.
class QuillaryTest : public WeaponsTest {
 protected:
  ::testing::AssertionResult SaveAndLoad() {
    vt::host::SavedGame saved;
    std::string error;
    if (!vt::host::SaveGame(host, {}, &saved, &error)) return ::testing::AssertionFailure() << error;
    host.clearLevel();
    vt::host::RestoreReport report;
    if (!vt::host::RestoreGame(host, saved, {}, &report, &error)) return ::testing::AssertionFailure() << error;
    if (!report.refused.empty()) return ::testing::AssertionFailure() << report.refused.front();
    return ::testing::AssertionSuccess();
  }
};

TEST_F(QuillaryTest, MusicMessagesAreRegisteredBetweenTeamNamesAndStatusText) {
  Begin();
  std::vector<std::string> names;
  for (const auto &entry : messages.userMessages()) names.push_back(entry.second.first);
  const auto at = [&](const char *name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
  ASSERT_LT(at("TeamNames"), static_cast<long>(names.size()));
  EXPECT_EQ(at("PlayMP3"), at("TeamNames") + 1);
  EXPECT_EQ(at("StopMP3"), at("TeamNames") + 2);
  EXPECT_EQ(at("StatusText"), at("TeamNames") + 3);
  EXPECT_EQ(messages.userMessages().at(gmsgPlayMP3).second, -1);
  EXPECT_EQ(messages.userMessages().at(gmsgStopMP3).second, 0);
}

// The command's text goes to its sender as the track's name, empty without
// one, and cut to what the message holds.
TEST_F(QuillaryTest, PlayMp3SendsTheTrackToItsSender) {
  Begin();
  const std::string longName(400, 'x');
  const struct {
    std::string line;
    std::string track;
  } cases[] = {{"playmp3 rain.mp3", "rain.mp3"}, {"playmp3", ""}, {"playmp3 " + longName, longName.substr(0, 191)}};
  for (const auto &c : cases) {
    messages.clear();
    host.clientCommand(1, c.line);
    const auto sent = Named("PlayMP3");
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].fields.size(), 1u);
    EXPECT_EQ(sent[0].fields[0].text, c.track);
  }
}

TEST_F(QuillaryTest, BustingIsNeverInstalledAndDeathmatchSpawnsWithFiftyPistolRounds) {
  console.set("sv_busters", "1");
  StartLevel(1);
  AddSpot("info_player_deathmatch", "0 0 0");
  W_Precache();
  player = Connect(1, "ann");
  console.set("sv_busters", "0");
  EXPECT_EQ(dynamic_cast<CMultiplayBusters *>(g_pGameRules), nullptr);
  EXPECT_NE(dynamic_cast<CVeltaneMultiplay *>(g_pGameRules), nullptr);
  EXPECT_EQ(player->AmmoInventory(GetAmmoIndex("9mm")), 50) << "68 rounds against a limit of 50";
}

// A weapon of the seventh slot list comes back from a save in the player's
// hands and in a weapon box.
TEST_F(QuillaryTest, TheSeventhItemSlotIsSavedAndLoaded) {
  static_assert(MAX_ITEM_TYPES == 7 && MAX_PLAYER_ITEM_TYPES == 7);
  factories.insert({{"weapon_test2", weapon_test}, {"player", ::player}, {"info_player_start", ::info_player_start}});
  Begin();
  CTestWeapon::sInfo = TestInfo("weapon_test", 6, 20, 5, 5);  // slot 5 + 1: the seventh list
  auto *held = PickUp<CTestWeapon>("weapon_test");
  ASSERT_NE(held, nullptr);
  ASSERT_EQ(player->m_rgpPlayerItems[6], held);
  CTestWeapon::sInfo = TestInfo("weapon_test2", 7, 20, 5, 5);
  auto *boxed = Spawned<CTestWeapon>("weapon_test");
  auto *box = Spawned<CWeaponBox>("weaponbox");
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->PackWeapon(boxed));
  ASSERT_EQ(box->m_rgpPlayerItems[6], boxed);
  const int boxSlot = box->entindex();

  ASSERT_TRUE(SaveAndLoad());
  auto *restoredPlayer = static_cast<CBasePlayer *>(CBaseEntity::Instance(host.edict(1)));
  ASSERT_NE(restoredPlayer, nullptr);
  ASSERT_NE(restoredPlayer->m_rgpPlayerItems[6], nullptr);
  EXPECT_STREQ(STRING(restoredPlayer->m_rgpPlayerItems[6]->pev->classname), "weapon_test");
  auto *restoredBox = static_cast<CWeaponBox *>(CBaseEntity::Instance(host.edict(boxSlot)));
  ASSERT_NE(restoredBox, nullptr);
  ASSERT_NE(restoredBox->m_rgpPlayerItems[6], nullptr);
  EXPECT_STREQ(STRING(restoredBox->m_rgpPlayerItems[6]->pev->classname), "weapon_test2");
}

// Every weapon and item of the library's precache, as its factories make them.
class QuillaryWeaponsTest : public QuillaryTest {
 protected:
  void SetUp() override {
    QuillaryTest::SetUp();
    factories.insert({{"item_suit", item_suit}, {"item_healthkit", item_healthkit}, {"item_battery", item_battery},
                      {"item_antidote", item_antidote}, {"item_security", item_security},
                      {"item_longjump", item_longjump}});
    factories.insert({{"weapon_shotgun", weapon_shotgun}, {"ammo_buckshot", ammo_buckshot},
                      {"weapon_9mmAR", weapon_9mmAR}, {"ammo_9mmAR", ammo_9mmAR}, {"ammo_ARgrenades", ammo_ARgrenades},
                      {"ammo_9mmbox", ammo_9mmbox}, {"weapon_357", weapon_357}, {"ammo_357", ammo_357},
                      {"weapon_gauss", weapon_gauss}, {"ammo_gaussclip", ammo_gaussclip},
                      {"weapon_sillyrocket", weapon_sillyrocket}, {"ammo_rpgclip", ammo_rpgclip},
                      {"ammo_crossbow", ammo_crossbow}, {"weapon_egon", weapon_egon}, {"weapon_snark", weapon_snark}});
  }

  // The thrown magazines sent since the last clear.
  std::vector<vt::host::DecodedMessage> Magazines(int model) const {
    std::vector<vt::host::DecodedMessage> out;
    for (const auto &message : messages.messages) {
      if (message.type != vt::host::kTempEntityMessageType) continue;
      const auto decoded = messages.decode(message);
      if (decoded.name == "model" && decoded.integer("model") == model) out.push_back(decoded);
    }
    return out;
  }
};

TEST_F(QuillaryWeaponsTest, PrecacheRegistersThirteenAmmunitionTypesInOrderAndQuillarysDescriptions) {
  Begin();
  const char *const expected[] = {"buckshot", "9mm",       "akmm",           "ARgrenades",   "357",
                                  "uranium",  "rockets",   "bolts",          "Trip Mine",    "Satchel Charge",
                                  "Hand Grenade", "Snarks", "Hornets"};
  for (int i = 0; i < 13; ++i) {
    ASSERT_NE(CBasePlayerItem::AmmoInfoArray[i + 1].name, nullptr) << i + 1;
    EXPECT_STREQ(CBasePlayerItem::AmmoInfoArray[i + 1].name, expected[i]) << i + 1;
  }
  EXPECT_EQ(CBasePlayerItem::AmmoInfoArray[14].name, nullptr);

  const struct {
    int id;
    const char *className;
    int slot, position;
    const char *ammo;
    int max, clip, flags;
  } rows[] = {
      {1, "weapon_crowbar", 0, 3, nullptr, -1, -1, 0},   {2, "weapon_9mmhandgun", 0, 4, "9mm", 50, 17, 0},
      {4, "weapon_9mmAR", 0, 5, "akmm", 150, 40, 0},     {7, "weapon_shotgun", 0, 6, "buckshot", 125, 2, 0},
      {8, "weapon_sillyrocket", 3, 0, "rockets", 5, 1, 32}, {16, "weapon_357", 1, 1, "357", 36, 6, 0},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.className);
    const ItemInfo &info = CBasePlayerItem::ItemInfoArray[row.id];
    EXPECT_STREQ(info.className, row.className);
    EXPECT_EQ(info.id, row.id);
    EXPECT_EQ(info.slot, row.slot);
    EXPECT_EQ(info.position, row.position);
    if (row.ammo) {
      EXPECT_STREQ(info.primaryAmmoName, row.ammo);
    } else {
      EXPECT_EQ(info.primaryAmmoName, nullptr);
    }
    EXPECT_EQ(info.primaryAmmoMax, row.max);
    EXPECT_EQ(info.clipSize, row.clip);
    EXPECT_EQ(info.flags, row.flags);
  }
  EXPECT_EQ(CBasePlayerItem::ItemInfoArray[5].className, nullptr);
  EXPECT_NE(std::find(host.models.begin(), host.models.end(), "models/w_grenade.mdl"), host.models.end());
  auto *revolver = PickUp<CPython>("weapon_357");
  ASSERT_NE(revolver, nullptr);
  EXPECT_EQ(revolver->m_iId, 16);
  EXPECT_TRUE(player->pev->weapons & (1 << 16));
}

// A reload throws the old magazine with what was left in it: the new one is
// full, or holds all that is carried.
TEST_F(QuillaryWeaponsTest, AMagazineReloadThrowsAwayTheRoundsLeftInTheClip) {
  Begin();
  Floor();
  auto *pistol = PickUp<CGlock>("weapon_9mmhandgun");
  auto *rifle = PickUp<CMP5>("weapon_9mmAR");
  ASSERT_NE(pistol, nullptr);
  ASSERT_NE(rifle, nullptr);
  const struct {
    CBasePlayerWeapon *weapon;
    int magazine, clip, reserve, clipAfter, reserveAfter;
  } cases[] = {
      {pistol, g_engfuncs.model_index("models/w_9mmclip.mdl"), 5, 30, 17, 13},
      {pistol, g_engfuncs.model_index("models/w_9mmclip.mdl"), 5, 10, 10, 0},
      {rifle, g_engfuncs.model_index("models/w_akclip.mdl"), 39, 1, 1, 0},
  };
  ASSERT_GT(cases[0].magazine, 0);
  ASSERT_GT(cases[2].magazine, 0);
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(STRING(c.weapon->pev->classname)) + " " + std::to_string(c.clip) + "+" +
                 std::to_string(c.reserve));
    player->SelectItem(STRING(c.weapon->pev->classname));
    ASSERT_EQ(player->m_pActiveItem, c.weapon);
    Steps(20, 0);
    c.weapon->m_iClip = c.clip;
    player->m_rgAmmo[c.weapon->m_iPrimaryAmmoType] = c.reserve;
    messages.clear();
    Step(IN_RELOAD);
    Step(0);
    const auto thrown = Magazines(c.magazine);
    ASSERT_EQ(thrown.size(), 1u);
    EXPECT_EQ(thrown[0].integer("life"), 149);
    EXPECT_EQ(thrown[0].integer("sound"), 1);
    Steps(20, 0);
    EXPECT_EQ(c.weapon->m_iClip, c.clipAfter);
    EXPECT_EQ(player->m_rgAmmo[c.weapon->m_iPrimaryAmmoType], c.reserveAfter);
  }
}

// An AK47 found in single player brings 1 to 37 rounds.
TEST_F(QuillaryWeaponsTest, AnAK47FoundInSinglePlayerBringsOneTo37Rounds) {
  Begin();
  int fewest = 100, most = 0;
  for (int i = 0; i < 400; ++i) {
    auto *found = Spawned<CMP5>("weapon_9mmAR");
    ASSERT_NE(found, nullptr);
    fewest = std::min(fewest, found->m_iDefaultAmmo);
    most = std::max(most, found->m_iDefaultAmmo);
    host.freeEntity(found->edict());
  }
  EXPECT_EQ(fewest, 1);
  EXPECT_EQ(most, 37);
}

// The AK47 has no launcher: in multiplayer an empty one with rifle grenades
// left is put away for the next weapon that can fire.
TEST_F(QuillaryWeaponsTest, AnEmptyAK47IsPutAwayThoughRifleGrenadesAreLeft) {
  Begin(1);
  Floor();
  auto *pistol = PickUp<CGlock>("weapon_9mmhandgun");
  auto *rifle = PickUp<CMP5>("weapon_9mmAR");
  ASSERT_TRUE(pistol && rifle);
  player->SelectItem("weapon_9mmAR");
  ASSERT_EQ(player->m_pActiveItem, rifle);
  Steps(20, 0);
  rifle->m_iClip = 0;
  player->m_rgAmmo[rifle->m_iPrimaryAmmoType] = 0;
  player->m_rgAmmo[GetAmmoIndex("ARgrenades")] = 5;
  EXPECT_EQ(rifle->SecondaryAmmoIndex(), -1);
  Steps(30, 0);
  EXPECT_EQ(player->m_pActiveItem, pistol);
}

// Holding the trigger fires the pistol once; the secondary attack does
// nothing; putting the pistol away mid-reload leaves the clip unfilled.
TEST_F(QuillaryWeaponsTest, ThePistolFiresOncePerPressAndAHolsteredReloadStaysEmpty) {
  Begin();
  Floor();
  auto *pistol = PickUp<CGlock>("weapon_9mmhandgun");
  ASSERT_NE(pistol, nullptr);
  Steps(20, 0);
  pistol->m_iClip = 10;
  Steps(10, IN_ATTACK);
  EXPECT_EQ(pistol->m_iClip, 9);
  Step(0);
  Steps(3, IN_ATTACK);
  EXPECT_EQ(pistol->m_iClip, 8);
  Steps(5, 0);
  Steps(10, IN_ATTACK2);
  EXPECT_EQ(pistol->m_iClip, 8);

  player->m_rgAmmo[pistol->m_iPrimaryAmmoType] = 30;
  Steps(5, 0);
  Step(IN_RELOAD);
  ASSERT_TRUE(pistol->m_fReloading);
  messages.clear();
  pistol->Holster();
  EXPECT_FALSE(pistol->m_fReloading);
  EXPECT_FLOAT_EQ(player->m_flNextAttack, gpGlobals->time + 0.5f);
  const auto holster = Named("weapon animation");
  ASSERT_EQ(holster.size(), 1u);
  EXPECT_EQ(holster[0].integer("sequence"), 8);
  Steps(30, 0);
  EXPECT_EQ(pistol->m_iClip, 8);
  EXPECT_EQ(player->m_rgAmmo[pistol->m_iPrimaryAmmoType], 30);
}

// Half a second after a throw the next grenade is drawn (animation 7); the
// last one thrown leaves the hands empty.
TEST_F(QuillaryWeaponsTest, AThrownGrenadeIsFollowedByTheNextAndTheLastRetiresTheWeapon) {
  Begin();
  Floor();
  auto *grenade = PickUp<CHandGrenade>("weapon_handgrenade");
  ASSERT_NE(grenade, nullptr);
  player->SelectItem("weapon_handgrenade");
  ASSERT_EQ(player->m_pActiveItem, grenade);
  Steps(20, 0);
  const int type = grenade->m_iPrimaryAmmoType;
  player->m_rgAmmo[type] = 2;
  for (int left : {1, 0}) {
    SCOPED_TRACE(left);
    messages.clear();
    Steps(3, IN_ATTACK);
    int frames = 0;
    while (player->m_rgAmmo[type] != left && frames++ < 20) Step(0);
    ASSERT_EQ(player->m_rgAmmo[type], left) << "thrown after the release";
    EXPECT_NEAR(grenade->m_flNextPrimaryAttack, gpGlobals->time + 0.5f, 0.01f);
    EXPECT_NEAR(grenade->m_flTimeWeaponIdle, gpGlobals->time + 0.5f, 0.01f);
    EXPECT_EQ(grenade->m_flStartThrow, 0);
    Steps(10, 0);
    std::vector<int64_t> anims;
    for (const auto &anim : Named("weapon animation")) anims.push_back(anim.integer("sequence"));
    if (left) {
      EXPECT_EQ(anims.back(), 7) << "the next grenade drawn";
      EXPECT_EQ(grenade->m_flReleaseThrow, -1);
      EXPECT_EQ(player->m_pActiveItem, grenade);
    } else {
      EXPECT_NE(player->m_pActiveItem, grenade) << "the last one retires the weapon";
    }
  }
  EXPECT_EQ(All("grenade").size(), 2u);
}

// A box of AK47 rounds fills up to 50 carried; with 50 it stays on the
// ground. The clip of the AK47 gives 40 of 150.
TEST_F(QuillaryWeaponsTest, AmmunitionPickupsFillAkmmToTheirOwnLimits) {
  Begin();
  const int akmm = GetAmmoIndex("akmm");
  ASSERT_GT(akmm, 0);
  player->m_rgAmmo[akmm] = 20;
  PickUp<CBaseEntity>("ammo_9mmbox");
  EXPECT_EQ(player->m_rgAmmo[akmm], 50);
  CBaseEntity *left = PickUp<CBaseEntity>("ammo_9mmbox");
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(player->m_rgAmmo[akmm], 50);
  EXPECT_FALSE(left->pev->flags & FL_KILLME) << "refused, it stays where it is";
  EXPECT_EQ(left->pev->solid, SOLID_TRIGGER);
  player->m_rgAmmo[akmm] = 120;
  PickUp<CBaseEntity>("ammo_9mmAR");
  EXPECT_EQ(player->m_rgAmmo[akmm], 150);
}

// The suit is taken once and says nothing; a second one stays.
TEST_F(QuillaryWeaponsTest, TheSuitIsTakenOnceAndSilently) {
  Begin();
  player->pev->weapons &= ~(1 << 31);
  messages.clear();
  PickUp<CBaseEntity>("item_suit");
  EXPECT_TRUE(player->HasSuit());
  for (const auto &sound : messages.sounds) EXPECT_TRUE(sound.sentence.empty()) << sound.sentence;
  CBaseEntity *second = PickUp<CBaseEntity>("item_suit");
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(second->pev->flags & FL_KILLME);
}

// Terrorists and sentries, spawned with the map's keys.
class TerroristTest : public QuillaryWeaponsTest {
 protected:
  void SetUp() override {
    QuillaryWeaponsTest::SetUp();
    factories.insert({{"monster_terrorist", monster_terrorist}, {"monster_human_sentry", monster_human_sentry},
                      {"monster_terrorist_dead", monster_terrorist_dead}, {"player", ::player},
                      {"info_player_start", ::info_player_start}});
  }

  CTerrorist *Place(const char *classname, const std::vector<std::pair<const char *, const char *>> &keys = {}) {
    edict_t *e = host.createNamedEntity(classname);
    if (!e) return nullptr;
    e->v.origin = Vector(256, 0, 0);
    for (const auto &key : keys) {
      KeyValueData kvd{classname, key.first, key.second, 0};
      host.game().DispatchKeyValue(e, &kvd);
    }
    host.game().DispatchSpawn(e);
    return static_cast<CTerrorist *>(CBaseEntity::Instance(e));
  }

  // The damage a hit on `group` hands on to the monster's hit handling.
  float Hit(CTerrorist *terrorist, int group, float damage, int bits = DMG_BULLET) {
    ClearMultiDamage();
    TraceResult tr{};
    tr.hit_group = group;
    tr.end_position = terrorist->pev->origin;
    terrorist->TraceAttack(player->pev, damage, Vector(1, 0, 0), &tr, bits);
    return gMultiDamage.total;
  }
};

// A terrorist placed with the launcher alone keeps no weapon bit and the
// rifle's clip: his first round is then the shotgun volley, and the gun he
// drops is the AK47.
TEST_F(TerroristTest, ALauncherOnlyTerroristFiresTheVolleyAndDropsTheRifle) {
  Begin();
  CTerrorist *terrorist = Place("monster_terrorist", {{"weapons", "4"}});
  ASSERT_NE(terrorist, nullptr);
  EXPECT_EQ(terrorist->pev->weapons, 0);
  EXPECT_EQ(terrorist->m_cClipSize, 36);
  EXPECT_FALSE(terrorist->IsHumanSentry());
  EXPECT_TRUE(terrorist->HasWeapon());
  messages.clear();
  MonsterEvent_t burst{4, nullptr};
  terrorist->HandleAnimEvent(&burst);
  const auto samples = Samples();
  EXPECT_NE(std::find(samples.begin(), samples.end(), "weapons/sbarrel1.wav"), samples.end());

  MonsterEvent_t drop{11, nullptr};
  terrorist->HandleAnimEvent(&drop);
  terrorist->HandleAnimEvent(&drop);
  EXPECT_FALSE(terrorist->HasWeapon());
  EXPECT_EQ(All("weapon_9mmAR").size(), 1u);
  EXPECT_TRUE(All("weapon_shotgun").empty());
}

// A dead terrorist's "body" key: 0 and 1 lay him with his gun, 2 and 3
// without; either way the plain skin and body.
TEST_F(TerroristTest, ADeadTerroristsBodyKeyChoosesHisGun) {
  vt::host::StudioModelDesc model;
  model.body_parts = {{1, 1}, {3, 1}};  // the body, then the gun: rifle, shotgun, none
  host.addStudioModel("models/terrorist.mdl", model);
  Begin();
  const struct {
    const char *body;
    int gun;
  } cases[] = {{"0", 0}, {"1", 0}, {"2", 2}, {"3", 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.body);
    edict_t *e = host.createNamedEntity("monster_terrorist_dead");
    ASSERT_NE(e, nullptr);
    KeyValueData kvd{"monster_terrorist_dead", "body", c.body, 0};
    host.game().DispatchKeyValue(e, &kvd);
    host.game().DispatchSpawn(e);
    auto *corpse = static_cast<CBaseMonster *>(CBaseEntity::Instance(e));
    ASSERT_NE(corpse, nullptr);
    EXPECT_EQ(corpse->GetBodygroup(1), c.gun);
    EXPECT_EQ(corpse->pev->skin, 0);
    UTIL_Remove(corpse);
  }
}

// A hit in the right arm loses 20 points but hands on at least 10, and
// knocks the gun away once; a sentry's arm takes the hit as it lands. Clubs
// count double, the helmet's group five times.
TEST_F(TerroristTest, ArmHitsDisarmATerroristButNotASentry) {
  Begin();
  CTerrorist *terrorist = Place("monster_terrorist");
  CTerrorist *sentry = Place("monster_human_sentry");
  ASSERT_NE(terrorist, nullptr);
  ASSERT_NE(sentry, nullptr);
  EXPECT_TRUE(sentry->IsHumanSentry());
  const struct {
    float damage, handedOn;
  } arm[] = {{8, 10}, {30, 10}, {50, 30}};
  for (const auto &c : arm) EXPECT_FLOAT_EQ(Hit(terrorist, HITGROUP_RIGHTARM, c.damage), c.handedOn) << c.damage;
  EXPECT_FALSE(terrorist->HasWeapon());
  EXPECT_FALSE(terrorist->m_afCapability & CAP_RANGE_ATTACK1);
  EXPECT_EQ(All("weapon_9mmAR").size(), 1u) << "the gun falls at the first arm hit only";
  EXPECT_FLOAT_EQ(Hit(terrorist, 11, 4), Hit(terrorist, HITGROUP_HEAD, 20));
  EXPECT_FLOAT_EQ(Hit(terrorist, HITGROUP_CHEST, 4, DMG_CLUB), 8);

  EXPECT_FLOAT_EQ(Hit(sentry, HITGROUP_RIGHTARM, 8), 8);
  EXPECT_TRUE(sentry->HasWeapon());
  EXPECT_EQ(All("weapon_9mmAR").size(), 1u);
}

// A sentry asked to take cover faces the enemy; an unarmed terrorist asked
// to shoot takes cover; both are saved and loaded with their own fields.
TEST_F(TerroristTest, SentriesHoldTheirPostAndUnarmedTerroristsTakeCover) {
  Begin();
  CTerrorist *terrorist = Place("monster_terrorist", {{"weapons", "8"}});
  CTerrorist *sentry = Place("monster_human_sentry");
  ASSERT_NE(terrorist, nullptr);
  ASSERT_NE(sentry, nullptr);
  EXPECT_EQ(terrorist->m_cClipSize, 2);
  const Schedule_t *face = sentry->GetScheduleOfType(SCHEDULE_TAKE_COVER_FROM_ENEMY);
  ASSERT_NE(face, nullptr);
  for (int i = 0; i < face->cTasks; ++i)
    EXPECT_NE(face->pTasklist[i].iTask, TASK_FIND_COVER_FROM_ENEMY) << face->pName;
  EXPECT_STREQ(sentry->GetScheduleOfType(44)->pName, "Grunt Combat Fail");

  const Schedule_t *armed = terrorist->GetScheduleOfType(SCHEDULE_RANGE_ATTACK1);
  ASSERT_NE(armed, nullptr);
  EXPECT_NE(std::string(armed->pName).find("Range Attack1"), std::string::npos);
  terrorist->DropWeapon(Vector(0, 0, 0), Vector(0, 0, 0));
  EXPECT_STREQ(terrorist->GetScheduleOfType(SCHEDULE_RANGE_ATTACK1)->pName, "TakeCover");
  EXPECT_EQ(All("weapon_shotgun").size(), 1u);

  const int terroristSlot = terrorist->entindex(), sentrySlot = sentry->entindex();
  ASSERT_TRUE(SaveAndLoad());
  auto *loaded = static_cast<CTerrorist *>(CBaseEntity::Instance(host.edict(terroristSlot)));
  auto *loadedSentry = static_cast<CTerrorist *>(CBaseEntity::Instance(host.edict(sentrySlot)));
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loadedSentry, nullptr);
  EXPECT_FALSE(loaded->HasWeapon());
  EXPECT_FALSE(loaded->IsHumanSentry());
  EXPECT_TRUE(loadedSentry->IsHumanSentry());
  EXPECT_TRUE(loadedSentry->HasWeapon());
}

// Gibbed with his gun, a terrorist flings it once.
TEST_F(TerroristTest, AGibbedTerroristFlingsHisGunOnce) {
  Begin();
  CTerrorist *terrorist = Place("monster_terrorist");
  ASSERT_NE(terrorist, nullptr);
  terrorist->GibMonster();
  const auto guns = All("weapon_9mmAR");
  ASSERT_EQ(guns.size(), 1u);
  EXPECT_GE(guns[0]->pev->velocity.z, 200);
  EXPECT_FALSE(terrorist->HasWeapon());
}

// The player who tires, as the engine drives him: a command and a frame at a
// time.
class QuillaryPlayerTest : public QuillaryWeaponsTest {
 protected:
  void Impulse(int impulse) {
    usercmd_s cmd{};
    cmd.msec = 100;
    cmd.impulse = static_cast<unsigned char>(impulse);
    host.globals().frame_time = 0.1f;
    host.runCommand(1, cmd);
    host.runFrame();
  }
  int Breaths() const {
    int count = 0;
    for (const auto &sound : messages.sounds) count += sound.group == "HEV_BREATHE";
    return count;
  }
};

// Running costs 4 a second from the first moving frame: the 25th tick finds
// nothing left, plays the breathing and leaves 16. Standing wins 8 a tick, up
// to 100; holding back alone neither tires nor rests.
TEST_F(QuillaryPlayerTest, RunningTiresOncePerSecondAndRestRecoversOncePerTick) {
  host.files.addFile("sound/sentences.txt", "HEV_BREATHE0 breath\nHEV_BREATHE1 gasp\n");
  SENTENCEG_Init();
  console.set("suitvolume", "0.25");
  messages.useSentenceFile(&host.files);
  Begin();
  Floor();
  Steps(5, 0);
  BreathOf(player).stamina = 100;
  BreathOf(player).nextTick = BreathOf(player).breathTime = 0;
  messages.clear();
  // Each change of the count is a tick: a second apart, from the first frame.
  std::vector<float> ticks;
  int last = BreathOf(player).stamina;
  for (int i = 0; i < 400 && Breaths() == 0; ++i) {
    Step(IN_FORWARD);
    if (BreathOf(player).stamina != last) ticks.push_back(gpGlobals->time);
    if (ticks.size() == 24) {
      EXPECT_EQ(BreathOf(player).stamina, 4);
    }
    last = BreathOf(player).stamina;
  }
  ASSERT_EQ(ticks.size(), 25u) << "the breathing comes with the 25th tick";
  EXPECT_EQ(Breaths(), 1);
  EXPECT_EQ(BreathOf(player).stamina, 16);
  for (size_t i = 1; i < ticks.size(); ++i) {
    EXPECT_GE(ticks[i] - ticks[i - 1], 0.99f);
    EXPECT_LE(ticks[i] - ticks[i - 1], 1.11f);
  }

  Steps(20, IN_BACK);
  EXPECT_EQ(BreathOf(player).stamina, 16);
  BreathOf(player).stamina = 50;
  BreathOf(player).nextTick = 0;
  Steps(35, 0);
  EXPECT_EQ(BreathOf(player).stamina, 82) << "four ticks in 3.4 s";
  Steps(50, 0);
  EXPECT_EQ(BreathOf(player).stamina, 100);
}

// The stamina step leaves the rest of the pre-think to run: a running player
// who falls 500 units still lands hard.
TEST_F(QuillaryPlayerTest, ARunningPlayerWhoFallsTakesFallDamage) {
  Begin();
  Floor();
  Steps(5, 0);
  BreathOf(player).stamina = 60;
  BreathOf(player).nextTick = gpGlobals->time + 0.5f;  // mid-tick: the step has nothing to do
  UTIL_SetOrigin(player->pev, Vector(0, 0, 500));
  player->pev->flags &= ~FL_ONGROUND;
  const float health = player->pev->health;
  Steps(30, IN_FORWARD);
  EXPECT_TRUE(player->pev->flags & FL_ONGROUND);
  EXPECT_LT(player->pev->health, health);
}

// Impulse 100 has no flashlight to switch and no logo to spray; the cheats
// hand out the two sets; the player runs at 200 and dies into white.
TEST_F(QuillaryPlayerTest, ImpulsesCheatSetsSpeedAndTheWhiteDeath) {
  Begin();
  Floor();
  Steps(5, 0);
  EXPECT_FLOAT_EQ(player->pev->client_max_speed, 200);
  player->pev->weapons |= 1 << 31;
  player->m_flNextSprayTime = 0;
  messages.clear();
  Impulse(100);
  EXPECT_TRUE(Named("Flashlight").empty());
  EXPECT_FALSE(player->pev->effects & EF_DIMLIGHT);
  EXPECT_TRUE(All("spraycan").empty());

  console.set("sv_cheats", "1");
  Impulse(101);
  Steps(10, 0);  // the weapon drawn holds the next impulse back
  // By id: the crowbar, pistol, AK47 and shotgun; then the revolver,
  // crossbow, launcher, gauss and egon.
  for (int id : {1, 2, 4, 7}) EXPECT_TRUE(player->HasPlayerItemFromID(id)) << id;
  EXPECT_FALSE(player->HasPlayerItemFromID(16));
  Impulse(102);
  for (int id : {16, 6, 8, 9, 10}) EXPECT_TRUE(player->HasPlayerItemFromID(id)) << id;
  EXPECT_TRUE(All("gib").empty());
  console.set("sv_cheats", "0");

  messages.clear();
  player->TakeDamage(player->pev, player->pev, 500, DMG_GENERIC);
  const auto &fades = messages.screenFades[1];
  ASSERT_EQ(fades.size(), 1u);
  EXPECT_EQ(fades[0].r + fades[0].g + fades[0].b, 3 * 255);
  EXPECT_FLOAT_EQ(fades[0].duration, 6);
  EXPECT_FLOAT_EQ(fades[0].holdTime, 15);
  EXPECT_EQ(fades[0].flags, 1);
}

// The suit never speaks: damage and the suit's reports queue nothing.
TEST_F(QuillaryPlayerTest, TheSuitQueuesNoReports) {
  Begin();
  player->pev->weapons |= 1 << 31;
  player->SetSuitUpdate("!HEV_DMG4", 0, 0);
  for (int entry : player->m_rgSuitPlayList) EXPECT_EQ(entry, 0);
}

// One strip on one level takes the suit too.
TEST_F(QuillaryPlayerTest, TheStripOfF16aTakesTheSuit) {
  factories.insert({{"player_weaponstrip", player_weaponstrip}});
  const struct {
    const char *map, *name;
    bool suitLeft;
  } cases[] = {{"f16a", "strip", false}, {"f16a", "other", true}, {"testmap", "strip", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.map) + " " + c.name);
    Begin();
    gpGlobals->map_name = host.allocString(c.map);
    player->pev->weapons |= 1 << 31;
    edict_t *e = host.createNamedEntity("player_weaponstrip");
    ASSERT_NE(e, nullptr);
    KeyValueData kvd{"player_weaponstrip", "targetname", c.name, 0};
    host.game().DispatchKeyValue(e, &kvd);
    host.game().DispatchSpawn(e);
    host.game().DispatchUse(e, player->edict());
    EXPECT_EQ(player->HasSuit() != 0, c.suitLeft);
    host.disconnectClient(1);
  }
}

// The hand torch and the empty hands, as the player carries them.
class QuillaryTorchTest : public QuillaryWeaponsTest {
 protected:
  void SetUp() override {
    QuillaryWeaponsTest::SetUp();
    factories.insert({{"weapon_torch", weapon_torch}, {"weapon_holster", weapon_holster},
                      {"light_spot2", light_spot2}, {"wall_spot", wall_spot}, {"player", ::player},
                      {"info_player_start", ::info_player_start}});
  }
};

// The library's triggers and ambience, placed with their map keys.
class QuillaryTriggerTest : public QuillaryWeaponsTest {
 protected:
  void SetUp() override {
    QuillaryWeaponsTest::SetUp();
    factories.insert({{"player_freeze", player_freeze}, {"trigger_mp3audio", trigger_mp3audio},
                      {"trigger_startpatrol", trigger_startpatrol}, {"env_random_shake", env_random_shake},
                      {"env_random_shooter", env_random_shooter}, {"path_corner", path_corner},
                      {"monster_terrorist", monster_terrorist}, {"monster_civilian", monster_civilian},
                      {"monster_female", monster_female}, {"monster_news", monster_news}, {"monster_dave", monster_dave},
                      {"monster_furniture", monster_furniture},
                      {"monster_passable_furniture", monster_passable_furniture},
                      {"player", ::player},
                      {"info_player_start", ::info_player_start}});
  }

  edict_t *Make(const char *classname, const std::vector<std::pair<const char *, const char *>> &keys = {},
                int spawnflags = 0) {
    edict_t *e = host.createNamedEntity(classname);
    if (!e) return nullptr;
    for (const auto &key : keys) {
      KeyValueData kvd{classname, key.first, key.second, 0};
      host.game().DispatchKeyValue(e, &kvd);
    }
    e->v.spawnflags = spawnflags;
    host.game().DispatchSpawn(e);
    return e;
  }
};

// The hand torch: one press switches it once; its light follows the aim in
// the frames without an attack held.
TEST_F(QuillaryTorchTest, OnePressSwitchesTheTorchAndItsLightFollowsTheAim) {
  Begin();
  Floor();
  auto *torch = PickUp<CTorch>("weapon_torch");
  ASSERT_NE(torch, nullptr);
  player->SelectItem("weapon_torch");
  ASSERT_EQ(player->m_pActiveItem, torch);
  Steps(10, 0);
  Steps(10, IN_ATTACK);
  EXPECT_TRUE(torch->m_fIsOn) << "switched once, however long the press";
  EXPECT_TRUE(All("light_spot2").empty()) << "no idle frame yet";
  Step(0);
  Step(0);
  ASSERT_EQ(All("light_spot2").size(), 1u);
  ASSERT_EQ(All("wall_spot").size(), 1u);
  CBaseEntity *wall = All("wall_spot")[0];
  const Vector gun = player->GetGunPosition();
  EXPECT_NEAR((wall->pev->origin - gun).Length(), 250, 1) << "nothing within reach";
  EXPECT_FALSE(wall->pev->effects & EF_NODRAW);

  Steps(5, IN_ATTACK);
  EXPECT_FALSE(torch->m_fIsOn);
  EXPECT_TRUE(wall->pev->effects & EF_NODRAW);
  EXPECT_TRUE(All("light_spot2")[0]->pev->effects & EF_NODRAW);
  EXPECT_FALSE(All("light_spot2")[0]->pev->effects & EF_DIMLIGHT);
}

// Put away while on, the torch goes off; put away with the button still
// held it stays on, but its light is hidden either way. A loaded torch that
// was on makes new sprites in its first idle frame.
TEST_F(QuillaryTorchTest, APutAwayTorchCastsNoLightAndALoadedOneMakesItsSpotsAgain) {
  Begin();
  Floor();
  auto *torch = PickUp<CTorch>("weapon_torch");
  ASSERT_NE(torch, nullptr);
  player->SelectItem("weapon_torch");
  Steps(10, 0);
  Step(IN_ATTACK);
  Steps(3, 0);
  ASSERT_TRUE(torch->m_fIsOn);
  ASSERT_EQ(All("wall_spot").size(), 1u);
  player->m_afButtonLast = IN_ATTACK;
  torch->Holster();
  EXPECT_TRUE(torch->m_fIsOn) << "the button was held: no switch";
  EXPECT_TRUE(All("wall_spot")[0]->pev->effects & EF_NODRAW);
  EXPECT_TRUE(All("light_spot2")[0]->pev->effects & EF_NODRAW);

  const int slot = torch->entindex();
  ASSERT_TRUE(SaveAndLoad());
  auto *loaded = static_cast<CTorch *>(CBaseEntity::Instance(host.edict(slot)));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->m_fIsOn);
  EXPECT_EQ(static_cast<CBaseEntity *>(loaded->m_pWallSpot), nullptr);
  EXPECT_TRUE(All("wall_spot").empty()) << "the sprites are never saved";
  player = static_cast<CBasePlayer *>(CBaseEntity::Instance(host.edict(1)));
  loaded->m_pPlayer = player;
  loaded->UpdateSpot();
  EXPECT_EQ(All("wall_spot").size(), 1u);
  EXPECT_EQ(All("light_spot2").size(), 1u);
}

// A torch left on by a player who dies casts no light.
TEST_F(QuillaryTorchTest, ADeadPlayersTorchCastsNoLight) {
  Begin();
  Floor();
  auto *torch = PickUp<CTorch>("weapon_torch");
  ASSERT_NE(torch, nullptr);
  player->SelectItem("weapon_torch");
  Steps(10, 0);
  Step(IN_ATTACK);
  Steps(3, 0);
  ASSERT_TRUE(torch->m_fIsOn);
  ASSERT_EQ(All("wall_spot").size(), 1u);
  ASSERT_FALSE(All("wall_spot")[0]->pev->effects & EF_NODRAW);
  player->TakeDamage(player->pev, player->pev, 500, DMG_GENERIC);
  ASSERT_FALSE(player->IsAlive());
  for (CBaseEntity *spot : All("wall_spot")) EXPECT_TRUE(spot->pev->effects & EF_NODRAW);
  for (CBaseEntity *glow : All("light_spot2")) {
    EXPECT_TRUE(glow->pev->effects & EF_NODRAW);
    EXPECT_FALSE(glow->pev->effects & EF_DIMLIGHT);
  }
}

// The freeze acts only when the use would change its state; a non-player's
// use reaches the first client.
TEST_F(QuillaryTriggerTest, TheFreezeActsOnlyWhenItsStateChanges) {
  Begin();
  edict_t *e = Make("player_freeze");
  ASSERT_NE(e, nullptr);
  auto *freeze = static_cast<CTriggerPlayerFreeze *>(CBaseEntity::Instance(e));
  const struct {
    USE_TYPE type;
    int state;
    bool frozen;
  } steps[] = {{USE_OFF, 0, false}, {USE_ON, 1, true},     {USE_ON, 1, true},
               {USE_TOGGLE, 0, false}, {USE_TOGGLE, 1, true}, {USE_SET, 0, false}};
  for (const auto &step : steps) {
    SCOPED_TRACE(step.type);
    player->pev->velocity = Vector(100, 0, 0);
    freeze->Use(freeze, freeze, step.type, 0);
    EXPECT_EQ(freeze->m_state, step.state);
    EXPECT_EQ((player->pev->flags & FL_FROZEN) != 0, step.frozen);
  }
  EXPECT_EQ(static_cast<CBaseEntity *>(freeze->m_hPlayer), player);
}

// The music trigger sends its track once; "stop" stops the music.
TEST_F(QuillaryTriggerTest, TheMusicTriggerPlaysOrStopsOnce) {
  Begin();
  const struct {
    const char *target;
    const char *message;
  } cases[] = {{"intro.mp3", "PlayMP3"}, {"stop", "StopMP3"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.target);
    edict_t *e = Make("trigger_mp3audio", {{"target", c.target}});
    ASSERT_NE(e, nullptr);
    messages.clear();
    host.game().DispatchUse(e, host.edict(0));
    EXPECT_TRUE(e->v.flags & FL_KILLME);
    const auto play = Named("PlayMP3");
    const auto stop = Named("StopMP3");
    EXPECT_EQ(play.size() + stop.size(), 1u);
    if (!play.empty()) {
      EXPECT_EQ(play[0].fields[0].text, c.target);
    }
    EXPECT_EQ(std::string(c.message) == "StopMP3", stop.size() == 1u);
  }
}

// A patrol start sends the monster to its path in the idle state, from a
// fight too; a path name that matches nothing leaves it as it was, unreported.
// A route along path corners is always made: nothing is reported.
TEST_F(QuillaryTriggerTest, APatrolStartSendsTheMonsterAlongItsPath) {
  Begin();
  Floor();
  edict_t *walker = Make("monster_terrorist", {{"targetname", "guard"}, {"origin", "256 0 0"}});
  edict_t *corner = Make("path_corner", {{"targetname", "route"}, {"origin", "512 0 0"}});
  ASSERT_NE(walker, nullptr);
  ASSERT_NE(corner, nullptr);
  auto *monster = static_cast<CBaseMonster *>(CBaseEntity::Instance(walker));
  monster->m_MonsterState = MS_COMBAT;
  host.clearAlerts();
  edict_t *nowhere = Make("trigger_startpatrol", {{"target", "guard"}, {"m_iszPath", "nowhere"}});
  host.game().DispatchUse(nowhere, host.edict(0));
  EXPECT_EQ(monster->m_MonsterState, MS_COMBAT);
  EXPECT_EQ(monster->m_pGoalEnt, nullptr);

  edict_t *patrol = Make("trigger_startpatrol", {{"target", "guard"}, {"m_iszPath", "route"}});
  host.game().DispatchUse(patrol, host.edict(0));
  EXPECT_EQ(monster->m_MonsterState, MS_IDLE);
  EXPECT_EQ(monster->m_pGoalEnt, CBaseEntity::Instance(corner));
  EXPECT_EQ(monster->m_movementGoal, GOAL_PATH_CORNER);
  EXPECT_EQ(monster->m_movementActivity, ACT_WALK);
  ASSERT_NE(monster->m_pSchedule, nullptr);
  EXPECT_EQ(monster->m_pSchedule, monster->GetScheduleOfType(SCHEDULE_IDLE_WALK));
  for (const auto &alert : host.alerts()) {
    EXPECT_EQ(alert.text.find("Route"), std::string::npos) << alert.text;
    EXPECT_EQ(alert.text.find("ReadyMonster"), std::string::npos) << alert.text;
  }
}

// A monster with a target starts walking from the first corner of that name
// without turning toward it first; a patrol whose target names nothing is
// reported as an error, the name in quotes, and the monster stays.
TEST_F(QuillaryTriggerTest, AMonsterStartsItsPatrolWithoutTurningTowardIt) {
  Begin();
  Floor();
  edict_t *corner = Make("path_corner", {{"targetname", "behind"}, {"origin", "-256 0 0"}});
  ASSERT_NE(corner, nullptr);
  const struct {
    const char *target;
    bool found;
  } cases[] = {{"behind", true}, {"nowhere", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.target);
    edict_t *e = Make("monster_terrorist", {{"target", c.target}, {"origin", "256 0 0"}});
    ASSERT_NE(e, nullptr);
    auto *monster = static_cast<CBaseMonster *>(CBaseEntity::Instance(e));
    host.clearAlerts();
    host.game().DispatchThink(e);  // the monster's start
    EXPECT_FLOAT_EQ(e->v.ideal_yaw, 0) << "it does not turn to the corner behind it";
    int reports = 0;
    for (const auto &alert : host.alerts())
      reports += alert.level == at_error &&
                 alert.text == std::string("ReadyMonster()--monster_terrorist couldn't find target \"") + c.target +
                                   "\"\n";
    if (c.found) {
      EXPECT_EQ(monster->m_pGoalEnt, CBaseEntity::Instance(corner));
      EXPECT_EQ(monster->m_movementGoal, GOAL_PATH_CORNER);
      EXPECT_EQ(reports, 0);
    } else {
      EXPECT_EQ(monster->m_pGoalEnt, nullptr);
      EXPECT_EQ(reports, 1);
    }
    UTIL_Remove(monster);
    host.runFrame();
  }
}

// Every tenth shake is followed by another in the next frame; a loaded
// shake, its count lost, shakes twice at once and counts on from 9.
TEST_F(QuillaryTriggerTest, EveryTenthShakeComesTwiceAndSoDoesTheFirstAfterALoad) {
  Begin();
  edict_t *e = Make("env_random_shake", {{"frequency", "40"}}, 1 | 4);
  ASSERT_NE(e, nullptr);
  auto *shake = static_cast<CRandomShake *>(CBaseEntity::Instance(e));
  EXPECT_GE(shake->pev->scale, 8);
  EXPECT_LE(shake->pev->scale, 16);
  host.game().DispatchUse(e, host.edict(0));
  for (int i = 1; i <= 10; ++i) {
    shake->ShootThink();
    if (i < 10) {
      EXPECT_GE(e->v.nextthink - gpGlobals->time, 9) << i;
    }
  }
  EXPECT_EQ(e->v.nextthink, gpGlobals->time) << "the tenth comes twice";
  shake->ShootThink();
  EXPECT_GE(e->v.nextthink - gpGlobals->time, 9);
  EXPECT_EQ(shake->m_iShakes, 9);

  const int slot = shake->entindex();
  ASSERT_TRUE(SaveAndLoad());
  auto *loaded = static_cast<CRandomShake *>(CBaseEntity::Instance(host.edict(slot)));
  ASSERT_NE(loaded, nullptr);
  loaded->ShootThink();
  EXPECT_EQ(host.edict(slot)->v.nextthink, gpGlobals->time);
  EXPECT_EQ(loaded->m_iShakes, 9);
}

// The random shooter throws its model's pieces in bursts, violence or not.
TEST_F(QuillaryTriggerTest, TheRandomShooterThrowsBurstsWithoutAViolenceTest) {
  console.set("violence_hgibs", "0");
  Begin();
  edict_t *e = Make("env_random_shooter", {{"shootmodel", "models/hgibs.mdl"}, {"shootsounds", "7"},
                                           {"m_flVelocity", "200"}});
  ASSERT_NE(e, nullptr);
  auto *shooter = static_cast<CEnvRandomShooter *>(CBaseEntity::Instance(e));
  EXPECT_EQ(shooter->m_iGibMaterial, matNone);
  const int burst = shooter->m_iGibCapacity;
  EXPECT_GE(burst, 2);
  EXPECT_LE(burst, 6);
  host.game().DispatchUse(e, host.edict(0));
  for (int i = 0; i < burst; ++i) shooter->ShootThink();
  EXPECT_EQ(All("gib").size(), static_cast<size_t>(burst));
  EXPECT_EQ(shooter->m_iGibs, burst);
  EXPECT_GE(e->v.nextthink - gpGlobals->time, 8) << "the pause between bursts";
  // A saved game names the shooter's record and its exported think handler.
  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  const auto token = [&](const std::string &text) {
    return std::find(saved.tokens.begin(), saved.tokens.end(), text) != saved.tokens.end();
  };
  EXPECT_TRUE(token("CGibShooter2"));
  EXPECT_FALSE(token("CGibShooter"));
  EXPECT_EQ(shooter->m_pfnThink, static_cast<BASEPTR>(&CGibShooter2::ShootThink));
  console.set("violence_hgibs", "1");
}

// The shotgun fires one shell per press, never two at once, and sends one
// light for its whole volley; one shell with more carried loads one more and
// pumps.
TEST_F(QuillaryWeaponsTest, TheShotgunFiresOncePerPressLightsUpAndLoadsItsSecondShell) {
  Begin();
  Floor();
  auto *shotgun = PickUp<CShotgun>("weapon_shotgun");
  ASSERT_NE(shotgun, nullptr);
  player->SelectItem("weapon_shotgun");
  ASSERT_EQ(player->m_pActiveItem, shotgun);
  Steps(20, 0);
  shotgun->m_iClip = 2;
  player->m_rgAmmo[shotgun->m_iPrimaryAmmoType] = 0;
  messages.clear();
  Steps(15, IN_ATTACK);
  EXPECT_EQ(shotgun->m_iClip, 1) << "held: one shot";
  std::vector<vt::host::DecodedMessage> lights;
  for (const auto &message : messages.messages) {
    if (message.type != vt::host::kTempEntityMessageType) continue;
    const auto decoded = messages.decode(message);
    if (decoded.fields.size() == 10 && decoded.fields[0].value == 27) lights.push_back(decoded);
  }
  ASSERT_EQ(lights.size(), 1u) << "one light for the volley";
  const int64_t expected[] = {20, 255, 255, 255, 1, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(lights[0].fields[4 + i].value, expected[i]) << i;
  EXPECT_EQ(EventsOf("events/shotgunx.sc").size(), 1u) << "the pump";
  Steps(15, IN_ATTACK2);
  EXPECT_EQ(shotgun->m_iClip, 1) << "no double shot";

  player->m_rgAmmo[shotgun->m_iPrimaryAmmoType] = 5;
  messages.clear();
  Steps(5, 0);
  Step(IN_RELOAD);
  Steps(40, 0);
  EXPECT_EQ(shotgun->m_iClip, 2);
  EXPECT_EQ(player->m_rgAmmo[shotgun->m_iPrimaryAmmoType], 4);
  std::vector<int64_t> anims;
  for (const auto &anim : Named("weapon animation")) anims.push_back(anim.integer("sequence"));
  EXPECT_NE(std::find(anims.begin(), anims.end(), 6), anims.end()) << "the start of the reload";
  EXPECT_NE(std::find(anims.begin(), anims.end(), 4), anims.end()) << "the shell going in";
  EXPECT_NE(std::find(anims.begin(), anims.end(), 5), anims.end()) << "the pump";
}

// The crowbar is raised while the attack is held and strikes when it is let
// go: a tap strikes 0.4 s after the press, a long hold keeps it raised
// (animation 4) and strikes only on the release. No event: the server shows
// and sounds the swing.
TEST_F(QuillaryWeaponsTest, TheCrowbarIsWoundUpWhileHeldAndStrikesWhenLetGo) {
  Begin();
  Floor();
  auto *crowbar = PickUp<CCrowbar>("weapon_crowbar");
  ASSERT_NE(crowbar, nullptr);
  player->SelectItem("weapon_crowbar");
  ASSERT_EQ(player->m_pActiveItem, crowbar);
  Steps(20, 0);
  const auto misses = [&] {
    int count = 0;
    for (const auto &sound : messages.sounds) count += sound.sample == "weapons/cbar_miss1.wav";
    return count;
  };
  const auto anims = [&] {
    std::vector<int64_t> out;
    for (const auto &anim : Named("weapon animation")) out.push_back(anim.integer("sequence"));
    return out;
  };

  messages.clear();
  Step(IN_ATTACK);
  const float pressed = gpGlobals->time;
  EXPECT_EQ(crowbar->m_iSwingState, 1);
  EXPECT_NEAR(crowbar->m_flTimeWeaponIdle - pressed, 0.4f, 1e-4f) << "the wind-up";
  float struck = 0;
  for (int i = 0; i < 10 && struck == 0; ++i) {
    Step(0);
    if (misses() > 0) struck = gpGlobals->time;
  }
  ASSERT_GT(struck, 0) << "a tap still strikes";
  EXPECT_GE(struck - pressed, 0.39f);
  EXPECT_LE(struck - pressed, 0.51f);
  EXPECT_EQ(anims(), (std::vector<int64_t>{3, 6}));
  EXPECT_EQ(crowbar->m_iSwingState, 0);
  EXPECT_TRUE(messages.events.empty());

  Steps(10, 0);
  messages.clear();
  Steps(30, IN_ATTACK);
  EXPECT_EQ(misses(), 0) << "held: no strike";
  EXPECT_EQ(anims(), (std::vector<int64_t>{3, 4}));
  Steps(2, 0);
  EXPECT_EQ(misses(), 1);

  // Put away while raised and drawn again, it strikes only when swung anew.
  auto *pistol = PickUp<CGlock>("weapon_9mmhandgun");
  ASSERT_NE(pistol, nullptr);
  player->SelectItem("weapon_crowbar");
  Steps(20, 0);
  messages.clear();
  Steps(10, IN_ATTACK);
  ASSERT_EQ(crowbar->m_iSwingState, 2);
  player->SelectItem("weapon_9mmhandgun");
  ASSERT_EQ(player->m_pActiveItem, pistol);
  Steps(10, 0);
  player->SelectItem("weapon_crowbar");
  ASSERT_EQ(player->m_pActiveItem, crowbar);
  Steps(40, 0);
  EXPECT_EQ(misses(), 0);
}

// The crossbow's plain shot makes no firing sound, only the string drawn
// again; the zoomed shot sounds its report too, and the last bolt plays its
// own animation. Nothing is an event.
TEST_F(QuillaryWeaponsTest, TheCrossbowSoundsOnlyItsZoomedShot) {
  Begin();
  Floor();
  auto *bow = PickUp<CCrossbow>("weapon_crossbow");
  ASSERT_NE(bow, nullptr);
  player->SelectItem("weapon_crossbow");
  Steps(20, 0);
  bow->m_iClip = 2;
  const struct {
    bool zoomed;
    std::vector<std::string> sounds;
    int64_t anim;
  } shots[] = {{false, {"weapons/xbow_reload1.wav"}, 4}, {true, {"weapons/xbow_fire1.wav"}, 6}};
  for (const auto &shot : shots) {
    SCOPED_TRACE(shot.zoomed);
    messages.clear();
    if (shot.zoomed) {
      bow->FireSniperBolt();
    } else {
      bow->FireBolt();
    }
    EXPECT_EQ(Samples(), shot.sounds);
    const auto anims = Named("weapon animation");
    ASSERT_EQ(anims.size(), 1u);
    EXPECT_EQ(anims[0].integer("sequence"), shot.anim);
    EXPECT_TRUE(messages.events.empty());
  }
  EXPECT_EQ(bow->m_iClip, 0);
}

// The gauss's spin reaches every client, the shooter's too: its start, its
// rising pitch and its stop at an overcharge all play with flags 0.
TEST_F(QuillaryWeaponsTest, TheGaussSpinReachesTheShootersOwnClient) {
  Begin();
  Floor();
  auto *gauss = PickUp<CGauss>("weapon_gauss");
  ASSERT_NE(gauss, nullptr);
  player->SelectItem("weapon_gauss");
  Steps(20, 0);
  player->m_rgAmmo[gauss->m_iPrimaryAmmoType] = 100;
  player->pev->health = 100;
  messages.clear();
  Steps(120, IN_ATTACK2);  // past the overcharge at 10 s
  const auto spins = EventsOf("events/gaussspin.sc");
  ASSERT_GE(spins.size(), 3u);
  EXPECT_EQ(spins.front().b1, 0) << "the start";
  EXPECT_EQ(spins[1].b1, 1) << "the pitch rising";
  EXPECT_TRUE(std::any_of(spins.begin(), spins.end(), [](const auto &spin) { return spin.b2 == 1; }))
      << "the stop at the overcharge";
  for (const auto &spin : spins) EXPECT_EQ(spin.flags, 0);
}

// Loaded mid-fire, an egon that ends its attack at once (under water) has no
// beam to remove and ends cleanly; idle under water, it clicks.
TEST_F(QuillaryWeaponsTest, AnEgonLoadedMidFireEndsUnderWaterWithoutItsBeam) {
  Begin();
  Floor();
  auto *egon = PickUp<CEgon>("weapon_egon");
  ASSERT_NE(egon, nullptr);
  player->SelectItem("weapon_egon");
  Steps(20, 0);
  player->m_rgAmmo[egon->m_iPrimaryAmmoType] = 100;
  Steps(3, IN_ATTACK);
  ASSERT_EQ(egon->m_fireState, 1);
  const int slot = egon->entindex();
  ASSERT_TRUE(SaveAndLoad());
  player = static_cast<CBasePlayer *>(CBaseEntity::Instance(host.edict(1)));
  auto *loaded = static_cast<CEgon *>(CBaseEntity::Instance(host.edict(slot)));
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->m_pMainBeam, nullptr);
  player->pev->waterlevel = 3;
  messages.clear();
  loaded->Attack();
  EXPECT_EQ(loaded->m_fireState, 0);
  EXPECT_EQ(Samples(), (std::vector<std::string>{"weapons/egon_run3.wav", "weapons/egon_off1.wav"}));
  loaded->ResetEmptySound();
  messages.clear();
  loaded->Attack();
  EXPECT_EQ(Samples(), (std::vector<std::string>{"weapons/357_cock1.wav"}));
  player->pev->waterlevel = 0;
}

// The egon fired, saved mid-fire and loaded keeps firing: its beam is made
// again (the effects are never saved) and the running sound follows the
// wind-up. Let go, it stops the running sound, sounds off and leaves no beam.
// Every client sees the effects, the shooter's own too.
TEST_F(TerroristTest, TheEgonSavedMidFireKeepsFiringAndIsReleased) {
  Begin();
  Floor();
  auto *egon = PickUp<CEgon>("weapon_egon");
  ASSERT_NE(egon, nullptr);
  player->SelectItem("weapon_egon");
  Steps(20, 0);
  player->m_rgAmmo[egon->m_iPrimaryAmmoType] = 100;
  // Something for the beam to rest on: a body lying ahead.
  edict_t *body = host.createNamedEntity("monster_terrorist_dead");
  ASSERT_NE(body, nullptr);
  host.game().DispatchSpawn(body);
  UTIL_SetOrigin(&body->v, Vector(256, 0, -36));
  UTIL_SetSize(&body->v, Vector(-16, -16, 0), Vector(16, 16, 72));
  const auto sounds = [&](const char *sample) {
    std::vector<vt::host::CapturedSound> out;
    for (const auto &sound : messages.sounds)
      if (sound.sample == sample) out.push_back(sound);
    return out;
  };
  messages.clear();
  Steps(5, IN_ATTACK);
  EXPECT_EQ(egon->m_fireState, 1);
  const auto windUp = sounds("weapons/egon_windup2.wav");
  ASSERT_EQ(windUp.size(), 1u);
  EXPECT_EQ(windUp[0].channel, CHAN_WEAPON);
  EXPECT_FLOAT_EQ(windUp[0].volume, 0.98f);
  EXPECT_EQ(windUp[0].pitch, 125);
  const auto anims = Named("weapon animation");
  ASSERT_FALSE(anims.empty());
  EXPECT_GE(anims[0].integer("sequence"), 5);
  EXPECT_LE(anims[0].integer("sequence"), 8);
  ASSERT_EQ(All("beam").size(), 2u);
  for (CBaseEntity *effect : {All("beam")[0], All("beam")[1], All("env_sprite")[0]}) {
    EXPECT_EQ(effect->pev->owner, nullptr);
    EXPECT_FALSE(effect->pev->flags & 0x100) << "no skip-local mark";
  }
  EXPECT_TRUE(messages.events.empty());

  const int slot = egon->entindex();
  ASSERT_TRUE(SaveAndLoad());
  player = static_cast<CBasePlayer *>(CBaseEntity::Instance(host.edict(1)));
  auto *loaded = static_cast<CEgon *>(CBaseEntity::Instance(host.edict(slot)));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->m_fireState, 1);
  EXPECT_TRUE(All("beam").empty());
  messages.clear();
  Steps(25, IN_ATTACK);
  EXPECT_EQ(All("beam").size(), 2u) << "the beam made again";
  const auto run = sounds("weapons/egon_run3.wav");
  ASSERT_EQ(run.size(), 1u) << "2 s after the start, across the load";
  EXPECT_EQ(run[0].channel, CHAN_STATIC);

  messages.clear();
  Steps(30, 0);
  EXPECT_EQ(loaded->m_fireState, 0);
  EXPECT_TRUE(All("beam").empty());
  const auto stop = sounds("weapons/egon_run3.wav");
  ASSERT_EQ(stop.size(), 1u);
  EXPECT_EQ(stop[0].flags & SND_STOP, SND_STOP);
  EXPECT_EQ(sounds("weapons/egon_off1.wav").size(), 1u);
}

// A crowbar strike on a wall is loud (512), on a living creature muffled
// (51), on a corpse 128 with the next raise 0.25 s away instead of 0.5; a strike right after another hits with half the force of a rested one.
TEST_F(TerroristTest, ACrowbarStrikeIsLoudOnAWallAndMuffledOnALivingFoe) {
  Begin();
  Floor();
  auto *crowbar = PickUp<CCrowbar>("weapon_crowbar");
  ASSERT_NE(crowbar, nullptr);
  player->SelectItem("weapon_crowbar");
  Steps(20, 0);
  struct KeptSkill {
    float value = gSkillData.sk_plr_crowbar;
    ~KeptSkill() { gSkillData.sk_plr_crowbar = value; }
  } kept;
  gSkillData.sk_plr_crowbar = 10;
  CTerrorist *terrorist = Place("monster_terrorist");
  ASSERT_NE(terrorist, nullptr);
  UTIL_SetOrigin(terrorist->pev, Vector(40, 0, -36));
  const float eye = player->GetGunPosition().z;
  ASSERT_GT(eye, terrorist->pev->absmin.z);
  ASSERT_LT(eye, terrorist->pev->absmax.z);

  const auto strike = [&] {
    messages.clear();
    const int hit = crowbar->Swing(1);
    const auto anims = Named("weapon animation");
    EXPECT_EQ(anims.size(), 1u);
    EXPECT_EQ(anims.empty() ? -1 : anims[0].integer("sequence"), 5);
    return hit;
  };
  terrorist->pev->health = 1000;
  crowbar->m_flNextPrimaryAttack = gpGlobals->time - 2;
  ASSERT_EQ(strike(), 1);
  EXPECT_EQ(player->m_iWeaponVolume, 51);
  EXPECT_FLOAT_EQ(crowbar->m_flNextPrimaryAttack, gpGlobals->time + 0.5f);
  const float rested = 1000 - terrorist->pev->health;
  ASSERT_GT(rested, 0);
  ASSERT_EQ(strike(), 1);
  EXPECT_FLOAT_EQ(1000 - rested - terrorist->pev->health, rested / 2) << "half force right after a strike";

  UTIL_Remove(terrorist);
  host.runFrame();

  edict_t *body = host.createNamedEntity("monster_terrorist_dead");
  ASSERT_NE(body, nullptr);
  host.game().DispatchSpawn(body);
  CBaseEntity *corpse = CBaseEntity::Instance(body);
  UTIL_SetOrigin(corpse->pev, Vector(40, 0, -36));
  UTIL_SetSize(corpse->pev, Vector(-16, -16, 0), Vector(16, 16, 72));
  ASSERT_FALSE(corpse->IsAlive());
  ASSERT_EQ(strike(), 1);
  EXPECT_EQ(player->m_iWeaponVolume, 128);
  EXPECT_FLOAT_EQ(crowbar->m_flNextPrimaryAttack, gpGlobals->time + 0.25f);
  UTIL_Remove(corpse);
  host.runFrame();

  host.worldBoxes.push_back({Vector(24, -64, -36), Vector(64, 64, 100)});
  ASSERT_EQ(strike(), 1);
  EXPECT_EQ(player->m_iWeaponVolume, 512);
}

// The hornet gun shows its firing and its hornets sound as they leave.
TEST_F(QuillaryWeaponsTest, TheHornetGunShowsItsShotAndEveryHornetSounds) {
  Begin();
  Floor();
  auto *gun = PickUp<CHgun>("weapon_hornetgun");
  ASSERT_NE(gun, nullptr);
  player->SelectItem("weapon_hornetgun");
  Steps(20, 0);
  messages.clear();
  Step(IN_ATTACK);
  Step(0);
  ASSERT_EQ(All("hornet").size(), 1u);
  int launches = 0;
  for (const auto &sound : messages.sounds)
    launches += sound.sample.rfind("agrunt/ag_fire", 0) == 0 && sound.entity == player->entindex();
  EXPECT_EQ(launches, 1);
  bool shown = false;
  for (const auto &anim : Named("weapon animation")) shown |= anim.integer("sequence") == 5;
  EXPECT_TRUE(shown);
  EXPECT_TRUE(EventsOf("events/firehornet.sc").empty());
}

// The bystanders keep a head the map gives them or draw one of their own,
// and the use key does nothing with them.
TEST_F(QuillaryTriggerTest, BystandersDrawTheirHeadsAndIgnoreTheUseKey) {
  Begin();
  Floor();
  const struct {
    const char *classname;
    int heads;
  } members[] = {{"monster_civilian", 5}, {"monster_female", 4}, {"monster_news", 3}};
  for (const auto &member : members) {
    SCOPED_TRACE(member.classname);
    edict_t *kept = Make(member.classname, {{"body", "2"}, {"origin", "256 0 0"}});
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->v.body, 2);
    for (int i = 0; i < 20; ++i) {
      edict_t *drawn = Make(member.classname, {{"body", "-1"}, {"origin", "256 128 0"}});
      ASSERT_NE(drawn, nullptr);
      EXPECT_GE(drawn->v.body, 0);
      EXPECT_LT(drawn->v.body, member.heads);
      host.game().DispatchUse(drawn, player->edict());
      auto *talker = static_cast<CTalkMonster *>(CBaseEntity::Instance(drawn));
      EXPECT_EQ(talker->m_pfnUse, nullptr);
      EXPECT_FALSE(talker->IsFollowing());
      UTIL_Remove(talker);
      host.runFrame();
    }
  }
}

// Dave keeps the body the map gives him and with it his gun drawn or not;
// the use key does nothing with him; one pain in three is silent, and he
// dies with one of his own three cries.
TEST_F(QuillaryTriggerTest, DaveKeepsHisMapBodyIgnoresUseAndBearsSomePainsSilently) {
  Begin();
  Floor();
  const struct {
    const char *body;
    int value;
    bool drawn;
  } bodies[] = {{"0", 0, false}, {"1", 1, true}, {"2", 2, false}};
  CDave *dave = nullptr;
  for (const auto &c : bodies) {
    SCOPED_TRACE(c.body);
    edict_t *e = Make("monster_dave", {{"body", c.body}, {"origin", "256 0 0"}});
    ASSERT_NE(e, nullptr);
    dave = static_cast<CDave *>(CBaseEntity::Instance(e));
    EXPECT_EQ(e->v.body, c.value);
    EXPECT_EQ(dave->m_fGunDrawn != 0, c.drawn);
    EXPECT_EQ(dave->Classify(), CLASS_PLAYER_ALLY);
    EXPECT_EQ(dave->m_afCapability & 0x7C0, 0x7C0);
    host.game().DispatchUse(e, player->edict());
    EXPECT_EQ(dave->m_pfnUse, nullptr);
    EXPECT_FALSE(dave->IsFollowing());
  }

  std::map<std::string, int> heard;
  int silent = 0;
  for (int i = 0; i < 90; ++i) {
    dave->m_painTime = 0;
    const size_t before = messages.sounds.size();
    dave->PainSound();
    if (messages.sounds.size() == before) {
      ++silent;
    } else {
      ++heard[messages.sounds.back().sample];
      EXPECT_EQ(messages.sounds.back().channel, CHAN_VOICE);
    }
  }
  EXPECT_GT(silent, 10);
  EXPECT_LT(silent, 50);
  EXPECT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard.count("dave/ba_pain1.wav") + heard.count("dave/ba_pain2.wav"), 2u);
  for (int i = 0; i < 30; ++i) dave->DeathSound();
  EXPECT_EQ(messages.sounds.back().sample.rfind("dave/ba_die", 0), 0u);
}

// Passable furniture stands as the furniture does but nothing collides with
// it: a line traced through it goes on, where the solid furniture stops it.
TEST_F(QuillaryTriggerTest, BulletsPassThroughPassableFurniture) {
  Begin();
  Floor();
  const struct {
    const char *classname;
    bool stops;
  } pieces[] = {{"monster_furniture", true}, {"monster_passable_furniture", false}};
  for (const auto &piece : pieces) {
    SCOPED_TRACE(piece.classname);
    edict_t *e = Make(piece.classname, {{"model", "models/scientist.mdl"}, {"origin", "256 0 0"}});
    ASSERT_NE(e, nullptr);
    auto *furniture = static_cast<CBaseMonster *>(CBaseEntity::Instance(e));
    UTIL_SetSize(&e->v, Vector(-16, -16, 0), Vector(16, 16, 72));  // the bounds its model gives
    EXPECT_EQ(e->v.solid, piece.stops ? SOLID_BBOX : SOLID_NOT);
    EXPECT_EQ(e->v.movetype, MOVETYPE_NONE);
    EXPECT_FLOAT_EQ(e->v.health, 80000);
    EXPECT_EQ(furniture->Classify(), CLASS_NONE);
    EXPECT_EQ(furniture->ObjectCaps(), 0);
    EXPECT_TRUE(e->v.flags & FL_MONSTER);
    TraceResult tr;
    UTIL_TraceLine(Vector(0, 0, 36), Vector(512, 0, 36), dont_ignore_monsters, player->edict(), &tr);
    EXPECT_EQ(tr.hit == e, piece.stops);
    UTIL_Remove(furniture);
    host.runFrame();
  }
}

}  // namespace

// The weapon registries, carrying and selecting weapons, the firing loop and
// its timers, items on the ground, the weapon box, multi-damage and the
// pistol from the command to the client's messages.
#include <cmath>
#include <set>

#include "soundent.h"
#include "weapons_fixture.h"

#include "egon.h"
#include "gauss.h"
#include "save_game.h"
#include "squeak.h"

// Exercises the game's weapon code against a simulated engine host: a test starts a level, puts a
// player and weapons in it, then runs frames and player commands or calls a method directly, and
// compares entity fields, captured messages, events and sounds with worked-out values. Much of the
// state is global and outlives one call: the item and ammunition registries, the game rules
// pointer, the skill numbers, the recorders' static lists and the host's message log. So the order
// matters: class factories and console settings first, then the level, then the pick-up, and the
// log cleared just before the action under test. Weapon timers are mostly countdowns that the
// player's commands lower, so expected delays are often one 0.1 s frame short of the nominal
// figure.
extern "C" void cycler_weapon(entvars_t *pev);

namespace {

using vt::host::DecodedMessage;

// --- registries -----------------------------------------------------------------------

TEST_F(WeaponsTest, PrecacheDescribesThePistolAndSkipsWhatIsMissing) {
  Begin();
  const ItemInfo &glock = CBasePlayerItem::ItemInfoArray[WEAPON_GLOCK];
  EXPECT_STREQ(glock.className, "weapon_9mmhandgun");
  EXPECT_STREQ(glock.primaryAmmoName, "9mm");
  EXPECT_EQ(glock.primaryAmmoMax, 250);
  EXPECT_EQ(glock.clipSize, 17);
  EXPECT_EQ(glock.slot, 1);
  EXPECT_EQ(glock.weight, 10);
  // The first registered name takes index 1 and not 0. The pistol is the one weapon registered
  // here, so "9mm" is type 1, and the tests on this fixture use m_rgAmmo[1] directly as the
  // pistol's reserve.
  EXPECT_STREQ(CBasePlayerItem::AmmoInfoArray[1].name, "9mm") << "the only weapon known so far";
  // The weapons' precache asks for class names the fixture has no factory for. Each such name must
  // end in this alert and be passed over, so that the pistol is still registered.
  EXPECT_TRUE(host.hasAlert("NULL Ent in UTIL_PrecacheOtherWeapon\n"));
  EXPECT_EQ(std::count(host.eventScripts.begin(), host.eventScripts.end(), "events/glock1.sc"), 1);
  EXPECT_EQ(std::count(host.models.begin(), host.models.end(), "models/w_weaponbox.mdl"), 0)
      << "no weapon box in single player";
  EXPECT_EQ(std::count(host.models.begin(), host.models.end(), "sprites/laserbeam.spr"), 1);
  EXPECT_NE(g_sModelIndexLaser, 0);
}

TEST_F(WeaponsTest, DeathmatchPrecachesTheWeaponBox) {
  // The argument is the deathmatch setting. With 1 the same precache also loads the dropped-weapon
  // box model, which the test above finds absent in single player.
  Begin(1);
  EXPECT_EQ(std::count(host.models.begin(), host.models.end(), "models/w_weaponbox.mdl"), 1);
}

TEST(WeaponRegistry, AmmunitionIndexesFollowRegistrationOrder) {
  // This test has no fixture to reset anything, and the registry and its counter are globals. Both
  // are cleared before the first name goes in, or the expected indexes would start from whatever
  // an earlier test left.
  std::memset(CBasePlayerItem::AmmoInfoArray, 0, sizeof(CBasePlayerItem::AmmoInfoArray));
  giAmmoIndex = 0;
  // The stock order of the weapons' precache; the rifle registers "9mm" again.
  const char *const order[] = {"buckshot", "9mm",     "9mm",     "ARgrenades",     "357",          "uranium",
                               "uranium",  "rockets", "bolts",   "Trip Mine",      "Satchel Charge",
                               "Hand Grenade", "Snarks", "Hornets"};
  // Fourteen registrations give twelve types: the second "9mm" and the second "uranium" find their
  // name already there and take no index, so "ARgrenades" gets 3 and "rockets" gets 6.
  for (const char *name : order) AddAmmoNameToAmmoRegistry(name);
  const std::pair<const char *, int> expected[] = {
      {"buckshot", 1}, {"9mm", 2},        {"ARgrenades", 3},     {"357", 4},           {"uranium", 5},  {"rockets", 6},
      {"bolts", 7},    {"Trip Mine", 8},  {"Satchel Charge", 9}, {"Hand Grenade", 10}, {"Snarks", 11}, {"Hornets", 12}};
  for (const auto &[name, index] : expected) EXPECT_EQ(GetAmmoIndex(name), index) << name;
  EXPECT_EQ(GetAmmoIndex("BUCKSHOT"), 1) << "any letter case";
  EXPECT_EQ(GetAmmoIndex("nails"), -1);
  EXPECT_EQ(GetAmmoIndex(nullptr), -1);

  // Past 31 names the index wraps and overwrites from 0.
  static char names[24][8];
  // Twelve names are in place, so x0 takes index 13 and x18 takes 31, the last one. The twentieth,
  // x19, would be 32 and goes to 0 instead, the entry that ordinary registration leaves unused.
  for (int i = 0; i < 20; ++i) {
    std::snprintf(names[i], sizeof(names[i]), "x%d", i);
    AddAmmoNameToAmmoRegistry(names[i]);
  }
  EXPECT_EQ(giAmmoIndex, 0);
  EXPECT_STREQ(CBasePlayerItem::AmmoInfoArray[0].name, "x19");
  // The registry is emptied again so that a later test cannot look up one of these made-up names
  // or start counting from here.
  std::memset(CBasePlayerItem::AmmoInfoArray, 0, sizeof(CBasePlayerItem::AmmoInfoArray));
  giAmmoIndex = 0;
}

TEST_F(WeaponsTest, MaxAmmoCarryMatchesLetterCase) {
  Begin();
  // The carry limit is looked up with an exact comparison, unlike GetAmmoIndex, which takes any
  // letter case. "9MM" therefore has an index but no limit, and the answer is -1 with an alert.
  EXPECT_EQ(MaxAmmoCarry(host.allocString("9mm")), 250);
  EXPECT_EQ(MaxAmmoCarry(host.allocString("9MM")), -1);
  EXPECT_TRUE(host.hasAlert("MaxAmmoCarry() doesn't recognize '9MM'!\n"));
}

TEST_F(WeaponsTest, AnIdOutsideTheRegistryIsRefused) {
  Begin();
  // The arguments of TestInfo are the class name, the id, the clip size, the slot, the weight, the
  // flags and then the ammunition name. The id 40 is the one thing wrong with this record.
  CTestWeapon::sInfo = TestInfo("weapon_test", 40, 5, 1, 1, 0, "bad ammo");
  // Entry 0 is copied so that the bytes can be compared after the refusal: a bad id must not be
  // turned into some other index and overwrite a good entry there.
  const ItemInfo before = CBasePlayerItem::ItemInfoArray[0];
  UTIL_PrecacheOtherWeapon("weapon_test");
  EXPECT_TRUE(host.hasAlert("weapon_test has item id 40 outside the registry\n"));
  // The ammunition name is refused along with the weapon. Had it been registered first, every type
  // registered later would have been moved up by one.
  EXPECT_EQ(GetAmmoIndex("bad ammo"), -1);
  EXPECT_EQ(std::memcmp(&before, &CBasePlayerItem::ItemInfoArray[0], sizeof(ItemInfo)), 0);
}

// --- carrying ---------------------------------------------------------------------------

TEST_F(WeaponsTest, PickingUpThePistolDeploysIt) {
  Begin();
  // Whatever the start of the level sent is dropped, so the exact counts below cover the pick-up
  // alone.
  messages.clear();
  auto *glock = PickUp<CGlock>("weapon_glock");
  ASSERT_NE(glock, nullptr);
  EXPECT_STREQ(STRING(glock->pev->classname), "weapon_9mmhandgun") << "a placed weapon_glock renames itself";
  EXPECT_EQ(player->m_pActiveItem, glock);
  // The gun's first rounds go into its own clip before the reserve. Seventeen rounds fill a clip
  // of 17, which leaves the player's reserve at 0 on the next line.
  EXPECT_EQ(glock->m_iClip, 17);
  EXPECT_EQ(player->m_rgAmmo[1], 0);
  // The player's weapons field is a bit mask with one bit for each weapon id. It has to agree with
  // the item lists, which is why the removal tests look at both.
  EXPECT_EQ(player->pev->weapons & (1 << WEAPON_GLOCK), 1 << WEAPON_GLOCK);
  EXPECT_STREQ(STRING(player->pev->viewmodel), "models/v_9mmhandgun.mdl");
  EXPECT_STREQ(player->m_szWeaponAnimSuffix, "onehanded");
  // The deploy blocks attacks for half a second through the player's own timer. Tests that want to
  // fire at once set m_flNextAttack back to 0 after the pick-up.
  EXPECT_FLOAT_EQ(player->m_flNextAttack, 0.5f);
  // A carried weapon stays an entity in the level: it follows its holder through aiment and is not
  // drawn. The dropping code later reverses this on the same entity.
  EXPECT_EQ(glock->pev->movetype, MOVETYPE_FOLLOW);
  EXPECT_EQ(glock->pev->effects, EF_NODRAW);
  EXPECT_EQ(glock->pev->aiment, player->edict());

  ASSERT_EQ(Named("WeapPickup").size(), 1u);
  EXPECT_EQ(Named("WeapPickup")[0].integer("id"), WEAPON_GLOCK);
  const auto anims = Named("weapon animation");
  ASSERT_EQ(anims.size(), 1u) << "a deploy always sends its draw, even to a predicting client";
  EXPECT_EQ(anims[0].integer("sequence"), 7);
  EXPECT_EQ(messages.sounds.back().sample, "items/gunpickup2.wav");
}

// A weapon cycler, picked up, is held with its own model in view, empty, and
// fires nothing for a second.
TEST_F(WeaponsTest, AWeaponCyclerIsHeldEmptyWithItsModel) {
  // The class name has to be known to the factories before createNamedEntity asks for it a few
  // lines further down.
  factories.insert({"cycler_weapon", cycler_weapon});
  Begin();
  edict_t *e = host.createNamedEntity("cycler_weapon");
  ASSERT_NE(e, nullptr);
  // The model is set between creation and spawn, as a level's key values are. The same string has
  // to turn up as the view model once the cycler is in hand.
  e->v.model = host.allocString("models/v_9mmhandgun.mdl");
  e->v.origin = player->pev->origin;
  host.game().DispatchSpawn(e);
  auto *cycler = static_cast<CBasePlayerWeapon *>(CBaseEntity::Instance(e));
  ASSERT_NE(cycler, nullptr);
  // Five rounds are put in by hand so that the clip of 0 checked below proves the pick-up empties
  // it, not that it merely started empty.
  cycler->m_iClip = 5;
  // The pick-up goes through the engine's touch callback, so the test covers the same path as a
  // player walking into the entity.
  host.game().DispatchTouch(e, player->edict());
  ASSERT_EQ(player->m_pActiveItem, cycler);
  EXPECT_STREQ(STRING(player->pev->viewmodel), "models/v_9mmhandgun.mdl");
  EXPECT_EQ(cycler->m_iClip, 0);
  EXPECT_FLOAT_EQ(player->m_flNextAttack, 1.0f);
}

TEST_F(WeaponsTest, ADuplicateGivesItsAmmunitionAndIsRemoved) {
  Begin();
  auto *held = PickUp<CGlock>("weapon_glock");
  messages.clear();
  auto *second = PickUp<CGlock>("weapon_9mmhandgun");
  EXPECT_EQ(player->m_rgAmmo[1], 17) << "the held clip is full: every round to the player";
  EXPECT_EQ(held->m_iClip, 17);
  EXPECT_EQ(player->m_pActiveItem, held);
  // A refused duplicate is not freed on the spot. Its think function is set to the remover, so the
  // pointer is still good here and the entity goes when it next thinks.
  EXPECT_EQ(second->m_pfnThink, static_cast<BASEPTR>(&CBaseEntity::SUB_Remove));
  ASSERT_EQ(Named("AmmoPickup").size(), 1u);
  EXPECT_EQ(Named("AmmoPickup")[0].integer("amount"), 17);

  // One already emptied of its default rounds gives its clip instead.
  auto *third = Spawned<CGlock>("weapon_glock");
  third->m_iDefaultAmmo = 0;
  third->m_iClip = 5;
  // The answer 0 means the item was not added to the inventory, although its five rounds were
  // taken: 17 + 5 gives the 22 below.
  EXPECT_EQ(player->AddPlayerItem(third), 0);
  EXPECT_EQ(player->m_rgAmmo[1], 22);
}

TEST_F(WeaponsTest, GiveAmmoIsCappedAndSentOnlyWhenSomethingIsAdded) {
  Begin();
  player->m_rgAmmo[1] = 100;
  messages.clear();
  // The third argument is the cap for this call. From 100 the player could take 50 but receives
  // 25, reaching 125, and the call answers with the type's index, 1.
  EXPECT_EQ(player->GiveAmmo(50, "9mm", 125), 1);
  EXPECT_EQ(player->m_rgAmmo[1], 125);
  EXPECT_EQ(player->GiveAmmo(50, "9MM", 125), -1) << "the rules refuse a full type";
  // With the cap raised to 250 all 50 rounds fit: 125 + 50 = 175.
  EXPECT_EQ(player->GiveAmmo(50, "9mm", 250), 1);
  EXPECT_EQ(player->m_rgAmmo[1], 175);
  EXPECT_EQ(player->GiveAmmo(1, "rockets", 5), -1) << "not registered";
  EXPECT_EQ(player->GiveAmmo(1, nullptr, 5), -1);
  // Of the five calls two added rounds, so two pick-up messages were sent. A refused call sends
  // nothing to the client.
  EXPECT_EQ(Named("AmmoPickup").size(), 2u);
  // The named counters are copies of the reserve array, refreshed when ammunition is given. They
  // must match the array entry of their type.
  EXPECT_EQ(player->ammo_9mm, 175);
  EXPECT_EQ(player->ammo_357, -1) << "an unregistered type counts -1";
}

TEST_F(WeaponsTest, SelectingAndSwappingWeapons) {
  Begin();
  // The made-up weapon is not part of the stock precache, so its record must be put in the
  // registry before one of its kind is spawned and picked up.
  Register(CTestWeapon::sInfo);
  auto *glock = PickUp<CGlock>("weapon_glock");
  player->m_rgAmmo[1] = 10;  // so the new weapon can be deployed
  auto *test = PickUp<CTestWeapon>("weapon_test");
  ASSERT_EQ(player->m_pActiveItem, test) << "a new weapon is taken into hand";
  test->m_iClip = 1;

  player->SelectItem("WEAPON_9MMHANDGUN");
  EXPECT_EQ(player->m_pActiveItem, test) << "names match with letter case";
  player->SelectItem("weapon_9mmhandgun");
  EXPECT_EQ(player->m_pActiveItem, glock);
  // Each successful switch records the weapon just put away as the last one, which is what
  // SelectLastItem returns to.
  EXPECT_EQ(player->m_pLastItem, test);
  // Selecting the weapon already in hand must change nothing. If it were treated as a switch, the
  // pistol would become its own last item and the way back to the test weapon would be lost.
  player->SelectItem("weapon_9mmhandgun");
  EXPECT_EQ(player->m_pLastItem, test) << "the weapon in hand is not selected again";

  // Going back swaps the two pointers, so a second call would return to the pistol.
  player->SelectLastItem();
  EXPECT_EQ(player->m_pActiveItem, test);
  EXPECT_EQ(player->m_pLastItem, glock);

  EXPECT_EQ(player->RemovePlayerItem(glock, true), 1);
  // Removal also clears the last-weapon pointer when it names the removed item. Otherwise
  // SelectLastItem could later bring out a weapon that the player no longer carries.
  EXPECT_EQ(player->m_pLastItem, nullptr);
  EXPECT_EQ(player->HasPlayerItem(glock), 0);
  // A second removal of the same weapon finds it in no list and answers 0, leaving the inventory
  // alone.
  EXPECT_EQ(player->RemovePlayerItem(glock, true), 0);
}

TEST_F(WeaponsTest, NextBestWeaponPrefersTheSameWeight) {
  Begin();
  player->m_rgAmmo[1] = 10;  // every test weapon can be deployed
  // Four weapons that differ in weight and flags: the current one weighs 10, the others 20, 50 and
  // 10. The heaviest carries the flag that forbids automatic switching to it.
  const ItemInfo infos[] = {TestInfo("weapon_current", 6, 20, 2, 10), TestInfo("weapon_heavy", 7, 20, 2, 20),
                            TestInfo("weapon_never", 8, 20, 2, 50, ITEMFLAG_NO_SWITCH_TO),
                            TestInfo("weapon_same", 9, 20, 3, 10)};
  CTestWeapon *weapons[4] = {};
  for (int i = 0; i < 4; ++i) {
    // All four class names are served by one factory function, and the name decides which record
    // applies.
    factories[infos[i].className] = weapon_test;
    Register(infos[i]);
    // The test weapon reads its description from one static member, so it must hold the right
    // record before each spawn.
    CTestWeapon::sInfo = infos[i];
    weapons[i] = Spawned<CTestWeapon>(infos[i].className);
    ASSERT_EQ(player->AddPlayerItem(weapons[i]), 1);
  }
  player->SwitchWeapon(weapons[0]);
  // The search first looks for another weapon of weight 10 and finds the last one in the table,
  // even though a weapon of 20 is carried.
  EXPECT_EQ(HLGetNextBestWeapon(player, weapons[0]), 1);
  EXPECT_EQ(player->m_pActiveItem, weapons[3]) << "the same weight before a heavier one";

  // With the equal weight gone, the heaviest allowed weapon is chosen. The 50 is skipped because
  // of its flag, so the 20 wins.
  player->RemovePlayerItem(weapons[3], true);
  player->SwitchWeapon(weapons[0]);
  EXPECT_EQ(HLGetNextBestWeapon(player, weapons[0]), 1);
  EXPECT_EQ(player->m_pActiveItem, weapons[1]) << "never the one flagged not to switch to";
}

TEST_F(WeaponsTest, DroppingHalvesTheAmmunitionIntoABox) {
  Begin(1);
  // The player carries a single weapon, so the rules are made to answer that a replacement was
  // found whatever he holds, and the drop can go ahead.
  struct SwitchingMultiplay : CVeltaneMultiplay {
    int GetNextBestWeapon(CBasePlayer *, CBasePlayerItem *) override { return 1; }
  };
  // The global pointer owns the rules object, so the old one is deleted before the replacement is
  // stored. The replacement is released the same way by whoever changes the rules next.
  delete g_pGameRules;
  g_pGameRules = new SwitchingMultiplay;
  auto *glock = PickUp<CGlock>("weapon_glock");
  player->m_rgAmmo[1] = 7;

  player->DropPlayerItem("weapon_9mmhandgun");
  // Half of 7 in whole numbers is 3: the player keeps 3 and the box receives 3, and the odd round
  // goes to neither.
  EXPECT_EQ(player->m_rgAmmo[1], 3);
  EXPECT_EQ(player->pev->weapons & (1 << WEAPON_GLOCK), 0);
  CBaseEntity *found = UTIL_FindEntityByClassname(nullptr, "weaponbox");
  ASSERT_NE(found, nullptr);
  auto *box = static_cast<CWeaponBox *>(found);
  // The item lists are indexed by the slot plus one. The pistol's registered slot is 1, so it sits
  // at 2 in the box as it did in the player's own list.
  EXPECT_EQ(box->m_rgpPlayerItems[2], glock);
  EXPECT_EQ(box->m_rgAmmo[1], 3);
  // The packed pistol is now owned by the box and no longer by the player, which ties its life to
  // the box.
  EXPECT_EQ(glock->pev->owner, box->edict());
  EXPECT_EQ(box->pev->velocity.Length(), 400);
}

TEST_F(WeaponsTest, RemovingAllItemsKeepsTheSuitUnlessAsked) {
  Begin();
  // The suit is bit 31 of the weapons mask. The shift is done on an unsigned 1, since shifting a
  // signed 1 there would overflow, and the result is then turned into the int type of the field.
  constexpr int kSuit = static_cast<int>(1u << 31);
  for (const int removeSuit : {0, 1}) {
    SCOPED_TRACE(removeSuit);
    player->pev->weapons |= kSuit;
    // The first pass has removed the pistol, so each pass picks up a new one and starts with a
    // weapon in hand and 40 rounds.
    auto *glock = PickUp<CGlock>("weapon_glock");
    player->m_rgAmmo[1] = 40;
    messages.clear();
    player->RemoveAllItems(removeSuit);
    EXPECT_EQ(player->pev->weapons, removeSuit ? 0 : kSuit);
    EXPECT_EQ(player->m_pActiveItem, nullptr);
    EXPECT_EQ(player->m_rgpPlayerItems[2], nullptr);
    EXPECT_EQ(player->m_rgAmmo[1], 0);
    EXPECT_EQ(glock->m_pfnThink, static_cast<BASEPTR>(&CBaseEntity::SUB_Remove));
    const auto cur = Named("CurWeapon");
    ASSERT_FALSE(cur.empty());
    // The last current-weapon message carries id 0, which tells the client's display that nothing
    // is held any more.
    EXPECT_EQ(cur.back().integer("id"), 0);
  }
}

TEST_F(WeaponsTest, SinglePlayerDropsNothing) {
  Begin();
  PickUp<CGlock>("weapon_glock");
  player->DropPlayerItem("");
  EXPECT_NE(player->m_pActiveItem, nullptr);
  EXPECT_EQ(UTIL_FindEntityByClassname(nullptr, "weaponbox"), nullptr);
}

// --- the firing loop ---------------------------------------------------------------------

struct FrameCase {
  // One row of the table: the buttons held, the rounds in the clip, the clip size (-1 for a weapon
  // without one), the item flags, the two attack countdowns (0 or less means ready), the reserve
  // rounds, and the calls the test weapon is expected to log.
  const char *name;
  int buttons;
  int clip;
  int maxClip;
  int flags;
  float nextPrimary;
  float nextSecondary;
  int carried;
  std::vector<std::string> calls;
};

TEST_F(WeaponsTest, FrameDecisionTable) {
  Begin();
  const FrameCase cases[] = {
      {"second attack wins when ready", IN_ATTACK | IN_ATTACK2, 5, 20, 0, 0, 0, 10, {"secondary"}},
      {"primary when the second is not ready", IN_ATTACK | IN_ATTACK2, 5, 20, 0, 0, 1, 10, {"primary"}},
      {"held but not ready: nothing", IN_ATTACK, 5, 20, 0, 1, 1, 10, {}},
      {"reload key", IN_RELOAD, 5, 20, 0, 0, 0, 10, {"reload"}},
      {"no clip ignores the reload key", IN_RELOAD, -1, -1, 0, 0, 0, 10, {"idle"}},
      {"empty clip reloads by itself", 0, 0, 20, 0, -0.1f, 0, 10, {"reload"}},
      {"not before its time", 0, 0, 20, 0, 0.1f, 0, 10, {"idle"}},
      {"no automatic reload", 0, 0, 20, ITEMFLAG_NO_AUTO_RELOAD, -0.1f, 0, 10, {"idle"}},
      {"unusable: no other weapon", 0, 0, 20, 0, -0.1f, 0, 0, {"idle"}},
  };
  for (const FrameCase &c : cases) {
    SCOPED_TRACE(c.name);
    // The flags are part of the record, so each row registers the same id 6 again and the firing
    // code sees the row's own flags and clip size.
    CTestWeapon::sInfo = TestInfo("weapon_test", 6, c.maxClip, 2, 5, c.flags);
    Register(CTestWeapon::sInfo);
    auto *weapon = Spawned<CTestWeapon>("weapon_test");
    // The holder is set directly and the weapon is not picked up. A pick-up would deploy it and
    // change the timers and the clip that the row has just chosen.
    weapon->m_pPlayer = player;
    weapon->m_iPrimaryAmmoType = 1;
    weapon->m_iClip = c.clip;
    weapon->m_flNextPrimaryAttack = c.nextPrimary;
    weapon->m_flNextSecondaryAttack = c.nextSecondary;
    player->m_rgAmmo[1] = c.carried;
    player->pev->button = c.buttons;
    // The call log is static and shared by every test weapon, so it is emptied right before the
    // one frame being examined.
    CTestWeapon::sCalls.clear();
    // One frame makes one decision. With no button held, a clip of 0, ten rounds in reserve and a
    // countdown of -0.1 it reloads; at 0.1 the same weapon merely idles.
    weapon->ItemPostFrame();
    EXPECT_EQ(CTestWeapon::sCalls, c.calls);
    if (c.calls == std::vector<std::string>{"secondary"}) {
      // The handled secondary attack also clears its button bit, so code that runs later in the
      // same frame does not see that button as pressed.
      EXPECT_EQ(player->pev->button & IN_ATTACK2, 0);
    }
  }
}

TEST_F(WeaponsTest, AnUnusableWeaponAsksTheRulesForAnother) {
  Begin();
  // This rules object counts how often it is asked for another weapon and gives a chosen answer.
  // The global pointer takes ownership, and the local one is kept to read the counter.
  auto rules = new CSwitchingRules;
  delete g_pGameRules;
  g_pGameRules = rules;
  CTestWeapon::sInfo = TestInfo("weapon_test", 6, 20, 2, 5);
  Register(CTestWeapon::sInfo);
  auto *weapon = Spawned<CTestWeapon>("weapon_test");
  weapon->m_pPlayer = player;
  // The weapon has no holder's rounds to use, and a negative countdown makes the frame code
  // consider a switch at once.
  weapon->m_flNextPrimaryAttack = -0.5f;

  rules->answer = 1;
  weapon->ItemPostFrame();
  EXPECT_EQ(rules->asked, 1);
  // After a successful switch the abandoned weapon waits 0.3 s before its next attack, and it
  // neither reloads nor idles in that frame, so the call log stays empty.
  EXPECT_FLOAT_EQ(weapon->m_flNextPrimaryAttack, 0.3f);
  EXPECT_TRUE(CTestWeapon::sCalls.empty());

  weapon->m_info.flags = ITEMFLAG_NO_EMPTY_SWITCH;
  // The flag is set both in the weapon's own record and in the registry entry for its id, so the
  // result does not depend on which of the two the frame code reads.
  CBasePlayerItem::ItemInfoArray[6].flags = ITEMFLAG_NO_EMPTY_SWITCH;
  weapon->m_flNextPrimaryAttack = -0.5f;
  weapon->ItemPostFrame();
  EXPECT_EQ(rules->asked, 1) << "flag 4 never asks";
  EXPECT_EQ(CTestWeapon::sCalls, std::vector<std::string>{"idle"});
}

TEST(WeaponTiming, PredictedAttacksRoundToMilliseconds) {
  // With the last argument 1 the time is a countdown and must be 0 or less after rounding to
  // milliseconds: 0.0004 becomes 0 and passes, 0.002 stays 2 ms and fails.
  EXPECT_TRUE(CanAttack(0.0004f, 0, 1));
  EXPECT_FALSE(CanAttack(0.002f, 0, 1));
  // With the last argument 0 the time is a moment on the clock and is compared with the current
  // time, so 5 at 5 may attack and 5.1 may not.
  EXPECT_TRUE(CanAttack(5, 5, 0));
  EXPECT_FALSE(CanAttack(5.1f, 5, 0));
}

TEST_F(WeaponsTest, ReloadMovesRoundsOnlyWhenItCompletes) {
  Begin();
  auto *glock = PickUp<CGlock>("weapon_glock");
  glock->m_iClip = 10;
  player->m_rgAmmo[1] = 4;
  // The half second of the deploy is cleared here, so the 1.5 s measured after the reload comes
  // from the reload alone.
  player->m_flNextAttack = 0;
  messages.clear();
  glock->Reload();
  // Starting a reload sets the flag and blocks the player for 1.5 s but leaves the clip at 10. The
  // rounds move later, in ItemPostFrame, which is why a cancelled reload costs nothing.
  EXPECT_EQ(glock->m_fReloading, 1);
  EXPECT_FLOAT_EQ(player->m_flNextAttack, 1.5f);
  EXPECT_EQ(Named("weapon animation")[0].integer("sequence"), 6) << "rounds left in the clip";

  glock->Holster();
  EXPECT_EQ(glock->m_fReloading, 0) << "a holster cancels the reload";
  EXPECT_EQ(glock->m_iClip, 10);

  glock->Reload();
  // Zeroing the timer stands for the 1.5 s having passed; the next frame then finishes the reload.
  player->m_flNextAttack = 0;
  player->pev->button = 0;
  glock->ItemPostFrame();
  // The clip lacks 7 rounds but the reserve has 4, so 4 are moved: 10 + 4 = 14, and the reserve
  // falls to 0.
  EXPECT_EQ(glock->m_iClip, 14);
  EXPECT_EQ(player->m_rgAmmo[1], 0);
  EXPECT_EQ(glock->m_fReloading, 0);

  glock->m_iClip = 17;
  player->m_rgAmmo[1] = 5;
  glock->Reload();
  EXPECT_EQ(glock->m_fReloading, 0) << "a full clip ignores the reload";
}

TEST_F(WeaponsTest, SteadyRateOfFireAtUnevenFrames) {
  Begin();
  auto *glock = PickUp<CGlock>("weapon_glock");
  host.globals().time = 10;
  // A countdown at 0 and a shot at time 10 begin a new burst, so there is no earlier shot to
  // correct against.
  glock->m_flNextPrimaryAttack = 0;
  EXPECT_FLOAT_EQ(glock->GetNextAttackDelay(0.3f), 0.3f) << "the first shot of a burst";
  host.globals().time = 10.35f;  // a late frame
  // The second shot was due at 10.3 and came at 10.35. The 0.05 s is taken off the next delay, so
  // the third is due at 10.6 and the average rate holds.
  EXPECT_NEAR(glock->GetNextAttackDelay(0.3f), 0.25f, 1e-5);
  host.globals().time = 10.6f;  // on time again
  // The shot at 10.6 is exactly on time, so the full 0.3 s returns. The lateness is corrected once
  // and is not carried along.
  EXPECT_NEAR(glock->GetNextAttackDelay(0.3f), 0.3f, 1e-5);
}

TEST_F(WeaponsTest, PostThinkCountsWeaponTimersDownToTheirFloors) {
  Begin();
  auto *glock = PickUp<CGlock>("weapon_glock");
  // A frame of half a second is long enough to carry each of the short countdowns past its floor
  // in one call.
  host.globals().frame_time = 0.5f;
  glock->m_flNextPrimaryAttack = -0.8f;
  glock->m_flNextSecondaryAttack = 0.3f;
  glock->m_flTimeWeaponIdle = 1000;
  glock->pev->weapon_timer = 0.2f;
  player->m_flNextAttack = 5;  // keeps the weapon from firing
  player->PostThink();
  // The primary countdown stops at -1: -0.8 - 0.5 would be -1.3. Its depth below zero has a use,
  // since the crowbar test reads the floor of -1 as a rested weapon.
  EXPECT_FLOAT_EQ(glock->m_flNextPrimaryAttack, -1.0f);
  // The secondary and the weapon's own timer stop just under zero: 0.3 - 0.5 and 0.2 - 0.5 both
  // end at -0.001.
  EXPECT_FLOAT_EQ(glock->m_flNextSecondaryAttack, -0.001f);
  EXPECT_FLOAT_EQ(glock->m_flTimeWeaponIdle, 1000) << "1000 holds";
  EXPECT_FLOAT_EQ(glock->pev->weapon_timer, -0.001f);
  // The player's own timer is far from its floor and simply loses the frame: 5 - 0.5 = 4.5.
  EXPECT_FLOAT_EQ(player->m_flNextAttack, 4.5f);
}

TEST_F(WeaponsTest, CurrentWeaponIsSentOnChange) {
  Begin();
  auto *glock = PickUp<CGlock>("weapon_glock");
  player->UpdateClientData();
  auto sent = Named("CurWeapon");
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().integer("state"), 1);
  EXPECT_EQ(sent.back().integer("id"), WEAPON_GLOCK);
  EXPECT_EQ(sent.back().integer("clip"), 17);

  messages.clear();
  // The second update finds the same weapon, clip, state and field of view as the first one sent,
  // so nothing goes out.
  player->UpdateClientData();
  EXPECT_TRUE(Named("CurWeapon").empty());

  player->m_iFOV = 40;  // the field of view alone changed
  player->UpdateClientData();
  EXPECT_EQ(Named("CurWeapon").size(), 1u);

  messages.clear();
  glock->m_iClip = 3;
  // Two things change at once, the clip and the on-target state, and they still travel in a single
  // message.
  player->m_fAutoAimOnTarget = 1;
  player->UpdateClientData();
  ASSERT_EQ(Named("CurWeapon").size(), 1u);
  // The state value tells the client how to show the weapon: 1 for the one in hand, 64 for the one
  // in hand with auto-aim on a target.
  EXPECT_EQ(Named("CurWeapon")[0].integer("state"), 64);
  EXPECT_EQ(Named("CurWeapon")[0].integer("clip"), 3);
}

// --- on the ground ------------------------------------------------------------------------

TEST_F(WeaponsTest, ALandingWeaponSoundsOnlyWhenDropped) {
  Begin();
  for (const bool owned : {false, true}) {
    SCOPED_TRACE(owned ? "dropped" : "placed");
    auto *glock = Spawned<CGlock>("weapon_glock");
    EXPECT_EQ(glock->pev->solid, SOLID_BBOX);
    if (owned) glock->pev->owner = player->edict();
    messages.sounds.clear();
    // The next random integer drawn by the game is fixed at 29. The drop sound's pitch is 95 plus
    // that draw, which gives the 124 checked below.
    host.scriptedLongs.push_back(29);
    // The test marks the weapon as landed and calls its think directly, so no frames have to run
    // until it has really fallen.
    glock->pev->flags |= FL_ONGROUND;
    glock->pev->angles = Vector(10, 90, 5);
    glock->FallThink();
    // Landing turns the solid box into a trigger, and from then on players can walk through it and
    // pick it up.
    EXPECT_EQ(glock->pev->solid, SOLID_TRIGGER);
    // Pitch and roll are zeroed so that the weapon lies flat, while the yaw of 90 is kept.
    EXPECT_EQ(glock->pev->angles, Vector(0, 90, 0));
    EXPECT_EQ(glock->m_pfnThink, nullptr);
    if (owned) {
      ASSERT_EQ(messages.sounds.size(), 1u);
      EXPECT_EQ(messages.sounds[0].sample, "items/weapondrop1.wav");
      EXPECT_EQ(messages.sounds[0].pitch, 124);
    } else {
      EXPECT_TRUE(messages.sounds.empty());
      // A placed weapon makes no sound and so never takes the scripted draw. It is thrown away
      // here, or it would feed some later random choice.
      host.scriptedLongs.clear();
    }
  }
}

TEST_F(WeaponsTest, ARespawnedCopyWaitsForTheRules) {
  Begin(1);
  struct RespawningRules : CVeltaneMultiplay {
    // The answer is the number of seconds the copy must still wait, and 0 lets it appear. The test
    // changes this member between the two thinks.
    float tryAgain = 3;
    int WeaponShouldRespawn(CBasePlayerItem *) override { return GR_WEAPON_RESPAWN_YES; }
    float FlWeaponRespawnTime(CBasePlayerItem *) override { return gpGlobals->time + 20; }
    float FlWeaponTryRespawn(CBasePlayerItem *) override { return tryAgain; }
    Vector VecWeaponRespawnSpot(CBasePlayerItem *) override { return Vector(64, 0, 0); }
  };
  auto *rules = new RespawningRules;
  delete g_pGameRules;
  g_pGameRules = rules;
  auto *taken = PickUp<CGlock>("weapon_glock");
  // The search starts after the weapon just taken, because the waiting copy has the same class
  // name and the first match could be the wrong one.
  auto *copy = static_cast<CGlock *>(UTIL_FindEntityByClassname(taken, "weapon_9mmhandgun"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->pev->origin, Vector(64, 0, 0));
  EXPECT_EQ(copy->pev->effects & EF_NODRAW, EF_NODRAW);
  // Until it appears the copy has no touch function and is not drawn, so nobody can collect it
  // early, although it already lies at the respawn spot.
  EXPECT_EQ(copy->m_pfnTouch, nullptr);
  EXPECT_FLOAT_EQ(copy->pev->nextthink, host.globals().time + 20);

  // The think is called directly, without moving the clock. A refusal therefore schedules the next
  // attempt 3 s from the same moment.
  copy->Think();
  EXPECT_FLOAT_EQ(copy->pev->nextthink, host.globals().time + 3) << "the rules ask it to wait";
  EXPECT_EQ(copy->pev->effects & EF_NODRAW, EF_NODRAW);

  rules->tryAgain = 0;
  messages.sounds.clear();
  copy->Think();
  // The whole effects field is replaced: the hidden bit goes and a flash marks the place where the
  // weapon appears.
  EXPECT_EQ(copy->pev->effects, EF_MUZZLEFLASH);
  EXPECT_EQ(copy->pev->solid, SOLID_TRIGGER);
  ASSERT_EQ(messages.sounds.size(), 1u);
  EXPECT_EQ(messages.sounds[0].sample, "items/suitchargeok1.wav");
  EXPECT_EQ(messages.sounds[0].pitch, 150);
}

TEST_F(WeaponsTest, APlayerWalkingOverALandedWeaponTakesIt) {
  Begin();
  // A floor whose top is at height 0. The player's origin goes to 36 above it, the height at which
  // he stands on it.
  host.worldBoxes.push_back({Vector(-512, -512, -64), Vector(512, 512, 0)});
  UTIL_SetOrigin(player->pev, Vector(0, 0, 36));
  auto *glock = Spawned<CGlock>("weapon_glock");
  UTIL_SetOrigin(glock->pev, Vector(30, 0, 40));
  // The weapon is dropped from 40 units up and needs some frames to land. The loop ends as soon as
  // it turns into a trigger and gives up after 10 frames.
  for (int i = 0; i < 10 && glock->pev->solid != SOLID_TRIGGER; ++i) host.runFrame();
  ASSERT_EQ(glock->pev->solid, SOLID_TRIGGER) << "landed and touchable";
  EXPECT_EQ(player->m_pActiveItem, nullptr);

  usercmd_s cmd{};
  cmd.msec = 10;
  // No touch is dispatched by hand here: the player's own movement command has to find the trigger
  // he is standing in and touch it.
  host.runCommand(1, cmd);
  EXPECT_EQ(player->m_pActiveItem, glock);
}

TEST_F(WeaponsTest, TouchFiresTargetsEvenWhenTheInventoryRefuses) {
  Begin();
  PickUp<CGlock>("weapon_glock");
  player->m_rgAmmo[1] = 100;
  auto *second = Spawned<CGlock>("weapon_glock");
  second->pev->target = host.allocString("door");
  // The alert log is cleared so that the message found below must come from this touch.
  host.clearAlerts();
  host.game().DispatchTouch(second->edict(), player->edict());
  // A duplicate is not added to the inventory, yet its target is fired all the same. A level that
  // opens a door when a gun is taken works even for a player who already has one.
  EXPECT_TRUE(host.hasAlert("Firing: (door)\n"));
}

TEST_F(WeaponsTest, AmmunitionStaysWhenThePlayerIsFull) {
  Begin();
  auto *clip = Spawned<CGlockAmmo>("ammo_9mmclip");
  ASSERT_NE(clip, nullptr);
  // 250 is the carry limit for this type, so the touch can add nothing and the clip must not be
  // used up.
  player->m_rgAmmo[1] = 250;
  host.game().DispatchTouch(clip->edict(), player->edict());
  EXPECT_EQ(clip->m_pfnThink, nullptr) << "stays in place";

  player->m_rgAmmo[1] = 240;
  host.game().DispatchTouch(clip->edict(), player->edict());
  // There is room for 10 rounds and the clip holds more. The player is filled to the limit and the
  // clip is removed whole, the rest being lost.
  EXPECT_EQ(player->m_rgAmmo[1], 250);
  EXPECT_EQ(clip->m_pfnThink, static_cast<BASEPTR>(&CBaseEntity::SUB_Remove));
  EXPECT_EQ(messages.sounds.back().sample, "items/9mmclip1.wav");
}

// --- multi-damage and the weapon box --------------------------------------------------------

class CDamageRecorder : public CBaseEntity {
 public:
  // The list is static, so hits on several recorders stand in one list in the order they happened.
  // Tests clear it before the action they measure.
  static std::vector<std::string> sTaken;
  // A hit is stored as name, damage and damage bits, such as "A:15:130", with the damage cut to a
  // whole number. Health is never lowered, so a recorder cannot die in the middle of a test.
  int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int bits) override {
    sTaken.push_back(std::string(STRING(pev->netname)) + ":" + std::to_string(static_cast<int>(damage)) + ":" +
                     std::to_string(bits));
    return 1;
  }
};
std::vector<std::string> CDamageRecorder::sTaken;

TEST_F(WeaponsTest, MultiDamageSumsPerTargetInTurn) {
  Begin();
  auto make = [&](const char *name) {
    edict_t *e = host.createEntity();
    // The C++ object is attached to a bare edict. No spawn function runs, so the fields a test
    // depends on are set by hand.
    auto *entity = GetClassPtr(reinterpret_cast<CDamageRecorder *>(&e->v));
    e->v.netname = host.allocString(name);
    return entity;
  };
  CDamageRecorder *a = make("A");
  CDamageRecorder *b = make("B");
  CDamageRecorder::sTaken.clear();

  ClearMultiDamage();
  // Hits on one target are added up until a different target comes. A collects 10 + 5 with bits 2;
  // B's hit brings 0x80 and flushes A as 15 with 130. A's next hit, with bit 4, flushes B as 7
  // with 134, and the final apply gives A its 3.
  AddMultiDamage(player->pev, a, 10, 2);
  AddMultiDamage(player->pev, a, 5, 2);
  AddMultiDamage(player->pev, b, 7, 0x80);
  AddMultiDamage(player->pev, a, 3, 4);
  // A hit without a target is ignored completely: neither its 100 points nor its bit 8 appears in
  // the expected list.
  AddMultiDamage(player->pev, nullptr, 100, 8);
  ApplyMultiDamage(player->pev, player->pev);
  // A flush carries the bits of the entity that caused it, and bits are never
  // reset within an attack.
  const std::vector<std::string> expected = {"A:15:130", "B:7:134", "A:3:134"};
  EXPECT_EQ(CDamageRecorder::sTaken, expected);

  // A target removed before the attack applies is not damaged through a
  // stale pointer.
  ClearMultiDamage();
  AddMultiDamage(player->pev, b, 9, 2);
  // The target goes away while its 9 points are still waiting. The apply below has to notice that
  // the entity is no longer valid and drop the damage.
  host.freeEntity(b->edict());
  CDamageRecorder::sTaken.clear();
  ApplyMultiDamage(player->pev, player->pev);
  EXPECT_TRUE(CDamageRecorder::sTaken.empty());
}

TEST_F(WeaponsTest, AutoaimBendsTheShotByTheSkill) {
  Begin();
  // Auto-aim works only while this server setting is on. The target must also be marked as one
  // that may be aimed at, which takedamage does below.
  console.set("sv_aim", "1");
  edict_t *e = host.createEntity();
  GetClassPtr(reinterpret_cast<CDamageRecorder *>(&e->v));
  e->v.takedamage = DAMAGE_AIM;
  e->v.health = 10;
  e->v.solid = SOLID_BBOX;
  const Vector source = player->GetGunPosition();
  UTIL_SetSize(&e->v, Vector(-4, -4, -4), Vector(4, 4, 4));
  // 200 units ahead and 10 to the left, so the line to the target is about 2.86 degrees off the
  // view.
  UTIL_SetOrigin(&e->v, source + Vector(200, 10, 0));
  const float yaw = std::atan2(10.0f, 200.0f) * 180 / 3.14159265f;

  const int savedSkill = g_iSkillLevel;
  // Each pair is a skill level and the share of that angle the shot is bent by: about 0.94 degrees
  // on easy, 2.58 on medium and none on hard.
  const std::pair<int, float> cases[] = {{1, 0.33f}, {2, 0.9f}, {3, 0}};
  for (const auto &[skill, share] : cases) {
    SCOPED_TRACE(skill);
    g_iSkillLevel = skill;
    // Each pass starts without a bend and with the crosshair at 0. Otherwise the angle left by the
    // previous skill would hide a missing update.
    player->ResetAutoaim();
    player->m_iCrosshairSentY = 0;
    host.clientSlot(player->edict())->crosshair_yaw = 0;
    // The argument is the width of the cone, here the sine of 10 degrees. The target at under 3
    // degrees is well inside it.
    const Vector aim = player->GetAutoaimVector(0.17364818f);
    EXPECT_NEAR(player->m_vecAutoAimAngles.y, skill == 3 ? 0 : yaw * share, 0.05f);
    EXPECT_NEAR(std::atan2(aim.y, aim.x) * 180 / 3.14159265f, yaw * share, 0.05f);
    EXPECT_NEAR(host.clientSlot(player->edict())->crosshair_yaw, yaw * share, 0.05f)
        << "the crosshair follows, except on hard skill";
    // The story game marks the crosshair on target on the easy skill only.
    EXPECT_EQ(player->m_fAutoAimOnTarget, skill == 1 ? 1 : 0);
  }
  // The skill level is a global that other tests read, so the saved value is put back.
  g_iSkillLevel = savedSkill;
}

// The cone takes a target whose sideways offset (weighted by its distance)
// fits inside it; the bend is held to 25 degrees of pitch and 12 of yaw.
TEST_F(WeaponsTest, AutoaimConeAndItsLimits) {
  Begin();
  console.set("sv_aim", "1");
  const int savedSkill = g_iSkillLevel;
  // Medium skill is fixed for the whole table, so each stored bend is 0.9 of the angle, after that
  // angle has been limited.
  g_iSkillLevel = 2;
  edict_t *e = host.createEntity();
  GetClassPtr(reinterpret_cast<CDamageRecorder *>(&e->v));
  e->v.takedamage = DAMAGE_AIM;
  e->v.health = 10;
  e->v.solid = SOLID_BBOX;
  UTIL_SetSize(&e->v, Vector(-4, -4, -4), Vector(4, 4, 4));
  const Vector source = player->GetGunPosition();
  const float sideYaw = std::atan2(10.0f, 200.0f) * 180 / 3.14159265f;

  // Offsets are from the gun, with +y to the left, and a negative pitch means up. The limits apply
  // before the skill's share: 45 degrees aside becomes 12 and then 10.8, and 45 degrees up becomes
  // 25 and then 22.5.
  const struct {
    Vector offset;
    float cone;
    float pitch, yaw;  // the stored bend, 0.9 of the deflection on this skill
  } cases[] = {
      {Vector(200, 10, 0), 0.06f, 0, sideYaw * 0.9f},  // dot about 0.050: inside
      {Vector(200, 10, 0), 0.045f, 0, 0},               // outside a narrower cone
      {Vector(200, -10, 0), 0.06f, 0, -sideYaw * 0.9f},
      {Vector(100, 100, 0), 1.0f, 0, 12 * 0.9f},        // 45 degrees aside: held to 12
      {Vector(100, 0, 100), 1.0f, -25 * 0.9f, 0},       // 45 degrees up: held to 25
      {Vector(-200, 10, 0), 1.0f, 0, 0},                // behind the player
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset.x << " " << c.offset.y << " " << c.offset.z << " cone " << c.cone);
    UTIL_SetOrigin(&e->v, source + c.offset);
    // The stored bend is cleared between rows, so a row that expects 0 cannot pass or fail on what
    // the row before it left.
    player->ResetAutoaim();
    const Vector aim = player->GetAutoaimVector(c.cone);
    EXPECT_NEAR(player->m_vecAutoAimAngles.x, c.pitch, 0.05f);
    EXPECT_NEAR(player->m_vecAutoAimAngles.y, c.yaw, 0.05f);
    EXPECT_NEAR(std::atan2(aim.y, aim.x) * 180 / 3.14159265f, c.yaw, 0.05f) << "the shot takes the bend";
    if (c.pitch != 0) {
      // The stored pitch is negative for up while the z of a direction is positive for up, so the
      // sign is checked separately on the returned vector.
      EXPECT_GT(aim.z, 0) << "bent up toward the target";
    }
  }
  g_iSkillLevel = savedSkill;
}

TEST_F(WeaponsTest, PlacedBoxFillsOneSlotPerAmmunitionType) {
  Begin();
  auto *box = Spawned<CWeaponBox>("weaponbox");
  ASSERT_NE(box, nullptr);
  // A placed box takes each ammunition type as a key with the count as its value. The last member
  // is the handled flag, which the box sets when it accepts the key.
  KeyValueData first{"weaponbox", "9mm", "200", 0};
  box->KeyValue(&first);
  KeyValueData second{"weaponbox", "9mm", "100", 0};
  box->KeyValue(&second);
  EXPECT_EQ(first.fHandled, 1);
  // 200 + 100 would be 300 and is cut to the carry limit of 250.
  EXPECT_EQ(box->m_rgAmmo[1], 250) << "the second key adds up to the carry limit";
  // The second ammunition entry is still empty, so the repeated key was merged into the first and
  // did not use up another one.
  EXPECT_EQ(box->m_rgiszAmmo[2], 0);
  KeyValueData unknown{"weaponbox", "nails", "5", 0};
  box->KeyValue(&unknown);
  EXPECT_TRUE(host.hasAlert("MaxAmmoCarry() doesn't recognize 'nails'!\n"));

  // The count of types is raised by hand to its limit, which reaches the refusal without 32
  // different names. Even a type already in the box is then refused, and the key is left
  // unhandled.
  box->m_cAmmoTypes = 32;
  KeyValueData full{"weaponbox", "9mm", "1", 0};
  box->KeyValue(&full);
  EXPECT_EQ(full.fHandled, 0);
  EXPECT_TRUE(host.hasAlert("WeaponBox too full! only 32 ammotypes allowed\n"));
}

TEST_F(WeaponsTest, BoxGivesOnlyOnTheGroundAndMakesUsedUpWeapons) {
  Begin();
  // The box creates this weapon by its class name when it is touched, so the name is pointed at
  // the test weapon's factory.
  factories["weapon_handgrenade"] = weapon_test;
  // A weapon of the used-up kind has no clip and is itself its ammunition. That flag is why a box
  // holding just the ammunition has to make the weapon as well.
  const ItemInfo grenade = TestInfo("weapon_handgrenade", 12, -1, 4, 5, ITEMFLAG_USED_UP, "Hand Grenade", 10);
  Register(grenade);
  auto *box = Spawned<CWeaponBox>("weaponbox");
  auto *glock = Spawned<CGlock>("weapon_glock");
  EXPECT_EQ(box->PackWeapon(glock), 1);
  // The flag stops the weapon from leaving a respawning copy behind when someone takes it out of
  // the box.
  EXPECT_EQ(glock->pev->spawnflags & SF_NORESPAWN, SF_NORESPAWN);
  EXPECT_EQ(box->PackWeapon(Spawned<CGlock>("weapon_glock")), 0) << "one of each class";
  box->PackAmmo(host.allocString("Hand Grenade"), 3);

  // The first touch comes before the box has landed and must give nothing, so the contents are
  // still there for the second.
  host.game().DispatchTouch(box->edict(), player->edict());
  EXPECT_EQ(player->m_pActiveItem, nullptr) << "still falling";

  box->pev->flags |= FL_ONGROUND;
  // The touch below makes the grenade weapon itself, and a new test weapon reads this static
  // record when it is created, so the record must be in place first.
  CTestWeapon::sInfo = grenade;
  host.game().DispatchTouch(box->edict(), player->edict());
  EXPECT_TRUE(player->HasPlayerItemFromID(12));
  EXPECT_TRUE(player->HasPlayerItem(glock));
  // The count is exactly the 3 that were packed. A weapon made for the box must not add the rounds
  // a freshly placed one would bring.
  EXPECT_EQ(player->m_rgAmmo[GetAmmoIndex("Hand Grenade")], 3) << "no default ammunition with the weapon";
  EXPECT_EQ(box->pev->flags & FL_KILLME, FL_KILLME);
}

TEST_F(WeaponsTest, DeadPlayersWeaponsTravelInABox) {
  Begin(1);
  // With these rules a dying player leaves his whole inventory, weapons and ammunition both.
  struct DropAll : CSwitchingRules {
    int DeadPlayerWeapons(CBasePlayer *) override { return GR_PLR_DROP_GUN_ALL; }
    int DeadPlayerAmmo(CBasePlayer *) override { return GR_PLR_DROP_AMMO_ALL; }
  };
  delete g_pGameRules;
  g_pGameRules = new DropAll;
  auto *glock = PickUp<CGlock>("weapon_glock");
  glock->m_iClip = 5;
  player->m_rgAmmo[1] = 30;

  player->PackDeadPlayerItems();
  auto *box = static_cast<CWeaponBox *>(UTIL_FindEntityByClassname(nullptr, "weaponbox"));
  ASSERT_NE(box, nullptr);
  // The clip held 5 of 17, so 12 rounds come out of the 30 in reserve before packing, and the
  // remaining 18 go into the box as loose rounds.
  EXPECT_EQ(glock->m_iClip, 17) << "topped up from the reserve first";
  EXPECT_EQ(box->m_rgAmmo[1], 18);
  EXPECT_EQ(box->m_rgpPlayerItems[2], glock);
  EXPECT_EQ(box->m_pfnThink, static_cast<BASEPTR>(&CWeaponBox::Kill));
  // An uncollected box removes itself after two minutes, so the bodies of a long match do not fill
  // the level with them.
  EXPECT_FLOAT_EQ(box->pev->nextthink, host.globals().time + 120);
  EXPECT_EQ(player->m_pActiveItem, nullptr);
  EXPECT_EQ(player->m_rgAmmo[1], 0);

  // The removal is called directly to show that the weapons packed inside go with the box. They
  // are separate entities and would otherwise stay behind, hidden.
  box->Kill();
  EXPECT_EQ(glock->m_pfnThink, static_cast<BASEPTR>(&CBaseEntity::SUB_Remove));
}

// --- the pistol from the command to the messages ------------------------------------------------

TEST_F(WeaponsTest, PistolShotFromCommandToClient) {
  Begin();
  // This client runs the weapon code itself. The server must then leave him out of the shot events
  // and not send him the animations he plays on his own.
  host.clientSlot(player->edict())->local_weapons = true;
  auto *glock = PickUp<CGlock>("weapon_glock");
  player->m_flNextAttack = 0;
  // With a frame time of 0 the command counts no timer down, so the delays read after the shot are
  // the full 0.2 s.
  host.globals().frame_time = 0;
  messages.clear();

  usercmd_s cmd{};
  cmd.msec = 10;
  cmd.buttons = IN_ATTACK2;  // the unaimed shot: no auto-aim in the way
  host.scriptedLongs.push_back(1234);  // the command's seed
  host.runCommand(1, cmd);

  EXPECT_EQ(player->m_iRandomSeed, 1234);
  EXPECT_EQ(glock->m_iClip, 16);
  EXPECT_EQ(player->m_iWeaponVolume, 600);
  EXPECT_EQ(player->pev->effects & EF_MUZZLEFLASH, EF_MUZZLEFLASH);
  EXPECT_FLOAT_EQ(glock->m_flNextPrimaryAttack, 0.2f);
  EXPECT_FLOAT_EQ(glock->m_flNextSecondaryAttack, 0.2f);

  // Each axis is the sum of two draws between -0.5 and 0.5, made from seeds that follow the
  // command's seed plus the shot number: 1234 + 1 gives 1235 to 1238. The client computes the same
  // numbers from the same seed and sees the same shot.
  const float x = UTIL_SharedRandomFloat(1235, -0.5f, 0.5f) + UTIL_SharedRandomFloat(1236, -0.5f, 0.5f);
  const float y = UTIL_SharedRandomFloat(1237, -0.5f, 0.5f) + UTIL_SharedRandomFloat(1238, -0.5f, 0.5f);
  ASSERT_EQ(messages.events.size(), 1u);
  const auto &ev = messages.events[0];
  // The flag keeps the event from the shooter, who has already shown the shot by prediction.
  EXPECT_EQ(ev.flags, FEV_NOTHOST);
  EXPECT_EQ(ev.invoker, 1);
  // Event indexes start at 1, while the host's list of scripts starts at 0.
  EXPECT_EQ(host.eventScripts.at(ev.index - 1u), "events/glock2.sc");
  EXPECT_FLOAT_EQ(ev.f1, x * 0.1f);
  EXPECT_FLOAT_EQ(ev.f2, y * 0.1f);
  EXPECT_EQ(ev.i1, 0);
  EXPECT_EQ(ev.b1, 0) << "the clip is not empty";
  // A sum of two such draws stays between -1 and 1, so a spread of 0.1 can never move the shot
  // further than that on either axis.
  EXPECT_LE(std::fabs(ev.f1), 0.1f);
  EXPECT_LE(std::fabs(ev.f2), 0.1f);

  // The weapon state the client predicts from, and its own state.
  weapon_data_s data[MAX_WEAPON_DATA];
  EXPECT_EQ(host.game().GetWeaponData(player->edict(), data), 1);
  EXPECT_EQ(data[WEAPON_GLOCK].m_iId, WEAPON_GLOCK);
  EXPECT_EQ(data[WEAPON_GLOCK].m_iClip, 16);
  EXPECT_FLOAT_EQ(data[WEAPON_GLOCK].m_flNextPrimaryAttack, 0.2f);
  clientdata_s cd{};
  player->m_rgAmmo[1] = 34;
  // The client data takes its counts from the named counters, not from the array, so an edited
  // reserve has to be copied over before the update is asked for.
  player->TabulateAmmo();
  host.game().UpdateClientData(player->edict(), 1, &cd);
  EXPECT_EQ(cd.m_iId, WEAPON_GLOCK);
  EXPECT_FLOAT_EQ(cd.vuser1[0], 34);
  // The fourth user vector carries the type of the ammunition in use and how many rounds of it are
  // left, here type 1 and 34 rounds.
  EXPECT_FLOAT_EQ(cd.vuser4[0], 1);
  EXPECT_FLOAT_EQ(cd.vuser4[1], 34);

  // Holding on: the next shot waits its 0.2 s, counted down by the frames.
  host.globals().frame_time = 0.1f;
  // The delay of 0.2 s takes two counts of 0.1. The first command cannot fire, and the three
  // together fire exactly once, from 16 to 15.
  host.runCommand(1, cmd);
  EXPECT_EQ(glock->m_iClip, 16);
  host.runCommand(1, cmd);
  host.runCommand(1, cmd);
  EXPECT_EQ(glock->m_iClip, 15);

  player->UpdateClientData();
  const auto cur = Named("CurWeapon");
  ASSERT_FALSE(cur.empty());
  EXPECT_EQ(cur.back().integer("clip"), 15);

  // Released, the pistol idles; a predicting client draws that itself.
  cmd.buttons = 0;
  // The idle is made due by hand; after it has run, the timer must be set more than two seconds
  // ahead.
  glock->m_flTimeWeaponIdle = -1;
  host.runCommand(1, cmd);
  EXPECT_GT(glock->m_flTimeWeaponIdle, 2);
  EXPECT_TRUE(Named("weapon animation").empty());
}

TEST_F(WeaponsTest, ShotEffectsOnTheWire) {
  Begin();
  messages.clear();
  // The arguments are the place, the velocity, the yaw, the model index and the sound type. The
  // decoded message is checked against these same values.
  EjectBrass(Vector(1, 2, 3), Vector(0, 0, 50), 90, 7, TE_BOUNCE_SHELL);
  // The effect layouts the decoder knows: an explosion at scale 0 is whole,
  // a light on attachment 2 of entity 17 carries 8209.
  g_engfuncs.message_begin(MSG_PVS, SVC_TEMPENTITY, Vector(0, 0, 0), nullptr);
  g_engfuncs.write_byte(TE_EXPLOSION);
  // The explosion is written as its code, three coordinates, the sprite, the scale, the frame rate
  // and the flags, which makes eight fields in all.
  WriteCoords(Vector(8, 16, 24));
  g_engfuncs.write_short(3);
  g_engfuncs.write_byte(0);
  g_engfuncs.write_byte(15);
  g_engfuncs.write_byte(0);
  g_engfuncs.message_end();
  g_engfuncs.message_begin(MSG_BROADCAST, SVC_TEMPENTITY, nullptr, nullptr);
  g_engfuncs.write_byte(TE_ELIGHT);
  // The number of the entity sits in the low 12 bits and the attachment above them: 17 + 4096 * 2
  // = 8209. The decoder must hand the value on unsplit.
  g_engfuncs.write_short(17 + 4096 * 2);
  WriteCoords(Vector(0, 0, 0));
  g_engfuncs.write_coord(100);
  // The four bytes are the colour and the life of the light, followed by the rate of decay as a
  // coordinate. The layout must be written in full for the decoder to stay in step.
  for (int i = 0; i < 4; ++i) g_engfuncs.write_byte(255);
  g_engfuncs.write_coord(10);
  g_engfuncs.message_end();

  ASSERT_EQ(messages.messages.size(), 3u);
  EXPECT_EQ(messages.messages[0].destination, MSG_PVS);
  EXPECT_EQ(messages.messages[0].origin, Vector(1, 2, 3));
  const DecodedMessage shell = messages.decode(messages.messages[0]);
  EXPECT_EQ(shell.name, "model");
  EXPECT_TRUE(shell.complete);
  // No bytes are left over, so the decoder's layout and what the game wrote have the same length.
  EXPECT_EQ(shell.unread, 0u);
  EXPECT_EQ(shell.number("velz"), 50);
  EXPECT_EQ(shell.integer("model"), 7);
  EXPECT_EQ(shell.integer("sound"), 1);
  EXPECT_EQ(shell.integer("life"), 25);
  const DecodedMessage explosion = messages.decode(messages.messages[1]);
  EXPECT_TRUE(explosion.complete && explosion.unread == 0);
  EXPECT_EQ(explosion.fields.size(), 8u) << "the code and seven fields";
  EXPECT_EQ(messages.decode(messages.messages[2]).integer("entity"), 8209);
}

TEST_F(WeaponsTest, GunshotDecalsOnlyOnBrushes) {
  Begin();
  edict_t *e = host.createEntity();
  e->v.solid = SOLID_BBOX;
  TraceResult tr{};
  // A fraction below 1 means that the trace hit something, so the refusal that follows can be due
  // only to the kind of entity that was hit.
  tr.fraction = 0.5f;
  tr.hit = e;
  messages.clear();
  DecalGunshot(&tr, BULLET_PLAYER_9MM);
  EXPECT_TRUE(messages.messages.empty()) << "neither a brush nor a push-stepper";
  e->v.solid = SOLID_BSP;
  e->v.movetype = MOVETYPE_PUSH;
  DecalGunshot(&tr, BULLET_PLAYER_9MM);
  EXPECT_EQ(messages.messages.size(), 1u);
}

TEST_F(WeaponsTest, WeaponDataSkipsIdsOutsideTheArray) {
  Begin();
  CTestWeapon::sInfo = TestInfo("weapon_test", 6, 20, 2, 5);
  Register(CTestWeapon::sInfo);
  auto *weapon = PickUp<CTestWeapon>("weapon_test");
  // The id is changed after the pick-up, so the inventory holds a weapon whose id would index past
  // the array of 32.
  weapon->m_info.id = 40;
  // One extra element stands behind the array as a guard. It is filled with a known byte pattern
  // that any write past the end would disturb.
  weapon_data_s data[MAX_WEAPON_DATA + 1];
  std::memset(data, 0x5A, sizeof(data));
  host.game().GetWeaponData(player->edict(), data);
  // The entries are cleared even though the buffer arrived full of the pattern, so the client
  // never predicts from leftover data.
  for (int i = 0; i < MAX_WEAPON_DATA; ++i) EXPECT_EQ(data[i].m_iId, 0) << i;
  EXPECT_EQ(data[MAX_WEAPON_DATA].m_iId, 0x5A5A5A5A) << "nothing past the 32 entries";
}

// --- the crowbar --------------------------------------------------------------------------------

// A creature that records the blows it takes.
class CTestCreature : public CBaseEntity {
 public:
  // Shared by all creatures of this class, in the order of the blows. CreatureAhead empties it
  // when it makes a new one.
  static std::vector<int> sDamage;
  // The class makes the creature count as living flesh, which decides the crowbar's sound and how
  // loud the blow is.
  int Classify() override { return CLASS_ALIEN_MONSTER; }
  int TakeDamage(entvars_t *, entvars_t *, float damage, int bits) override {
    sDamage.push_back(static_cast<int>(damage));
    return 1;
  }
};
std::vector<int> CTestCreature::sDamage;

class ArsenalTest : public WeaponsTest {
 protected:
  // The whole arsenal is known to the weapons' precache here (so "buckshot"
  // comes first in the ammunition registry, as in the game).
  void SetUp() override {
    WeaponsTest::SetUp();
    // Inserting leaves existing entries alone, so the names the base fixture has already mapped
    // keep their factories.
    factories.insert({{"weapon_357", weapon_357},
                      {"weapon_9mmAR", weapon_9mmAR},
                      {"weapon_shotgun", weapon_shotgun},
                      {"ammo_357", ammo_357},
                      {"ammo_9mmAR", ammo_9mmAR},
                      {"ammo_9mmbox", ammo_9mmbox},
                      {"ammo_ARgrenades", ammo_ARgrenades},
                      {"ammo_buckshot", ammo_buckshot},
                      {"weapon_rpg", weapon_rpg},
                      {"rpg_rocket", rpg_rocket},
                      {"laser_spot", laser_spot},
                      {"ammo_rpgclip", ammo_rpgclip}});
  }

  // The spread of the last of `shots` pellets fired with the player's seed.
  Vector SpreadOf(int shots, float spreadX, float spreadY) const {
    // Each pellet takes its numbers from the seed plus its own number, so the last of six uses the
    // seed plus 6 to 9. The sum is unsigned, so a large seed wraps around without overflow.
    const auto seed = static_cast<uint32_t>(player->m_iRandomSeed) + static_cast<uint32_t>(shots);
    const float x = UTIL_SharedRandomFloat(seed, -0.5f, 0.5f) + UTIL_SharedRandomFloat(seed + 1, -0.5f, 0.5f);
    const float y = UTIL_SharedRandomFloat(seed + 2, -0.5f, 0.5f) + UTIL_SharedRandomFloat(seed + 3, -0.5f, 0.5f);
    return Vector(x * spreadX, y * spreadY, 0);
  }

  // Steps with the buttons up until `sample` is heard; answers the time then
  // (0 when it never was).
  float StepUntilHeard(const std::string &sample, int maxSteps) {
    for (int i = 0; i < maxSteps; ++i) {
      // A step runs before the first look, so the answer is never the time of the call. The sound
      // log is not cleared here: a sample already heard before the call would be found at once.
      Step(0);
      for (const auto &sound : messages.sounds)
        if (sound.sample == sample) return host.globals().time;
    }
    return 0;
  }

  void ExpectShotEvent(const char *script, const Vector &dir) {
    // Exactly one event of this script may be in the log, so a caller clears the messages before
    // the shot it wants to check.
    const auto shots = EventsOf(script);
    ASSERT_EQ(shots.size(), 1u) << script;
    EXPECT_EQ(shots[0].flags, FEV_NOTHOST);
    EXPECT_EQ(shots[0].invoker, 1);
    EXPECT_FLOAT_EQ(shots[0].f1, dir.x);
    EXPECT_FLOAT_EQ(shots[0].f2, dir.y);
    // The remaining parameters are summed, which is enough to show that a plain shot leaves them
    // at 0.
    EXPECT_EQ(shots[0].i1 + shots[0].i2 + shots[0].b1 + shots[0].b2, 0);
  }

  // The player, standing, with the weapon of `classname` in hand and ready.
  template <class T>
  T *Armed(const char *classname, float deathmatch = 0) {
    Begin(deathmatch);
    Floor();
    T *weapon = PickUp<T>(classname);
    // Eight steps of 0.1 s pass the deploy's 0.5 s with some to spare, so the first command of the
    // test can fire.
    Steps(8, 0);  // the deploy's half second, and a first idle
    messages.clear();
    return weapon;
  }

  // A creature standing `distance` in front of the player's gun.
  CTestCreature *CreatureAhead(float distance) {
    edict_t *e = host.createEntity();
    auto *creature = GetClassPtr(reinterpret_cast<CTestCreature *>(&e->v));
    e->v.takedamage = DAMAGE_YES;
    e->v.health = 100;
    e->v.solid = SOLID_BBOX;
    UTIL_SetSize(&e->v, Vector(-8, -8, -8), Vector(8, 8, 8));
    // The box reaches 8 units from its centre, so the centre is placed 8 units further away and
    // the near face is exactly at the distance asked for.
    UTIL_SetOrigin(&e->v, player->GetGunPosition() + Vector(distance + 8, 0, 0));
    CTestCreature::sDamage.clear();
    return creature;
  }
};

TEST_F(ArsenalTest, CrowbarStrikesFullAfterARestAndHalfWhenQuick) {
  auto *crowbar = Armed<CCrowbar>("weapon_crowbar");
  ASSERT_NE(crowbar, nullptr);
  CTestCreature *creature = CreatureAhead(16);
  gSkillData.sk_plr_crowbar = 10;  // the multiplayer rules set their own
  for (const bool multiplayer : {false, true}) {
    SCOPED_TRACE(multiplayer);
    if (multiplayer) {
      // The second pass changes the rules while the level goes on. The same crowbar and creature
      // are then judged by multiplayer rules.
      delete g_pGameRules;
      g_pGameRules = new CVeltaneMultiplay;
    }
    CTestCreature::sDamage.clear();
    messages.clear();
    Steps(12, 0);  // rested: the refire time sits on its floor
    // A primary countdown at its floor of -1 is how the crowbar recognises that it has rested. A
    // swing made sooner counts as a follow-up.
    ASSERT_FLOAT_EQ(crowbar->m_flNextPrimaryAttack, -1);

    Step(IN_ATTACK);
    ASSERT_EQ(EventsOf("events/crowbar.sc").size(), 1u);
    const auto swing = EventsOf("events/crowbar.sc")[0];
    EXPECT_EQ(swing.flags, FEV_NOTHOST);
    EXPECT_EQ(swing.invoker, 1);
    EXPECT_EQ(swing.f1, 0);
    EXPECT_EQ(swing.i1 + swing.i2 + swing.b1 + swing.b2, 0);
    // A tenth of the wall's 512, cut to a whole number: hitting flesh is quieter than hitting a
    // wall.
    EXPECT_EQ(player->m_iWeaponVolume, 51) << "a living creature muffles the blow";
    EXPECT_EQ(Samples().back().rfind("weapons/cbar_hitbod", 0), 0u);
    EXPECT_FLOAT_EQ(crowbar->m_flNextPrimaryAttack, 0.15f) << "a quarter second, less the frame";

    Steps(3, IN_ATTACK);  // held: swings again as soon as it may
    // The second swing was due 0.25 s after the first and came in the third frame, at 0.3 s. The
    // late 0.05 s is taken off the refire, leaving 0.2, and that frame's own 0.1 leaves 0.1.
    EXPECT_NEAR(crowbar->m_flNextPrimaryAttack, 0.1f, 1e-5) << "the late frame is taken off the refire";
    // The full strength is read again here because the multiplayer rules write their own number
    // into the skill data when they are created.
    const int full = static_cast<int>(gSkillData.sk_plr_crowbar);
    // In single player with a strength of 10 the blows are 10 and 5, in multiplayer they are both
    // full.
    const std::vector<int> expected = {full, multiplayer ? full : full / 2};
    EXPECT_EQ(CTestCreature::sDamage, expected) << "quick follow-ups are half strength alone";
    EXPECT_EQ(EventsOf("events/crowbar.sc").size(), 2u);
  }

  // A creature that dies under the blow: no wall sound, no dent.
  creature->pev->health = 0;
  Steps(3, IN_ATTACK);
  // One more blow lands within the three steps. The lowered health makes the creature count as
  // dead although it is still hit.
  EXPECT_EQ(CTestCreature::sDamage.size(), 3u);
  for (const std::string &sample : Samples()) {
    EXPECT_NE(sample, "weapons/cbar_hit1.wav");
    EXPECT_NE(sample, "weapons/cbar_hit2.wav");
  }
}

TEST_F(ArsenalTest, CrowbarMissesTryOnceMoreAndWallsAreDentedLater) {
  auto *crowbar = Armed<CCrowbar>("weapon_crowbar");
  Step(IN_ATTACK);
  // A miss costs half a second, less the frame of 0.1 s in which it was made, against the quarter
  // second of a hit.
  EXPECT_FLOAT_EQ(crowbar->m_flNextPrimaryAttack, 0.4f) << "a miss waits longer";
  // The second try is a think of the crowbar entity, so it comes in a server frame and needs no
  // further command from the player.
  EXPECT_EQ(crowbar->m_pfnThink, static_cast<BASEPTR>(&CCrowbar::SwingAgain));
  EXPECT_EQ(EventsOf("events/crowbar.sc").size(), 1u);

  // Put a wall in reach before the retry: it is struck without a second event.
  const Vector gun = player->GetGunPosition();
  host.edict(0)->v.solid = SOLID_BSP;  // as the world's spawn leaves it
  host.worldBoxes.push_back({gun + Vector(20, -64, -64), gun + Vector(40, 64, 64)});
  // One frame runs the retry without any command. The event was already sent with the first swing,
  // so a second one would play the swing twice on the clients.
  host.runFrame();
  EXPECT_EQ(EventsOf("events/crowbar.sc").size(), 1u);
  ASSERT_FALSE(messages.sounds.empty());
  const auto &hit = messages.sounds.back();
  EXPECT_EQ(hit.sample.rfind("weapons/cbar_hit", 0), 0u);
  EXPECT_GE(hit.pitch, 98);
  EXPECT_LE(hit.pitch, 101);
  EXPECT_EQ(player->m_iWeaponVolume, 512);
  // The retry keeps its trace, because the dent is made from it later, after the trace itself is
  // over.
  EXPECT_NEAR(crowbar->m_trLastHit.end_position.x, gun.x + 20, 0.1f);

  // Looks through the whole log, so it stays true once any decal has been sent. The check that
  // must find none has to come first.
  auto dented = [&] {
    for (const auto &m : messages.messages)
      if (messages.decode(m).name.find("decal") != std::string::npos) return true;
    return false;
  };
  host.runFrame();
  EXPECT_FALSE(dented());
  host.runFrame();
  host.runFrame();
  // The dent is a second delayed think: nothing after the first frame, and it is there after the
  // third.
  EXPECT_TRUE(dented()) << "the dent follows the blow by 0.2 s";
}

TEST_F(ArsenalTest, HullHitsAreResolvedToTheNearestCornerLine) {
  Begin();
  const Vector source = player->GetGunPosition();
  // The box begins 20 units ahead and 10 units to the left, so a line straight ahead passes it
  // while a line through the left corners of the hull does not.
  host.worldBoxes.push_back({source + Vector(20, 10, -50), source + Vector(60, 40, 50)});
  const float mins[3] = {-16, -16, -18};
  const float maxs[3] = {16, 16, 18};

  // The line through the hull's end misses: the corners decide, the nearest
  // hit (first of equals) wins.
  TraceResult tr{};
  // The first line is drawn to twice the end given. From (10, 0, 0) it reaches (20, 0, 0), which
  // stays at y 0 and misses a box that starts at y 10.
  tr.fraction = 0.3f;
  tr.end_position = source + Vector(10, 0, 0);
  FindHullIntersection(source, tr, mins, maxs, player->edict());
  // The hull's front left corner is at (10 + 16, 16), so its line meets the face at x 20 after
  // 20/26 of its length, at about y 12.3.
  const float t = 20.0f / 26;
  EXPECT_LT(tr.fraction, 1);
  EXPECT_NEAR(tr.end_position.x, source.x + 20, 0.05f);
  EXPECT_NEAR(tr.end_position.y, source.y + 16 * t, 0.05f);
  // The upper and lower left corners hit at the same distance. The lower one is tried first and
  // kept, since a later hit must be nearer to replace it.
  EXPECT_NEAR(tr.end_position.z, source.z - 18 * t, 0.05f);

  // A line that reaches the box wins outright.
  tr.end_position = source + Vector(12, 8, 0);
  FindHullIntersection(source, tr, mins, maxs, player->edict());
  EXPECT_NEAR(tr.end_position.x, source.x + 20, 0.05f);
  // Here the doubled line ends at (24, 16, 0) and meets the face after 20/24 of its length. No
  // corner is tried, so z is unchanged.
  EXPECT_NEAR(tr.end_position.y, source.y + 16 * 20.0f / 24, 0.05f);
  EXPECT_NEAR(tr.end_position.z, source.z, 0.05f);
}

// --- the hand grenade -------------------------------------------------------------------------

TEST_F(ArsenalTest, HandGrenadeThrowsByPitchWithTheFuseLeft) {
  struct ThrowCase {
    // The view's pitch, positive for down. The throw is squeezed to lie 10 degrees higher, and its
    // speed is 6.5 for each degree above straight down: level gives 100 * 6.5 = 650, straight up
    // 180 * 6.5 = 1170 before the cap of 1000.
    float pitch;
    int holdSteps;
    float speed;  // along the throw, before the player's own velocity
    int anim;
  };
  const ThrowCase cases[] = {
      {90, 1, 0, 3},      // looking down: dropped at the feet
      {0, 1, 650, 4},     // level: 10 degrees up
      {-90, 1, 1000, 5},  // straight up: 1170, capped
      {0, 12, 650, 4},    // held 1.2 s: the fuse burns meanwhile
  };
  auto *weapon = Armed<CHandGrenade>("weapon_handgrenade");
  ASSERT_NE(weapon, nullptr);
  const int ammo = GetAmmoIndex("Hand Grenade");
  int left = 5;
  EXPECT_EQ(player->m_rgAmmo[ammo], left);
  for (const ThrowCase &c : cases) {
    SCOPED_TRACE(c.pitch);
    SCOPED_TRACE(c.holdSteps);
    const Vector view(c.pitch, 0, 0);
    // Six steps let the delay of the previous throw run out and bring the next grenade into the
    // hand. They also turn the view before the pin is pulled.
    Steps(6, 0, view);  // ready again

    Step(IN_ATTACK, view);
    const float pulled = host.globals().time;
    // The moment of the pull is stored as a time on the server's clock, and the fuse is measured
    // from it.
    EXPECT_FLOAT_EQ(weapon->m_flStartThrow, pulled);
    EXPECT_EQ(player->pev->weapon_anim, 2);
    EXPECT_EQ(weapon->CanHolster(), 0) << "no switch with the pin pulled";
    // The step that pulled the pin is the first of the hold, so one fewer is added here.
    Steps(c.holdSteps - 1, IN_ATTACK, view);
    EXPECT_EQ(UTIL_FindEntityByClassname(nullptr, "grenade"), nullptr) << "held: not yet thrown";

    // Released: the grenade leaves once the pin-pull animation is over.
    CBaseEntity *thrown = nullptr;
    // Releasing the button does not throw at once. The loop waits up to 0.8 s for the grenade to
    // show up, which also covers the case of a very short press.
    for (int i = 0; i < 8 && !thrown; ++i) {
      Step(0, view);
      thrown = UTIL_FindEntityByClassname(nullptr, "grenade");
    }
    ASSERT_NE(thrown, nullptr);
    // The blast is due 3 s after the pull, whether the grenade was held for 0.1 s or 1.2 s, so
    // holding it shortens the time it has left in flight.
    EXPECT_NEAR(thrown->pev->dmgtime, pulled + 3, 1e-3) << "the fuse started with the pin";
    EXPECT_NEAR(thrown->pev->velocity.Length(), c.speed, 0.5f);
    // The grenade dropped at the feet has no velocity and so no direction to measure.
    if (c.speed > 0) {
      const float angle = std::atan2(thrown->pev->velocity.z, thrown->pev->velocity.x) * 180 / 3.14159265f;
      // Looking up, 90 degrees of view are spread over 80 of throw, and looking down over 100,
      // both starting from -10. The two meet at level, where each gives -10.
      const float expectedPitch = c.pitch < 0 ? -10 + c.pitch * 80 / 90 : -10 + c.pitch * 100 / 90;
      EXPECT_NEAR(angle, -expectedPitch, 0.1f) << "10 degrees above the view, squeezed towards the poles";
    }
    EXPECT_EQ(player->pev->weapon_anim, c.anim);
    EXPECT_EQ(player->m_rgAmmo[ammo], --left);
    EXPECT_EQ(weapon->m_flStartThrow, 0);
    EXPECT_EQ(weapon->m_flReleaseThrow, 0) << "both throw times cleared";
    EXPECT_FLOAT_EQ(weapon->m_flTimeWeaponIdle, 0.4f) << "half a second, less the frame it was thrown in";
    // The thrown grenade is freed so that the search in the next row finds the new one, and so
    // that its blast cannot interfere.
    host.freeEntity(thrown->edict());
  }
}

TEST_F(ArsenalTest, AGrenadeHeldPastItsFuseDropsAndGoesOff) {
  auto *weapon = Armed<CHandGrenade>("weapon_handgrenade");
  Step(IN_ATTACK);
  // With the first step that makes 3.3 s of holding, more than the 3 s of the fuse. Nothing
  // happens in the hand: the grenade stays there until the button is let go.
  Steps(32, IN_ATTACK);  // 3.2 s with the pin out
  CBaseEntity *thrown = nullptr;
  for (int i = 0; i < 2 && !thrown; ++i) {
    Step(0);
    thrown = UTIL_FindEntityByClassname(nullptr, "grenade");
  }
  ASSERT_NE(thrown, nullptr);
  EXPECT_EQ(thrown->pev->velocity, Vector(0, 0, 0)) << "no fuse left: it drops dead";
  // With no fuse left the grenade is already due, so two frames are enough for the blast. No
  // further command from the player is needed.
  host.runFrame();
  host.runFrame();
  EXPECT_FALSE(Named("explosion").empty());
  (void)weapon;
}

TEST_F(ArsenalTest, TheLastHandGrenadeLeavesTheInventoryWhenPutAway) {
  auto *weapon = Armed<CHandGrenade>("weapon_handgrenade");
  player->m_rgAmmo[GetAmmoIndex("Hand Grenade")] = 0;
  weapon->Holster();
  // Both the bit in the mask and the entry in the item list must go, or the client would go on
  // showing a weapon that cannot be selected.
  EXPECT_EQ(player->pev->weapons & (1 << WEAPON_HANDGRENADE), 0);
  EXPECT_FALSE(player->HasPlayerItem(weapon));
  // The empty sample is the last sound sent, which cuts off whatever the weapon was still playing.
  EXPECT_EQ(messages.sounds.back().sample, "common/null.wav");
}


// --- the satchel charge -------------------------------------------------------------------------

class SatchelTest : public WeaponsTest {
 protected:
  // A player on a floor holding the satchel with `count` charges.
  CSatchel *Arm(int count, float deathmatch = 0) {
    Begin(deathmatch);
    StandOnFloor();
    auto *satchel = PickUp<CSatchel>("weapon_satchel");
    ammo = GetAmmoIndex("Satchel Charge");
    // The count replaces whatever the pick-up gave, so a test starts with a known number of
    // charges, and the deploy's wait is skipped on the next line.
    player->m_rgAmmo[ammo] = count;
    player->m_flNextAttack = 0;
    return satchel;
  }
  // Holds nothing until the weapon may throw again.
  void WaitForPrimary(CSatchel *satchel) {
    // Waits with empty commands until the countdown reaches 0. The limit of 20 keeps a timer that
    // never runs down from hanging the test.
    for (int i = 0; i < 20 && satchel->m_flNextPrimaryAttack > 0; ++i) Press(0);
  }
  // The registry index of the charges, set by Arm. It is valid only after that call.
  int ammo = -1;
};

TEST_F(SatchelTest, ThrownChargesGoOffByRadioOnlyWithinRange) {
  CSatchel *satchel = Arm(3);
  // The player first turns without pressing anything, so that the throw starts from a settled view
  // along +y.
  Press(0, 0.1f, Vector(0, 90, 0));
  Press(IN_ATTACK, 0.1f, Vector(0, 90, 0));
  auto charges = All("monster_satchel");
  ASSERT_EQ(charges.size(), 1u);
  CBaseEntity *near = charges[0];
  EXPECT_EQ(near->pev->owner, player->edict());
  EXPECT_NEAR(near->pev->velocity.y, 274, 0.01f) << "thrown along the view";
  EXPECT_FLOAT_EQ(near->pev->avelocity.y, 400);
  // The state of the satchel: 0 with charges in hand and none out, 1 with charges out and the
  // radio in hand, 2 just after the radio was used.
  EXPECT_EQ(satchel->m_chargeReady, 1);
  EXPECT_EQ(player->m_rgAmmo[ammo], 2);
  EXPECT_STREQ(STRING(player->pev->viewmodel), "models/v_satchel_radio.mdl");

  WaitForPrimary(satchel);
  Press(IN_ATTACK);
  charges = All("monster_satchel");
  ASSERT_EQ(charges.size(), 2u) << "with the radio in hand another charge can be thrown";
  CBaseEntity *far = charges[1];
  // The player at -2000 and the charges at 2000 and 2200 are 4000 and 4200 units apart, one on
  // each side of the radio's reach of 4096.
  UTIL_SetOrigin(player->pev, Vector(-2000, 0, 36));
  UTIL_SetOrigin(near->pev, Vector(2000, 0, 4));
  UTIL_SetOrigin(far->pev, Vector(2200, 0, 4));

  for (int i = 0; i < 10 && satchel->m_flNextSecondaryAttack > 0; ++i) Press(0);
  Press(IN_ATTACK2);
  EXPECT_EQ(satchel->m_chargeReady, 2);
  // The radio only changes the think of the charges it reaches. The blasts come when they next
  // think, which is why a frame is run before they are looked for.
  EXPECT_EQ(near->m_pfnThink, static_cast<BASEPTR>(&CGrenade::Detonate));
  EXPECT_EQ(far->m_pfnThink, static_cast<BASEPTR>(&CSatchelCharge::SatchelThink)) << "beyond 4096 units";
  messages.clear();
  host.runFrame();
  const auto blasts = messages.decodedNamed("explosion");
  ASSERT_EQ(blasts.size(), 1u);
  EXPECT_NEAR(blasts[0].integer("x"), 2000, 50);
  EXPECT_EQ(far->pev->solid, SOLID_BBOX);

  // In state 2 neither attack does anything until the idle brings the satchels back.
  Press(IN_ATTACK);
  // The press in state 2 threw nothing: the reserve is still the 1 left after two throws out of
  // three.
  EXPECT_EQ(player->m_rgAmmo[ammo], 1);
  // The idle ends state 2 after a short wait, then puts the charges back in hand and restores
  // their view model and the holder's pose.
  for (int i = 0; i < 10 && satchel->m_chargeReady == 2; ++i) Press(0);
  EXPECT_EQ(satchel->m_chargeReady, 0);
  EXPECT_STREQ(STRING(player->pev->viewmodel), "models/v_satchel.mdl");
  EXPECT_STREQ(player->m_szWeaponAnimSuffix, "trip");

  // The last one thrown and set off: the weapon retires.
  WaitForPrimary(satchel);
  Press(IN_ATTACK);
  EXPECT_EQ(player->m_rgAmmo[ammo], 0);
  // With no charges in reserve the weapon would count as used up, but one is still out and needs
  // the radio, so it must not be put away yet.
  EXPECT_EQ(player->m_pActiveItem, satchel) << "the radio stays in hand";
  for (int i = 0; i < 10 && satchel->m_flNextSecondaryAttack > 0; ++i) Press(0);
  Press(IN_ATTACK2);
  // Once the last charge has been set off nothing is left to throw or to trigger, and the weapon
  // leaves the player's hand within a second.
  for (int i = 0; i < 10 && player->m_pActiveItem; ++i) Press(0);
  EXPECT_EQ(player->m_pActiveItem, nullptr);
}

TEST_F(SatchelTest, DuplicateLimitWhileChargesAreOutFollowsItsSwitch) {
  CSatchel *satchel = Arm(5, 1);
  Press(IN_ATTACK);
  WaitForPrimary(satchel);
  Press(IN_ATTACK);
  ASSERT_EQ(All("monster_satchel").size(), 2u);
  ASSERT_EQ(player->m_rgAmmo[ammo], 3);

  // The first row, with the switch on, must leave the 3 untouched, because two charges are out.
  // The second, with the switch off, then gives one more. The order counts, since both rows use
  // the same player.
  const std::pair<const char *, int> cases[] = {{"1", 3}, {"0", 4}};
  for (const auto &[fix, expected] : cases) {
    console.set("satchelfix", fix);
    PickUp<CSatchel>("weapon_satchel");
    EXPECT_EQ(player->m_rgAmmo[ammo], expected) << "satchelfix " << fix;
  }
}

TEST_F(SatchelTest, ChargesBelongToTheThrowerNotToHisSlot) {
  Arm(2, 1);
  Press(IN_ATTACK);
  ASSERT_EQ(All("monster_satchel").size(), 1u);
  CBaseEntity *left = All("monster_satchel")[0];

  // The thrower leaves (his charges stay without the switch); the next
  // player in his slot has a radio of his own.
  console.set("satchelfix", "0");
  host.disconnectClient(1);
  player = Connect(1, "bob");
  // The newcomer has the very edict that the old charge names as its owner. Comparing owners is
  // therefore not enough to tell whose charge it is.
  ASSERT_EQ(player->edict(), left->pev->owner) << "the same slot";
  CSatchel *satchel = PickUp<CSatchel>("weapon_satchel");
  ASSERT_EQ(player->m_pActiveItem, satchel);
  player->m_rgAmmo[ammo] = 2;
  player->m_flNextAttack = 0;
  Press(IN_ATTACK);
  ASSERT_EQ(All("monster_satchel").size(), 2u);
  for (int i = 0; i < 10 && satchel->m_flNextSecondaryAttack > 0; ++i) Press(0);
  Press(IN_ATTACK2);
  // The charge left behind still has its waiting think, so the newcomer's radio did not reach it,
  // although it was in range and in his slot's name.
  EXPECT_EQ(left->m_pfnThink, static_cast<BASEPTR>(&CSatchelCharge::SatchelThink)) << "not his to set off";

  // Losing every item takes his own charges away quietly, and only his.
  for (int i = 0; i < 10 && satchel->m_chargeReady != 0; ++i) Press(0);
  WaitForPrimary(satchel);
  Press(IN_ATTACK);
  // Three charges were thrown in all and all three still exist as entities: the stranger's, the
  // one just set off by radio and the new one.
  ASSERT_EQ(All("monster_satchel").size(), 3u);
  messages.clear();
  console.set("satchelfix", "1");
  // The switch is on again, so losing the satchel takes the holder's charges along, including one
  // that was already set to go off. The stranger's stays.
  player->RemoveAllItems(0);
  const auto kept = All("monster_satchel");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0], left);
  for (const auto &d : Decoded()) EXPECT_NE(d.name, "explosion") << "removed without a blast";
}


// --- the crossbow -------------------------------------------------------------------------------

class CrossbowTest : public WeaponsTest {
 protected:
  CCrossbow *Arm(float deathmatch = 0) {
    Begin(deathmatch);
    StandOnFloor();
    // The world is made a solid brush, so that a bolt that meets a wall treats it as a level's
    // wall and not as a creature.
    SolidWorld();
    auto *crossbow = PickUp<CCrossbow>("weapon_crossbow");
    player->m_flNextAttack = 0;
    return crossbow;
  }
  void WaitForPrimary(CCrossbow *crossbow) {
    for (int i = 0; i < 20 && crossbow->m_flNextPrimaryAttack > 0; ++i) Press(0);
  }
  CBaseEntity *NewestBolt() {
    // The last bolt in the list is taken as the newest. The water test also checks that it is not
    // the same one as before.
    const auto bolts = All("crossbow_bolt");
    return bolts.empty() ? nullptr : bolts.back();
  }
  // Shared by the two wall tests below: the argument is the deathmatch setting, and 0 and 1 expect
  // opposite endings.
  void IntoAWall(float deathmatch);
};

TEST_F(CrossbowTest, BoltSpeedFollowsTheShootersWaterLevel) {
  CCrossbow *crossbow = Arm();
  Press(IN_ATTACK);
  CBaseEntity *bolt = NewestBolt();
  ASSERT_NE(bolt, nullptr);
  EXPECT_EQ(crossbow->m_iClip, 4);
  EXPECT_EQ(bolt->pev->owner, player->edict());
  EXPECT_NEAR(bolt->pev->velocity.Length(), 2000, 0.5f);
  EXPECT_FLOAT_EQ(bolt->pev->speed, 2000);
  ASSERT_EQ(messages.events.size(), 1u);
  EXPECT_EQ(host.eventScripts.at(messages.events[0].index - 1u), "events/crossbow1.sc");
  // The event carries what is left in the clip, 4 of 5, so that the clients can choose between the
  // loaded and the empty look.
  EXPECT_EQ(messages.events[0].i1, 4) << "the clip after the shot";

  // A block of water from the floor up to 256 covers the player's eyes. His water level changes
  // only as his commands are run, so the loop below waits for it to reach 3.
  host.worldBoxes.push_back({Vector(-512, -512, 0), Vector(512, 512, 256), CONTENTS_WATER});
  for (int i = 0; i < 5 && player->pev->waterlevel != 3; ++i) Press(0);
  ASSERT_EQ(player->pev->waterlevel, 3);
  WaitForPrimary(crossbow);
  Press(IN_ATTACK);
  ASSERT_NE(NewestBolt(), bolt);
  // Under water the bolt starts at half speed. It is judged by the shooter's level at the moment
  // of firing, and the speed field has to agree with the velocity.
  EXPECT_NEAR(NewestBolt()->pev->velocity.Length(), 1000, 0.5f);
  EXPECT_FLOAT_EQ(NewestBolt()->pev->speed, 1000);
}

// A bolt into a wall: stuck there for 10 s in single player, exploding 0.1 s
// after the hit in multiplayer.
void CrossbowTest::IntoAWall(float deathmatch) {
  Arm(deathmatch);
  host.worldBoxes.push_back({Vector(300, -256, 0), Vector(364, 256, 256)});
  messages.clear();
  Press(IN_ATTACK);
  CBaseEntity *bolt = NewestBolt();
  ASSERT_NE(bolt, nullptr);
  // The touch function is cleared at the first hit, which makes it the sign that the bolt has
  // arrived.
  for (int i = 0; i < 5 && bolt->m_pfnTouch; ++i) host.runFrame();
  ASSERT_EQ(bolt->m_pfnTouch, nullptr) << "hit the wall";
  if (deathmatch == 0) {
    EXPECT_EQ(bolt->pev->solid, SOLID_NOT);
    EXPECT_EQ(bolt->m_pfnThink, static_cast<BASEPTR>(&CBaseEntity::SUB_Remove));
    // The tolerance is a little over one frame, since the hit may have happened at any point of
    // the last one.
    EXPECT_NEAR(bolt->pev->nextthink - gpGlobals->time, 10, 0.11f);
    EXPECT_TRUE(messages.decodedNamed("explosion").empty());
    return;
  }
  // In multiplayer the hit sets a think 0.1 s ahead instead, so one more frame brings the blast
  // and takes the bolt away.
  host.runFrame();
  const auto blast = messages.decodedNamed("explosion");
  ASSERT_EQ(blast.size(), 1u);
  EXPECT_EQ(blast[0].integer("scale"), 10);
  EXPECT_EQ(blast[0].integer("framerate"), 15);
  EXPECT_TRUE(All("crossbow_bolt").empty());
}

TEST_F(CrossbowTest, SinglePlayerBoltsStickInWalls) { IntoAWall(0); }
TEST_F(CrossbowTest, MultiplayerBoltsExplodeWhereTheyHit) { IntoAWall(1); }

// Idling, a loaded crossbow shows only its loaded idle and fidget, an empty
// one only its empty idle and fidget (the sequences without a bolt on).
TEST_F(CrossbowTest, IdlesShowABoltOnlyWhileOneIsLoaded) {
  CCrossbow *crossbow = Arm();
  // Without this an empty crossbow with bolts in reserve would reload by itself and never idle.
  player->m_rgAmmo[crossbow->m_iPrimaryAmmoType] = 0;
  const struct {
    int clip;
    std::set<int> shown;  // idle, fidget
  } cases[] = {{5, {0, 2}}, {0, {1, 3}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.clip);
    crossbow->m_iClip = c.clip;
    std::set<int> shown;
    // The choice between idle and fidget is random, so 60 tries are made to see both. The set must
    // match exactly, which also catches an idle that belongs to the other state.
    for (int i = 0; i < 60; ++i) {
      crossbow->m_flTimeWeaponIdle = -1;
      // An impossible animation is stored first. If the idle failed to play one, the -1 would land
      // in the set and fail the comparison.
      player->pev->weapon_anim = -1;
      Press(0);
      shown.insert(player->pev->weapon_anim);
    }
    EXPECT_EQ(shown, c.shown);
  }
}

TEST_F(CrossbowTest, ZoomToggleAndTheMultiplayerSniperShot) {
  CCrossbow *crossbow = Arm(1);
  Press(IN_ATTACK2);
  // The zoom lives in two places, the player's field of view and the weapon's flag. A field of
  // view of 0 means the client's normal one.
  EXPECT_EQ(player->m_iFOV, 20);
  EXPECT_EQ(crossbow->m_fZoomed, 1);
  messages.clear();
  Press(IN_ATTACK);
  EXPECT_TRUE(All("crossbow_bolt").empty()) << "a zoomed multiplayer shot is a trace";
  ASSERT_EQ(messages.events.size(), 1u);
  EXPECT_EQ(host.eventScripts.at(messages.events[0].index - 1u), "events/crossbow2.sc");

  // Reloading unzooms first.
  player->m_rgAmmo[crossbow->m_iPrimaryAmmoType] = 10;
  WaitForPrimary(crossbow);
  Press(IN_RELOAD);
  // The reload must clear the zoom before it plays, because the reload animation is not visible
  // through the scope.
  EXPECT_EQ(player->m_iFOV, 0);
  EXPECT_EQ(crossbow->m_fReloading, 1);
}


// --- the hornet gun -----------------------------------------------------------------------------

class HornetGunTest : public WeaponsTest {
 protected:
  CHgun *Arm(float deathmatch = 0) {
    Begin(deathmatch);
    StandOnFloor();
    auto *gun = PickUp<CHgun>("weapon_hornetgun");
    player->m_flNextAttack = 0;
    return gun;
  }
  int Hornets(CHgun *gun) { return player->m_rgAmmo[gun->m_iPrimaryAmmoType]; }
  CHornet *Newest() {
    // As with the bolts, the last one found is taken as the one launched most recently.
    const auto all = All("hornet");
    return all.empty() ? nullptr : static_cast<CHornet *>(all.back());
  }
  // The first argument fixes the random draw that picks the hornet's kind, and the second is where
  // its enemy stands.
  CHornet *Launch(int typeDraw, const Vector &target);
  void CloseTarget(float deathmatch);
};

TEST_F(HornetGunTest, TrackersAndDartsThenRegrowthToEight) {
  CHgun *gun = Arm();
  ASSERT_EQ(Hornets(gun), 8);
  Press(IN_ATTACK);
  CHornet *tracker = Newest();
  ASSERT_NE(tracker, nullptr);
  EXPECT_EQ(Hornets(gun), 7);
  EXPECT_NEAR(tracker->pev->velocity.x, 300, 0.01f);
  EXPECT_EQ(tracker->pev->owner, player->edict());
  // A launched hornet starts its trail and its steering in its first think, so one frame must pass
  // before either can be seen.
  host.runFrame();
  EXPECT_EQ(tracker->m_pfnThink, static_cast<BASEPTR>(&CHornet::TrackTarget));
  EXPECT_EQ(tracker->m_pfnTouch, static_cast<ENTITYFUNCPTR>(&CHornet::TrackTouch));
  ASSERT_EQ(messages.decodedNamed("beam follow").size(), 1u);

  // Darts every 0.1 s from the eight points around the muzzle, clockwise from the top.
  const Vector muzzle = player->GetGunPosition() + Vector(16, 0, -12) + Vector(0, -8, 0);
  // Seven darts use up the seven hornets left, so seven of the eight points are tested. Minus y is
  // to the right, so the list runs from the top by way of the right side, the bottom and back up
  // the left.
  const Vector offsets[] = {{0, 0, 8}, {0, -8, 8}, {0, -8, 0}, {0, -8, -8}, {0, 0, -8}, {0, 8, -8}, {0, 8, 0}};
  for (const Vector &offset : offsets) {
    Tick(IN_ATTACK2);
    CHornet *dart = Newest();
    // The dart has already flown for one frame when it is looked at. Taking 0.1 s of its velocity
    // off its position gives back the point it was launched from.
    EXPECT_NEAR((dart->pev->origin - dart->pev->velocity * 0.1f - (muzzle + offset)).Length(), 0, 0.5f);
    EXPECT_NEAR(dart->pev->velocity.Length(), 1200, 0.5f);
    EXPECT_EQ(dart->m_pfnTouch, static_cast<ENTITYFUNCPTR>(&CHornet::DartTouch)) << "flies straight";
    EXPECT_EQ(dart->m_pfnThink, static_cast<BASEPTR>(&CBaseEntity::SUB_Remove));
  }
  // The phase picks the next launch point. Seven darts have moved it from 0 to 7, while the
  // tracker fired first did not move it.
  EXPECT_EQ(gun->m_iFirePhase, 7);
  EXPECT_EQ(Hornets(gun), 0);

  // Empty, the gun idles its hornets back, one every half second, up to 8.
  for (int i = 0; i < 30; ++i) Tick(0);
  // Eight hornets at half a second each need 4 s. After 3 s the gun cannot be full yet, after 4.1
  // s it must be, and one more second adds nothing beyond 8.
  EXPECT_LT(Hornets(gun), 8);
  for (int i = 0; i < 11; ++i) Tick(0);
  EXPECT_EQ(Hornets(gun), 8);
  for (int i = 0; i < 10; ++i) Tick(0);
  EXPECT_EQ(Hornets(gun), 8);
}

TEST_F(HornetGunTest, HornetsPassThroughTheirOwnerAndStingOnlyForALiveOne) {
  Arm(1);
  CBasePlayer *bob = Connect(2, "bob");
  Press(IN_ATTACK);
  CHornet *hornet = Newest();
  host.runFrame();
  EXPECT_EQ(hornet->Classify(), CLASS_PLAYER_BIOWEAPON);

  const float health = player->pev->health;
  host.game().DispatchTouch(hornet->edict(), player->edict());
  // Touching its owner makes the hornet non-solid for a moment, so it does not stop in front of
  // him or hurt him. It keeps its model, unlike a hornet that has stung.
  EXPECT_EQ(hornet->pev->solid, SOLID_NOT) << "passes through its owner";
  EXPECT_NE(hornet->pev->modelindex, 0);
  EXPECT_EQ(player->pev->health, health);
  host.runFrame();
  EXPECT_EQ(hornet->pev->solid, SOLID_BBOX) << "solid again at its next think";

  host.game().DispatchTouch(hornet->edict(), bob->edict());
  EXPECT_LT(bob->pev->health, 100);
  // A model index of 0 is how a spent hornet disappears, even though the entity itself is still
  // there to be inspected.
  EXPECT_EQ(hornet->pev->modelindex, 0);

  // A hornet whose owner has left stings nobody, even the next player in his slot.
  Press(IN_ATTACK2);
  CHornet *orphan = Newest();
  ASSERT_NE(orphan, hornet);
  host.disconnectClient(1);
  CBasePlayer *carl = Connect(1, "carl");
  ASSERT_EQ(carl->edict(), orphan->pev->owner);
  // The hornet's class follows its owner. With him gone it falls back to an alien weapon, although
  // the owner field now points at a living player.
  EXPECT_EQ(orphan->Classify(), CLASS_ALIEN_BIOWEAPON);
  const float carlHealth = carl->pev->health;
  host.game().DispatchTouch(orphan->edict(), carl->edict());
  EXPECT_EQ(carl->pev->health, carlHealth);
  EXPECT_EQ(orphan->pev->modelindex, 0) << "it vanishes";
}

// A hornet of the type the draw 1..5 gives (1 and 2 red, 3 to 5 orange),
// flying along +x at 100 units up, with a target already picked at `target`.
CHornet *HornetGunTest::Launch(int typeDraw, const Vector &target) {
  edict_t *e = host.createEntity();
  CBaseEntity *mark = GetClassPtr(reinterpret_cast<CBaseEntity *>(&e->v));
  mark->pev->solid = SOLID_BBOX;
  UTIL_SetSize(mark->pev, Vector(-16, -16, -16), Vector(16, 16, 16));
  UTIL_SetOrigin(mark->pev, target);
  // The draw is queued right before the hornet is created, because its spawn takes the next random
  // number to choose its kind.
  host.scriptedLongs.push_back(typeDraw);
  auto *hornet = static_cast<CHornet *>(CBaseEntity::Create("hornet", Vector(0, 0, 100), Vector(0, 0, 0),
                                                           player->edict()));
  // The velocity and the enemy are set before the first frame, so its first steering think already
  // has a target and does not look for one.
  hornet->pev->velocity = Vector(300, 0, 0);
  hornet->m_hEnemy = mark;
  host.runFrame();  // its trail and first steering think are due
  return hornet;
}

TEST_F(HornetGunTest, RedHornetsSlowInTurnsOrangeOnesDoNot) {
  Arm();
  // A target straight behind is the sharpest turn there is. The red kind flies at 600 and drops to
  // a quarter, 150; the orange kind keeps its 800.
  const std::pair<int, float> cases[] = {{1, 600 * 0.25f}, {5, 800}};
  for (const auto &[draw, speed] : cases) {
    CHornet *hornet = Launch(draw, Vector(-400, 0, 100));  // straight behind it
    host.runFrame();
    EXPECT_EQ(hornet->m_pfnThink, static_cast<BASEPTR>(&CHornet::TrackTarget));
    EXPECT_NEAR(hornet->pev->velocity.Length(), speed, 0.5f) << "type draw " << draw;
  }
}

// A close target ahead: the final dive (a puff, double speed, and the end of
// the hunt) in single player only.
void HornetGunTest::CloseTarget(float deathmatch) {
  Arm(deathmatch);
  CHornet *hornet = Launch(5, Vector(300, 0, 100));
  messages.clear();
  host.runFrame();
  // The puff sprite is sent only with the dive, so it tells whether the dive happened.
  const bool dived = !messages.decodedNamed("sprite").empty();
  EXPECT_EQ(dived, deathmatch == 0);
  EXPECT_NEAR(hornet->pev->velocity.Length(), dived ? 1600 : 800, 0.5f);
  // A dive sets the end of the hunt to the present moment. Otherwise the time left is the hornet's
  // full span less the two frames since its launch: 3.5 - 0.2 = 3.3 in multiplayer.
  EXPECT_NEAR(hornet->m_flStopAttack - gpGlobals->time, dived ? 0 : (deathmatch ? 3.3f : 4.8f), 0.01f);
}

TEST_F(HornetGunTest, SinglePlayerHornetsDiveAtACloseTarget) { CloseTarget(0); }
TEST_F(HornetGunTest, MultiplayerHornetsNeverDive) { CloseTarget(1); }

// --- the trip mine ------------------------------------------------------------------------------

class TripmineTest : public WeaponsTest {
 protected:
  // A player facing +x at a wall whose face is at x 64, holding mines.
  CTripmine *Arm(int mines) {
    Begin();
    StandOnFloor();
    SolidWorld();
    auto *weapon = PickUp<CTripmine>("weapon_tripmine");
    // The reserve holds the mines themselves, as with the hand grenade, so this count is also how
    // long the weapon stays usable.
    player->m_rgAmmo[weapon->m_iPrimaryAmmoType] = mines;
    player->m_flNextAttack = 0;
    return weapon;
  }
  CTripmineGrenade *Place() {
    Press(IN_ATTACK);
    const auto all = All("monster_tripmine");
    return all.empty() ? nullptr : static_cast<CTripmineGrenade *>(all.back());
  }
  // A moving brush before the player: its face at x 64.
  CBaseEntity *Door() {
    edict_t *e = host.createEntity();
    CBaseEntity *door = GetClassPtr(reinterpret_cast<CBaseEntity *>(&e->v));
    door->pev->classname = host.allocString("func_door");
    door->pev->solid = SOLID_BSP;
    door->pev->movetype = MOVETYPE_PUSH;
    // The box reaches 32 units from its centre, and with the centre at x 96 its near face is at
    // 64. The brush solidity and push movement make it a surface that a mine accepts and that can
    // move.
    UTIL_SetSize(door->pev, Vector(-32, -64, -64), Vector(32, 64, 64));
    UTIL_SetOrigin(door->pev, Vector(96, 0, 64));
    return door;
  }
  void DropsOff(bool removed);
};

TEST_F(TripmineTest, PowersUpThenGoesOffWhenTheBeamIsBroken) {
  host.worldBoxes.push_back({Vector(64, -256, 0), Vector(128, 256, 256)});
  Arm(2);
  CTripmineGrenade *mine = Place();
  ASSERT_NE(mine, nullptr);
  EXPECT_NEAR(mine->pev->origin.x, 56, 0.01f) << "8 units out from the wall";
  // One of two mines was used. The event below reports with its first flag whether the mine just
  // placed was the last.
  EXPECT_EQ(player->m_rgAmmo[GetAmmoIndex("Trip Mine")], 1);
  ASSERT_EQ(messages.events.size(), 1u);
  EXPECT_EQ(messages.events[0].b1, 0) << "not the last mine";

  // The beam runs back from the wall over the place where the player stood. He is moved aside or
  // he would set the mine off as soon as it armed.
  UTIL_SetOrigin(player->pev, Vector(0, 300, 36));  // out of the beam's way
  const float placed = gpGlobals->time;
  while (mine->pev->solid == SOLID_NOT && gpGlobals->time < placed + 5) host.runFrame();
  // The mine needs 2.5 s from its placement to arm and then turns solid. The upper bound leaves
  // two frames for the thinks that lead up to it.
  EXPECT_GT(gpGlobals->time, placed + 2.5f);
  EXPECT_LE(gpGlobals->time, placed + 2.71f);
  ASSERT_EQ(All("beam").size(), 1u);
  // The length is kept as a fraction of the beam's full reach. At 1 nothing stood in the way when
  // the mine armed, and a later change from this value is what sets it off.
  EXPECT_FLOAT_EQ(mine->m_flBeamLength, 1.0f);

  for (int i = 0; i < 5; ++i) host.runFrame();
  EXPECT_TRUE(messages.decodedNamed("explosion").empty()) << "nothing crossed the beam";

  // The player is put back on the beam's line, 300 units behind where he stood. He triggers it by
  // cutting the beam short, not by touching the mine.
  UTIL_SetOrigin(player->pev, Vector(-300, 0, 36));
  for (int i = 0; i < 5; ++i) host.runFrame();
  ASSERT_EQ(messages.decodedNamed("explosion").size(), 1u);
  // The beam is an entity of its own, so the mine has to remove it or it would be left hanging in
  // the air.
  EXPECT_TRUE(All("beam").empty());
}

TEST_F(TripmineTest, NothingInReachPlacesNoMineAndTheLastOneRetiresTheWeapon) {
  CTripmine *weapon = Arm(1);
  Press(IN_ATTACK);  // nothing within 128 units
  EXPECT_TRUE(All("monster_tripmine").empty());
  ASSERT_EQ(messages.events.size(), 1u) << "the event plays all the same";
  EXPECT_EQ(messages.events[0].b1, 1) << "the last mine";
  EXPECT_GT(weapon->m_flNextPrimaryAttack, 0);
  // A failed placement costs no mine, so the weapon stays in hand even though its attack delay has
  // been started.
  EXPECT_EQ(player->m_pActiveItem, weapon);

  host.worldBoxes.push_back({Vector(64, -256, 0), Vector(128, 256, 256)});
  // The wait covers the delay left by the failed attempt; without it the second press would do
  // nothing.
  for (int i = 0; i < 5 && weapon->m_flNextPrimaryAttack > 0; ++i) Press(0);
  Press(IN_ATTACK);
  EXPECT_EQ(All("monster_tripmine").size(), 1u);
  EXPECT_EQ(player->m_pActiveItem, nullptr) << "retired with the last mine";
}

// Before it arms, a mine whose surface moves or goes falls off as a weapon to
// pick up (one that never respawns), without a blast.
void TripmineTest::DropsOff(bool removed) {
  CTripmine *carried = Arm(2);
  CBaseEntity *door = Door();
  CTripmineGrenade *mine = Place();
  ASSERT_NE(mine, nullptr);
  // The mine looks for the surface it sits on in its first thinks. Three frames are enough to
  // store it, and far too few to arm.
  for (int i = 0; i < 3; ++i) host.runFrame();
  ASSERT_EQ(static_cast<CBaseEntity *>(mine->m_hOwner), door);

  // The two ways of losing the surface: the brush is removed, or it is moved up 16 units while the
  // mine stays where it was.
  if (removed)
    UTIL_Remove(door);
  else
    UTIL_SetOrigin(door->pev, door->pev->origin + Vector(0, 0, 16));
  for (int i = 0; i < 4; ++i) host.runFrame();

  EXPECT_TRUE(All("monster_tripmine").empty());
  auto dropped = All("weapon_tripmine");
  // The weapon in the player's inventory has the same class name as the one that drops off, so it
  // is taken out of the list before the count.
  dropped.erase(std::remove(dropped.begin(), dropped.end(), carried), dropped.end());
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_NEAR(dropped[0]->pev->origin.x, 56 - 24, 1) << "24 units out from the wall";
  // This is bit 30 of the spawn flags, the one that forbids a respawn, so a mine that fell off
  // cannot turn into an endless supply.
  EXPECT_TRUE(dropped[0]->pev->spawnflags & 0x40000000);
  EXPECT_TRUE(messages.decodedNamed("explosion").empty());
}

TEST_F(TripmineTest, AMineWhoseSurfaceMovesDropsOffAsAPickUp) { DropsOff(false); }
TEST_F(TripmineTest, AMineWhoseSurfaceGoesDropsOffAsAPickUp) { DropsOff(true); }

}  // namespace

// --- the gauss gun, the egon and the snarks ------------------------------------------------------

extern "C" void weapon_gauss(entvars_t *pev);
// Declared between the two unnamed namespaces: a name declared inside one would have internal
// linkage and would not refer to the game's function.
extern "C" void ammo_gaussclip(entvars_t *pev);
extern "C" void weapon_egon(entvars_t *pev);
extern "C" void ammo_egonclip(entvars_t *pev);
extern "C" void weapon_snark(entvars_t *pev);
extern "C" void monster_snark(entvars_t *pev);

namespace {

using vt::host::CapturedEvent;

// A room whose floor and walls are the world's: the world a solid brush, as
// a level's world model makes it, so beams reflect off it and snarks land on
// it.
class ChargedWeaponsTest : public WeaponsTest {
 protected:
  void SetUp() override {
    WeaponsTest::SetUp();
    factories.insert({{"weapon_gauss", weapon_gauss},
                      {"ammo_gaussclip", ammo_gaussclip},
                      {"weapon_egon", weapon_egon},
                      {"ammo_egonclip", ammo_egonclip},
                      {"weapon_snark", weapon_snark},
                      {"monster_snark", monster_snark}});
  }

  // Entity 0 is the world. It gets an object and a brush solidity, since no world spawn function
  // has run here to do so.
  void MakeWorldSolid() { GetClassPtr(reinterpret_cast<CBaseEntity *>(&host.edict(0)->v))->pev->solid = SOLID_BSP; }

  CBasePlayer *BeginInRoom(float deathmatch = 0) {
    Begin(deathmatch);
    MakeWorldSolid();
    // A floor of 4096 by 4096 units with its top at height 0, and no walls. A test that wants a
    // wall adds a box of its own.
    host.worldBoxes.push_back({Vector(-2048, -2048, -64), Vector(2048, 2048, 0)});
    UTIL_SetOrigin(player->pev, Vector(0, 0, 36));
    return player;
  }

  // The player holds `buttons` for `seconds`, looking along `view`: frames
  // of `frame` seconds, each followed by his command and then `each`.
  template <class Each>
  void Hold(int buttons, float seconds, const Vector &view, float frame, Each each) {
    usercmd_s cmd{};
    // The command's length in whole milliseconds, rounded: 0.02 s gives 20. It has to fit into one
    // byte, so a frame must be shorter than 256 ms.
    cmd.msec = static_cast<unsigned char>(frame * 1000 + 0.5f);
    cmd.buttons = static_cast<unsigned short>(buttons);
    for (int i = 0; i < 3; ++i) cmd.view_angles[i] = view[i];
    // The number of frames is rounded as well. 1.5 s in frames of 0.01 s must give 150, where
    // cutting off a quotient slightly below would give 149.
    for (int frames = static_cast<int>(seconds / frame + 0.5f); frames > 0; --frames) {
      // The server's frame comes first and moves the clock and the entities, then the command
      // fires the weapon at that new time, and the callback sees the result of both.
      host.runFrame(frame);
      host.runCommand(1, cmd);
      each();
    }
  }
  void Hold(int buttons, float seconds, const Vector &view = Vector(0, 0, 0)) {
    Hold(buttons, seconds, view, 0.1f, [] {});
  }

  // A box that records what it takes, solid to beams and bullets.
  CDamageRecorder *Target(const char *name, const Vector &origin, const Vector &half = Vector(8, 8, 8)) {
    edict_t *e = host.createEntity();
    auto *target = GetClassPtr(reinterpret_cast<CDamageRecorder *>(&e->v));
    e->v.netname = host.allocString(name);
    e->v.takedamage = DAMAGE_YES;
    e->v.solid = SOLID_BBOX;
    e->v.health = 1000;
    // The half size gives both corners of the box, so the origin is its centre and the callers can
    // place it exactly at gun height.
    UTIL_SetSize(&e->v, -half, half);
    UTIL_SetOrigin(&e->v, origin);
    return target;
  }

  int Uranium() { return player->m_rgAmmo[GetAmmoIndex("uranium")]; }

  // The shots of the gauss gun: its fire events that carry a beam.
  std::vector<CapturedEvent> GaussShots() {
    std::vector<CapturedEvent> shots;
    for (const auto &ev : messages.events)
      if (host.eventScripts.at(ev.index - 1u) == "events/gauss.sc" && ev.b2 == 0) shots.push_back(ev);
    return shots;
  }

  // A soldier standing on the floor that records what it takes, and from
  // whom, without ever dying.
  class CSnarkVictim : public CBaseMonster {
   public:
    static std::vector<std::pair<float, std::string>> taken;  // when, "damage:bits:attacker"
    // A human soldier is an enemy to a snark, so the victim is hunted without any enemy being set
    // by hand.
    int Classify() override { return CLASS_HUMAN_MILITARY; }
    int TakeDamage(entvars_t *inflictor, entvars_t *attacker, float damage, int bits) override {
      // The attacker can be missing, and then "none" is stored, so the text always has its three
      // parts.
      const std::string by = attacker ? STRING(attacker->classname) : "none";
      taken.emplace_back(gpGlobals->time, std::to_string(static_cast<int>(damage)) + ":" + std::to_string(bits) +
                                              ":" + by);
      return 1;
    }
  };
  CSnarkVictim *Victim(const Vector &origin) {
    // The list is static and starts afresh with every new victim. The recorded health stays at
    // 1000 because the override never lowers it.
    CSnarkVictim::taken.clear();
    edict_t *e = host.createEntity();
    auto *victim = GetClassPtr(reinterpret_cast<CSnarkVictim *>(&e->v));
    e->v.classname = host.allocString("monster_victim");
    e->v.health = 1000;
    e->v.takedamage = DAMAGE_AIM;
    e->v.flags |= FL_MONSTER | FL_ONGROUND;
    e->v.solid = SOLID_SLIDEBOX;
    // Eyes 64 units up matter here because a snark leaps at its enemy's eyes and has to see them.
    e->v.view_ofs = Vector(0, 0, 64);
    UTIL_SetSize(&e->v, Vector(-16, -16, 0), Vector(16, 16, 72));
    UTIL_SetOrigin(&e->v, origin);
    return victim;
  }
  int Snarks() { return player->m_rgAmmo[GetAmmoIndex("Snarks")]; }

  // The egon held on a target: damage pulses every tenth of a second, and
  // uranium at the game mode's rate; the beams go with the button.
  void FireEgon(float deathmatch, float ammoInterval) {
    BeginInRoom(deathmatch);
    gSkillData.sk_plr_egon_wide = 14;
    auto *egon = PickUp<CEgon>("weapon_egon");
    ASSERT_EQ(player->m_pActiveItem, egon);
    player->m_rgAmmo[GetAmmoIndex("uranium")] = 100;
    // The draw has to be over before the target is placed and the counting starts.
    Hold(0, 0.6f);
    Target("T", Vector(300, 0, player->GetGunPosition().z), Vector(16, 16, 16));
    CDamageRecorder::sTaken.clear();
    messages.clear();

    constexpr float kFrame = 0.01f;
    std::vector<float> uses, pulses;
    // A change in the count from one frame to the next is what marks a use of uranium, so the
    // count before the first frame is the reference.
    int last = Uranium();
    Hold(IN_ATTACK, 1.5f, Vector(0, 0, 0), kFrame, [&] {
      if (Uranium() != last) uses.push_back(host.globals().time);
      last = Uranium();
      // The beam's own hit; in multiplayer a blast around its end follows.
      for (const std::string &taken : CDamageRecorder::sTaken)
        if (taken == "T:14:9216") pulses.push_back(host.globals().time);
      // The list is emptied every frame, so a hit is timed by the frame it happened in and is
      // never counted again.
      CDamageRecorder::sTaken.clear();
    });
    // 1.5 s at ten pulses a second would allow about 15. Ten are asked for, so a slow start does
    // not fail the test.
    ASSERT_GE(pulses.size(), 10u);
    for (size_t i = 1; i < pulses.size(); ++i) {
      EXPECT_GT(pulses[i] - pulses[i - 1], 0.1f - 1e-3f) << "pulses, however short the frames";
      // Frames are 0.01 s, so a pulse may come a frame or so late but must not be lost.
      EXPECT_LT(pulses[i] - pulses[i - 1], 0.1f + 2 * kFrame) << i;
  }
    ASSERT_GE(uses.size(), 5u);
    for (size_t i = 1; i < uses.size(); ++i) {
      EXPECT_GT(uses[i] - uses[i - 1], ammoInterval - 1e-3f) << i;
      // The wide upper margin allows for uranium being charged only along with some damage pulse,
      // up to 0.1 s after it is due.
      EXPECT_LT(uses[i] - uses[i - 1], ammoInterval + 0.1f) << i;
  }
    EXPECT_NE(UTIL_FindEntityByClassname(nullptr, "beam"), nullptr) << "the beams show while it fires";

    // Two tenths of a second with the button up have to stop the weapon, remove the beam entities
    // and send the stop event.
    Hold(0, 0.2f);
    EXPECT_EQ(egon->m_fireState, 0);
    EXPECT_EQ(UTIL_FindEntityByClassname(nullptr, "beam"), nullptr);
    ASSERT_FALSE(messages.events.empty());
    EXPECT_EQ(host.eventScripts.at(messages.events.back().index - 1u), "events/egon_stop.sc");
    EXPECT_EQ(messages.events.back().i1, 1) << "it was firing";
  }


  // Holds the gauss gun's charge past full, looking down, and lets go: the
  // burns until full, the shot and the push back.
  void ChargeAndRelease(float deathmatch, float burnInterval, float fullCharge) {
    BeginInRoom(deathmatch);
    auto *gauss = PickUp<CGauss>("weapon_gauss");
    ASSERT_EQ(player->m_pActiveItem, gauss);
    // A full charge burns well under 20 uranium, so 100 makes sure that the charge ends because it
    // is full and not because the supply runs out.
    player->m_rgAmmo[GetAmmoIndex("uranium")] = 100;
    Hold(0, 0.6f);  // the draw
    messages.clear();

    // Held: one uranium to start, then one per burn interval until full.
    // The view model spins up as the charge starts and loops its spin from
    // half a second in.
    std::vector<float> burns;
    std::vector<std::pair<int, float>> anims;  // each new animation and when
    int last = Uranium();
    int anim = player->pev->weapon_anim;
    constexpr float kFrame = 0.02f;
    // Hold advances the clock by one frame before the first command, so the charge starts one
    // frame from now and the first burn is at 0 on this scale.
    const float start = host.globals().time + kFrame;
    const Vector down(30, 0, 0);  // looking down: the push back has an upward part
    // The button stays down for a second longer than a full charge takes. Any burn in that extra
    // second would show up in the last entry of the list.
    Hold(IN_ATTACK2, fullCharge + 1, down, kFrame, [&] {
      if (Uranium() != last) burns.push_back(host.globals().time - start);
      last = Uranium();
      if (player->pev->weapon_anim != anim) anims.emplace_back(player->pev->weapon_anim, host.globals().time - start);
      anim = player->pev->weapon_anim;
    });
    constexpr int kSpinUpAnim = 3, kSpinAnim = 4;  // the gauss view model's sequences
    // Two changes in the whole hold: the spin-up and the loop. More would mean that the loop is
    // being started again and again.
    ASSERT_EQ(anims.size(), 2u);
    EXPECT_EQ(anims[0].first, kSpinUpAnim);
    EXPECT_NEAR(anims[0].second, 0, 1e-3);
    EXPECT_EQ(anims[1].first, kSpinAnim);
    EXPECT_GT(anims[1].second, 0.5f - 1e-3f);
    EXPECT_LT(anims[1].second, 0.5f + 2 * kFrame);
    ASSERT_GE(burns.size(), 3u);
    EXPECT_NEAR(burns[0], 0, 1e-3) << "the price of starting";
    // The clock counts down by frames: each burn comes in the frame it is due.
    for (size_t i = 2; i < burns.size(); ++i) {
      // The loop begins at the third burn, so it measures only the steady interval and leaves out
      // the gap after the price of starting.
      EXPECT_GT(burns[i] - burns[i - 1], burnInterval - 1e-3f) << i;
      EXPECT_LT(burns[i] - burns[i - 1], burnInterval + kFrame + 1e-3f) << i;
    }
    EXPECT_LT(burns.back(), fullCharge + kFrame) << "a full charge burns no more";
    EXPECT_GT(burns.back(), fullCharge - burnInterval - kFrame);
    // State 2 is a charge that is spinning and waits for the release.
    EXPECT_EQ(gauss->m_fInAttack, 2);
    EXPECT_TRUE(GaussShots().empty()) << "nothing fired while held";

    // Let go: the full charge fires 200 and pushes the holder back.
    player->pev->velocity = Vector(0, 0, 0);
    // The velocity was zeroed just before, so what is measured after this one frame is the push
    // alone.
    Hold(0, 0.1f, down);
    const auto shots = GaussShots();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_FLOAT_EQ(shots[0].f1, 200);
    EXPECT_EQ(shots[0].b1, 0) << "a charged shot";
    UTIL_MakeVectors(down);
    // The push is five times the damage, 200 * 5 = 1000, against the view. Looking down 30 degrees
    // gives -866 along x and, in multiplayer, +500 upwards.
    EXPECT_NEAR(player->pev->velocity.x, -gpGlobals->forward.x * 1000, 1);
    EXPECT_NEAR(player->pev->velocity.z, deathmatch ? -gpGlobals->forward.z * 1000 : 0, 1)
        << "along the floor only in single player";
  }
};

// One uranium every 0.3 s for 4 s comes to about 13 burns after the first, against 15 in the
// quicker multiplayer charge below.
TEST_F(ChargedWeaponsTest, GaussChargeInSinglePlayer) { ChargeAndRelease(0, 0.3f, 4.0f); }

TEST_F(ChargedWeaponsTest, GaussChargeInMultiplayer) { ChargeAndRelease(1, 0.1f, 1.5f); }

// The spin of a charging gauss gun reaches the clients from where its holder
// stands, not from a fixed place in the level.
TEST_F(ChargedWeaponsTest, GaussSpinIsHeardFromItsHolder) {
  BeginInRoom();
  // The holder stands away from the level's origin, so an event sent with an origin of zero could
  // not pass.
  UTIL_SetOrigin(player->pev, Vector(300, -200, 36));
  PickUp<CGauss>("weapon_gauss");
  player->m_rgAmmo[GetAmmoIndex("uranium")] = 100;
  Hold(0, 0.6f);
  messages.clear();
  Hold(IN_ATTACK2, 1.0f);
  const auto spins = EventsOf("events/gaussspin.sc");
  ASSERT_GE(spins.size(), 2u) << "the start and its pitch rising";
  for (const CapturedEvent &spin : spins) {
    EXPECT_EQ(spin.invoker, player->entindex());
    // The origin is compared with where the holder stands after the whole hold, which works
    // because he does not move.
    EXPECT_NEAR((spin.origin - player->pev->origin).Length(), 0, 0.01f);
  }
}

TEST_F(ChargedWeaponsTest, GaussHeldTenSecondsShocksItsHolderInsteadOfFiring) {
  BeginInRoom();
  auto *gauss = PickUp<CGauss>("weapon_gauss");
  player->m_rgAmmo[GetAmmoIndex("uranium")] = 100;
  Hold(0, 0.6f);
  messages.clear();
  const float health = player->pev->health;

  // The full 10 s must pass unharmed, and the two frames after them bring the shock. That fixes
  // the limit to within 0.2 s.
  Hold(IN_ATTACK2, 10.0f);
  EXPECT_EQ(player->pev->health, health) << "not yet";
  Hold(IN_ATTACK2, 0.2f);
  EXPECT_EQ(player->pev->health, health - 50);
  // The state goes back to 0, so the button still held down does not fire the charge when it is
  // let go.
  EXPECT_EQ(gauss->m_fInAttack, 0);
  EXPECT_TRUE(GaussShots().empty()) << "no shot";
  const auto fades = Named("ScreenFade");
  // One orange screen flash goes with the damage: full red, half green and half opacity.
  ASSERT_EQ(fades.size(), 1u);
  EXPECT_EQ(fades[0].integer("r"), 255);
  EXPECT_EQ(fades[0].integer("g"), 128);
  EXPECT_EQ(fades[0].integer("b"), 0);
  EXPECT_EQ(fades[0].integer("a"), 128);
}

TEST_F(ChargedWeaponsTest, GaussBeamPassesThroughCreaturesButHitsAtMostTen) {
  BeginInRoom();
  gSkillData.sk_plr_gauss = 20;
  PickUp<CGauss>("weapon_gauss");
  Hold(0, 0.6f);
  const float eye = player->GetGunPosition().z;
  // Twelve targets stand in one line, 50 units apart from 100 to 650, two more than the beam may
  // hit.
  for (int i = 0; i < 12; ++i) Target(("T" + std::to_string(i)).c_str(), Vector(100 + 50 * i, 0, eye));
  CDamageRecorder::sTaken.clear();

  Hold(IN_ATTACK, 0.1f);
  // A primary shot costs 2 of the 20 that came with the gun.
  EXPECT_EQ(Uranium(), 18);
  // The first ten take the full 20 each: passing through a creature costs the beam nothing. The
  // last two are out of its count of hits.
  const std::vector<std::string> expected = {"T0:20:2", "T1:20:2", "T2:20:2", "T3:20:2", "T4:20:2",
                                             "T5:20:2", "T6:20:2", "T7:20:2", "T8:20:2", "T9:20:2"};
  EXPECT_EQ(CDamageRecorder::sTaken, expected);
}

TEST_F(ChargedWeaponsTest, GaussReflectsOffGlancingWallsAndPunchesOnceThroughThinOnes) {
  BeginInRoom();
  gSkillData.sk_plr_gauss = 20;
  auto *gauss = PickUp<CGauss>("weapon_gauss");
  player->m_rgAmmo[GetAmmoIndex("uranium")] = 100;
  Hold(0, 0.6f);
  const float eye = player->GetGunPosition().z;

  // A wall met 70 degrees off its normal (n = 0.34): mirrored, weaker by n.
  host.worldBoxes.push_back({Vector(-2048, 200, 0), Vector(2048, 264, 512)});
  // The cosine of the angle between the beam and the wall's normal, about 0.342. The beam keeps 1
  // - 0.342 of its damage, so 20 becomes 13.
  const float n = std::sin(20 * 3.14159265f / 180);
  // At 20 degrees of yaw the beam meets the wall at y 200 after about 549 units of x. The mirrored
  // part needs as many again to come back to y 0, about 1099 in all.
  const float mirrorX = 2 * 200 / std::tan(20 * 3.14159265f / 180);
  Target("mirrored", Vector(mirrorX, 0, eye), Vector(24, 24, 24));
  CDamageRecorder::sTaken.clear();
  Hold(IN_ATTACK, 0.1f, Vector(0, 20, 0));
  ASSERT_EQ(CDamageRecorder::sTaken.size(), 1u);
  EXPECT_EQ(CDamageRecorder::sTaken[0], "mirrored:" + std::to_string(static_cast<int>(20 * (1 - n))) + ":2");
  // The glancing wall is taken away so that the second half of the test has just its own two
  // walls.
  host.worldBoxes.pop_back();

  // Head on, a primary shot stops at the wall; a charged one goes through
  // once, less the wall's thickness, and stops at the next wall.
  host.worldBoxes.push_back({Vector(300, -512, 0), Vector(316, 512, 512)});
  host.worldBoxes.push_back({Vector(800, -512, 0), Vector(816, 512, 512)});
  // One target between the two walls and one past the second. Hits on the first show that the beam
  // got through, and silence from the other shows that it does so once.
  Target("behind", Vector(600, 0, eye));
  Target("beyond", Vector(1000, 0, eye));
  CDamageRecorder::sTaken.clear();
  Hold(0, 0.6f);
  Hold(IN_ATTACK, 0.1f);
  EXPECT_TRUE(CDamageRecorder::sTaken.empty()) << "a primary shot never punches through";

  Hold(0, 0.6f);
  // More than the 4 s of a full single-player charge, so the beam carries 200.
  Hold(IN_ATTACK2, 4.5f);
  Hold(0, 0.1f);
  EXPECT_EQ(gauss->m_fInAttack, 0) << "released";
  // The blast at the exit, weaker with distance, then the beam itself.
  ASSERT_EQ(CDamageRecorder::sTaken.size(), 2u);
  EXPECT_EQ(CDamageRecorder::sTaken[0].rfind("behind:", 0), 0u);
  EXPECT_EQ(CDamageRecorder::sTaken[0].substr(CDamageRecorder::sTaken[0].size() - 3), ":64");
  // The beam loses as many points as the wall is thick, 200 - 16 = 184, before it goes on to the
  // target behind it.
  EXPECT_EQ(CDamageRecorder::sTaken[1], "behind:184:2");
}

// --- the egon ---

TEST_F(ChargedWeaponsTest, EgonInSinglePlayer) { FireEgon(0, 0.1f); }

TEST_F(ChargedWeaponsTest, EgonInMultiplayer) { FireEgon(1, 0.2f); }

TEST_F(ChargedWeaponsTest, EgonInABustingGameNeverRunsDryNorLeavesTheHand) {
  // The setting is on before the level begins, so the rules and the pick-up already see it.
  console.set("sv_busters", "1");
  BeginInRoom(1);
  gSkillData.sk_plr_egon_wide = 14;
  auto *egon = PickUp<CEgon>("weapon_egon");
  ASSERT_EQ(player->m_pActiveItem, egon);
  Hold(0, 0.6f);
  Target("T", Vector(300, 0, player->GetGunPosition().z), Vector(16, 16, 16));
  CDamageRecorder::sTaken.clear();
  const int uranium = Uranium();
  Hold(IN_ATTACK, 1.0f);
  EXPECT_FALSE(CDamageRecorder::sTaken.empty());
  // A second of continuous fire that does real damage must leave the uranium where it was.
  EXPECT_EQ(Uranium(), uranium);
  EXPECT_EQ(egon->CanHolster(), 0);
  console.set("sv_busters", "0");
}

// --- the snarks ---

TEST_F(ChargedWeaponsTest, ThrownSnarkWaitsForATouchThenHuntsBitesAndBursts) {
  BeginInRoom();
  gSkillData.sk_snark_health = 2;
  gSkillData.sk_snark_dmg_bite = 10;
  gSkillData.sk_snark_dmg_pop = 5;
  auto *nest = PickUp<CSqueak>("weapon_snark");
  // The pick-up may leave the nest in the inventory without taking it in hand, so it is selected
  // by name when needed.
  if (player->m_pActiveItem != nest) player->SelectItem("weapon_snark");
  ASSERT_EQ(player->m_pActiveItem, nest);
  EXPECT_EQ(Snarks(), 5);
  CSnarkVictim *victim = Victim(Vector(300, 0, 0));
  Hold(0, 0.6f);
  messages.clear();

  Hold(IN_ATTACK, 0.1f);
  auto *snark = static_cast<CSqueakGrenade *>(UTIL_FindEntityByClassname(nullptr, "monster_snark"));
  ASSERT_NE(snark, nullptr);
  EXPECT_EQ(Snarks(), 4);
  EXPECT_EQ(snark->pev->owner, player->edict());
  ASSERT_EQ(messages.events.size(), 1u);
  EXPECT_EQ(host.eventScripts.at(messages.events[0].index - 1u), "events/snarkfire.sc");
  // The moment the snark bursts, 15 s after the throw. The rest of the test measures its time
  // against this.
  const float died = snark->m_flDie;
  EXPECT_NEAR(died - host.globals().time, 15, 0.01f);

  // In flight it falls at half the world's gravity.
  const float rising = snark->pev->velocity.z;
  // Half the gravity for one frame of 0.1 s. At a server gravity of 800 that is a loss of 40 units
  // per second of upward speed.
  const float fall = 0.5f * g_engfuncs.cvar_float("sv_gravity") * 0.1f;
  ASSERT_GT(fall, 0);
  Hold(0, 0.1f);
  ASSERT_EQ(snark->m_flNextHit, 0) << "still in flight";
  EXPECT_NEAR(snark->pev->velocity.z - rising, -fall, fall * 0.1f);

  // Passive in flight: no enemy until it has touched something.
  while (snark->m_flNextHit == 0 && host.globals().time < died - 14) {
    // The enemy must stay unset in the air even though the victim is in plain view 300 units away.
    // Touching the ground ends this phase.
    EXPECT_EQ(static_cast<CBaseEntity *>(snark->m_hEnemy), nullptr);
    Hold(0, 0.1f);
  }
  ASSERT_GT(snark->m_flNextHit, 0) << "it lands";
  Hold(0, 0.1f);
  EXPECT_EQ(static_cast<CBaseEntity *>(snark->m_hEnemy), victim) << "the first hunt follows the touch";

  // Hunting until just before its end: bites at most every 0.5 s, each one
  // adding to the burst.
  while (host.globals().time < died - 0.15f) Hold(0, 0.1f);
  std::vector<float> bites;
  for (const auto &[when, what] : victim->taken)
    if (what == "10:4:player") bites.push_back(when);
  ASSERT_GE(bites.size(), 2u) << "bites credited to the player who released it";
  for (size_t i = 1; i < bites.size(); ++i) EXPECT_GE(bites[i] - bites[i - 1], 0.5f - 1e-3f);
  // The burst starts at one pop of 5 and grows by 5 with each bite, so three bites make 20.
  EXPECT_EQ(snark->pev->dmg, 5 * (1 + bites.size()));

  victim->taken.clear();
  // The burst is felt beside the victim, wherever the last hop has taken it.
  UTIL_SetOrigin(snark->pev, victim->pev->origin + Vector(-24, 0, 24));
  Hold(0, 0.3f);
  EXPECT_EQ(UTIL_FindEntityByClassname(nullptr, "monster_snark"), nullptr) << "burst and gone";
  ASSERT_FALSE(victim->taken.empty());
  // The number in front is cut off because a blast weakens with distance. The blast bit 64 and the
  // thrower as the attacker are what counts.
  EXPECT_EQ(victim->taken.back().second.substr(victim->taken.back().second.find(':')), ":64:player");
}

TEST_F(ChargedWeaponsTest, SnarkHuntsAtMostEveryTwoSecondsUnlessTouched) {
  BeginInRoom();
  Victim(Vector(400, 0, 0));
  // No owner is given, so the snark acts for itself. It starts in the air and will not hunt until
  // it is touched.
  CBaseEntity *made = CBaseEntity::Create("monster_snark", Vector(0, 0, 100), Vector(0, 0, 0), nullptr);
  auto *snark = static_cast<CSqueakGrenade *>(made);
  ASSERT_NE(snark, nullptr);
  // One think at a chosen time. The velocity is zeroed first, so the speed returned is what this
  // think added: about 300 for a leap, 0 without one.
  auto thinkAt = [&](float when) {
    host.globals().time = when;
    UTIL_SetOrigin(snark->pev, snark->pev->origin + Vector(4, 0, 0));  // on its way, not stuck
    snark->pev->velocity = Vector(0, 0, 0);
    snark->Think();
    return snark->pev->velocity.Length();
  };
  const float t = host.globals().time;
  EXPECT_EQ(thinkAt(t + 1), 0) << "never before its first touch";

  host.game().DispatchTouch(snark->edict(), host.edict(0));
  EXPECT_NEAR(thinkAt(t + 1.1f), 300, 1) << "a leap at the enemy's eyes at once";
  // The hunt at 1.1 s puts the next one at 3.1 s. Thinks at 2.0 and 3.0 s therefore do nothing,
  // and the one at 3.2 s leaps.
  EXPECT_EQ(thinkAt(t + 2.0f), 0);
  EXPECT_EQ(thinkAt(t + 3.0f), 0);
  EXPECT_NEAR(thinkAt(t + 3.2f), 300, 1) << "2 s later";

  host.game().DispatchTouch(snark->edict(), host.edict(0));
  // Only 0.1 s has passed since the last leap. The touch clears the waiting time, so this think
  // hunts again.
  EXPECT_NEAR(thinkAt(t + 3.3f), 300, 1) << "a touch hunts again at once";
}

// A direction of no length is straight up: the leap at an enemy whose eyes
// are where the snark is, and the burst of a snark that stands still.
TEST_F(ChargedWeaponsTest, ASnarkWithNoDirectionLeapsAndBurstsStraightUp) {
  BeginInRoom();
  CSnarkVictim *victim = Victim(Vector(400, 0, 0));
  auto *snark = static_cast<CSqueakGrenade *>(
      CBaseEntity::Create("monster_snark", Vector(0, 0, 100), Vector(0, 0, 0), nullptr));
  ASSERT_NE(snark, nullptr);
  host.game().DispatchTouch(snark->edict(), host.edict(0));
  snark->m_hEnemy = victim;
  // The snark is put exactly where its enemy's eyes are. The vector between them is then zero and
  // has no direction to normalise.
  UTIL_SetOrigin(snark->pev, victim->EyePosition());
  snark->pev->velocity = Vector(0, 0, 0);
  host.globals().time += 0.1f;
  snark->Think();
  EXPECT_EQ(snark->m_vecTarget, Vector(0, 0, 1));

  snark->pev->velocity = Vector(0, 0, 0);
  snark->m_flDie = host.globals().time;
  // A junk direction is stored first, so the check proves that the burst set it and did not
  // inherit an upward one.
  g_vecAttackDir = Vector(5, 5, 5);
  snark->Think();
  EXPECT_EQ(g_vecAttackDir, Vector(0, 0, 1));
}

TEST_F(ChargedWeaponsTest, ASnarkThrownIntoAWallStaysInTheNestAndTheLastOneTakesTheNest) {
  BeginInRoom();
  auto *nest = PickUp<CSqueak>("weapon_snark");
  if (player->m_pActiveItem != nest) player->SelectItem("weapon_snark");
  ASSERT_EQ(player->m_pActiveItem, nest);
  Hold(0, 0.6f);

  // A wall right in front: the placement starts inside it.
  host.worldBoxes.push_back({Vector(16, -512, 0), Vector(48, 512, 512)});
  messages.clear();
  Hold(IN_ATTACK, 0.1f);
  EXPECT_EQ(UTIL_FindEntityByClassname(nullptr, "monster_snark"), nullptr);
  // The throw starts inside the wall and is refused, so the nest keeps all five, although the
  // event has been sent.
  EXPECT_EQ(Snarks(), 5);
  EXPECT_EQ(messages.events.size(), 1u) << "the throw is still heard";
  host.worldBoxes.pop_back();

  // The last one out: the empty nest goes when it is put away.
  player->m_rgAmmo[GetAmmoIndex("Snarks")] = 1;
  // The delay of the refused throw is waited out first, with no button held.
  Hold(0, 0.4f);
  Hold(IN_ATTACK, 0.1f);
  EXPECT_EQ(Snarks(), 0);
  // Reaching 0 alone does not remove the nest. It goes when it is put away, from the weapon mask
  // and from the item list alike.
  nest->Holster();
  EXPECT_EQ(player->pev->weapons & (1 << WEAPON_SNARK), 0);
  EXPECT_FALSE(player->HasPlayerItem(nest));
}

TEST_F(ChargedWeaponsTest, UraniumPickUpsGiveTwentyUpToAHundred) {
  BeginInRoom();
  for (const char *classname : {"ammo_gaussclip", "ammo_egonclip"}) {
    SCOPED_TRACE(classname);
    player->m_rgAmmo[GetAmmoIndex("uranium")] = 90;
    auto *pickUp = Spawned<CBasePlayerAmmo>(classname);
    ASSERT_NE(pickUp, nullptr);
    host.game().DispatchTouch(pickUp->edict(), player->edict());
    // 90 + 20 would be 110 and is cut to 100. The second pick-up then finds the player full and
    // must not be used up.
    EXPECT_EQ(Uranium(), 100);
    auto *full = Spawned<CBasePlayerAmmo>(classname);
    host.game().DispatchTouch(full->edict(), player->edict());
    EXPECT_EQ(full->m_pfnThink, nullptr) << "left where it lies";
  }
}

TEST_F(ChargedWeaponsTest, ASnarkWhoseReleaserIsGoneBitesOnItsOwnAccount) {
  BeginInRoom();
  gSkillData.sk_snark_dmg_bite = 10;
  edict_t *releaser = host.createEntity();
  // The releaser gets a class name of its own, so a bite credited to it by mistake would show up
  // in the recorded text.
  GetClassPtr(reinterpret_cast<CBaseEntity *>(&releaser->v))->pev->classname = host.allocString("releaser");
  CBaseEntity *made = CBaseEntity::Create("monster_snark", Vector(40, 0, 30), Vector(0, 0, 0), releaser);
  ASSERT_NE(made, nullptr);
  host.freeEntity(releaser);
  // The releaser's slot taken by a newcomer, which the snark meets first.
  CSnarkVictim *victim = Victim(Vector(100, 0, 0));
  // The freed slot is used again for the victim. The snark's owner field now names the very
  // creature it will meet, and only a handle that checks the entity's serial number can tell them
  // apart.
  ASSERT_EQ(victim->edict(), releaser);
  // The snark flies straight at the victim, whose box begins 44 units ahead, so it is in contact
  // within a few frames.
  made->pev->velocity = Vector(400, 0, 0);
  for (int i = 0; i < 5 && CSnarkVictim::taken.empty(); ++i) host.runFrame(0.1f);
  ASSERT_FALSE(CSnarkVictim::taken.empty());
  // The snark itself is named as the attacker: its releaser is gone, and the newcomer in that slot
  // has nothing to do with it.
  EXPECT_EQ(CSnarkVictim::taken[0].second, "10:4:monster_snark");
  EXPECT_EQ(victim->pev->health, 1000);
}

TEST_F(ChargedWeaponsTest, SnarksHuntingEachOtherAskTheirClassOnce) {
  BeginInRoom();
  auto *a = static_cast<CSqueakGrenade *>(CBaseEntity::Create("monster_snark", Vector(0, 0, 100), Vector(), nullptr));
  auto *b = static_cast<CSqueakGrenade *>(CBaseEntity::Create("monster_snark", Vector(50, 0, 100), Vector(), nullptr));
  EXPECT_EQ(a->Classify(), CLASS_ALIEN_BIOWEAPON) << "no enemy";
  // A snark takes its class from its enemy's. When two hunt each other, each answer would need the
  // other's, so the question must stop after one step instead of going round for ever.
  a->m_hEnemy = b;
  b->m_hEnemy = a;
  EXPECT_EQ(a->Classify(), CLASS_ALIEN_BIOWEAPON);
  EXPECT_EQ(b->Classify(), CLASS_ALIEN_BIOWEAPON);
  a->m_hEnemy = player;
  // An enemy on the human side makes the snark count as an alien soldier, which lets the humans'
  // allies treat it as a threat.
  EXPECT_EQ(a->Classify(), CLASS_ALIEN_MILITARY) << "the humans' enemy";
  EXPECT_EQ(b->Classify(), CLASS_ALIEN_BIOWEAPON);
}

TEST_F(ChargedWeaponsTest, ChargesBeamsAndSnarksKeepTheirStateAcrossASave) {
  StartLevel(0);
  MakeWorldSolid();
  W_Precache();
  auto make = [&](const char *classname) {
    // Entities are made by name and spawned as a level would do it, since the restore also creates
    // them from their class names.
    edict_t *e = host.createNamedEntity(classname);
    host.game().DispatchSpawn(e);
    return CBaseEntity::Instance(e);
  };
  auto *gauss = static_cast<CGauss *>(make("weapon_gauss"));
  gauss->m_fInAttack = 2;
  gauss->m_fPrimaryFire = 1;
  gauss->m_iSpinSoundState = 128;
  auto *egon = static_cast<CEgon *>(make("weapon_egon"));
  // The saved times are set relative to the clock, because the restore must bring them back so
  // that the time remaining is the same.
  const float t = host.globals().time;
  egon->m_fireState = 1;
  egon->m_fireMode = 1;
  egon->m_shootTime = t + 0.5f;
  egon->m_shakeTime = t + 1.5f;
  egon->m_flAmmoUseTime = t + 0.2f;
  // The releaser is a second snark, so that it is an entity the save can hold and restore, and the
  // owner handle has something to point at.
  CBaseEntity *releaser = CBaseEntity::Create("monster_snark", Vector(0, 0, 100), Vector(), nullptr);
  auto *snark = static_cast<CSqueakGrenade *>(CBaseEntity::Create("monster_snark", Vector(50, 0, 100), Vector(),
                                                                   releaser->edict()));
  snark->m_vecTarget = Vector(0, 1, 0);
  snark->m_flNextHunt = t + 2;
  snark->m_posPrev = Vector(40, 0, 100);
  // The slot numbers are kept, not the pointers. Clearing the level frees every object, and the
  // restored ones are found again by slot.
  const int releaserSlot = releaser->entindex();
  const int snarkSlot = snark->entindex();

  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  host.clearLevel();
  vt::host::RestoreReport report;
  ASSERT_TRUE(vt::host::RestoreGame(host, saved, {}, &report, &error)) << error;

  gauss = static_cast<CGauss *>(UTIL_FindEntityByClassname(nullptr, "weapon_gauss"));
  ASSERT_NE(gauss, nullptr);
  EXPECT_EQ(gauss->m_fInAttack, 2);
  EXPECT_EQ(gauss->m_fPrimaryFire, 1);
  // The state of the spin sound is lost on purpose to the save: 0 makes the gun start its sound
  // anew after loading.
  EXPECT_EQ(gauss->m_iSpinSoundState, 0) << "not saved";
  egon = static_cast<CEgon *>(UTIL_FindEntityByClassname(nullptr, "weapon_egon"));
  ASSERT_NE(egon, nullptr);
  EXPECT_EQ(egon->m_fireState, 1);
  EXPECT_EQ(egon->m_fireMode, 1);
  EXPECT_FLOAT_EQ(egon->m_shootTime, t + 0.5f);
  EXPECT_FLOAT_EQ(egon->m_shakeTime, t + 1.5f);
  EXPECT_FLOAT_EQ(egon->m_flAmmoUseTime, t + 0.2f);
  snark = static_cast<CSqueakGrenade *>(CBaseEntity::Instance(host.edict(snarkSlot)));
  ASSERT_NE(snark, nullptr);
  EXPECT_EQ(snark->m_vecTarget, Vector(0, 1, 0));
  EXPECT_FLOAT_EQ(snark->m_flNextHunt, t + 2);
  EXPECT_EQ(snark->m_posPrev, Vector(40, 0, 100));
  EXPECT_EQ(static_cast<CBaseEntity *>(snark->m_hOwner), CBaseEntity::Instance(host.edict(releaserSlot)));
  // Without this check the line above would also pass if the handle and the slot were both empty.
  EXPECT_NE(static_cast<CBaseEntity *>(snark->m_hOwner), nullptr);
}

std::vector<std::pair<float, std::string>> ChargedWeaponsTest::CSnarkVictim::taken;

// --- the revolver, the rifle and the shotgun ------------------------------------------------------

class FirearmsTest : public ArsenalTest, public ::testing::WithParamInterface<float> {};
// Each of the tests below runs twice, with the deathmatch setting at 0 and at 1. Its value is also
// used directly as the condition for the differing numbers.
INSTANTIATE_TEST_SUITE_P(SingleAndMultiplayer, FirearmsTest, ::testing::Values(0.0f, 1.0f));

TEST_P(FirearmsTest, RevolverZoomsOnlyInMultiplayerAndReloadsOutOfTheZoom) {
  const float deathmatch = GetParam();
  {
    auto *python = Armed<CPython>("weapon_357", deathmatch);
    ASSERT_NE(python, nullptr);
    EXPECT_STREQ(STRING(python->pev->classname), "weapon_357");
    EXPECT_EQ(python->pev->body, deathmatch ? 1 : 0) << "the scope shows where the zoom works";

    Step(IN_ATTACK2);
    EXPECT_EQ(player->pev->fov, deathmatch ? 40 : 0);
    EXPECT_EQ(player->m_iFOV, deathmatch ? 40 : 0);
    // The single-player run ends here, after showing that the second attack changes nothing; what
    // follows depends on the zoom.
    if (!deathmatch) return;
    // Six steps let the delay of the second attack pass. Pressed sooner, the button would be
    // ignored and the zoom would stay.
    Steps(6, 0);
    Step(IN_ATTACK2);
    EXPECT_EQ(player->pev->fov, 0) << "a second press zooms out";

    Steps(6, 0);
    Step(IN_ATTACK2);
    Step(IN_ATTACK);
    EXPECT_EQ(python->m_iClip, 5);
    // One bullet, so the spread comes from the first shot's numbers: the command's seed plus 1 to
    // 4.
    ExpectShotEvent("events/python.sc", SpreadOf(1, 0.00873f, 0.00873f));
    EXPECT_EQ(player->m_iWeaponVolume, 1000);
    // Three quarters of a second between shots, less the 0.1 s of the frame that fired.
    EXPECT_FLOAT_EQ(python->m_flNextPrimaryAttack, 0.65f);

    player->m_rgAmmo[GetAmmoIndex("357")] = 12;
    Steps(7, 0);
    Step(IN_RELOAD);
    EXPECT_EQ(python->m_fReloading, 1);
    EXPECT_EQ(player->pev->fov, 0) << "a reload drops the zoom";
    EXPECT_EQ(python->m_fZoomed, 0);

    // The cylinder's sound comes 1.5 s later, at the next idle after that:
    // the one that follows the end of the two-second reload.
    const float started = host.globals().time;
    // The sound waits for an idle, and the weapon cannot idle while the reload blocks it. So it is
    // heard at 2.0 s although it was due at 1.5 s.
    EXPECT_NEAR(StepUntilHeard("weapons/357_reload1.wav", 25) - started, 2.0f, 0.01f);
    EXPECT_EQ(python->m_iClip, 6);
  }
}

TEST_P(FirearmsTest, RifleFiresBurstsAndLaunchesContactGrenades) {
  const float deathmatch = GetParam();
  {
    auto *rifle = Armed<CMP5>("weapon_9mmAR", deathmatch);
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(rifle->m_iClip, deathmatch ? 50 : 25) << "a multiplayer rifle comes with a full clip";
    const int grenades = GetAmmoIndex("ARgrenades");
    EXPECT_EQ(rifle->m_iSecondaryAmmoType, grenades) << "the launcher's ammunition is known from the pick-up";
    EXPECT_EQ(player->m_rgAmmo[grenades], 0);

    Step(IN_ATTACK);
    // The multiplayer rifle spreads twice as wide as the single-player one.
    const float spread = deathmatch ? 0.05234f : 0.02618f;
    ExpectShotEvent("events/mp5.sc", SpreadOf(1, spread, spread));
    EXPECT_EQ(rifle->m_iClip, deathmatch ? 49 : 24);
    Steps(4, IN_ATTACK);
    EXPECT_EQ(rifle->m_iClip, deathmatch ? 45 : 20) << "ten rounds a second";

    // No grenades: one click, and no wait.
    messages.clear();
    // The button is held for two steps with nothing to launch. One click may be heard in all, so a
    // held button does not rattle.
    Steps(2, IN_ATTACK2);
    const auto clicks = Samples();
    EXPECT_EQ(std::count(clicks.begin(), clicks.end(), "weapons/357_cock1.wav"), 1);
    EXPECT_LE(rifle->m_flNextSecondaryAttack, 0);

    player->m_rgAmmo[grenades] = 1;
    // The eye position is taken before the launch, since the shot kicks the view and the player
    // may move in the same command.
    const Vector eye = player->pev->origin + player->pev->view_ofs;
    Step(IN_ATTACK2);
    CBaseEntity *launched = UTIL_FindEntityByClassname(nullptr, "grenade");
    ASSERT_NE(launched, nullptr);
    EXPECT_NEAR((launched->pev->origin - (eye + Vector(16, 0, 0))).Length(), 0, 0.5f);
    EXPECT_NEAR(launched->pev->velocity.x, 800, 0.5f);
    EXPECT_EQ(launched->pev->owner, player->edict());
    EXPECT_EQ(player->m_rgAmmo[grenades], 0);
    // The launch marks the noise as dangerous, so that creatures nearby take cover from it and do
    // not merely hear a shot.
    EXPECT_EQ(player->m_iExtraSoundTypes, AISOUND_DANGER);
    // The grenade blocks the first attack for a second as well as the second one, and the firing
    // frame has already taken 0.1 s off it.
    EXPECT_FLOAT_EQ(rifle->m_flNextPrimaryAttack, 0.9f) << "the launch holds the rifle a second";
    const auto launches = EventsOf("events/mp52.sc");
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].f1 + launches[0].f2, 0);
  }
}

TEST_F(ArsenalTest, ShotgunReloadsShellByShellAsItIdles) {
  auto *shotgun = Armed<CShotgun>("weapon_shotgun");
  ASSERT_NE(shotgun, nullptr);
  const int shells = GetAmmoIndex("buckshot");
  EXPECT_EQ(shells, 1);
  EXPECT_EQ(shotgun->m_iClip, 8);

  Step(IN_ATTACK);
  EXPECT_EQ(shotgun->m_iClip, 7);
  // The shot reports the spread of its last pellet, the sixth, so the numbers are those of the
  // seed plus 6 to 9.
  ExpectShotEvent("events/shotgun1.sc", SpreadOf(6, 0.08716f, 0.08716f));
  // The pump is heard half a second of server time later.
  const float fired = host.globals().time;
  EXPECT_NEAR(StepUntilHeard("weapons/scock1.wav", 8) - fired, 0.6f, 1e-3) << "the first frame past 0.5 s";

  // One shell left: both barrels start a reload and click.
  shotgun->m_iClip = 1;
  player->m_rgAmmo[shells] = 2;
  // A full second passes so that the earlier shot and its pump are over. Then the log is cleared
  // and the one click below must come from the new press.
  Steps(10, 0);
  messages.clear();
  Step(IN_ATTACK2);
  EXPECT_EQ(shotgun->m_iClip, 1);
  // The stages of the reload: 0 for none, 1 for ready to take the next shell, 2 for a shell on its
  // way in.
  EXPECT_EQ(shotgun->m_fInSpecialReload, 1);
  EXPECT_EQ(player->pev->weapon_anim, 5);
  EXPECT_EQ(Samples(), std::vector<std::string>{"weapons/357_cock1.wav"});

  // The idles drive it on: a shell goes in, then the next, then the pump.
  std::vector<std::pair<int, int>> stages;  // (stage, clip) as they change
  std::vector<int> steps;                   // and the step each change came in
  int endingAnim = -1;
  for (int i = 1; i <= 40 && endingAnim < 0; ++i) {
    Step(0);
    const std::pair<int, int> now(shotgun->m_fInSpecialReload, shotgun->m_iClip);
    // Only changes are stored, with the step they came in, so the long waits between the stages do
    // not fill the list.
    if (stages.empty() || stages.back() != now) {
      stages.push_back(now);
      steps.push_back(i);
    }
    if (now.first == 0) endingAnim = player->pev->weapon_anim;
  }
  // From 1 in the clip and 2 in reserve: stage 2 starts a shell, and the return to 1 counts it.
  // After the second the reserve is empty, so the clip stays at 3 and the pump ends the reload.
  const std::vector<std::pair<int, int>> expected = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {1, 3}, {0, 3}};
  EXPECT_EQ(stages, expected);
  // A second's wait before the first shell (the attack delay the start sets),
  // then half a second for each shell to go in (the first step past it).
  EXPECT_EQ(steps, (std::vector<int>{1, 10, 16, 17, 23, 24}));
  EXPECT_EQ(player->m_rgAmmo[shells], 0);
  EXPECT_EQ(endingAnim, 4) << "the pump ends it";

  // A shot in the middle of a reload keeps what went in.
  player->m_rgAmmo[shells] = 5;
  shotgun->m_iClip = 2;
  shotgun->m_fInSpecialReload = 1;
  shotgun->m_flTimeWeaponIdle = -0.001f;
  Steps(12, 0);
  // How many shells went in within 1.2 s is not fixed here. The test only needs more than 2 and
  // compares the shot with whatever was loaded.
  const int loaded = shotgun->m_iClip;
  EXPECT_GT(loaded, 2);
  messages.clear();
  Step(IN_ATTACK2);
  EXPECT_EQ(shotgun->m_iClip, loaded - 2);
  // The shot takes two shells and cancels the reload. If the stage stayed set, the next idle would
  // go on loading after the shot.
  EXPECT_EQ(shotgun->m_fInSpecialReload, 0);
  // Both barrels make 12 pellets, and the event again carries the spread of the last one.
  ExpectShotEvent("events/shotgun2.sc", SpreadOf(12, 0.08716f, 0.08716f));

  // Both barrels empty it with no shells to load: it idles after 1.5 s.
  player->m_rgAmmo[shells] = 0;
  shotgun->m_iClip = 2;
  Steps(30, 0);
  Step(IN_ATTACK2);
  ASSERT_EQ(shotgun->m_iClip, 0);
  // The animation of the shot is remembered. The first different one after it is the idle being
  // looked for.
  const int fired2 = player->pev->weapon_anim;
  const float emptied = host.globals().time;
  float idled = 0;
  for (int i = 0; i < 40 && idled == 0; ++i) {
    Step(0);
    if (player->pev->weapon_anim != fired2) idled = host.globals().time;
  }
  EXPECT_NEAR(idled - emptied, 1.55f, 0.1f);
}

TEST_F(ArsenalTest, AmmunitionPickUpsGiveTheirRounds) {
  Begin();
  // Each row names a pick-up, its ammunition type and the rounds it gives. The player's reserve is
  // zeroed first, so that no carry limit can cut the amount.
  const struct {
    const char *className;
    const char *ammo;
    int given;
  } cases[] = {{"ammo_357", "357", 6},        {"ammo_9mmAR", "9mm", 50},   {"ammo_9mmbox", "9mm", 200},
               {"ammo_ARgrenades", "ARgrenades", 2}, {"ammo_buckshot", "buckshot", 12},
               {"ammo_rpgclip", "rockets", 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.className);
    const int index = GetAmmoIndex(c.ammo);
    ASSERT_GT(index, 0);
    player->m_rgAmmo[index] = 0;
    auto *pickup = Spawned<CBasePlayerAmmo>(c.className);
    ASSERT_NE(pickup, nullptr);
    host.game().DispatchTouch(pickup->edict(), player->edict());
    EXPECT_EQ(player->m_rgAmmo[index], c.given);
  }
}

// --- the rocket launcher ----------------------------------------------------------------------------

class RocketTest : public ArsenalTest {
 protected:
  // The launcher in hand, a wall `distance` ahead of the gun and the laser
  // spot on it.
  CRpg *Launcher(float distance = 800) {
    auto *launcher = Armed<CRpg>("weapon_rpg");
    // The world must be solid before the laser's trace can end on the wall, and one more step then
    // moves the spot to it.
    SolidWorld();
    gun = player->GetGunPosition();
    host.worldBoxes.push_back({gun + Vector(distance, -512, -512), gun + Vector(distance + 64, 512, 512)});
    Step(0);
    return launcher;
  }
  CRpgRocket *Rocket() const {
    return static_cast<CRpgRocket *>(UTIL_FindEntityByClassname(nullptr, "rpg_rocket"));
  }

  // Where the gun is when the wall is placed. The tests measure the spot and the water from here.
  Vector gun;
};

TEST_F(RocketTest, ARocketIgnitesHomesOnTheSpotAndFreesItsLauncherOnce) {
  CRpg *launcher = Launcher();
  ASSERT_NE(launcher, nullptr);
  EXPECT_EQ(launcher->m_iClip, 1);
  CBaseEntity *spot = launcher->Spot();
  ASSERT_NE(spot, nullptr) << "the guidance is on from the start";
  EXPECT_NEAR(spot->pev->origin.x, gun.x + 800, 0.1f);

  // Aim off to the side, so the rocket has to turn towards the spot.
  const Vector aside(0, 10, 0);
  Step(IN_ATTACK, aside);
  CRpgRocket *rocket = Rocket();
  ASSERT_NE(rocket, nullptr);
  // The launch time is kept because the rocket's ignition is scheduled relative to it.
  const float launched = host.globals().time;
  EXPECT_EQ(launcher->m_iClip, 0);
  // The launcher counts the rockets it is guiding. The count blocks putting it away and reloading,
  // so each rocket must be counted in once and out once.
  EXPECT_EQ(launcher->m_cActiveRockets, 1);
  EXPECT_EQ(rocket->pev->owner, player->edict());
  EXPECT_NEAR(rocket->pev->velocity.Length(), 250, 0.5f);
  // The rocket starts above the view so that it clears the shooter's head before its motor lights.
  // The angle is read back from the vertical share of its 250 units per second.
  EXPECT_NEAR(std::asin(rocket->pev->velocity.z / 250) * 180 / 3.14159265f, 30, 0.1f) << "launched 30 degrees up";
  EXPECT_EQ(rocket->pev->movetype, MOVETYPE_BOUNCE);
  const auto fired = EventsOf("events/rpg.sc");
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0].f1 + fired[0].f2 + fired[0].i1 + fired[0].b1, 0);
  EXPECT_EQ(launcher->CanHolster(), 0) << "held while its rocket is guided";

  clientdata_s cd{};
  host.game().UpdateClientData(player->edict(), 1, &cd);
  EXPECT_EQ(cd.m_iId, WEAPON_RPG);
  EXPECT_FLOAT_EQ(cd.vuser2[1], 1) << "the spot is on";
  EXPECT_FLOAT_EQ(cd.vuser2[2], 1) << "one rocket guided";

  // Lit 0.4 s after the launch, with its sound and trail.
  EXPECT_FLOAT_EQ(rocket->pev->nextthink, launched + 0.4f);
  while (rocket->pev->movetype != MOVETYPE_FLY && host.globals().time < launched + 1) Step(0, aside);
  // The think is due after 0.4 s and runs in a server frame, so the rocket is lit after at most
  // five frames.
  EXPECT_LE(host.globals().time - launched, 0.51f);
  EXPECT_EQ(rocket->pev->effects & 0x40, 0x40);
  const auto trail = Named("beam follow");
  ASSERT_EQ(trail.size(), 1u);
  EXPECT_EQ(trail[0].integer("entity"), ENTINDEX(rocket->edict()));
  EXPECT_EQ(trail[0].integer("life"), 40);
  EXPECT_EQ(messages.sounds.back().sample, "weapons/rocket1.wav");

  // It turns towards the spot, boosted but never past 2000 in its first second.
  Steps(3, 0, aside);
  const Vector toSpot = (spot->pev->origin - rocket->pev->origin).Normalize();
  // The angle between its heading and the line to the spot has shrunk to under about 8 degrees,
  // although it was fired 10 degrees aside and 30 up.
  EXPECT_GT(DotProduct(rocket->pev->velocity.Normalize(), toSpot), 0.99f);
  EXPECT_LE(rocket->pev->velocity.Length(), 2000.5f);
  EXPECT_GT(rocket->pev->velocity.Length(), 1000);

  // It strikes the wall by the spot: the launcher counts it no more, once.
  for (int i = 0; i < 20 && Rocket() && Rocket()->pev->solid != SOLID_NOT; ++i) Step(0, aside);
  EXPECT_FALSE(Named("explosion").empty());
  EXPECT_EQ(launcher->m_cActiveRockets, 0);
  EXPECT_EQ(launcher->CanHolster(), 1);
  Steps(5, 0, aside);
  EXPECT_EQ(Rocket(), nullptr);
  // The count is still 0 after the entity has really been removed. The blast had already counted
  // it out, and the removal must not do so a second time and go below 0.
  EXPECT_EQ(launcher->m_cActiveRockets, 0);
}

TEST_F(RocketTest, ARocketUnderWaterIsHeldTo300AndNeverStallsThere) {
  Launcher(20000);  // no spot in reach: it flies straight on
  // The water starts 512 units behind the gun and reaches 8192 ahead, so the rocket is in it for
  // the whole of the test.
  host.worldBoxes.push_back({gun - Vector(512, 2048, 2048), gun + Vector(8192, 2048, 2048), CONTENTS_WATER});
  Step(IN_ATTACK);
  CRpgRocket *rocket = Rocket();
  ASSERT_NE(rocket, nullptr);
  Steps(8, 0);  // lit, and boosted for a while
  EXPECT_EQ(rocket->pev->waterlevel, 3);
  // Below the surface the speed is held to 300, however long the motor pushes.
  EXPECT_NEAR(rocket->pev->velocity.Length(), 300, 0.5f);
  EXPECT_FALSE(Named("bubble trail").empty());

  // Past its first second it is slower than any rocket may fly in the air,
  // yet goes on: no more bubbles, no blast.
  Steps(10, 0);
  messages.clear();
  Steps(5, 0);
  ASSERT_EQ(Rocket(), rocket);
  // In the air a rocket slower than 1500 after its first second stalls and goes off. Under water
  // the same speed has to be allowed.
  EXPECT_LT(rocket->pev->velocity.Length(), 1500);
  EXPECT_TRUE(Named("bubble trail").empty());
  EXPECT_TRUE(Named("explosion").empty());
}

TEST_F(RocketTest, AStalledRocketBlastsOnceAndSmokesAtItsOwnTime) {
  Launcher(20000);
  Step(IN_ATTACK);
  CRpgRocket *rocket = Rocket();
  ASSERT_NE(rocket, nullptr);
  // 1.6 s after the launch: 0.4 s unlit and then more than one second of burning, so the check for
  // a stall applies.
  Steps(16, 0);  // past its first second lit
  ASSERT_EQ(Rocket(), rocket);
  ASSERT_TRUE(Named("explosion").empty());
  // Slowed below what keeps it in the air, as a sharp turn would.
  rocket->pev->velocity = rocket->pev->velocity.Normalize() * 1000;
  float blastAt = -1;
  float smokeAt = -1;
  // The first time of each message is kept, and the loop runs on for a full second so that a
  // second blast would be counted below.
  for (int i = 0; i < 10; ++i) {
    Step(0);
    if (blastAt < 0 && !Named("explosion").empty()) blastAt = host.globals().time;
    if (smokeAt < 0 && !Named("smoke").empty()) smokeAt = host.globals().time;
  }
  EXPECT_EQ(Named("explosion").size(), 1u);
  ASSERT_GE(blastAt, 0);
  // The smoke follows the blast by its own 0.3 s (at the first frame after).
  EXPECT_GE(smokeAt - blastAt, 0.29f);
  EXPECT_LE(smokeAt - blastAt, 0.41f);
}

TEST_F(RocketTest, ALauncherIsFreedByRocketsThatNeverExplode) {
  CRpg *launcher = Launcher(20000);  // nothing in reach
  player->m_rgAmmo[GetAmmoIndex("rockets")] = 2;

  // Removed by something else before it goes off.
  Step(IN_ATTACK);
  ASSERT_NE(Rocket(), nullptr);
  EXPECT_EQ(launcher->m_cActiveRockets, 1);
  UTIL_Remove(Rocket());
  // The count drops as soon as the rocket is removed, before the entity is gone from the host in
  // the next frame.
  EXPECT_EQ(launcher->m_cActiveRockets, 0) << "a removed rocket guides nothing";
  host.runFrame();

  // No reload while a rocket is guided.
  Steps(40, 0);
  EXPECT_EQ(launcher->m_iClip, 1);
  Step(IN_ATTACK);
  ASSERT_NE(Rocket(), nullptr);
  // The launcher is empty and rockets are in reserve, so the refusal can only come from the rocket
  // in flight.
  Steps(15, IN_RELOAD);
  EXPECT_EQ(launcher->m_fReloading, 0) << "guidance on and a rocket in flight";

  // A rocket that strays past 8192 units from its launcher, or burns longer
  // than 6 s, outlives its guidance.
  for (int i = 0; i < 70 && launcher->m_cActiveRockets; ++i) Step(0);
  // The guidance ends while the rocket itself flies on. The lines below check that it has let go
  // of its launcher and why.
  EXPECT_EQ(launcher->m_cActiveRockets, 0);
  ASSERT_NE(Rocket(), nullptr);
  EXPECT_FALSE(Rocket()->m_hLauncher);
  const float burnt = host.globals().time - Rocket()->m_flIgniteTime;
  const float strayed = (Rocket()->pev->origin - launcher->pev->origin).Length();
  EXPECT_TRUE(burnt > 6 || strayed > 8192) << burnt << " s, " << strayed << " units";
  // The check runs in the rocket's own thinks, so the limit of 6 s may be passed by a frame or
  // two.
  EXPECT_LT(burnt, 6.2f);

  // A launcher that is gone is skipped by the rockets it fired.
  Steps(25, IN_RELOAD);
  EXPECT_EQ(launcher->m_iClip, 1);
  Step(IN_ATTACK);
  CRpgRocket *orphan = nullptr;
  // The earlier rocket may still be flying, but it has given up its launcher. The one that still
  // has a handle is the one just fired.
  for (CBaseEntity *e = UTIL_FindEntityByClassname(nullptr, "rpg_rocket"); e;
       e = UTIL_FindEntityByClassname(e, "rpg_rocket"))
    if (static_cast<CRpgRocket *>(e)->m_hLauncher) orphan = static_cast<CRpgRocket *>(e);
  ASSERT_NE(orphan, nullptr);
  // The launcher leaves the inventory first and is then freed, so the rocket's handle must turn
  // empty instead of pointing at freed memory.
  player->RemovePlayerItem(launcher, true);
  host.freeEntity(launcher->edict());
  EXPECT_FALSE(orphan->m_hLauncher);
  // The rocket goes on thinking without its launcher, and is then removed. Either step would fail
  // if it still tried to lower the launcher's count.
  Steps(10, 0);
  UTIL_Remove(orphan);
  host.runFrame();
}

// A rocket left behind at a level change is freed by the engine with no word
// to the game: the launcher that arrives without it is not blocked.
TEST_F(RocketTest, ARocketLostWithoutExplodingDoesNotBlockItsLauncher) {
  CRpg *launcher = Launcher(20000);
  player->m_rgAmmo[GetAmmoIndex("rockets")] = 2;
  Step(IN_ATTACK);
  ASSERT_NE(Rocket(), nullptr);
  ASSERT_EQ(launcher->m_cActiveRockets, 1);
  ASSERT_TRUE(launcher->m_fSpotActive);
  // The entity is freed directly, which skips the game's own removal, so nobody lowers the count.
  // The launcher has to find out by itself that its rocket is gone.
  host.freeEntity(Rocket()->edict());
  EXPECT_EQ(launcher->CanHolster(), 1);
  // Four seconds with no button held: the empty launcher reloads by itself, which it would refuse
  // to do if the lost rocket were still counted.
  Steps(40, 0);
  EXPECT_EQ(launcher->m_iClip, 1) << "reloaded with the guidance still on";
  EXPECT_EQ(launcher->m_cActiveRockets, 0);
}

TEST_F(RocketTest, AReloadWithTheGuidanceOnHidesTheSpotAWhile) {
  CRpg *launcher = Launcher();
  player->m_rgAmmo[GetAmmoIndex("rockets")] = 1;
  // An empty launcher with one rocket in reserve and the guidance on. The reload hides the spot
  // but keeps its entity, since it will be needed again.
  launcher->m_iClip = 0;
  Step(IN_RELOAD);
  CBaseEntity *spot = launcher->Spot();
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(spot->pev->effects & EF_NODRAW, EF_NODRAW);
  EXPECT_EQ(launcher->m_fReloading, 1);
  // The second attack is blocked for 2.1 s, less the frame of the press, so the guidance cannot be
  // switched while the spot is hidden.
  EXPECT_NEAR(launcher->m_flNextSecondaryAttack, 2.0f, 1e-5) << "no toggling meanwhile";
  Steps(22, 0);
  EXPECT_EQ(spot->pev->effects & EF_NODRAW, 0) << "back after 2.1 s";
  EXPECT_EQ(launcher->m_iClip, 1);

  // Switched off, the spot is gone; switched on, it comes back with the idle.
  Step(IN_ATTACK2);
  // Switching off destroys the spot, unlike the hiding during a reload. The entity is gone after
  // the next frame.
  EXPECT_EQ(launcher->Spot(), nullptr);
  host.runFrame();
  EXPECT_EQ(UTIL_FindEntityByClassname(nullptr, "laser_spot"), nullptr);
  Steps(3, 0);
  Step(IN_ATTACK2);
  // The press only turns the guidance on. The spot itself is made by the next idle, so one more
  // step is needed.
  Step(0);
  EXPECT_NE(launcher->Spot(), nullptr);
}

TEST_F(RocketTest, ARocketSteersForTheSpotMostNearlyAheadThatItSees) {
  Begin();
  const Vector origin(0, 0, 500);
  // No launcher is given, so whichever spot the rocket chooses is chosen by position alone.
  CRpgRocket *rocket = CRpgRocket::CreateRpgRocket(origin, Vector(0, 0, 0), player, nullptr);
  ASSERT_NE(rocket, nullptr);
  auto place = [&](const Vector &at) {
    CLaserSpot *spot = CLaserSpot::CreateSpot();
    UTIL_SetOrigin(spot->pev, at);
    return spot;
  };
  // Each call starts from the same state: level, 500 units per second along +x and just lit. The
  // yaw that comes back is then the result of this one think.
  auto steer = [&] {
    rocket->pev->angles = Vector(0, 0, 0);
    rocket->pev->velocity = Vector(500, 0, 0);
    rocket->m_flIgniteTime = host.globals().time;
    rocket->FollowThink();
    return rocket->pev->angles.y;
  };

  // The spots stay in the level once they are placed, so each later check is made with all the
  // earlier ones still there.
  place(origin + Vector(-300, 0, 0));
  EXPECT_FLOAT_EQ(steer(), 0) << "a spot behind is no target";

  // Blocked from sight: no target either.
  place(origin + Vector(400, 400, 0));
  // The box stands across the diagonal line to the spot at (400, 400), so the trace to it is cut
  // off.
  host.worldBoxes.push_back({origin + Vector(150, 100, -50), origin + Vector(200, 250, 50)});
  EXPECT_FLOAT_EQ(steer(), 0);

  // Visible ones: the nearest to the line ahead wins, weighed by distance;
  // a launcher's own spot is not preferred to another one.
  place(origin + Vector(400, -400, 0));
  // The visible spot lies 45 degrees to the right, which as a yaw from 0 to 360 is 315.
  EXPECT_NEAR(steer(), 315, 0.1f);
  place(origin + Vector(2000, -200, 0));
  const float yaw = steer();
  // The new spot is further away but much closer to the line ahead, about 5.7 degrees off against
  // 45, so it wins with a yaw of about 354.3.
  EXPECT_NEAR(yaw, 360 - std::atan2(200.0f, 2000.0f) * 180 / 3.14159265f, 0.1f);
  // Boosted in its first second: 0.8 of its speed plus 400 along the new
  // heading, with a fifth of the old velocity kept.
  const Vector heading = Vector(2000, -200, 0).Normalize();
  // With the speed at 500 the new part is 500 * 0.8 + 400 = 800 along the heading, and a fifth of
  // the old velocity adds 100 along x.
  EXPECT_NEAR((rocket->pev->velocity - (heading * 800 + Vector(100, 0, 0))).Length(), 0, 0.5f);
}

}  // namespace

#pragma once
// A level with one connected player, the weapon registries built by the
// weapons' precache, and a configurable weapon class of the test's own for
// what the stock weapons cannot show (other ids, flags, weights, slots).
#include <string>
#include <vector>

#include "arsenal.h"
#include "delta_records.h"
#include "glock.h"
#include "player_fixture.h"
#include "rule_sets.h"
#include "satchel.h"
#include "crossbow.h"
#include "hornet.h"
#include "hornetgun.h"
#include "tripmine.h"
#include "skilldata.h"
#include "weapons.h"

extern "C" void weapon_glock(entvars_t *pev);
extern "C" void weapon_9mmhandgun(entvars_t *pev);
extern "C" void ammo_9mmclip(entvars_t *pev);
extern "C" void ammo_glockclip(entvars_t *pev);
extern "C" void weaponbox(entvars_t *pev);
extern "C" void weapon_crowbar(entvars_t *pev);
extern "C" void weapon_handgrenade(entvars_t *pev);
extern "C" void grenade(entvars_t *pev);
extern "C" void weapon_357(entvars_t *pev);
extern "C" void weapon_9mmAR(entvars_t *pev);
extern "C" void weapon_shotgun(entvars_t *pev);
extern "C" void ammo_357(entvars_t *pev);
extern "C" void ammo_9mmAR(entvars_t *pev);
extern "C" void ammo_9mmbox(entvars_t *pev);
extern "C" void ammo_ARgrenades(entvars_t *pev);
extern "C" void ammo_buckshot(entvars_t *pev);
extern "C" void weapon_rpg(entvars_t *pev);
extern "C" void rpg_rocket(entvars_t *pev);
extern "C" void laser_spot(entvars_t *pev);
extern "C" void ammo_rpgclip(entvars_t *pev);
extern "C" void worldspawn(entvars_t *pev);
extern "C" void weapon_satchel(entvars_t *pev);
extern "C" void monster_satchel(entvars_t *pev);
extern "C" void weapon_crossbow(entvars_t *pev);
extern "C" void crossbow_bolt(entvars_t *pev);
extern "C" void weapon_hornetgun(entvars_t *pev);
extern "C" void hornet(entvars_t *pev);
extern "C" void weapon_tripmine(entvars_t *pev);
extern "C" void monster_tripmine(entvars_t *pev);
extern "C" void player(entvars_t *pev);

// A weapon whose description and answers the test sets, and which records
// what the firing loop asked of it.
class CTestWeapon : public CBasePlayerWeapon {
 public:
  static ItemInfo sInfo;      // the description of the next weapon spawned
  static std::vector<std::string> sCalls;

  ItemInfo m_info;
  int m_decrement;

  void Spawn() override {
    m_info = sInfo;
    m_iId = m_info.id;
    m_iClip = m_info.clipSize < 1 ? WEAPON_NOCLIP : 0;
    m_decrement = 1;
    pev->classname = MAKE_STRING(m_info.className);
    FallInit();
  }
  // Before its spawn (as the weapons' precache asks) it describes itself by
  // the test's description.
  int GetItemInfo(ItemInfo *info) override {
    *info = m_iId ? m_info : sInfo;
    return 1;
  }
  int iItemSlot() override { return m_info.slot + 1; }
  int Deploy() override { return DefaultDeploy("models/v_test.mdl", "models/p_test.mdl", 3, "test"); }
  void PrimaryAttack() override { sCalls.push_back("primary"); }
  void SecondaryAttack() override { sCalls.push_back("secondary"); }
  void Reload() override { sCalls.push_back("reload"); }
  void WeaponIdle() override { sCalls.push_back("idle"); }
  int UseDecrement() override { return m_decrement; }
};

inline ItemInfo CTestWeapon::sInfo;
inline std::vector<std::string> CTestWeapon::sCalls;

extern "C" inline void weapon_test(entvars_t *pev) { GetClassPtr(reinterpret_cast<CTestWeapon *>(pev)); }

// A map's own equipment; one without items hands out nothing, so a deathmatch
// player spawns empty-handed instead of with the default crowbar and pistol.
extern "C" void game_player_equip(entvars_t *pev);

// Single-player rules whose next-best-weapon answer the test sets.
class CSwitchingRules : public CVeltaneRules {
 public:
  int answer = 0;
  int asked = 0;
  int GetNextBestWeapon(CBasePlayer *player, CBasePlayerItem *current) override {
    ++asked;
    return answer;
  }
};

class WeaponsTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    factories = {{"weapon_glock", weapon_glock},   {"weapon_9mmhandgun", weapon_9mmhandgun},
                 {"ammo_9mmclip", ammo_9mmclip},   {"ammo_glockclip", ammo_glockclip},
                 {"weaponbox", weaponbox},         {"weapon_test", weapon_test},
                 {"game_player_equip", game_player_equip}};
    factories.insert({{"weapon_crowbar", weapon_crowbar}, {"weapon_handgrenade", weapon_handgrenade},
                      {"grenade", grenade}});
    factories.insert({{"weapon_satchel", weapon_satchel}, {"monster_satchel", monster_satchel}});
    factories.insert({{"weapon_crossbow", weapon_crossbow}, {"crossbow_bolt", crossbow_bolt}});
    factories.insert({{"weapon_hornetgun", weapon_hornetgun}, {"hornet", hornet}});
    factories.insert({{"weapon_tripmine", weapon_tripmine}, {"monster_tripmine", monster_tripmine}});
    // A load rebuilds the player and the spots by their classes.
    factories.insert({{"player", ::player}, {"info_player_start", info_player_start},
                      {"info_player_deathmatch", info_player_deathmatch}});
    host.linkedSymbols = [this](const std::string &name) -> void * {
      const auto found = factories.find(name);
      return found == factories.end() ? nullptr : reinterpret_cast<void *>(found->second);
    };
    CTestWeapon::sCalls.clear();
    CTestWeapon::sInfo = TestInfo("weapon_test", 6, 20, 2, 5);
  }

  void TearDown() override {
    std::memset(CBasePlayerItem::ItemInfoArray, 0, sizeof(CBasePlayerItem::ItemInfoArray));
    std::memset(CBasePlayerItem::AmmoInfoArray, 0, sizeof(CBasePlayerItem::AmmoInfoArray));
    giAmmoIndex = 0;
    gEvilImpulse101 = 0;
    ClearMultiDamage();
    PlayerTest::TearDown();
  }

  // Class factories of the linked game code that the host may create by name.
  std::map<std::string, void (*)(entvars_t *)> factories;

  // A single-player level (or deathmatch) with one player and the registries.
  CBasePlayer *Begin(float deathmatch = 0) {
    StartLevel(deathmatch);
    AddSpot("info_player_start", "0 0 0");
    host.createNamedEntity("game_player_equip");
    player = Connect(1, "ann");
    W_Precache();
    return player;
  }

  static ItemInfo TestInfo(const char *className, int id, int clip, int slot, int weight, int flags = 0,
                           const char *ammo = "9mm", int maxAmmo = 250) {
    ItemInfo info{};
    info.className = className;
    info.id = id;
    info.clipSize = clip;
    info.slot = slot;
    info.weight = weight;
    info.flags = flags;
    info.primaryAmmoName = ammo;
    info.primaryAmmoMax = maxAmmo;
    info.secondaryAmmoMax = -1;
    return info;
  }

  // Registers the test weapon's description as the weapons' precache would.
  void Register(const ItemInfo &info) {
    CBasePlayerItem::ItemInfoArray[info.id] = info;
    if (info.primaryAmmoName) AddAmmoNameToAmmoRegistry(info.primaryAmmoName);
  }

  // An entity of a class made by its factory and spawned at the player.
  template <class T>
  T *Spawned(const char *classname) {
    edict_t *e = host.createNamedEntity(classname);
    if (!e) return nullptr;
    e->v.origin = player->pev->origin;
    host.game().DispatchSpawn(e);
    return static_cast<T *>(CBaseEntity::Instance(e));
  }

  // A weapon on the ground touched by the player.
  template <class T>
  T *PickUp(const char *classname) {
    T *item = Spawned<T>(classname);
    if (item) host.game().DispatchTouch(item->edict(), player->edict());
    return item;
  }

  // One user command of the player: the buttons held for a frame of
  // `seconds`, looking along `angles`.
  void Press(int buttons, float seconds = 0.1f, const Vector &angles = Vector(0, 0, 0)) {
    host.globals().frame_time = seconds;
    usercmd_s cmd{};
    cmd.msec = static_cast<uint8_t>(seconds * 1000);
    cmd.buttons = static_cast<uint16_t>(buttons);
    for (int i = 0; i < 3; ++i) cmd.view_angles[i] = angles[i];
    host.runCommand(1, cmd);
  }

  // A floor under everything, the player standing on it at the origin.
  void StandOnFloor() {
    host.worldBoxes.push_back({Vector(-8192, -8192, -64), Vector(8192, 8192, 0)});
    UTIL_SetOrigin(player->pev, Vector(0, 0, 36));
  }

  // The world as a map leaves it: solid, with its game object to touch.
  void SolidWorld() {
    edict_t *e = host.edict(0);
    e->v.classname = host.allocString("worldspawn");
    e->v.solid = SOLID_BSP;
    worldspawn(&e->v);
  }

  // A command, then the frame it belongs to.
  void Tick(int buttons) {
    Press(buttons);
    host.runFrame();
  }

  // Every live entity of a class, in slot order.
  std::vector<CBaseEntity *> All(const char *classname) const {
    std::vector<CBaseEntity *> out;
    for (CBaseEntity *e = UTIL_FindEntityByClassname(nullptr, classname); e;
         e = UTIL_FindEntityByClassname(e, classname))
      if (!(e->pev->flags & FL_KILLME)) out.push_back(e);
    return out;
  }

  std::vector<vt::host::DecodedMessage> Named(const std::string &name) const { return messages.decodedNamed(name); }

  // A floor under the player's feet, so commands leave it standing.
  void Floor() { host.worldBoxes.push_back({Vector(-2048, -2048, -128), Vector(2048, 2048, -36)}); }

  // A frame of the world, then one command of the player holding `buttons`
  // and looking along `view` (pitch, yaw, roll), as the engine runs them.
  void Step(int buttons, const Vector &view = Vector(0, 0, 0)) {
    host.runFrame();
    Press(buttons, 0.1f, view);
  }
  void Steps(int count, int buttons, const Vector &view = Vector(0, 0, 0)) {
    for (int i = 0; i < count; ++i) Step(buttons, view);
  }

  // The played events of one script, in order.
  std::vector<vt::host::CapturedEvent> EventsOf(const std::string &script) const {
    std::vector<vt::host::CapturedEvent> out;
    for (const auto &ev : messages.events)
      if (ev.index > 0 && ev.index <= host.eventScripts.size() && host.eventScripts[ev.index - 1u] == script)
        out.push_back(ev);
    return out;
  }
  // Samples of the recorded sounds, in order.
  std::vector<std::string> Samples() const {
    std::vector<std::string> out;
    for (const auto &sound : messages.sounds) out.push_back(sound.sample);
    return out;
  }

  CBasePlayer *player = nullptr;
};

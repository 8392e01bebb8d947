// pelk_amd64 (Quillary) and brenn_amd64 (Gnawfield), the libraries on the
// stock code's older revision, as the engine loads them: levels with their
// creatures, doors and mines, a player's commands, and saved games.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "loaded_library.h"
#include "save_game.h"
#include "studio_builder.h"

// x86_64 libraries: the PowerPC tree builds neither.
#ifdef VT_PELK_LIBRARY
namespace {

constexpr int kOlderAttack = 1;  // the buttons of a user command
constexpr int kOlderAttack2 = 2048;
constexpr int kOlderReload = 8192;

std::string Place(const Vector &v) {
  return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
}

// A studio model of the host's text form, given to the host under `path`.
::testing::AssertionResult AddModel(vt::host::Host &host, const std::string &path, const std::string &text) {
  vt::host::StudioModelDesc model;
  std::string error;
  if (!vt::host::ParseStudioModelText(text, &model, &error)) return ::testing::AssertionFailure() << path << error;
  host.addStudioModel(path, model);
  return ::testing::AssertionSuccess();
}

// The alien soldier's model: its arm gun at attachment 0, and a shot whose
// three frames launch a hornet each.
constexpr const char *kAlienGruntModel = R"(eyes 0 0 48
bodygroup 1
attachment 24 0 48
sequence idle 1 10 loop                      // ACT_IDLE
sequence walk 3 10 loop speed 60             // ACT_WALK
sequence run 4 10 loop speed 150             // ACT_RUN
sequence turnl 15 5                          // ACT_TURN_LEFT
sequence turnr 16 5                          // ACT_TURN_RIGHT
sequence flinch 26 5                         // ACT_SMALL_FLINCH
sequence shoot 28 6 event 1 1 event 3 2 event 5 3   // ACT_RANGE_ATTACK1
sequence die 36 5                            // ACT_DIESIMPLE
)";

class QuillaryLevelTest : public LoadedLevelTest {
 protected:
  QuillaryLevelTest() : LoadedLevelTest(VT_PELK_LIBRARY) {}

  // The sounds of one entity whose sample starts with `prefix`.
  int SoundsOf(int entity, const std::string &prefix) const {
    int count = 0;
    for (const vt::host::CapturedSound &sound : messages.sounds)
      count += sound.entity == entity && sound.sample.rfind(prefix, 0) == 0;
    return count;
  }
  // The temporary entities of one kind sent since the last clear.
  int TempEntities(const std::string &kind) const {
    int count = 0;
    for (const vt::host::CapturedMessage &message : messages.messages)
      count += message.type == vt::host::kTempEntityMessageType && messages.decode(message).name == kind;
    return count;
  }
};

// Quillary's alien soldier launches his hornets without a sound of his own:
// what is heard from him at each shot is the hornet's own launch, once.
TEST_F(QuillaryLevelTest, AnAlienGruntsHornetVolleyIsHeardOnlyFromItsHornets) {
  ASSERT_TRUE(AddModel(host, "models/agrunt.mdl", kAlienGruntModel));
  Start({{{{"classname", "monster_alien_grunt"}, {"origin", "300 0 1"}, {"angles", "0 180 0"}}}});
  const edict_t *grunt = First("monster_alien_grunt");
  ASSERT_NE(grunt, nullptr);
  const int slot = static_cast<int>(grunt - host.edict(0));
  // Each hornet leaves the arm with a flash.
  const int flash = host.engine().model_index("sprites/muz4.spr");
  const auto shots = [&] {
    int count = 0;
    for (const vt::host::CapturedMessage &message : messages.messages) {
      if (message.type != vt::host::kTempEntityMessageType) continue;
      const vt::host::DecodedMessage sent = messages.decode(message);
      count += sent.name == "sprite" && sent.integer("sprite") == flash;
    }
    return count;
  };
  for (int i = 0; i < 100 && shots() < 3; ++i) Frames(1);
  ASSERT_GE(shots(), 3);
  EXPECT_EQ(SoundsOf(slot, "agrunt/ag_fire"), shots());
}

// In a squad of soldiers the leader keeps the head and skin he spawned with.
TEST_F(QuillaryLevelTest, ASquadLeaderLooksLikeHisSoldiers) {
  std::vector<vt::host::MapEntity> map;
  for (int i = 0; i < 3; ++i)
    map.push_back({{{"classname", "monster_human_grunt"}, {"origin", Place(Vector(-300, -100 + 100 * i, 1))}}});
  const size_t alerts = host.alerts().size();
  Start(map);
  Frames(10);
  std::string told;
  for (size_t i = alerts; i < host.alerts().size(); ++i) told += host.alerts()[i].text;
  ASSERT_NE(told.find("Squad of 3 monster_human_grunt formed"), std::string::npos) << told;
  for (int i = 1; i < host.globals().max_entities; ++i) {
    const edict_t *e = host.edict(i);
    if (e->free || !e->private_data || std::string(host.string(e->v.classname)) != "monster_human_grunt") continue;
    // The body groups: the body (one), the head (four), the gun; a rifleman's
    // head is the first.
    EXPECT_EQ(e->v.body % 4, 0) << "soldier " << i;
  }
}

// A satchel charge under a closing door is crushed like anything else: the
// door turns back, and the charge stays where it lies though "satchelfix" is on.
TEST_F(QuillaryLevelTest, ADoorTurnsBackFromASatchelChargeWithoutSettingItOff) {
  ASSERT_STREQ(console.find("satchelfix")->string, "1");
  host.brushModels["*door"] = {Vector(200, -32, 40), Vector(264, 32, 104)};
  Start({{{{"classname", "func_door"}, {"model", "*door"}, {"targetname", "door"}, {"angles", "0 -2 0"},
           {"speed", "100"}, {"lip", "0"}}},
         {{{"classname", "monster_satchel"}, {"origin", "232 0 5"}}},
         {{{"classname", "trigger_auto"}, {"target", "door"}, {"delay", "1"}}}});
  const edict_t *door = First("func_door");
  ASSERT_NE(door, nullptr);
  float lowest = 0;
  for (int i = 0; i < 40; ++i) {
    Frames(1);
    lowest = std::min(lowest, door->v.origin.z);
  }
  ASSERT_LT(lowest, -1) << "the door moved";
  EXPECT_GT(lowest, -35) << "and the charge held it";
  EXPECT_GT(door->v.origin.z, -1e-3) << "back where it started";
  EXPECT_EQ(Count("monster_satchel"), 1);
  EXPECT_EQ(TempEntities("explosion"), 0);
}

// A trip mine arms without a sound and with a beam nobody sees; a player who
// walks through the beam sets it off all the same.
TEST_F(QuillaryLevelTest, ATripMinesBeamIsSilentAndUnseenButStillTrips) {
  Start({{{{"classname", "monster_tripmine"}, {"origin", "-500 100 40"}, {"angles", "0 0 0"}, {"spawnflags", "1"}}}});
  const edict_t *mine = First("monster_tripmine");
  ASSERT_NE(mine, nullptr);
  const int slot = static_cast<int>(mine - host.edict(0));
  Frames(20);
  const edict_t *beam = First("beam");
  ASSERT_NE(beam, nullptr) << "armed";
  EXPECT_EQ(beam->v.renderamt, 0);
  EXPECT_EQ(beam->v.rendercolor, Vector(0, 214, 198));
  EXPECT_EQ(SoundsOf(slot, "weapons/mine_activate"), 0);

  usercmd_s walk{};
  walk.msec = 100;
  walk.view_angles[1] = 90;  // toward the beam, 100 units ahead
  walk.forward_move = 320;
  Commands(10, walk);
  Frames(5);
  EXPECT_GT(host.edict(1)->v.origin.y, 150) << "crossed";
  EXPECT_EQ(Count("monster_tripmine"), 0) << "set off";
}

// A human sentry out of rounds reloads where he stands; a terrorist steps
// aside into cover first. The wall before them leaves a gap to shoot through.
TEST_F(QuillaryLevelTest, ASentryReloadsAtHisPostWhereATerroristTakesCover) {
  std::string soldier;
  ASSERT_TRUE(host.files.read("models/hgrunt.mdl.txt").has_value());
  soldier = *host.files.read("models/hgrunt.mdl.txt");
  ASSERT_TRUE(AddModel(host, "models/terrorist.mdl", soldier));
  const struct {
    const char *classname;
    bool staysPut;
  } cases[] = {{"monster_human_sentry", true}, {"monster_terrorist", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.classname);
    host.forgetLevel();
    host.worldBoxes.push_back({Vector(200, 32, 0), Vector(216, 400, 128)});
    host.worldBoxes.push_back({Vector(200, -400, 0), Vector(216, -32, 128)});
    Start({{{{"classname", c.classname}, {"origin", "256 0 1"}, {"angles", "0 180 0"}}}});
    host.edict(1)->v.health = 100000;  // the target lives through every round
    const edict_t *shooter = First(c.classname);
    ASSERT_NE(shooter, nullptr);
    const int slot = static_cast<int>(shooter - host.edict(0));
    const Vector post = shooter->v.origin;
    int frames = 0;
    while (frames < 600 && SoundsOf(slot, "hgrunt/gr_reload") == 0) Frames(1), ++frames;
    ASSERT_GT(SoundsOf(slot, "hgrunt/gr_mgun"), 0) << "fired";
    ASSERT_EQ(SoundsOf(slot, "hgrunt/gr_reload"), 1) << "reloaded";
    const float moved = (shooter->v.origin - post).Length2D();
    if (c.staysPut) {
      EXPECT_LT(moved, 1);
    } else {
      EXPECT_GT(moved, 40);
    }
  }
}

}  // namespace
#endif

#ifdef VT_BRENN_LIBRARY
namespace {

class GnawfieldLevelTest : public LoadedLevelTest {
 protected:
  GnawfieldLevelTest() : LoadedLevelTest(VT_BRENN_LIBRARY) {}

  // The ammunition type of the weapon of the given id, as the weapon list told it.
  int AmmoTypeOf(int id) const {
    for (const vt::host::DecodedMessage &m : messages.decodedNamed("WeaponList"))
      if (m.integer("id") == id) return static_cast<int>(m.integer("ammo1"));
    return -1;
  }
};

// The flamethrower burns a unit of gas a flame, except in the hands of the
// buster of a busting game, who gets 100 and never runs dry.
TEST_F(GnawfieldLevelTest, TheBusterThrowsFlamesWithoutBurningGas) {
  const struct {
    const char *busters;
    int gasBefore;
    bool burns;
  } cases[] = {{"0", 25, true}, {"1", 100, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.busters);
    host.forgetLevel();
    console.set("sv_cheats", "1");
    console.set("deathmatch", "1");
    console.set("sv_busters", c.busters);
    Start({{{{"classname", "game_player_equip"}}}});  // nothing else in hand
    host.clientCommand(1, "give weapon_egon");
    host.clientCommand(1, "weapon_egon");
    Frames(10);
    const int gas = AmmoTypeOf(10);
    ASSERT_GT(gas, 0);
    ASSERT_EQ(Rounds(gas), c.gasBefore);
    messages.clear();
    Frames(10, kOlderAttack);
    Frames(2);  // the count of the last flame is sent
    int flames = 0;
    for (const vt::host::CapturedSound &sound : messages.sounds) flames += sound.sample == "weapons/flmfire2.wav";
    ASSERT_GE(flames, 4);
    int left = c.gasBefore;
    for (const vt::host::DecodedMessage &m : messages.decodedNamed("AmmoX"))
      if (m.integer("type") == gas) left = static_cast<int>(m.integer("amount"));
    EXPECT_EQ(left, c.burns ? c.gasBefore - flames : c.gasBefore);
  }
}

// A saved record's fields by name, with their bytes.
using SavedFields = std::map<std::string, std::vector<char>>;

SavedFields RecordOf(const vt::host::SavedGame &saved, const vt::host::SavedRow &row, const std::string &name) {
  SavedFields fields;
  for (const vt::host::SavedRecord &record : vt::host::SavedRecords(saved, row))
    if (record.name == name)
      for (const vt::host::SavedField &field : record.fields) fields[field.name] = field.bytes;
  return fields;
}

float FloatOf(const SavedFields &fields, const std::string &name) {
  const auto found = fields.find(name);
  float value = 0;  // a field left out of a save is zero
  if (found != fields.end() && found->second.size() >= sizeof(value))
    std::memcpy(&value, found->second.data(), sizeof(value));
  return value;
}
int IntOf(const SavedFields &fields, const std::string &name) {
  const auto found = fields.find(name);
  int32_t value = 0;
  if (found != fields.end() && found->second.size() >= sizeof(value))
    std::memcpy(&value, found->second.data(), sizeof(value));
  return value;
}

// What a save holds of the player's things: the classes of the weapons he
// carries (by the entity table the save's pointers index), the one in his
// hands, his ammunition, and each weapon's own records.
struct Carried {
  std::vector<std::string> weapons;
  std::string active;
  std::vector<char> ammunition;
  std::map<std::string, std::vector<SavedFields>> states;  // by weapon class
};

Carried CarriedIn(const vt::host::SavedGame &saved, const std::vector<std::string> &ownRecords) {
  Carried carried;
  const auto className = [&](int index) {
    return index >= 0 && static_cast<size_t>(index) < saved.rows.size() ? saved.rows[index].classname : "";
  };
  for (const vt::host::SavedRow &row : saved.rows) {
    if (row.classname == "player") {
      const SavedFields player = RecordOf(saved, row, "PLAYER");
      carried.active = className(IntOf(player, "m_pActiveItem"));
      const auto ammunition = player.find("m_rgAmmo");
      if (ammunition != player.end()) carried.ammunition = ammunition->second;
      const auto items = player.find("m_rgpPlayerItems");
      if (items == player.end()) continue;
      for (size_t at = 0; at + 4 <= items->second.size(); at += 4) {
        int32_t index;
        std::memcpy(&index, items->second.data() + at, 4);
        if (index >= 0) carried.weapons.push_back(className(index));
      }
    } else if (row.classname.rfind("weapon_", 0) == 0) {
      std::vector<SavedFields> &states = carried.states[row.classname];
      for (const char *record : {"CBasePlayerItem", "CBasePlayerWeapon"})
        states.push_back(RecordOf(saved, row, record));
      for (const std::string &record : ownRecords) states.push_back(RecordOf(saved, row, record));
      states.front().erase("m_pPlayer");  // an index into the table, which a load may order otherwise
      states.front().erase("m_pNext");
    }
  }
  return carried;
}

// A weapon with a state of its own, saved in the middle of what it does: the
// record holds that state, and the loaded game holds it too, the player
// carrying and holding what he did, with the same ammunition.
TEST_F(GnawfieldLevelTest, WeaponsSavedMidwayComeBackAsTheyWere) {
  struct Step {
    int buttons, frames;
  };
  const struct {
    const char *weapon;
    std::vector<Step> steps;
    const char *record, *field;
    float value;
  } cases[] = {
      {"weapon_gf_sniper", {{kOlderAttack2, 1}}, "CWeaponBrennSniper", "m_fInZoom", 1},
      {"weapon_brenn1", {{kOlderAttack2, 1}}, "CWeaponBrennBSTSniper", "m_fInZoom", 1},
      {"weapon_gf_chaingun", {{kOlderAttack, 2}}, "CWeaponBrennChaingun", "m_fInAttack", 1},
      {"weapon_gf_medkit", {{kOlderAttack, 1}}, "CWeaponBrennMedkit", "m_fInAttack", 1},
      // the reload sound 1.5 s ahead
      {"weapon_357", {{kOlderAttack, 1}, {0, 10}, {kOlderReload, 1}}, "CPython", "m_flSoundDelay", 1.5f},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.weapon);
    host.forgetLevel();
    console.set("sv_cheats", "1");
    // A hurt player, so that the medical kit has something to heal.
    host.brushModels["*hurt"] = {Vector(-64, -64, 0), Vector(64, 64, 8)};
    Start({{{{"classname", "trigger_hurt"}, {"model", "*hurt"}, {"dmg", "5"}}}});
    Frames(3);
    host.brushModels.erase("*hurt");
    for (const char *item : {"weapon_crowbar", c.weapon, "ammo_357"})
      host.clientCommand(1, (std::string("give ") + item).c_str());
    host.clientCommand(1, c.weapon);
    Frames(15);
    for (const Step &step : c.steps) Frames(step.frames, step.buttons);

    vt::host::SavedGame saved;
    std::string error;
    ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
    const Carried before = CarriedIn(saved, {c.record});
    ASSERT_EQ(before.states.count(c.weapon), 1u);
    const SavedFields own = before.states.at(c.weapon).back();
    if (std::string(c.record) == "CPython") {
      EXPECT_NEAR(FloatOf(own, c.field), c.value, 0.11f);
    } else {
      EXPECT_EQ(IntOf(own, c.field), static_cast<int>(c.value));
    }
    EXPECT_EQ(before.active, c.weapon);

    vt::host::RestoreReport report;
    ASSERT_TRUE(vt::host::LoadGame(host, saved, &report, &error)) << error;
    EXPECT_TRUE(report.refused.empty()) << report.refused.front();
    vt::host::SavedGame again;
    ASSERT_TRUE(vt::host::SaveGame(host, {}, &again, &error)) << error;
    const Carried after = CarriedIn(again, {c.record});
    EXPECT_EQ(after.weapons, before.weapons);
    EXPECT_EQ(after.active, before.active);
    EXPECT_EQ(after.ammunition, before.ammunition);
    EXPECT_EQ(after.states, before.states);
  }
}

}  // namespace
#endif

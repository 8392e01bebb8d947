/*
 * Runs the linked game code inside a host so that tests can build entities, step time and read the
 * outcome. SetUp installs the console into the host's engine and then attaches the game; entities
 * are made after that. Make takes a new edict from the host and Build places a game object on it,
 * and the monster, player and sound list helpers go through these two. The global pSoundEnt is
 * cleared before and after a test, because it outlives the host whose entity it points to.
 */
#pragma once
// Monsters of test classes in a host with the game code linked in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basemonster.h"
#include "console.h"
#include "host.h"
#include "soundent.h"
#include "util.h"

extern "C" void GiveFnptrsToDll(enginefuncs_t *engine, globalvars_t *globals);
extern "C" int GetEntityAPI2(DLL_FUNCTIONS *table, int *version);

// A monster whose relationships a test sets, that counts its sounds.
class CTestMonster : public CBaseMonster {
 public:
  // A non-zero team on the other entity is itself the relationship returned, so a test can set one
  // per target; team 0 falls back to m_defaultRelationship.
  int IRelationship(CBaseEntity *other) override { return other->pev->team ? other->pev->team : m_defaultRelationship; }
  int Classify() override { return CLASS_ALIEN_MONSTER; }
  void IdleSound() override { ++m_idleSounds; }
  void DeathSound() override { ++m_deathSounds; }
  int m_defaultRelationship;
  int m_idleSounds;
  int m_deathSounds;
};

// A client's entity: a monster part that is a player.
class CTestPlayer : public CBaseMonster {
 public:
  int IsPlayer() override { return 1; }
  int Classify() override { return CLASS_PLAYER; }
};

class AiFixture : public ::testing::Test {
 protected:
  explicit AiFixture(vt::host::HostConfig config = DefaultConfig()) : host(config) {}
  // The game's own console variables, registered as at start-up.
  void RegisterGameCvars() { host.game().GameDLLInit(); }
  static vt::host::HostConfig DefaultConfig() {
    vt::host::HostConfig config;
    config.max_clients = 2;
    return config;
  }

  void SetUp() override {
    console.install(host.engine());
    std::string error;
    ASSERT_TRUE(host.attachLinkedGame(GiveFnptrsToDll, GetEntityAPI2, &error)) << error;
    pSoundEnt = nullptr;
  }
  void TearDown() override { pSoundEnt = nullptr; }

  template <class T>
  T *Make(const char *classname, const char *targetname = nullptr) {
    return Build<T>(host.createEntity(), classname, targetname);
  }
  // Spawn is not called: the entity gets its names and the caller fills in the rest. A null edict
  // gives null.
  template <class T>
  T *Build(edict_t *e, const char *classname, const char *targetname = nullptr) {
    if (!e) return nullptr;
    // GetClassPtr takes the address of the entvars dressed as a T pointer; no T exists there yet.
    T *entity = GetClassPtr(reinterpret_cast<T *>(&e->v));
    entity->pev->classname = host.allocString(classname);
    if (targetname) entity->pev->targetname = host.allocString(targetname);
    return entity;
  }

  // A monster standing in the open with a model of the given sequences,
  // facing +x with a 90-degree view cone.
  CTestMonster *Monster(const Vector &origin, const std::vector<vt::host::StudioSequence> &sequences = {}) {
    CTestMonster *monster = Make<CTestMonster>("monster_test");
    // The entity index keeps the path apart from other monsters' paths, so monsters with different
    // sequences do not share one model.
    const std::string path = "models/test" + std::to_string(monster->entindex()) + ".mdl";
    vt::host::StudioModelDesc desc;
    desc.eye_position = Vector(0, 0, 64);
    desc.sequences = sequences.empty() ? std::vector<vt::host::StudioSequence>{Sequence(ACT_IDLE, true)} : sequences;
    host.addStudioModel(path, desc);
    monster->pev->model = host.allocString(path.c_str());
    monster->pev->health = 20;
    monster->pev->movetype = MOVETYPE_STEP;
    monster->pev->solid = SOLID_SLIDEBOX;
    monster->pev->yaw_speed = 90;
    monster->pev->view_ofs = Vector(0, 0, 64);
    UTIL_SetSize(monster->pev, Vector(-16, -16, 0), Vector(16, 16, 72));
    UTIL_SetOrigin(monster->pev, origin);
    // The cone is kept as the cosine of its half-angle: 0 is 90 degrees to either side, the 0.5 in
    // Player 60 degrees.
    monster->m_flFieldOfView = 0.0f;
    monster->m_flDistLook = 2048;
    monster->m_defaultRelationship = R_NONE;
    return monster;
  }

  static vt::host::StudioSequence Sequence(int activity, bool loops = false, int frames = 10) {
    vt::host::StudioSequence sequence;
    sequence.label = "act" + std::to_string(activity);
    sequence.activity = activity;
    sequence.weight = 1;
    sequence.loops = loops;
    sequence.frames = frames;
    return sequence;
  }

  // A client in slot `index` at `origin`, eyes 28 units up.
  CTestPlayer *Player(int index, const Vector &origin) {
    CTestPlayer *player = Build<CTestPlayer>(host.occupyClientSlot(index), "player");
    if (!player) return nullptr;
    player->pev->flags |= FL_CLIENT;
    player->pev->health = 100;
    player->pev->solid = SOLID_SLIDEBOX;
    player->pev->view_ofs = Vector(0, 0, 28);
    player->m_flFieldOfView = 0.5f;
    // The player's box is centred on its origin, so one standing on a floor at z 0 has its origin
    // at z 36; a monster's origin is at its feet.
    UTIL_SetSize(player->pev, Vector(-16, -16, -36), Vector(16, 16, 36));
    UTIL_SetOrigin(player->pev, origin);
    return player;
  }

  CSoundEnt *SoundList() {
    CSoundEnt *list = Make<CSoundEnt>("soundent");
    pSoundEnt = list;
    list->Spawn();
    return list;
  }

  int AlertCount(const std::string &text) const {
    int n = 0;
    for (const auto &a : host.alerts()) n += a.text == text;
    return n;
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) host.runFrame(0.1f);
  }

  vt::host::Host host;
  vt::host::Console console;
};

/*
 * Puts a complete small game in memory and advances it on demand. The constructor does all the
 * set-up in a fixed order: console, optional timing wrappers, game attach, floor, model, player,
 * sound list, monsters, and then a few warm-up frames. A failed attach ends it early with no
 * entities made, so callers must test ok() before they call Frame(). Frame() drives everything
 * afterwards, and positions, angles and sounds come from counters rather than random numbers, so
 * the inputs repeat from run to run.
 */
#pragma once
// A frame of 256 monsters running their AI in the host: a 16 x 16 grid on a
// floor, every monster in a client's view, seeing its neighbours and hearing
// the sound list.
#include <string>
#include <vector>

#include "basemonster.h"
#include "console.h"
#include "host.h"
#include "soundent.h"
#include "util.h"
#include "../split_clock.h"

extern "C" void GiveFnptrsToDll(enginefuncs_t *engine, globalvars_t *globals);
extern "C" int GetEntityAPI2(DLL_FUNCTIONS *table, int *version);

class CBenchMonster : public CBaseMonster {
 public:
  int Classify() override { return 7; }
  // No monster is neutral to another: its neighbours are disliked and the player is hated, so
  // whatever it sees matters to its AI.
  int IRelationship(CBaseEntity *other) override { return other->IsPlayer() ? R_HATE : R_DISLIKE; }
  void Spawn() override {
    pev->movetype = MOVETYPE_STEP;
    pev->solid = SOLID_SLIDEBOX;
    pev->health = 50;
    pev->yaw_speed = 90;
    // A cosine: 0.5 is 60 degrees to either side of the facing.
    m_flFieldOfView = 0.5f;
    UTIL_SetSize(pev, Vector(-16, -16, 0), Vector(16, 16, 72));
    MonsterInit();
  }
};

class CBenchPlayer : public CBaseMonster {
 public:
  int IsPlayer() override { return 1; }
};

class AiBenchScene {
 public:
  static constexpr int kMonsters = 256;

  // Split: the game's entry points and the engine's services run timed
  // (split_clock.h).
  explicit AiBenchScene(bool split = false) : host_(Config()) {
    console_.install(host_.engine());
    // The console's functions go into the engine table before it is wrapped, and both steps come
    // before the attach hands that table to the game.
    if (split) split::WrapEngineServices(host_.engine());
    std::string error;
    ok_ = host_.attachLinkedGame(GiveFnptrsToDll, split ? split::TimedEntityAPI2<GetEntityAPI2> : GetEntityAPI2,
                                 &error);
    if (!ok_) return;
    host_.game().GameDLLInit();
    host_.worldBoxes.push_back({Vector(-4096, -4096, -64), Vector(4096, 4096, 0)});

    vt::host::StudioModelDesc model;
    model.eye_position = Vector(0, 0, 64);
    for (int activity : {ACT_IDLE, ACT_WALK, ACT_RUN, ACT_MELEE_ATTACK1}) {
      vt::host::StudioSequence sequence;
      sequence.label = "act" + std::to_string(activity);
      sequence.activity = activity;
      sequence.weight = 1;
      sequence.frames = 20;
      sequence.loops = activity != ACT_MELEE_ATTACK1;
      model.sequences.push_back(sequence);
    }
    host_.addStudioModel("models/bench.mdl", model);

    edict_t *client = host_.occupyClientSlot(1);
    CBenchPlayer *player = GetClassPtr(reinterpret_cast<CBenchPlayer *>(&client->v));
    player->pev->classname = host_.allocString("player");
    player->pev->flags = FL_CLIENT;
    player->pev->health = 100;
    player->pev->view_ofs = Vector(0, 0, 28);
    UTIL_SetSize(player->pev, Vector(-16, -16, -36), Vector(16, 16, 36));
    // The hull reaches 36 below the origin, so z = 36 stands the player on the floor at 0. The
    // grid spans 0 to 960 both ways, which puts the player 200 units outside it, level with the
    // middle.
    UTIL_SetOrigin(player->pev, Vector(-200, 480, 36));

    edict_t *list = host_.createEntity();
    pSoundEnt = GetClassPtr(reinterpret_cast<CSoundEnt *>(&list->v));
    pSoundEnt->pev->classname = host_.allocString("soundent");
    pSoundEnt->Spawn();

    for (int i = 0; i < kMonsters; ++i) {
      edict_t *e = host_.createEntity();
      CBenchMonster *monster = GetClassPtr(reinterpret_cast<CBenchMonster *>(&e->v));
      monster->pev->classname = host_.allocString("monster_bench");
      monster->pev->model = host_.allocString("models/bench.mdl");
      monster->pev->angles = Vector(0, static_cast<float>((i * 37) % 360), 0);
      // Column i % 16, row i / 16: monster 17 stands at (64, 64). Hulls 32 wide leave gaps of 32
      // units.
      UTIL_SetOrigin(monster->pev, Vector(static_cast<float>(i % 16) * 64, static_cast<float>(i / 16) * 64, 0));
      monster->Spawn();
      monsters_.push_back(monster);
    }
    // Start-up and the spread first thinks.
    for (int i = 0; i < 6; ++i) Frame();
  }

  bool ok() const { return ok_; }

  // One frame: a shot somewhere every 0.5 s keeps the sound list busy, then
  // every monster thinks once.
  void Frame() {
    if (++frames_ % 5 == 0) {
      // Frame 5 gives x = 485 and frame 15 gives 1455 % 1024 = 431, so the shots wander along the
      // grid.
      const float x = static_cast<float>((frames_ * 97) % 1024);
      CSoundEnt::InsertSound(AISOUND_COMBAT, Vector(x, 512, 32), 600, 0.3f);
    }
    host_.runFrame(0.1f);
  }

  // Derived from the frame count, not measured; the six warm-up frames are included.
  long long Thinks() const { return static_cast<long long>(frames_) * kMonsters; }
  const std::vector<CBenchMonster *> &Monsters() const { return monsters_; }

 private:
  static vt::host::HostConfig Config() {
    vt::host::HostConfig config;
    config.max_entities = 600;
    config.max_clients = 1;
    return config;
  }

  vt::host::Host host_;
  vt::host::Console console_;
  bool ok_ = false;
  int frames_ = 0;
  std::vector<CBenchMonster *> monsters_;
};

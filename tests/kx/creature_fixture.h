#pragma once
// The creatures' test level for the framework (its room, models, sentences
// and skill values) and what creature tests ask of it.
#include <string>
#include <vector>

#include "basemonster.h"
#include "creature_level.h"
#include "kx_fixture.h"
#include "scripted.h"

extern "C" {
void monster_generic(entvars_t *pev);
void monster_generic_dead(entvars_t *pev);
void monster_bullsquid(entvars_t *pev);
void scripted_sequence(entvars_t *pev);
void scripted_action(entvars_t *pev);
void weapon_hornetgun(entvars_t *pev);
void weapon_357(entvars_t *pev);
}

class KxCreatureTest : public KxFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    messages.useSentenceFile(&host.files);
    creature_level::GameFolder(host, console);
    console.set("sk_apache_health1", "250");
    console.set("sk_ichthyosaur_health1", "200");
    console.set("sk_leech_health1", "2");
    // The guard's own sentences and those of a voice a map gives him; the
    // scientist's refusals and greetings.
    host.files.addFile("sound/sentences.txt",
                       "BA_ATTACK0 zazezu/attack\nBA_NOTOK0 zazezu/notok\nBA_POK0 zazezu/pok\n"
                       "BA_SHOT0 zazezu/shot\nBA_MAD0 zazezu/mad\nGUARD_ATTACK0 zazezu/attack\n"
                       "SC_NOTOK0 scientist/notok\nSC_POK0 scientist/pok\nSC_HELLO0 scientist/hello\n"
                       "SC_PHELLO0 scientist/phello\n");
    creature_level::Room(host, creature_level::kWallHeight);
    creature_level::RegisterModels(host);
    creature_level::AddModel(host, "models/custom.mdl", Vector(0, 0, 40),
                             {{"idle", ACT_IDLE, 10, true}, {"die", ACT_DIESIMPLE, 5}, {"lying", 0, 5}}, {});
    factories.insert({{"monster_generic", monster_generic},
                      {"monster_generic_dead", monster_generic_dead},
                      {"monster_bullsquid", monster_bullsquid},
                      {"scripted_sequence", scripted_sequence},
                      {"scripted_action", scripted_action},
                      {"weapon_hornetgun", weapon_hornetgun},
                      {"weapon_357", weapon_357}});
    host.linkedSymbols = [this](const std::string &name) -> void * {
      const auto found = factories.find(name);
      if (found != factories.end()) return reinterpret_cast<void *>(found->second);
      return creature_level::Factory(name);
    };
  }

  template <class T = CBaseMonster>
  T *First(const char *classname) {
    return static_cast<T *>(UTIL_FindEntityByClassname(nullptr, classname));
  }
  // The last made of a class still in the level.
  template <class T = CBaseEntity>
  T *Last(const char *classname) {
    CBaseEntity *last = nullptr;
    for (CBaseEntity *e = UTIL_FindEntityByClassname(nullptr, classname); e;
         e = UTIL_FindEntityByClassname(e, classname))
      if (!(e->pev->flags & FL_KILLME)) last = e;
    return static_cast<T *>(last);
  }
  // Those of a class still in the level (not on their way out).
  int Count(const char *classname) {
    int n = 0;
    for (CBaseEntity *e = UTIL_FindEntityByClassname(nullptr, classname); e;
         e = UTIL_FindEntityByClassname(e, classname))
      n += !(e->pev->flags & FL_KILLME);
    return n;
  }
  int AlertCount(const std::string &text) const {
    int n = 0;
    for (const auto &a : host.alerts()) n += a.text == text;
    return n;
  }
  static Keys At(const char *classname, const Vector &origin, Keys more = {}) {
    Keys keys = {{"classname", classname}, {"origin", creature_level::Text(origin)}};
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
  }
  // Dynamic lights sent since the messages were last cleared.
  int Lights() const {
    int n = 0;
    for (const auto &m : messages.messages)
      n += vt::host::DecodeEngineMessage(m.type, m.payload.data(), m.payload.size()).name == "dynamic light";
    return n;
  }
  int Heard(const std::string &prefix) const {
    int n = 0;
    for (const auto &sound : messages.sounds) n += sound.sample.rfind(prefix, 0) == 0;
    return n;
  }
  std::vector<std::string> Said() {
    std::vector<std::string> groups;
    for (const auto &sound : messages.sounds)
      if (!sound.group.empty()) groups.push_back(sound.group);
    messages.sounds.clear();
    return groups;
  }
  // A level of its own: the last one's entities and precaches gone.
  void Level(std::vector<Keys> entities) {
    host.endLevel();
    host.clearLevel();
    host.models.clear();
    Start(std::move(entities));
  }
  bool WasPrecached(const char *model) const {
    for (const std::string &m : host.models)
      if (m == model) return true;
    return false;
  }
  // Puts `monster` under a scripted sequence aimed at `target` (turn type 1,
  // move mode 5: the scripted aim test holds) or, with `aims` false, one
  // that fails it (move mode 2 with the same turn and move targets).
  CCineMonster *UnderScript(CBaseMonster *monster, CBaseEntity *target, bool aims, const char *classname) {
    CCineMonster *script = Make<CCineMonster>(classname, "scene");
    script->m_fTurnType = 1;
    script->m_fMoveTo = aims ? 5 : 2;
    script->m_iszAttack = host.allocString("mark");
    script->m_iszMoveTarget = host.allocString("mark");
    monster->m_pCine = script;
    monster->m_hTargetEnt = target;
    return script;
  }
  static void Event(CBaseMonster *monster, int event) {
    MonsterEvent_t e{event, ""};
    monster->HandleAnimEvent(&e);
  }
};

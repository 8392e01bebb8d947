// Streamed music: each use toggles a music file on the client of the player
// who used the entity, through console commands sent to that client.
#include <cstring>

#include "util.h"

namespace {

enum { SF_MUSIC_REMOVE_ON_PLAY = 1 };
// "playaudio", a blank, the file name and a line break, with its end.
constexpr size_t kMusicCommandSize = 256;

// Whether a music file name from the map may be handed to the client's command
// line: it stays inside the game folder (not absolute, no drive, no ".."
// part) and holds nothing the command parser treats specially.
bool IsPlainGameFile(const char *name) {
  if (!name[0] || name[0] == '/' || name[0] == '\\') return false;
  for (const char *c = name; *c; ++c) {
    const unsigned char u = static_cast<unsigned char>(*c);
    if (u < 32 || u == 127 || *c == ';' || *c == '"' || *c == ':') return false;
    const bool partStart = c == name || c[-1] == '/' || c[-1] == '\\';
    if (partStart && c[0] == '.' && c[1] == '.' && (c[2] == '\0' || c[2] == '/' || c[2] == '\\')) return false;
  }
  return true;
}

}  // namespace

class CTargetFMODAudio : public CPointEntity {
 public:
  int m_bPlaying;  // the last use started the music; not saved

  void Spawn() override {
    pev->solid = SOLID_NOT;
    pev->movetype = MOVETYPE_NONE;
    m_bPlaying = 0;
  }
  void Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) override;
};

LINK_ENTITY_TO_CLASS(ambient_fmodstream, CTargetFMODAudio)
LINK_ENTITY_TO_CLASS(trigger_mp3audio, CTargetFMODAudio)

// Every use toggles, whatever its type. A file name too long for the command,
// or one that would leave the game folder or run more commands on the client,
// is refused: nothing is sent.
void CTargetFMODAudio::Use(CBaseEntity *activator, CBaseEntity *caller, USE_TYPE type, float value) {
  if (!activator || !activator->IsPlayer()) return;
  if (m_bPlaying) {
    m_bPlaying = 0;
    g_engfuncs.client_command(activator->edict(), "%s", "stopaudio\n");
    return;
  }
  const char *name = STRING(pev->message);
  char command[kMusicCommandSize];
  UTIL_CopyText(command, sizeof(command), "playaudio ");
  const size_t length = UTIL_AppendText(command, sizeof(command), name);
  if (!IsPlainGameFile(name) || length + 1 >= sizeof(command)) {
    ALERT(at_console, "%s \"%s\": music file refused\n", STRING(pev->classname), STRING(pev->targetname));
    return;
  }
  UTIL_AppendText(command, sizeof(command), "\n");
  m_bPlaying = 1;
  g_engfuncs.client_command(activator->edict(), "%s", command);
  if (pev->spawnflags & SF_MUSIC_REMOVE_ON_PLAY) UTIL_Remove(this);
}

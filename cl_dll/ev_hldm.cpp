// The weapon fire events: the engine hands each event to the handler hooked
// for its script, which plays the sounds, animates and kicks the local view,
// ejects shells and traces the local player's bullets.
#include <cstdio>

#include "cl_services.h"
#include "client_values.h"
#include "ev_hldm.h"
#include "pm_defs.h"
#include "pm_math.h"

namespace {

// Turns weapon and vehicle events into sounds, view kicks, animations, shells and bullets.
// Game_HookEvents ties script names to thin handlers; the gun handlers pass a constant
// BulletWeapon table to FireBulletWeapon, while launchers, melee, crossbow and vehicles take their
// own paths. The weapon handlers here begin with ReadShooter, whose local flag separates what
// belongs to the shooter's own view from what is played for any shooter. Little is kept between
// events: the tracer counters and the two swing counters.
enum { SND_STOP = 32, SND_CHANGE_PITCH = 128 };
enum { PITCH_AXIS = 0 };
enum { SHELL_BULLET = 1, SHELL_BUCKSHOT = 2 };
enum { FTENT_CLIENTCUSTOM = 0x80000 };
enum { CONTENTS_WATER = -3 };
constexpr float kBulletDistance = 8192;
constexpr float kBuckshotDistance = 2048;

struct Shooter {
  int index;
  Vector origin, angles, velocity;
  Vector forward, right, up;
  bool local;
};

// Copies the event's data once and derives the rest from it. The directions come from the event's
// angles, not from the local view, so they also hold for shots of other players.
Shooter ReadShooter(const event_args_s *args) {
  Shooter s{args->entindex, args->origin, args->angles, args->velocity, {}, {}, {}, false};
  gEngfuncs.angle_vectors(&s.angles.x, &s.forward.x, &s.right.x, &s.up.x);
  s.local = EV_IsLocal(s.index);
  return s;
}

// The flags stand before the attenuation here but after it in play_sound, so a caller that needs
// flags can still leave the attenuation at its default.
void Sound(int entity, const Vector &origin, int channel, const char *sample, float volume, int pitch,
           int flags = 0, float attenuation = EV_ATTN_NORM) {
  gEngfuncs.events->play_sound(entity, &origin.x, channel, sample, volume, attenuation, flags, pitch);
}

// A volume written "low-high" is random in the range; one written once is fixed.
float Volume(float low, float high) { return low == high ? low : EV_RandomFloat(low, high); }

void Animate(int sequence, int body = 0) { gEngfuncs.weapon_anim(sequence, body); }

// Reads, changes and writes back the view angles themselves, so the aim moves with them. A
// negative amount tilts the view up.
void KickViewPitch(float amount) {
  Vector view;
  gEngfuncs.get_view_angles(&view.x);
  view.x += amount;
  gEngfuncs.set_view_angles(&view.x);
}

int ModelIndex(const char *name) { return gEngfuncs.events->find_model_index(name); }

// The tracer counter of a player; entities outside the table share a spare one.
int *TracerCounter(int index) {
  static int spare;
  // Index 1 uses element 0 and index 32 the last one. Any other index still gets a valid pointer,
  // so the caller needs no check.
  return index >= 1 && index <= MAX_TRACER_PLAYERS ? &g_tracerCount[index - 1] : &spare;
}

// --- the bullet weapons ------------------------------------------------------------

enum class Kick { Punch, RandomPunch, ViewPitchAndRandomPunch };

// Describes one gun as data for FireBulletWeapon. The tables below fill it by position, so a field
// added or moved here has to be added or moved in each of them too.
struct BulletWeapon {
  const char *shell;  // null: no shell
  int bounce;
  int shells;
  // Offsets from the eye, in the order EV_GetDefaultShellInfo takes them: 20, -12, 4 means 20
  // forward, 12 down and 4 to the right.
  float shellForward, shellUp, shellRight;
  Kick kick;
  // Read for Kick::Punch alone; the other two kinds draw a random punch from -2 to 2 instead.
  float punch;
  // animRandom is the largest number that can be added to anim, so 4 with 2 plays sequence 4, 5 or
  // 6.
  int anim, animRandom, animEmpty;  // animEmpty: played when the clip emptied (-1 none)
  bool scopeInMultiplayer;          // body 1 with more than one client
  bool muzzleFlash;
  const char *sounds[2];
  float volumeLow, volumeHigh;
  // pitchRange works like animRandom: 98 with 3 gives a pitch from 98 to 101.
  int pitch, pitchRange;
  // Pellets and their fixed spread with more than one client, then with one;
  // no fixed spread: one bullet spread by the event's parameters.
  bool fixedSpread;
  // shotsAlone counts just together with fixedSpread; without it, shots applies whatever the
  // number of clients.
  int shots, shotsAlone;
  float spreadX, spreadY, spreadXAlone, spreadYAlone;
  float distance;
  int bulletType, tracerFrequency;
};

// The wide value is about twice the round one, which is about twice the flat one.
constexpr float kShotgunWide = 0.17365f, kShotgunFlat = 0.04362f, kShotgunRound = 0.08716f;

// Plays one shot from its table. The view effects are for the local shooter, while shells, sound
// and bullets are produced for any shooter.
void FireBulletWeapon(const event_args_s *args, const BulletWeapon &w) {
  const Shooter s = ReadShooter(args);
  if (s.local) {
    // This kick comes on top of the random punch below, which this kind receives as well.
    if (w.kick == Kick::ViewPitchAndRandomPunch) KickViewPitch(-1);
    if (w.muzzleFlash) EV_MuzzleFlash();
    // animEmpty wins over the normal sequence when the event's bparam1 is set. A table with -1
    // ignores bparam1.
    const int anim = w.animEmpty >= 0 && args->bparam1 ? w.animEmpty
                                                       : w.anim + (w.animRandom ? EV_RandomInt(0, w.animRandom) : 0);
    Animate(anim, w.scopeInMultiplayer && gEngfuncs.get_max_clients() > 1 ? 1 : 0);
    V_PunchAxis(PITCH_AXIS, w.kick == Kick::Punch ? w.punch : EV_RandomFloat(-2, 2));
  }
  if (w.shell) {
    Vector shellVelocity, shellOrigin;
    // One call serves all the shells of a shot, so the two shells of a double shot leave from the
    // same place with the same velocity.
    EV_GetDefaultShellInfo(args, &s.origin.x, &s.velocity.x, &shellVelocity.x, &shellOrigin.x, &s.forward.x,
                           &s.right.x, &s.up.x, w.shellForward, w.shellUp, w.shellRight);
    const int model = ModelIndex(w.shell);
    for (int i = 0; i < w.shells; ++i) EV_EjectBrass(&shellOrigin.x, &shellVelocity.x, s.angles.y, model, w.bounce);
  }
  // A gun with one sound has a null second entry, which is tested first so that it can never be
  // chosen.
  const char *sample = w.sounds[1] && EV_RandomInt(0, 1) ? w.sounds[1] : w.sounds[0];
  const float volume = Volume(w.volumeLow, w.volumeHigh);
  const int pitch = w.pitch + (w.pitchRange ? EV_RandomInt(0, w.pitchRange) : 0);
  Sound(s.index, s.origin, EV_CHAN_WEAPON, sample, volume, pitch);

  Vector source;
  EV_GetGunPosition(args, &source.x, &s.origin.x);
  // One client slot means a game played alone, which selects the second set of pellet counts and
  // spreads.
  const bool alone = gEngfuncs.get_max_clients() == 1;
  const int shots = w.fixedSpread && alone ? w.shotsAlone : w.shots;
  // Guns without a fixed spread take it from the event, so the sender of the event decides how far
  // the bullet strays.
  float spreadX = args->fparam1, spreadY = args->fparam2;
  if (w.fixedSpread) {
    spreadX = alone ? w.spreadXAlone : w.spreadX;
    spreadY = alone ? w.spreadYAlone : w.spreadY;
  }
  // The forward direction is passed twice: once as an axis of the spread and once as the aim. The
  // counter is handed over by pointer, so the count can carry on from one shot to the next.
  EV_VTDM_FireBullets(s.index, &s.forward.x, &s.right.x, &s.up.x, shots, &source.x, &s.forward.x, w.distance,
                      w.bulletType, w.tracerFrequency, TracerCounter(s.index), spreadX, spreadY);
}

// shell, bounce, shells, scales; kick, punch; anims, scope, flash; sounds, volume, pitch; bullets
constexpr BulletWeapon kGlock1 = {kPistolShell, SHELL_BULLET, 1, 20, -12, 4, Kick::Punch, -2, 3, 0, 4,
                                  false, true, {"weapons/pl_gun3.wav", nullptr}, 0.92f, 1, 98, 3,
                                  false, 1, 1, 0, 0, 0, 0, kBulletDistance, 1, 0};
// Same as kEagel2 except for the sound. With -1 for animEmpty, sequence 2 is played whether or not
// bparam1 is set.
constexpr BulletWeapon kEagel1 = {"models/shell.mdl", SHELL_BULLET, 1, 20, -12, 4, Kick::Punch, -2, 2, 0, -1,
                                  false, false, {"weapons/eagel_fire2.wav", nullptr}, 0.92f, 1, 98, 3,
                                  false, 1, 1, 0, 0, 0, 0, kBulletDistance, 1, 0};
constexpr BulletWeapon kEagel2 = {"models/shell.mdl", SHELL_BULLET, 1, 20, -12, 4, Kick::Punch, -2, 2, 0, -1,
                                  false, false, {"weapons/eagel_fire1.wav", nullptr}, 0.92f, 1, 98, 3,
                                  false, 1, 1, 0, 0, 0, 0, kBulletDistance, 1, 0};
// With several clients this fires 8 pellets in a wide, flat pattern of 0.17365 by 0.04362; alone
// it fires 12 in an even one of 0.08716 both ways.
constexpr BulletWeapon kShotgunDouble = {"models/shotgunshell.mdl", SHELL_BUCKSHOT, 2, 32, -12, 6, Kick::Punch, -10,
                                         2, 0, -1, false, true, {"weapons/dbarrel1.wav", nullptr}, 0.98f, 1, 85, 31,
                                         true, 8, 12, kShotgunWide, kShotgunFlat, kShotgunRound, kShotgunRound,
                                         kBuckshotDistance, 4, 0};
// Half the double shot's shells, punch and pellets: 4 with several clients, 6 alone.
constexpr BulletWeapon kShotgunSingle = {"models/shotgunshell.mdl", SHELL_BUCKSHOT, 1, 32, -12, 6, Kick::Punch, -5,
                                         1, 0, -1, false, true, {"weapons/sbarrel1.wav", nullptr}, 0.95f, 1, 93, 31,
                                         true, 4, 6, kShotgunRound, kShotgunFlat, kShotgunRound, kShotgunRound,
                                         kBuckshotDistance, 4, 0};
// Differs from kShotgunDouble in the shell model and the sequence; the two automatic tables share
// sequence 3.
constexpr BulletWeapon kAutoShotgunDouble = {"models/autoshotgunshell.mdl", SHELL_BUCKSHOT, 2, 32, -12, 6,
                                             Kick::Punch, -10, 3, 0, -1, false, true,
                                             {"weapons/dbarrel1.wav", nullptr}, 0.98f, 1, 85, 31,
                                             true, 8, 12, kShotgunWide, kShotgunFlat, kShotgunRound, kShotgunRound,
                                             kBuckshotDistance, 4, 0};
constexpr BulletWeapon kAutoShotgunSingle = {"models/autoshotgunshell.mdl", SHELL_BUCKSHOT, 1, 32, -12, 6,
                                             Kick::Punch, -5, 3, 0, -1, false, true,
                                             {"weapons/sbarrel1.wav", nullptr}, 0.95f, 1, 93, 31,
                                             true, 4, 6, kShotgunRound, kShotgunFlat, kShotgunRound, kShotgunRound,
                                             kBuckshotDistance, 4, 0};
// The punch of 0 is a filler, since RandomPunch does not read it. Equal volume bounds make the
// volume a fixed 1.
constexpr BulletWeapon kUzi = {"models/9mm_shell.mdl", SHELL_BULLET, 1, 20, -12, 4, Kick::RandomPunch, 0, 4, 2, -1,
                               false, true, {"weapons/uzi1.wav", "weapons/uzi2.wav"}, 1, 1, 94, 15,
                               false, 1, 1, 0, 0, 0, 0, kBulletDistance, 2, 2};
// kAk47 and kMp41a repeat this table with other shells or sounds, so a change to the shared feel
// belongs in all three.
constexpr BulletWeapon kMp5 = {"models/shell.mdl", SHELL_BULLET, 1, 20, -12, 4, Kick::ViewPitchAndRandomPunch, 0, 5,
                               2, -1, false, true, {"weapons/hks1.wav", "weapons/hks2.wav"}, 1, 1, 94, 15,
                               false, 1, 1, 0, 0, 0, 0, kBulletDistance, 2, 2};
constexpr BulletWeapon kAk47 = {"models/ak47_shell.mdl", SHELL_BULLET, 1, 20, -12, 4, Kick::ViewPitchAndRandomPunch,
                                0, 5, 2, -1, false, true, {"weapons/ak471.wav", "weapons/ak472.wav"}, 1, 1, 94, 15,
                                false, 1, 1, 0, 0, 0, 0, kBulletDistance, 2, 2};
// Set apart from kUzi by shell, sounds and bullet type.
constexpr BulletWeapon kMinigun = {"models/12mm_shell.mdl", SHELL_BULLET, 1, 20, -12, 4, Kick::RandomPunch, 0, 4, 2,
                                   -1, false, true, {"weapons/minigun1.wav", "weapons/minigun2.wav"}, 1, 1, 94, 15,
                                   false, 1, 1, 0, 0, 0, 0, kBulletDistance, 6, 2};
constexpr BulletWeapon kMp41a = {"models/shell.mdl", SHELL_BULLET, 1, 20, -12, 4, Kick::ViewPitchAndRandomPunch, 0,
                                 5, 2, -1, false, true, {"weapons/41ahks1.wav", "weapons/41ahks2.wav"}, 1, 1, 94, 15,
                                 false, 1, 1, 0, 0, 0, 0, kBulletDistance, 2, 2};
// The null shell skips the ejection, so the five zeros after it are never used. The scope flag
// shows body 1 when there is more than one client.
constexpr BulletWeapon kPython = {nullptr, 0, 0, 0, 0, 0, Kick::Punch, -10, 2, 0, -1, true, true,
                                  {"weapons/357_shot1.wav", "weapons/357_shot2.wav"}, 0.8f, 0.9f, 100, 0,
                                  false, 1, 1, 0, 0, 0, 0, kBulletDistance, 3, 0};

// --- launchers, melee and the rest -------------------------------------------------

void FireLauncher(const event_args_s *args, const char *first, const char *second) {
  const Shooter s = ReadShooter(args);
  if (s.local) {
    Animate(2);
    V_PunchAxis(PITCH_AXIS, -10);
  }
  // Both bounds of EV_RandomInt are included, so the two samples are equally likely and the pitch
  // below runs from 94 to 109.
  const char *sample = EV_RandomInt(0, 1) ? second : first;
  Sound(s.index, s.origin, EV_CHAN_WEAPON, sample, 1, 94 + EV_RandomInt(0, 15));
}

// The caller owns the counter, which keeps the swing cycles of the two melee weapons apart.
void Swing(const event_args_s *args, const char *sound, int &counter) {
  static const int kSwingAnims[3] = {4, 5, 7};
  const Shooter s = ReadShooter(args);
  Sound(s.index, s.origin, EV_CHAN_WEAPON, sound, 1, 100);
  // Everyone's swing is heard, but another player's must not advance the local cycle, so the
  // counter is touched after this test.
  if (!s.local) return;
  // Counters 0, 1, 2, 3 play sequences 4, 5, 7, 4.
  Animate(kSwingAnims[counter % 3]);
  ++counter;
}

int g_iSwing;
int g_iSwort;

void CrossbowSounds(const Shooter &s) {
  Sound(s.index, s.origin, EV_CHAN_WEAPON, kCrossbowSounds[0], 1, 93 + EV_RandomInt(0, 15));
  const float volume = EV_RandomFloat(0.95f, 1);
  // A separate channel lets this sound run along with the first; on the same channel it would cut
  // it off.
  Sound(s.index, s.origin, EV_CHAN_ITEM, kCrossbowSounds[1], volume, 93 + EV_RandomInt(0, 15));
}

// The bolt stays where it struck: every frame it is put back.
void EV_BoltCallback(TEMPENTITY *entity, float, float) {
  // The baseline's spare vectors hold the resting place that StickBolt stored there.
  entity->entity.origin = entity->entity.baseline.vuser1;
  entity->entity.angles = entity->entity.baseline.vuser2;
}

// Shows a bolt stuck in the world at the end of a trace. Sound and sparks come first, so they
// appear even when no temporary entity can be had for the bolt.
void StickBolt(const pmtrace_s &trace, const Shooter &s) {
  const Vector end(trace.end_position);
  Sound(0, end, EV_CHAN_BODY, "weapons/xbow_hit1.wav", EV_RandomFloat(0.95f, 1), 100);
  // No sparks under water.
  if (gEngfuncs.point_contents(&end.x, nullptr) != CONTENTS_WATER) gEngfuncs.effects->spark_shower(&end.x);
  Vector angles;
  VectorAngles(&s.forward.x, &angles.x);
  // Pulled back 10 units along the flight so that the bolt stands out of the surface: a hit at x
  // 100 while flying along x places it at 90.
  const Vector place = end - s.forward * 10;
  const Vector still(0, 0, 0);
  TEMPENTITY *bolt =
      gEngfuncs.effects->temp_model(&place.x, &still.x, &angles.x, 5, ModelIndex("models/crossbow_bolt.mdl"), 0);
  if (!bolt) return;
  // This flag is what gets the callback run, so flag, stored place and callback belong together;
  // without the two vectors the bolt would be moved to whatever the baseline holds.
  bolt->flags |= FTENT_CLIENTCUSTOM;
  bolt->entity.baseline.vuser1 = place;
  bolt->entity.baseline.vuser2 = angles;
  bolt->callback = EV_BoltCallback;
}

void TrainSound(const event_args_s *args, const char *const samples[7]) {
  // Volume sits in bits 0 to 5, pitch in bits 6 to 11 and the sound number in bits 12 to 14. For
  // example, 12948 is 3 * 4096 + 10 * 64 + 20: sound 3, pitch 100, volume 20 / 40 = 0.5.
  const int packed = args->iparam1;
  const int sound = (packed >> 12) & 7;
  // Three bits can hold 0 to 7, but there are samples for 1 to 6; 0 would index before the array
  // and 7 would reach its null entry.
  if (sound < 1 || sound > 6) return;
  const float volume = static_cast<float>(packed & 63) / 40.0f;
  const int pitch = ((packed >> 6) & 63) * 10;
  const Vector origin(args->origin);
  const char *sample = samples[sound - 1];
  // Stopping needs the same entity, channel and sample that started the sound. Otherwise
  // SND_CHANGE_PITCH adjusts a sound already playing instead of starting it again.
  if (args->bparam1)
    gEngfuncs.events->stop_sound(args->entindex, EV_CHAN_STATIC, sample);
  else
    Sound(args->entindex, origin, EV_CHAN_STATIC, sample, volume, pitch, SND_CHANGE_PITCH);
}

}  // namespace

// Indexed by player index minus one, through TracerCounter.
int g_tracerCount[MAX_TRACER_PLAYERS];

void EV_FireGlock1(event_args_s *args) { FireBulletWeapon(args, kGlock1); }
// Both glock events use one table, so a change to kGlock1 reaches both.
void EV_FireGlock2(event_args_s *args) { FireBulletWeapon(args, kGlock1); }
void EV_FireEagel1(event_args_s *args) { FireBulletWeapon(args, kEagel1); }
void EV_FireEagel2(event_args_s *args) { FireBulletWeapon(args, kEagel2); }
void EV_FireShotGunSingle(event_args_s *args) { FireBulletWeapon(args, kShotgunSingle); }
void EV_FireShotGunDouble(event_args_s *args) { FireBulletWeapon(args, kShotgunDouble); }
void EV_FireShotGunASingle(event_args_s *args) { FireBulletWeapon(args, kAutoShotgunSingle); }
void EV_FireShotGunADouble(event_args_s *args) { FireBulletWeapon(args, kAutoShotgunDouble); }
void EV_FireUZI(event_args_s *args) { FireBulletWeapon(args, kUzi); }
void EV_FireMP5(event_args_s *args) { FireBulletWeapon(args, kMp5); }
void EV_FireAK47(event_args_s *args) { FireBulletWeapon(args, kAk47); }
void EV_FireMinigun(event_args_s *args) { FireBulletWeapon(args, kMinigun); }
void EV_FireMP41a(event_args_s *args) { FireBulletWeapon(args, kMp41a); }
void EV_FirePython(event_args_s *args) { FireBulletWeapon(args, kPython); }
void EV_FireMP52(event_args_s *args) { FireLauncher(args, "weapons/glauncher.wav", "weapons/glauncher2.wav"); }
void EV_FireMP41a2(event_args_s *args) {
  FireLauncher(args, "weapons/41aglauncher.wav", "weapons/41aglauncher2.wav");
}
void EV_Crowbar(event_args_s *args) { Swing(args, "weapons/cbar_miss1.wav", g_iSwing); }
void EV_Swort(event_args_s *args) { Swing(args, "weapons/swort_miss1.wav", g_iSwort); }

// Plays sounds and view effects without tracing anything; EV_FireCrossbow2 is the handler that
// shows an impact.
void EV_FireCrossbow(event_args_s *args) {
  const Shooter s = ReadShooter(args);
  CrossbowSounds(s);
  if (!s.local) return;
  Animate(args->iparam1 ? 2 : 4);
  V_PunchAxis(PITCH_AXIS, -2);
}

// Traces the bolt at once over the whole bullet distance and shows the impact, for any shooter and
// not just the local one.
void EV_FireCrossbow2(event_args_s *args) {
  const Shooter s = ReadShooter(args);
  Vector source;
  EV_GetGunPosition(args, &source.x, &s.origin.x);
  const Vector end = source + s.forward * kBulletDistance;
  CrossbowSounds(s);
  if (s.local) Animate(args->iparam1 ? 2 : 4);
  const pmtrace_s trace = EV_TraceAsPlayer(s.index, source, end, 0);
  // A fraction of 1 means the path ended in open space, so there is nothing to show.
  if (trace.fraction >= 1) return;
  const physent_s *hit = gEngfuncs.events->get_phys_ent(trace.entity);
  if (!hit) return;
  // Whatever is not brush geometry gets a body hit sound. Brush geometry takes a visible bolt if
  // its render mode is 0, and with any other mode the impact stays silent.
  if (hit->solid != EV_SOLID_BSP) {
    Sound(s.index, Vector(trace.end_position), EV_CHAN_BODY,
          EV_RandomInt(0, 1) ? "weapons/xbow_hitbod2.wav" : "weapons/xbow_hitbod1.wav", 1, 100);
  } else if (hit->rendermode == 0) {
    StickBolt(trace, s);
  }
}

void EV_FireRpg(event_args_s *args) {
  const Shooter s = ReadShooter(args);
  Sound(s.index, s.origin, EV_CHAN_WEAPON, "weapons/rocketfire1.wav", 0.9f, 100);
  // Uses another channel than the launch sound so that both are heard together.
  Sound(s.index, s.origin, EV_CHAN_ITEM, "weapons/glauncher.wav", 0.7f, 100);
  if (!s.local) return;
  Animate(3);
  V_PunchAxis(PITCH_AXIS, -5);
}

void EV_HornetGunFire(event_args_s *args) {
  static const char *const kFire[3] = {"agrunt/ag_fire1.wav", "agrunt/ag_fire2.wav", "agrunt/ag_fire3.wav"};
  const Shooter s = ReadShooter(args);
  if (s.local) {
    // Gives 0, 1 or 2, so this gun tips the view down or not at all, unlike the negative punches
    // elsewhere.
    V_PunchAxis(PITCH_AXIS, static_cast<float>(EV_RandomInt(0, 2)));
    Animate(5);
  }
  Sound(s.index, s.origin, EV_CHAN_WEAPON, kFire[EV_RandomInt(0, 2) % 3], 1, 100);
}

void EV_TripmineFire(event_args_s *args) {
  const Shooter s = ReadShooter(args);
  if (!s.local) return;
  Vector height;
  gEngfuncs.events->local_player_view_height(&height.x);
  const Vector source = s.origin + height;
  const pmtrace_s trace = EV_TraceAsPlayer(s.index, source, source + s.forward * 128, 0);
  // The sequence plays when a surface lies within 128 units of the eye and the event's bparam1 is
  // clear.
  if (trace.fraction < 1 && !args->bparam1) Animate(6);
}

void EV_SnarkFire(event_args_s *args) {
  const Shooter s = ReadShooter(args);
  if (!s.local) return;
  Vector origin = s.origin;
  // Raises the start of the trace for a ducking player, whose origin is lower than a standing
  // one's.
  if (args->ducking) origin.z += 18;
  const pmtrace_s trace = EV_TraceAsPlayer(s.index, origin + s.forward * 20, origin + s.forward * 64, 0);
  // The trace covers the 44 units between 20 and 64 ahead, so a fraction above 0.25 means more
  // than 11 of them are free. Starting inside something solid also rules the throw out.
  if (!trace.all_solid && !trace.start_solid && trace.fraction > 0.25f) Animate(5);
}

void EV_TrainPitchAdjust(event_args_s *args) {
  // The order is the protocol: sound number n plays entry n - 1, so number 5 plays ttrain6.wav.
  static const char *const kTrain[7] = {"plats/ttrain1.wav", "plats/ttrain2.wav", "plats/ttrain3.wav",
                                        "plats/ttrain4.wav", "plats/ttrain6.wav", "plats/ttrain7.wav", nullptr};
  TrainSound(args, kTrain);
}

void EV_VehiclePitchAdjust(event_args_s *args) {
  static const char *const kVehicle[7] = {"plats/vehicle1.wav", "plats/vehicle2.wav", "plats/vehicle3.wav",
                                          "plats/vehicle4.wav", "plats/vehicle6.wav", "plats/vehicle7.wav", nullptr};
  TrainSound(args, kVehicle);
}

bool EV_BST_IsAllyTeam(int, int) { return false; }

// Runs a trace with changed player-move state and puts the old state back. The push has to come
// before the solid players are set and the pop after the trace, or the change would leak into
// later movement code. The result is a copy.
pmtrace_s EV_TraceAsPlayer(int index, const Vector &from, const Vector &to, int flags) {
  pmtrace_s trace{};
  gEngfuncs.events->push_pm_states();
  // Player slots count from 0 here, event indices from 1.
  gEngfuncs.events->set_solid_players(index - 1);
  gEngfuncs.events->set_trace_hull(2);
  gEngfuncs.events->player_trace(&from.x, &to.x, flags, -1, &trace);
  gEngfuncs.events->pop_pm_states();
  return trace;
}

// Script names have to match those the server precaches, since the name is what links an event to
// its handler.
void Game_HookEvents() {
  struct Hook {
    const char *script;
    pfnEventHook handler;
    bool modification;  // the zombie modification's weapons: not in the base game's client
  };
  static const Hook kHooks[] = {
      {"events/glock1.sc", EV_FireGlock1, false},
      {"events/glock2.sc", EV_FireGlock2, false},
      {"events/eagel1.sc", EV_FireEagel1, true},
      {"events/eagel2.sc", EV_FireEagel2, true},
      {"events/shotgun1.sc", EV_FireShotGunSingle, false},
      {"events/autoshotgun2.sc", EV_FireShotGunADouble, true},
      {"events/autoshotgun1.sc", EV_FireShotGunASingle, true},
      {"events/shotgun2.sc", EV_FireShotGunDouble, false},
      {"events/uzi.sc", EV_FireUZI, true},
      {"events/mp5.sc", EV_FireMP5, false},
      {"events/minigun.sc", EV_FireMinigun, true},
      {"events/mp52.sc", EV_FireMP52, false},
      {"events/mp41a.sc", EV_FireMP41a, true},
      {"events/mp41a2.sc", EV_FireMP41a2, true},
      {"events/python.sc", EV_FirePython, false},
      {"events/gauss.sc", EV_FireGauss, false},
      {"events/gaussspin.sc", EV_SpinGauss, false},
      {"events/train.sc", EV_TrainPitchAdjust, false},
      {"events/crowbar.sc", EV_Crowbar, false},
      {"events/swort.sc", EV_Swort, true},
      {"events/crossbow1.sc", EV_FireCrossbow, false},
      {"events/crossbow2.sc", EV_FireCrossbow2, false},
      {"events/rpg.sc", EV_FireRpg, false},
      {"events/egon_fire.sc", EV_EgonFire, false},
      {"events/egon_stop.sc", EV_EgonStop, false},
      {"events/firehornet.sc", EV_HornetGunFire, false},
      {"events/tripfire.sc", EV_TripmineFire, false},
      {"events/snarkfire.sc", EV_SnarkFire, false},
      {"events/shock.sc", EV_ShockFire, true},
      {"events/ak47.sc", EV_FireAK47, true},
      {"events/vehicle.sc", EV_VehiclePitchAdjust, false},
  };
  // Without VT_ZOMBIE_CLIENT the entries marked as modification are passed over and their scripts
  // stay unhooked.
  for (const Hook &hook : kHooks)
    if (VT_ZOMBIE_CLIENT || !hook.modification) gEngfuncs.hook_event(hook.script, hook.handler);
}

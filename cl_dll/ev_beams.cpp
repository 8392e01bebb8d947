// The beam weapons' effects: the gauss beam with its reflections off
// glancing walls and its one punch through a thin one, the egon's beams and
// flare kept alive and pointed along the predicted view between its events,
// and the shock rifle's crackle on the view model.
#include <cmath>

#include "cl_entity.h"
#include "cl_services.h"
#include "ev_hldm.h"
#include "hud.h"
#include "pm_defs.h"

// Draws and plays what the gauss, egon and shock weapons show when their events arrive. The three
// pointers here hold the local player's egon effect, and all null means none is running:
// StartEgonBeams fills them, UpdateBeams re-aims them whenever Game_AddObjects runs, and
// EV_EgonStop lets go of them. The gauss keeps no beam between shots: EV_FireGauss fills a
// GaussBeam, and DrawGaussBeam traces and draws it piece by piece, reflecting, punching through or
// stopping until its damage or its segments run out.
BEAM *pBeam;
BEAM *pBeam2;
TEMPENTITY *pFlare;

namespace {

enum { PITCH = 0 };
enum { kSpinStops = 32, kSpinChangesPitch = 128 };
enum { kRenderGlow = 3, kRenderFxNoDissipation = 14 };
enum { TE_SPRITETRAIL = 15 };
enum { BEAM_FSINE = 0x10 };
// Temporary entity flags: fading out once dead, unseen, run by a callback.
enum { kTempFadesOut = 0x80, kTempUnseen = 0x40000, kTempCallback = 0x80000 };
// The egon's flare lives on its own; once let go it swells and fades.
enum { kFlareFlags = 0x2800, kFlareSwellFlags = kTempFadesOut | kTempCallback };
enum { MOVETYPE_PUSHSTEP_MOVER = 13 };
// Beam ends take the entity index in the low 12 bits and an attachment number above them: entity 5
// at attachment 1 is 5 | 4096 = 4101.
enum { ATTACHMENT_SHIFT = 12, kGunAttachment = 1 << ATTACHMENT_SHIFT };
enum { BULLET_GAUSS_DECAL = 9 };

constexpr float kBeamReach = 2048;
// Seconds that the beams and the flare live past each update; if the updates stop, they run out by
// themselves.
constexpr float kKeepAlive = 0.1f;
constexpr float kForever = 99999;

void PlaySound(int entity, const Vector &origin, int channel, const char *sample, float volume, int pitch,
               int flags = 0) {
  gEngfuncs.events->play_sound(entity, &origin.x, channel, sample, volume, EV_ATTN_NORM, flags, pitch);
}

int SpriteIndex(const char *path) { return gEngfuncs.events->find_model_index(path); }

// A trace as the shooter sees the world, for beams drawn where it hits.
pmtrace_s BeamTrace(int index, const Vector &from, const Vector &to, int flags) {
  gEngfuncs.events->setup_player_prediction(0, 1);
  return EV_TraceAsPlayer(index, from, to, flags);
}

// --- egon beams between events ---------------------------------------------------

// Shows the flare only where the beam ends on something that can be hurt.
bool FlareOnTarget(const pmtrace_s &trace) {
  if (trace.all_solid || trace.entity <= 0 || trace.fraction == 1.0f) return false;
  const physent_s *hit = gEngfuncs.events->get_phys_ent(trace.entity);
  return hit && hit->solid != EV_SOLID_BSP && hit->movetype != MOVETYPE_PUSHSTEP_MOVER;
}

void UpdateBeams() {
  const cl_entity_s *local = gEngfuncs.get_local_player();
  const int index = local ? local->index : 0;
  Vector view, origin, forward, right, up;
  gEngfuncs.get_view_angles(&view.x);
  HUD_GetLastOrg(&origin.x);
  gEngfuncs.angle_vectors(&view.x, &forward.x, &right.x, &up.x);
  const pmtrace_s trace = BeamTrace(index, origin, origin + forward * kBeamReach, 2);

  const float now = gEngfuncs.get_client_time();
  for (BEAM *beam : {pBeam, pBeam2}) {
    if (!beam) continue;
    beam->target = Vector(trace.end_position);
    // This replaces the kForever given at the start, so from the first update on the effect
    // depends on being refreshed.
    beam->die = now + kKeepAlive;
  }
  if (!pFlare) return;
  pFlare->entity.origin = Vector(trace.end_position);
  pFlare->die = now + kKeepAlive;
  if (gEngfuncs.get_max_clients() == 1) return;
  if (FlareOnTarget(trace))
    pFlare->flags &= ~kTempUnseen;
  else
    pFlare->flags |= kTempUnseen;
}

// --- gauss -------------------------------------------------------------------------

constexpr int kGaussMaxSegments = 10;
constexpr float kGaussWeakest = 10;  // a beam of this much or less is not drawn on
constexpr float kGaussReach = 8192;
// No gun charges a beam this strong; a stronger number in the event (up to an
// infinite one) is drawn as this strong, so the ball counts it gives stay whole
// numbers.
constexpr float kGaussStrongest = 1.0e6f;

// NaN fails the comparison with itself and becomes 0, too weak to draw. Other values are held
// within a million either way, so even an infinite charge gives at most about 300000 balls in
// PunchThroughGauss, well inside an int.
float GaussDamageDrawn(float sent) {
  if (!(sent == sent)) return 0;
  return std::fmax(-kGaussStrongest, std::fmin(sent, kGaussStrongest));
}

// One shot's beam as it is drawn on, segment after segment.
struct GaussBeam {
  int shooter;
  bool local, primary;
  float damage;
  Vector source, destination, forward;
  int beamModel, ballModel;
  float r, g, b, width;
  int segments;
  // Set at the first try to go through a wall, whether or not it succeeds, so there is no second
  // try.
  bool punched;
};

void GaussGlow(const GaussBeam &beam, const Vector &at, float scale, float alpha, float life) {
  const Vector still(0, 0, 0);
  gEngfuncs.effects->temp_sprite(&at.x, &still.x, scale, beam.ballModel, kRenderGlow, kRenderFxNoDissipation, alpha,
                                 life, kTempFadesOut);
}

void GaussBalls(const GaussBeam &beam, const Vector &from, const Vector &to, int count, float life, float amplitude,
                float speed) {
  const float size = static_cast<float>(EV_RandomInt(10, 20)) / 100.0f;
  gEngfuncs.effects->sprite_trail(TE_SPRITETRAIL, &from.x, &to.x, beam.ballModel, count, life, size, amplitude, 255,
                                  speed);
}

void DrawGaussSegment(GaussBeam &beam, const Vector &end) {
  // A charged beam dims as reflections and walls take its damage: 102 left gives 0.4. A primary
  // one keeps about 0.5 throughout.
  const float brightness = beam.primary ? 128.0f / 255.0f : beam.damage / 255.0f;
  if (beam.segments == 0) {
    if (beam.local) EV_MuzzleFlash();
    gEngfuncs.effects->beam_ent_point(beam.shooter | kGunAttachment, &end.x, beam.beamModel, 0.1f, beam.width, 0,
                                      brightness, 0, 0, 0, beam.r, beam.g, beam.b);
  } else {
    gEngfuncs.effects->beam_points(&beam.source.x, &end.x, beam.beamModel, 0.1f, beam.width, 0, brightness, 0, 0, 0,
                                   beam.r, beam.g, beam.b);
  }
  ++beam.segments;
}

// A glancing hit: the beam goes on mirrored, weaker by how square it hit.
void ReflectGauss(GaussBeam &beam, const Vector &end, const Vector &normal, float n) {
  // n is the negated dot product, so adding 2n normals mirrors the direction: (0.96, 0, -0.28) on
  // a floor with normal (0, 0, 1) has n = 0.28 and leaves as (0.96, 0, 0.28). The length stays 1.
  beam.forward = beam.forward + normal * (2 * n);
  beam.source = end + beam.forward * 8;
  beam.destination = beam.source + beam.forward * kGaussReach;
  GaussGlow(beam, end, 0.2f, beam.damage * n / 255.0f, beam.damage * n * 0.05f);
  GaussBalls(beam, end, end + normal, 3, 0.1f, 100, 100);
  // Even a beam that runs along the surface loses a tenth. Otherwise n itself is the share lost:
  // with n = 0.28 a damage of 100 falls to 72.
  if (n == 0) n = 0.1f;
  beam.damage *= 1 - n;
}

// A charged beam through a wall thinner than its strength, which it loses.
void PunchThroughGauss(GaussBeam &beam, const Vector &entry) {
  // Starts 8 units past the entry and looks for where the beam would end beyond the wall;
  // all_solid means the line found no open space.
  const pmtrace_s beyond = BeamTrace(beam.shooter, entry + beam.forward * 8, beam.destination, 0);
  if (beyond.all_solid) {
    beam.damage = 0;
    return;
  }
  // Tracing back from the far end towards the entry stops at the wall's far face, which gives the
  // exit point and the place for its decal.
  pmtrace_s back = BeamTrace(beam.shooter, Vector(beyond.end_position), entry, 0);
  const Vector exit(back.end_position);
  float thickness = (exit - entry).Length();
  // Damage of 100 through 16 units leaves 84, and 84 * 0.3 makes 25 balls on the far side; a wall
  // 100 units thick swallows the beam.
  if (thickness >= beam.damage) {
    beam.damage = 0;
    return;
  }
  GaussBalls(beam, entry, entry - beam.forward, 3, 0.1f, 100, 100);
  EV_VTDM_DecalGunshot(&back, BULLET_GAUSS_DECAL);
  if (thickness == 0) thickness = 1;
  beam.damage -= thickness;
  GaussGlow(beam, exit, 0.1f, beam.damage / 255.0f, 6);
  GaussBalls(beam, exit, exit + beam.forward, static_cast<int>(beam.damage * 0.3f), 0.1f, 200, 40);
  // The destination can stay as it was, since going through a wall does not turn the beam.
  beam.source = exit + beam.forward;
}

// A square hit: a scorch, and a charged beam's one try to go through.
// Answers whether the beam goes on.
bool HitGaussHeadOn(GaussBeam &beam, pmtrace_s &trace, const Vector &end, const Vector &normal) {
  EV_VTDM_DecalGunshot(&trace, BULLET_GAUSS_DECAL);
  GaussGlow(beam, end, 1.0f, beam.damage / 255.0f, 6);
  if (beam.punched) return false;
  if (beam.primary) {
    GaussGlow(beam, end, 0.2f, 200.0f / 255.0f, 0.3f);
    GaussBalls(beam, end, end + normal, 8, 0.6f, 100, 200);
    return false;
  }
  beam.punched = true;
  PunchThroughGauss(beam, end);
  // True comes back even from a failed punch; that one has set the damage to 0, and the loop in
  // DrawGaussBeam then stops on its damage test.
  return true;
}

void DrawGaussBeam(GaussBeam &beam) {
  // Each turn that goes on has drawn a segment, so the count bounds the loop even when nothing
  // weakens the beam.
  while (beam.damage > kGaussWeakest && beam.segments < kGaussMaxSegments) {
    pmtrace_s trace = BeamTrace(beam.shooter, beam.source, beam.destination, 0);
    if (trace.all_solid) return;
    const Vector end(trace.end_position);
    DrawGaussSegment(beam, end);
    const physent_s *hit = gEngfuncs.events->get_phys_ent(trace.entity);
    if (!hit) return;
    // Whatever is not solid as a brush is passed: the beam restarts one unit further on with the
    // same direction, destination and damage.
    if (hit->solid != EV_SOLID_BSP) {
      beam.source = end + beam.forward;
      continue;
    }
    const Vector normal(trace.plane_normal);
    // The cosine of the angle between the reversed beam and the normal: below 0.5 the beam came in
    // more than 60 degrees off the normal and reflects, otherwise it counts as a square hit.
    const float n = -DotProduct(normal, beam.forward);
    if (n < 0.5f)
      ReflectGauss(beam, end, normal, n);
    else if (!HitGaussHeadOn(beam, trace, end, normal))
      return;
  }
}

// --- egon ----------------------------------------------------------------------------

const char *const kEgonRunSound = "weapons/egon_run3.wav";

void StartEgonBeams(const event_args_s *args) {
  const cl_entity_s *shooter = gEngfuncs.get_entity_by_index(args->entindex);
  if (!shooter) return;
  Vector forward, right, up, source;
  gEngfuncs.angle_vectors(&gHUD.m_angles.x, &forward.x, &right.x, &up.x);
  EV_GetGunPosition(args, &source.x, &shooter->origin.x);
  const pmtrace_s trace = BeamTrace(args->entindex, source, source + forward * kBeamReach, 0);
  const Vector end(trace.end_position);
  const int model = SpriteIndex("sprites/xbeam1.spr");
  const int start = args->entindex | kGunAttachment;
  const float r = 50.0f / 255.0f, g = 50.0f / 255.0f, b = 125.0f / 255.0f;
  pBeam = gEngfuncs.effects->beam_ent_point(start, &end.x, model, kForever, 3.5f, 0.2f, 0.7f, 55, 0, 0, r, g, b);
  pBeam2 = gEngfuncs.effects->beam_ent_point(start, &end.x, model, kForever, 5.0f, 0.08f, 0.7f, 25, 0, 0, r, g, b);
  for (BEAM *beam : {pBeam, pBeam2})
    if (beam) beam->flags |= BEAM_FSINE;
  const Vector still(0, 0, 0);
  pFlare = gEngfuncs.effects->temp_sprite(&end.x, &still.x, 1.0f, SpriteIndex("sprites/XSpark1.spr"), kRenderGlow,
                                          kRenderFxNoDissipation, 1.0f, kForever, kFlareFlags);
}

}  // namespace

const int g_fireAnims1[] = {5, 6, 7, 8};

void Game_AddObjects() {
  if (pBeam || pBeam2 || pFlare) UpdateBeams();
}

void EV_ShockFire(event_args_s *args) {
  gEngfuncs.weapon_anim(1, 0);
  if (const cl_entity_s *view = gEngfuncs.get_view_model()) {
    for (int attachment = 2; attachment <= 4; ++attachment)
      gEngfuncs.effects->beam_ents(view->index | attachment << ATTACHMENT_SHIFT, view->index | kGunAttachment,
                                   args->iparam2, 0.1f, 0.8f, 0.5f, 0.5f, 0.6f, 0, 10, 0, 4, 10);
  }
  PlaySound(args->entindex, args->origin, EV_CHAN_WEAPON, "weapons/shock_fire.wav", 1.0f, 93 + EV_RandomInt(0, 15));
  const float volume = EV_RandomFloat(0.95f, 1.0f);
  PlaySound(args->entindex, args->origin, EV_CHAN_ITEM, "weapons/shock_reload.wav", volume, 93 + EV_RandomInt(0, 15));
  if (!EV_IsLocal(args->entindex)) return;
  if (args->iparam1) gEngfuncs.weapon_anim(1, 0);
  V_PunchAxis(PITCH, -2);
}

void EV_SpinGauss(event_args_s *args) {
  // Stopping wins over a pitch change. With neither flag the sound is started plainly, at the
  // pitch in iparam1.
  const int flags = args->bparam2 ? kSpinStops : args->bparam1 ? kSpinChangesPitch : 0;
  PlaySound(args->entindex, args->origin, EV_CHAN_WEAPON, "ambience/pulsemachine.wav", 1.0f, args->iparam1, flags);
}

void EV_StopPreviousGauss(int entity) {
  // Pending spin events go first; one left in the queue could start the hum again after the sound
  // is stopped.
  gEngfuncs.events->kill_events(entity, "events/gaussspin.sc");
  gEngfuncs.events->stop_sound(entity, EV_CHAN_WEAPON, "ambience/pulsemachine.wav");
}

void EV_FireGauss(event_args_s *args) {
  if (args->bparam2) {
    EV_StopPreviousGauss(args->entindex);
    return;
  }
  GaussBeam beam{};
  beam.shooter = args->entindex;
  beam.local = EV_IsLocal(args->entindex);
  beam.primary = args->bparam1 != 0;
  beam.damage = GaussDamageDrawn(args->fparam1);
  EV_GetGunPosition(args, &beam.source.x, &args->origin.x);
  Vector right, up;
  gEngfuncs.angle_vectors(&args->angles.x, &beam.forward.x, &right.x, &up.x);
  beam.destination = beam.source + beam.forward * kGaussReach;
  beam.beamModel = SpriteIndex("sprites/smoke.spr");
  beam.ballModel = SpriteIndex("sprites/hotglow.spr");
  if (beam.local) {
    Vector view;
    gEngfuncs.get_view_angles(&view.x);
    view.x -= 3;
    gEngfuncs.set_view_angles(&view.x);
    V_PunchAxis(PITCH, -2);
    gEngfuncs.weapon_anim(6, 0);
    // Has to be read before DrawGaussBeam, which wears the damage down as it goes. The same holds
    // for the volume below, where 20 gives 0.55 and 200 gives 1.0.
    if (!beam.primary) g_flApplyVel = beam.damage;
  }
  PlaySound(beam.shooter, args->origin, EV_CHAN_WEAPON, "weapons/gauss2.wav", 0.5f + beam.damage * 0.0025f,
            85 + EV_RandomInt(0, 0x1f));
  if (beam.primary) {
    beam.r = 1.0f, beam.g = 128.0f / 255.0f, beam.b = 0, beam.width = 1.0f;
  } else {
    beam.r = beam.g = beam.b = 1.0f, beam.width = 2.5f;
  }
  DrawGaussBeam(beam);
}

void EV_EgonFire(event_args_s *args) {
  const int shooter = args->entindex;
  const bool wide = args->iparam2 == 1;
  const bool startUp = args->bparam1 != 0;
  const float volume = wide ? 0.98f : 0.9f;
  const int pitch = wide ? 125 : 100;
  if (startUp) {
    PlaySound(shooter, args->origin, EV_CHAN_WEAPON, "weapons/egon_windup2.wav", volume, pitch);
  } else {
    gEngfuncs.events->stop_sound(shooter, EV_CHAN_STATIC, kEgonRunSound);
    PlaySound(shooter, args->origin, EV_CHAN_STATIC, kEgonRunSound, volume, pitch);
  }
  const bool local = EV_IsLocal(shooter);
  if (local) gEngfuncs.weapon_anim(g_fireAnims1[EV_RandomInt(0, 3)], 0);
  // Starting over live pointers would leave the earlier effect with nothing to aim or end it, so
  // all three must be null first.
  if (startUp && local && !pBeam && !pBeam2 && !pFlare && cl_lw && cl_lw->value != 0) StartEgonBeams(args);
  // x is not a position here: it remembers the fire mode, and EV_EgonStop lets only a wide beam's
  // flare swell.
  if (pFlare) pFlare->x = wide ? 1.0f : 0.0f;
}

void EV_EgonStop(event_args_s *args) {
  const int shooter = args->entindex;
  gEngfuncs.events->stop_sound(shooter, EV_CHAN_STATIC, kEgonRunSound);
  if (args->iparam1) PlaySound(shooter, args->origin, EV_CHAN_WEAPON, "weapons/egon_off1.wav", 0.98f, 100);
  if (!EV_IsLocal(shooter)) return;
  for (BEAM *beam : {pBeam, pBeam2})
    if (beam) beam->die = 0;
  pBeam = pBeam2 = nullptr;
  if (!pFlare) return;
  pFlare->die = gEngfuncs.get_client_time();
  const bool shown = gEngfuncs.get_max_clients() == 1 || !(pFlare->flags & kTempUnseen);
  if (shown && pFlare->x != 0) {
    pFlare->callback = EV_EgonFlareCallback;
    pFlare->fadeSpeed = 2.0f;
    // From here on x is the growth rate, y the shortest step in seconds and z the time of the last
    // step, as EV_EgonFlareCallback reads them.
    pFlare->x = 10.0f;
    pFlare->y = 0.1f;
    pFlare->z = pFlare->die;
    pFlare->flags |= kFlareSwellFlags;
  }
  // Dropping the pointer leaves the flare to run out; if it were kept, the next UpdateBeams would
  // push its die time forward again.
  pFlare = nullptr;
}

void EV_EgonFlareCallback(TEMPENTITY *entity, float, float time) {
  if (time - entity->z < entity->y) return;
  // With x = 10, y = 0.1 and z = 5.0, a call at 5.05 does nothing and one at 5.12 adds 10 * 0.12 =
  // 1.2 to the scale. Using the real elapsed time keeps the growth rate independent of the frame
  // rate.
  entity->entity.curstate.scale += entity->x * (time - entity->z);
  entity->z = time;
}

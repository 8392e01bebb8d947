// Temporary entities (shells, sparks, sprites, bolts) moved by the client
// every frame: their life and fading, movement, sprite frames, collisions
// with bounces and hit sounds, lights, trails, gravity and custom thinks.
#include <cmath>
#include <cstdint>

#include "cl_services.h"
#include "cl_entity.h"
#include "pm_defs.h"

namespace {

// Several flags name a way of moving. Move takes the first one set, in the order spark shower,
// player attachment, sine wave, spiral, so setting two does not add their motions up.
enum {
  FTENT_SINEWAVE = 0x1,
  FTENT_GRAVITY = 0x2,
  FTENT_ROTATE = 0x4,
  FTENT_SLOWGRAVITY = 0x8,
  FTENT_SMOKETRAIL = 0x10,
  FTENT_COLLIDEWORLD = 0x20,
  FTENT_FLICKER = 0x40,
  FTENT_FADEOUT = 0x80,
  FTENT_SPRANIMATE = 0x100,
  FTENT_SPIRAL = 0x400,
  FTENT_SPRCYCLE = 0x800,
  FTENT_COLLIDEALL = 0x1000,
  FTENT_PERSIST = 0x2000,
  FTENT_COLLIDEKILL = 0x4000,
  FTENT_PLYRATTACHMENT = 0x8000,
  FTENT_SPRANIMATELOOP = 0x10000,
  FTENT_SPARKSHOWER = 0x20000,
  FTENT_NOMODEL = 0x40000,
  FTENT_CLIENTCUSTOM = 0x80000,
};
enum { kRenderTransTexture = 2 };
enum { PM_STUDIO_BOX = 2, PM_WORLD_ONLY = 8 };
// More entities than any engine keeps: a list this long has a loop in it.
constexpr int kMaxWalk = 4096;

// Counts update calls from 0 to 31 and wraps. Flicker compares it with curstate.effects, so an
// entity whose effects value is 5 lights up in one call out of 32.
int g_tempEntFrame;

using AddVisible = int (*)(cl_entity_s *);
using PlayHitSound = void (*)(TEMPENTITY *, float);

// Ends an entity's life; false when it lives on, fading out.
bool LifeOver(TEMPENTITY *te, float now) {
  // Negative once the end has passed, so the fade factor below starts at 1 and shrinks. With a
  // baseline renderamt of 200 and a fadeSpeed of 2, a quarter second past the end gives 200 * (1 -
  // 0.5) = 100, and half a second gives 0, which ends the entity.
  const float life = te->die - now;
  if (life >= 0) return false;
  if (!(te->flags & FTENT_FADEOUT)) return true;
  entity_state_s &state = te->entity.curstate;
  if (state.rendermode == 0) state.rendermode = kRenderTransTexture;
  state.renderamt = static_cast<int>(static_cast<float>(te->entity.baseline.renderamt) * (1 + life * te->fadeSpeed));
  return state.renderamt <= 0;
}

void Move(TEMPENTITY *te, float frametime, float now) {
  cl_entity_s &e = te->entity;
  // The baseline state is working storage here: its origin is the velocity, its angles the turning
  // speed in degrees a second, and for a spark shower its scale is the time of the next burst and
  // its framerate the supply of bursts left.
  const Vector velocity = e.baseline.origin;
  if (te->flags & FTENT_SPARKSHOWER) {
    if (now > e.baseline.scale) {
      gEngfuncs.effects->spark_effect(&e.origin.x, 8, -200, 200);
      e.baseline.framerate -= 0.1f;
      // A burst costs 0.1, so a start value of 0.25 gives three: 0.15 and 0.05 keep the shower
      // alive, -0.05 ends it.
      if (e.baseline.framerate <= 0) {
        te->die = now;
      } else {
        te->die = now + 0.5f;
        e.baseline.scale = now + 0.1f;
      }
    }
  } else if (te->flags & FTENT_PLYRATTACHMENT) {
    const cl_entity_s *owner = gEngfuncs.get_entity_by_index(te->clientIndex);
    if (owner) e.origin = owner->origin + te->tentOffset;
  } else if (te->flags & FTENT_SINEWAVE) {
    // te->x and te->y keep the straight path and the sway is added on top for the origin, so it
    // does not pile up from frame to frame. velocity.z is both the climbing speed and the phase of
    // the sway.
    te->x += velocity.x * frametime;
    te->y += velocity.y * frametime;
    e.origin.x = te->x + std::sin(velocity.z + now * e.prevstate.frame) * (10 * e.curstate.framerate);
    e.origin.y = te->y + std::sin(velocity.z + now * 5.5f + 0.7f) * (8 * e.curstate.framerate);
    e.origin.z += velocity.z * frametime;
  } else if (te->flags & FTENT_SPIRAL) {
    const float phase = static_cast<float>(reinterpret_cast<uintptr_t>(te) % 1000);
    e.origin = e.origin + velocity * frametime;
    e.origin.x += 8 * std::sin(now * 20 + phase);
    e.origin.y += 4 * std::sin(now * 30 + phase);
  } else {
    e.origin = e.origin + velocity * frametime;
  }
}

// False when the entity's sprite ran out and it died.
bool AnimateSprite(TEMPENTITY *te, float frametime, float now) {
  entity_state_s &state = te->entity.curstate;
  const bool animate = te->flags & FTENT_SPRANIMATE;
  if (!animate && !(te->flags & FTENT_SPRCYCLE)) return true;
  state.frame += (animate ? state.framerate : 10) * frametime;
  if (state.frame < te->frameMax) return true;
  // Keeps just the fraction, so a looping sprite that reached 12.4 goes on at 0.4.
  state.frame -= std::floor(state.frame);
  if (animate && !(te->flags & FTENT_SPRANIMATELOOP)) {
    te->die = now;
    return false;
  }
  return true;
}

void Collide(TEMPENTITY *te, const Vector &previous, float frametime, float g, float now, PlayHitSound playHitSound) {
  cl_entity_s &e = te->entity;
  pmtrace_s trace{};
  gEngfuncs.events->set_trace_hull(2);
  const bool all = te->flags & FTENT_COLLIDEALL;
  gEngfuncs.events->player_trace(&previous.x, &e.origin.x, all ? PM_STUDIO_BOX : PM_STUDIO_BOX | PM_WORLD_ONLY, -1,
                                 &trace);
  if (trace.fraction == 1.0f) return;
  // A hit on the entity named by clientIndex is ignored, so a temporary entity can leave the one
  // it belongs to without bouncing off it.
  if (all && trace.entity) {
    const physent_s *hit = gEngfuncs.events->get_phys_ent(trace.entity);
    if (!hit || hit->entity_number == te->clientIndex) return;
  }

  Vector &velocity = e.baseline.origin;
  if ((te->flags & FTENT_COLLIDEWORLD) && (te->flags & FTENT_SPARKSHOWER)) {
    velocity = velocity * 0.6f;
    if (velocity.Length() < 10) e.baseline.framerate = 0;
  }
  // Runs before the position is corrected, so a velocity changed by the callback also changes
  // where the entity is put.
  if (te->hitcallback) te->hitcallback(te, &trace);
  e.origin = previous + velocity * (frametime * trace.fraction);

  float damp = te->bounceFactor;
  if (te->flags & (FTENT_GRAVITY | FTENT_SLOWGRAVITY)) {
    damp *= 0.5f;
    // g is negative, so this accepts a fall of at most three frames' gravity onto nearly level
    // ground: with g = -8, vertical speeds from -24 to 0. Clearing the gravity flags below keeps
    // the entity from being pulled into motion again.
    if (trace.plane_normal[2] > 0.9f && velocity.z <= 0 && velocity.z >= g * 3) {
      damp = 0;
      te->flags &= ~(FTENT_ROTATE | FTENT_GRAVITY | FTENT_SLOWGRAVITY | FTENT_COLLIDEWORLD | FTENT_SMOKETRAIL);
      e.angles.x = 0;
      e.angles.z = 0;
    }
  }
  if (te->hitSound && playHitSound) playHitSound(te, damp);
  if (te->flags & FTENT_COLLIDEKILL) {
    // With the fade flag left on, LifeOver could keep the entity alive past its end.
    te->flags &= ~FTENT_FADEOUT;
    te->die = now;
    return;
  }
  if (damp != 0) {
    const Vector normal(trace.plane_normal);
    // Mirrors the velocity at the surface: (30, 0, -40) on a floor with normal (0, 0, 1) becomes
    // (30, 0, 40), and a damp of 0.5 then leaves (15, 0, 20).
    velocity = velocity - normal * (2 * DotProduct(velocity, normal));
    e.angles.y = -e.angles.y;
  }
  if (damp != 1) {
    velocity = velocity * damp;
    e.angles = e.angles * 0.9f;
  }
}

void Flicker(TEMPENTITY *te, float now) {
  if (!(te->flags & FTENT_FLICKER) || g_tempEntFrame != te->entity.curstate.effects) return;
  dlight_s *light = gEngfuncs.effects->alloc_dlight(0);
  if (!light) return;
  light->origin = te->entity.origin;
  light->radius = 60;
  light->color[0] = 255;
  light->color[1] = 120;
  light->color[2] = 0;
  light->die = now + 0.01f;
}

// One frame of one living entity.
void Update(TEMPENTITY *te, float frametime, float now, float g, AddVisible addVisible, PlayHitSound playHitSound) {
  cl_entity_s &e = te->entity;
  const Vector previous = e.origin;
  Move(te, frametime, now);
  if (!AnimateSprite(te, frametime, now)) return;
  if (te->flags & FTENT_ROTATE) {
    e.angles = e.angles + e.baseline.angles * frametime;
    e.latched.prevangles = e.angles;
  }
  if (te->flags & (FTENT_COLLIDEALL | FTENT_COLLIDEWORLD)) Collide(te, previous, frametime, g, now, playHitSound);
  Flicker(te, now);
  if (te->flags & FTENT_SMOKETRAIL) gEngfuncs.effects->rocket_trail(&previous.x, &e.origin.x, 1);
  // Gravity changes the velocity after the move and the collision, so it shows in the next frame,
  // and an entity that Collide has just laid to rest is left alone.
  if (te->flags & FTENT_GRAVITY)
    e.baseline.origin.z += g;
  else if (te->flags & FTENT_SLOWGRAVITY)
    e.baseline.origin.z += g * 0.5f;
  if ((te->flags & FTENT_CLIENTCUSTOM) && te->callback) te->callback(te, frametime, now);
  if (te->flags & FTENT_NOMODEL) return;
  if (!addVisible(&e) && !(te->flags & FTENT_PERSIST)) {
    te->die = now;
    te->flags &= ~FTENT_FADEOUT;
  }
}

}  // namespace

extern "C" void HUD_TempEntUpdate(double frametime, double client_time, double gravity, TEMPENTITY **free_list,
                                  TEMPENTITY **active_list, int (*add_visible)(cl_entity_s *),
                                  void (*play_hit_sound)(TEMPENTITY *, float)) {
  if (!active_list || !*active_list || !free_list || !add_visible) return;
  gEngfuncs.events->setup_player_prediction(0, 1);
  // Both ways out below have to call pop_pm_states to match this.
  gEngfuncs.events->push_pm_states();
  gEngfuncs.events->set_solid_players(-1);
  g_tempEntFrame = (g_tempEntFrame + 1) & 31;

  const auto ft = static_cast<float>(frametime);
  const auto now = static_cast<float>(client_time);
  int walked = 0;
  if (ft <= 0) {
    for (TEMPENTITY *te = *active_list; te && walked < kMaxWalk; te = te->next, ++walked)
      if (!(te->flags & FTENT_NOMODEL)) add_visible(&te->entity);
    gEngfuncs.events->pop_pm_states();
    return;
  }

  // The change of vertical speed in this frame, downwards: 0.01 s at a gravity of 800 gives -8.
  const float g = -ft * static_cast<float>(gravity);
  TEMPENTITY *previous = nullptr;
  TEMPENTITY *te = *active_list;
  while (te && walked++ < kMaxWalk) {
    // Read first, because freeing the entity points its next at the free list. After a removal
    // previous stays where it is, as it already links to this one.
    TEMPENTITY *next = te->next;
    if (LifeOver(te, now)) {
      if (previous)
        previous->next = next;
      else
        *active_list = next;
      te->next = *free_list;
      *free_list = te;
    } else {
      Update(te, ft, now, g, add_visible, play_hit_sound);
      previous = te;
    }
    te = next;
  }
  gEngfuncs.events->pop_pm_states();
}

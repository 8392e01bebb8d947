// Messages to the clients' screens: shakes, fades, positioned HUD text,
// printed and chat text.
#include <cmath>
#include <cstdio>

#include "util.h"

namespace {

// Clamps before converting: a float beyond the int range must never reach a
// plain cast.
long ClampedTruncation(float scaled, long low, long high) {
  // NaN compares false with both limits, so it must be caught before them.
  if (std::isnan(scaled)) return 0;
  if (scaled <= static_cast<float>(low)) return low;
  // As a float, 2147483647 rounds up to 2147483648, so with that limit the test must include
  // equality; a plain "greater than" would let 2147483648 reach the cast.
  if (scaled >= static_cast<float>(high)) return high;
  return static_cast<long>(scaled);
}

// A colour component from game data: truncated, and its low 8 bits kept as a
// byte would keep them.
uint8_t ComponentByte(float component) {
  // Out-of-range colours wrap instead of stopping at the ends: 300 gives 44 and -1 gives 255.
  return static_cast<uint8_t>(ClampedTruncation(component, -2147483647L - 1, 2147483647L) & 0xFF);
}

// The player in a client slot who may receive a message, or null.
CBaseEntity *NetClientAt(int index) {
  CBaseEntity *player = UTIL_PlayerByIndex(index);
  return player && player->IsNetClient() ? player : nullptr;
}

void WriteOptionalString(const char *text) {
  if (text) g_engfuncs.write_string(text);
}

// Null parameters are skipped without a placeholder, so they must be filled from p1 on: with p1
// null and p2 given, p2 arrives in first place.
void WriteTextMessage(const char *message, const char *p1, const char *p2, const char *p3, const char *p4,
                      int destination) {
  g_engfuncs.write_byte(destination);
  g_engfuncs.write_string(message);
  WriteOptionalString(p1);
  WriteOptionalString(p2);
  WriteOptionalString(p3);
  WriteOptionalString(p4);
}

bool ShakeReaches(const CBaseEntity &player, const Vector &center, float radius) {
  // Players in the air are never shaken, whatever the radius.
  if (!(player.pev->flags & FL_ONGROUND)) return false;
  // A radius of 0 or less means no distance limit, which UTIL_ScreenShakeAll relies on.
  return radius <= 0 || (player.pev->origin - center).Length() < radius;
}

}  // namespace

// Fixed point for a message short. With scale 4096, 1.5 becomes 6144, and values from 16 up stay
// at 65535 instead of wrapping to a small number; negative values become 0.
unsigned short FixedUnsigned16(float value, float scale) {
  const float scaled = value * scale;
  return static_cast<unsigned short>(ClampedTruncation(scaled, 0, 65535));
}

// The signed form. With scale 8192, 0.25 becomes 2048 and -1 becomes -8192; 4 and above stop at
// 32767.
short FixedSigned16(float value, float scale) {
  const float scaled = value * scale;
  return static_cast<short>(ClampedTruncation(scaled, -32768, 32767));
}

// --- shakes and fades -------------------------------------------------------------

void UTIL_ScreenShake(const Vector &center, float amplitude, float frequency, float duration, float radius) {
  // A zero amplitude sends nothing at all, so it cannot be used to stop a shake already running.
  if (amplitude == 0) return;
  for (int i = 1; i <= gpGlobals->max_clients; ++i) {
    CBaseEntity *player = UTIL_PlayerByIndex(i);
    if (!player || !ShakeReaches(*player, center, radius)) continue;
    g_engfuncs.message_begin(MSG_ONE, gmsgShake, nullptr, player->edict());
    g_engfuncs.write_short(FixedUnsigned16(amplitude, 4096));
    // Duration goes before frequency on the wire, the reverse of the parameter order. The two have
    // different scales, so swapping them would garble both.
    g_engfuncs.write_short(FixedUnsigned16(duration, 4096));
    g_engfuncs.write_short(FixedUnsigned16(frequency, 256));
    g_engfuncs.message_end();
  }
}

void UTIL_ScreenShakeAll(const Vector &center, float amplitude, float frequency, float duration) {
  UTIL_ScreenShake(center, amplitude, frequency, duration, 0);
}

// Only fills the structure, so one fade can be built once and written to many clients. Times stop
// just short of 16 seconds because of the 4096 scale.
void UTIL_ScreenFadeBuild(ScreenFade &fade, const Vector &color, float fadeTime, float holdTime, int alpha,
                          int flags) {
  fade.duration = FixedUnsigned16(fadeTime, 4096);
  fade.holdTime = FixedUnsigned16(holdTime, 4096);
  fade.r = ComponentByte(color.x);
  fade.g = ComponentByte(color.y);
  fade.b = ComponentByte(color.z);
  // Keeps the low 8 bits, so an alpha of 256 would become 0; callers should stay within 0 to 255.
  fade.a = static_cast<uint8_t>(alpha);
  fade.fadeFlags = static_cast<short>(flags);
}

void UTIL_ScreenFadeWrite(const ScreenFade &fade, CBaseEntity *entity) {
  // Quietly skips null and entities without a network client, so callers may pass the result of a
  // slot lookup unchecked.
  if (!entity || !entity->IsNetClient()) return;
  g_engfuncs.message_begin(MSG_ONE, gmsgFade, nullptr, entity->edict());
  g_engfuncs.write_short(fade.duration);
  g_engfuncs.write_short(fade.holdTime);
  g_engfuncs.write_short(fade.fadeFlags);
  g_engfuncs.write_byte(fade.r);
  g_engfuncs.write_byte(fade.g);
  g_engfuncs.write_byte(fade.b);
  g_engfuncs.write_byte(fade.a);
  g_engfuncs.message_end();
}

void UTIL_ScreenFade(CBaseEntity *entity, const Vector &color, float fadeTime, float holdTime, int alpha,
                     int flags) {
  ScreenFade fade;
  UTIL_ScreenFadeBuild(fade, color, fadeTime, holdTime, alpha, flags);
  UTIL_ScreenFadeWrite(fade, entity);
}

void UTIL_ScreenFadeAll(const Vector &color, float fadeTime, float holdTime, int alpha, int flags) {
  ScreenFade fade;
  UTIL_ScreenFadeBuild(fade, color, fadeTime, holdTime, alpha, flags);
  // Client slots count from 1, as entity 0 is the world. Empty slots come back null and are
  // dropped by the write.
  for (int i = 1; i <= gpGlobals->max_clients; ++i) UTIL_ScreenFadeWrite(fade, NetClientAt(i));
}

// --- HUD text -----------------------------------------------------------------------

void UTIL_HudMessage(CBaseEntity *entity, const hudtextparms_t &params, const char *text) {
  if (!entity || !entity->IsNetClient()) return;
  char cut[HUD_TEXT_MAX + 1];
  // Cuts the text to HUD_TEXT_MAX characters plus the terminator, which bounds the string in the
  // message; null becomes an empty string.
  std::snprintf(cut, sizeof(cut), "%s", text ? text : "");

  g_engfuncs.message_begin(MSG_ONE, SVC_TEMPENTITY, nullptr, entity->edict());
  g_engfuncs.write_byte(TE_TEXTMESSAGE);
  g_engfuncs.write_byte(params.channel & 0xFF);
  // Positions are sent in units of 1/8192, signed so that negative positions survive: 0.5 becomes
  // 4096.
  g_engfuncs.write_short(FixedSigned16(params.x, 1 << 13));
  g_engfuncs.write_short(FixedSigned16(params.y, 1 << 13));
  g_engfuncs.write_byte(params.effect);
  // Both colours go out as r, g, b, a, the first one complete before the second.
  const uint8_t colours[] = {params.r1, params.g1, params.b1, params.a1, params.r2, params.g2, params.b2, params.a2};
  for (const uint8_t c : colours) g_engfuncs.write_byte(c);
  // Text times use 1/256 second, coarser than the fades but reaching almost 256 seconds: 1.5
  // becomes 384.
  g_engfuncs.write_short(FixedUnsigned16(params.fadeinTime, 1 << 8));
  g_engfuncs.write_short(FixedUnsigned16(params.fadeoutTime, 1 << 8));
  g_engfuncs.write_short(FixedUnsigned16(params.holdTime, 1 << 8));
  // This field exists only for effect 2. Writing it for another effect would make the client read
  // it as the start of the text.
  if (params.effect == 2) g_engfuncs.write_short(FixedUnsigned16(params.fxTime, 1 << 8));
  g_engfuncs.write_string(cut);
  g_engfuncs.message_end();
}

void UTIL_HudMessageAll(const hudtextparms_t &params, const char *text) {
  for (int i = 1; i <= gpGlobals->max_clients; ++i) {
    // UTIL_HudMessage tests for a network client itself, so only empty slots are filtered here.
    if (CBaseEntity *player = UTIL_PlayerByIndex(i)) UTIL_HudMessage(player, params, text);
  }
}

// --- printed and chat text ------------------------------------------------------------

void UTIL_ClientPrintAll(int destination, const char *message, const char *p1, const char *p2, const char *p3,
                         const char *p4) {
  // One message to all clients, not a loop over the slots, so no player is looked up or tested.
  g_engfuncs.message_begin(MSG_ALL, gmsgTextMsg, nullptr, nullptr);
  WriteTextMessage(message, p1, p2, p3, p4, destination);
  g_engfuncs.message_end();
}

void ClientPrint(entvars_t *client, int destination, const char *message, const char *p1, const char *p2,
                 const char *p3, const char *p4) {
  // A null client is ignored before its edict is needed.
  if (!client) return;
  g_engfuncs.message_begin(MSG_ONE, gmsgTextMsg, nullptr, ENT(client));
  WriteTextMessage(message, p1, p2, p3, p4, destination);
  g_engfuncs.message_end();
}

void UTIL_SayText(const char *text, CBaseEntity *entity) {
  if (!entity || !entity->IsNetClient()) return;
  g_engfuncs.message_begin(MSG_ONE, gmsgSayText, nullptr, entity->edict());
  // The index written is that of the receiver, so the line is attributed to the same player who
  // reads it.
  g_engfuncs.write_byte(entity->entindex());
  g_engfuncs.write_string(text);
  g_engfuncs.message_end();
}

void UTIL_SayTextAll(const char *text, CBaseEntity *entity) {
  g_engfuncs.message_begin(MSG_ALL, gmsgSayText, nullptr, nullptr);
  // Here the entity is the speaker, not the receiver; without one, index 0 is sent.
  g_engfuncs.write_byte(entity ? entity->entindex() : 0);
  g_engfuncs.write_string(text);
  g_engfuncs.message_end();
}

void UTIL_ShowMessage(const char *text, CBaseEntity *player) {
  // Tested before message_begin, because a message once begun has to be finished.
  if (!player || !player->IsNetClient()) return;
  g_engfuncs.message_begin(MSG_ONE, gmsgHudText, nullptr, player->edict());
  g_engfuncs.write_string(text);
  g_engfuncs.message_end();
}

void UTIL_ShowMessageAll(const char *text) {
  // Slots without a network client give null, which UTIL_ShowMessage ignores.
  for (int i = 1; i <= gpGlobals->max_clients; ++i) UTIL_ShowMessage(text, NetClientAt(i));
}

#pragma once
// The values in which the zombie modification's client (glint_amd64) differs
// from the base game's (glint_ppc) and in nothing else: each chosen here
// once, by the client's profile switch, and read by name where it applies.
// The steps one client adds are hooks (client_hooks.h).

#include "cl_dll.h"

#if VT_ZOMBIE_CLIENT
// The engine entry the rich presence commands of a start go through: the
// client's own console here, the server on the base game's client.
inline constexpr auto kRichPresenceCommand = &cl_enginefunc_t::client_cmd;
// The pistol's ejected shell.
inline constexpr char kPistolShell[] = "models/9mm_shell.mdl";
// The crossbow's shot and the reload that follows it.
inline constexpr const char *kCrossbowSounds[2] = {"weapons/arrow6_fire.wav", "weapons/arrow6_reload.wav"};
#else
inline constexpr auto kRichPresenceCommand = &cl_enginefunc_t::server_cmd;
inline constexpr char kPistolShell[] = "models/shell.mdl";
inline constexpr const char *kCrossbowSounds[2] = {"weapons/xbow_fire1.wav", "weapons/xbow_reload1.wav"};
#endif

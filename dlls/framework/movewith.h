#pragma once
// Think scheduling through the entity itself and movement with a parent: the
// assist list headed by the world, the desired pass after the players' moves,
// and the setters that carry a family along.

#include "cbase.h"
#include "framework_calls.h"

// Nonzero while CheckDesiredList runs: deferred work is then done at once.
extern int g_doingDesired;
// Frames in which the game was not over.
extern unsigned g_ulFrameCount;

// The most entries one desired pass walks, and the children one level of
// velocity propagation visits, before they are taken for a runaway list.
constexpr int kMaxDesiredEntries = 1000;
constexpr int kMaxMoveWithSiblings = 100;

// The first entry of the assist list (the world's link), or null.
CBaseEntity *UTIL_AssistListFirst();
void UTIL_AddToAssistList(CBaseEntity *entity);
void UTIL_RemoveFromAssistList(CBaseEntity *entity);
void UTIL_MarkForAssist(CBaseEntity *entity, int correctSpeed);
void CheckAssistList();
int TryAssistEntity(CBaseEntity *entity);
void AssistChildren(CBaseEntity *entity, const Vector &velocityChange, const Vector &avelocityChange);
void HandlePostAssist(CBaseEntity *entity);

void UTIL_MarkForDesired(CBaseEntity *entity);
void UTIL_DesiredInfo(CBaseEntity *entity);
void UTIL_DesiredPostAssist(CBaseEntity *entity);
void UTIL_DesiredThink(CBaseEntity *entity);
void CheckDesiredList();
int ApplyDesiredSettings(CBaseEntity *entity);

void UTIL_SetMoveWithVelocity(CBaseEntity *child, const Vector &parentVelocity, int depth);
void UTIL_SetMoveWithAvelocity(CBaseEntity *child, const Vector &parentAvelocity, int depth);
void UTIL_SetEdictOrigin(edict_t *e, const Vector &origin);
// Puts an entity with a parent among its parent's children unless it is
// there already; false when it was.
bool JoinParentsChildren(CBaseEntity *entity);

// The alias list headed by the world (alias.cpp).
void UTIL_AddToAliasList(CBaseEntity *alias);
void UTIL_FlushAliases();

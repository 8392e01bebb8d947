#pragma once
// The base of items a player picks up (health kits, batteries, modules).

#include "cbase.h"

class CItem : public CBaseEntity {};

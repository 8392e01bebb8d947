#pragma once
// The AI sound list: what monsters hear and smell. Monsters never hear the
// sounds the engine plays, only the entries game code puts here.

#include "cbase.h"

// Type bits of a sound.
enum {
  AISOUND_NONE = 0,
  AISOUND_COMBAT = 1,
  AISOUND_WORLD = 2,
  AISOUND_PLAYER = 4,
  AISOUND_CARCASS = 8,
  AISOUND_MEAT = 16,
  AISOUND_DANGER = 32,
  AISOUND_SCENT_OTHER = 64,
  AISOUND_ALL_SOUNDS = AISOUND_COMBAT | AISOUND_WORLD | AISOUND_PLAYER | AISOUND_DANGER,
  AISOUND_ALL_SCENTS = AISOUND_CARCASS | AISOUND_MEAT | AISOUND_SCENT_OTHER,
};

enum { SOUNDLIST_EMPTY = -1, SOUNDLIST_FREE = 1, SOUNDLIST_ACTIVE = 2 };
enum { MAX_WORLD_SOUNDS = 64 };
enum { SOUND_NEVER_EXPIRE = -1 };

class CSound {
 public:
  Vector m_vecPosition;
  int m_iTypeBits;
  int m_iLoudness;
  float m_flExpires;
  int m_iNextSlot;   // next slot of the free or the active chain
  int m_iNextHeard;  // next slot of one monster's heard chain

  void Clear();
  void Reset();
  int FIsSound() const { return (m_iTypeBits & AISOUND_ALL_SOUNDS) != 0; }
  int FIsScent() const { return (m_iTypeBits & AISOUND_ALL_SCENTS) != 0; }
};

class CSoundEnt : public CBaseEntity {
 public:
  void Spawn() override;
  void Precache() override {}
  void Think() override;
  int ObjectCaps() override { return FCAP_DONT_SAVE; }

  void Initialize();
  int ISoundsInList(int listType);
  int IAllocSound();

  static void InsertSound(int type, const Vector &origin, int volume, float duration);
  static void FreeSound(int index, int previous);
  static int ActiveList();
  static int FreeList();
  static CSound *SoundPointerForIndex(int index);
  static int ClientSoundIndex(edict_t *client);

  // Whether a chain link names a slot; a walk stops at any other value.
  static bool IsSlot(int index) { return index >= 0 && index < MAX_WORLD_SOUNDS; }

  int m_iFreeHead;
  int m_iActiveHead;
  int m_cLastActive;
  int m_fReport;
  CSound m_SoundSlots[MAX_WORLD_SOUNDS];
};

// The map's one sound list, set when it spawns; held by a handle, so a list
// freed with its level reads as none rather than as freed memory.
extern THandle<CSoundEnt> pSoundEnt;

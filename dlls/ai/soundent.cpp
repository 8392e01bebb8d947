// The AI sound list: 64 fixed slots, each in exactly one of two chains (free
// or active). Clients own the first slots for good; other sounds expire.
#include "soundent.h"

#include "util.h"

// Stores the sounds and smells that monsters sense and retires them on time. Initialize links the
// slots into the free chain and claims one per client; InsertSound moves a slot to the active
// chain and fills it, and Think walks that chain and hands expired slots back through FreeSound.
// The static functions that reach the list go through pSoundEnt and do nothing, or return an empty
// result, without it. Both chains share the link m_iNextSlot, so a slot must leave one before it
// enters the other.
THandle<CSoundEnt> pSoundEnt;

LINK_ENTITY_TO_CLASS(soundent, CSoundEnt)

namespace {

constexpr float kExpiryInterval = 0.3f;

}  // namespace

void CSound::Clear() {
  m_vecPosition = Vector(0, 0, 0);
  m_iTypeBits = 0;
  m_iLoudness = 0;
  m_flExpires = 0;
  m_iNextSlot = SOUNDLIST_EMPTY;
  m_iNextHeard = 0;
}

// Unlike Clear, this leaves m_flExpires and m_iNextHeard as they were. It does cut the link, so a
// call on a slot that is still in a chain would lose the slots behind it.
void CSound::Reset() {
  m_vecPosition = Vector(0, 0, 0);
  m_iTypeBits = 0;
  m_iLoudness = 0;
  m_iNextSlot = SOUNDLIST_EMPTY;
}

void CSoundEnt::Spawn() {
  pev->solid = SOLID_NOT;
  Initialize();
  SetNextThink(1);
}

void CSoundEnt::Initialize() {
  m_cLastActive = 0;
  m_iFreeHead = 0;
  m_iActiveHead = SOUNDLIST_EMPTY;
  for (int i = 0; i < MAX_WORLD_SOUNDS; ++i) {
    m_SoundSlots[i].Clear();
    m_SoundSlots[i].m_iNextSlot = i + 1;
  }
  m_SoundSlots[MAX_WORLD_SOUNDS - 1].m_iNextSlot = SOUNDLIST_EMPTY;

  // The free chain still runs 0, 1, 2 here, so client entity 1 gets slot 0 and entity 2 gets slot
  // 1, the mapping ClientSoundIndex relies on. A sound allocated before this loop would shift
  // them.
  for (int i = 0; i < gpGlobals->max_clients; ++i) {
    const int slot = IAllocSound();
    if (slot == SOUNDLIST_EMPTY) {
      ALERT(at_console, "Could not AllocSound() for Client Reserve! (DLL)\n");
      return;
    }
    m_SoundSlots[slot].m_flExpires = SOUND_NEVER_EXPIRE;
  }
  m_fReport = g_engfuncs.cvar_float("displaysoundlist") == 1 ? 1 : 0;
}

int CSoundEnt::IAllocSound() {
  if (m_iFreeHead == SOUNDLIST_EMPTY) {
    ALERT(at_console, "Free Sound List is full!\n");
    return SOUNDLIST_EMPTY;
  }
  const int slot = m_iFreeHead;
  m_iFreeHead = m_SoundSlots[slot].m_iNextSlot;
  m_SoundSlots[slot].m_iNextSlot = m_iActiveHead;
  m_iActiveHead = slot;
  return slot;
}

void CSoundEnt::InsertSound(int type, const Vector &origin, int volume, float duration) {
  if (!pSoundEnt) return;
  const int slot = pSoundEnt->IAllocSound();
  if (slot == SOUNDLIST_EMPTY) {
    ALERT(at_console, "Could not AllocSound() for InsertSound() (DLL)\n");
    return;
  }
  CSound &sound = pSoundEnt->m_SoundSlots[slot];
  sound.m_vecPosition = origin;
  sound.m_iTypeBits = type;
  sound.m_iLoudness = volume;
  sound.m_flExpires = gpGlobals->time + duration;
}

// The caller must pass the slot that stands before index in the active chain; a previous that is
// no slot means index is the head.
void CSoundEnt::FreeSound(int index, int previous) {
  if (!pSoundEnt || !IsSlot(index)) return;
  CSound *slots = pSoundEnt->m_SoundSlots;
  if (IsSlot(previous)) {
    slots[previous].m_iNextSlot = slots[index].m_iNextSlot;
  } else {
    pSoundEnt->m_iActiveHead = slots[index].m_iNextSlot;
  }
  slots[index].m_iNextSlot = pSoundEnt->m_iFreeHead;
  pSoundEnt->m_iFreeHead = index;
}

void CSoundEnt::Think() {
  SetNextThink(kExpiryInterval);
  int previous = SOUNDLIST_EMPTY;
  for (int index = m_iActiveHead; IsSlot(index);) {
    // Read before FreeSound, which points the link into the free chain; following it afterwards
    // would leave the active chain.
    const int next = m_SoundSlots[index].m_iNextSlot;
    const float expires = m_SoundSlots[index].m_flExpires;
    if (expires != SOUND_NEVER_EXPIRE && expires <= gpGlobals->time) {
      FreeSound(index, previous);
    } else {
      previous = index;
    }
    index = next;
  }
  if (m_fReport) {
    const int active = ISoundsInList(SOUNDLIST_ACTIVE);
    ALERT(at_aiconsole, "Soundlist: %d / %d  (%d)\n", active, ISoundsInList(SOUNDLIST_FREE), active - m_cLastActive);
    m_cLastActive = active;
  }
}

int CSoundEnt::ISoundsInList(int listType) {
  int index;
  if (listType == SOUNDLIST_FREE) {
    index = m_iFreeHead;
  } else if (listType == SOUNDLIST_ACTIVE) {
    index = m_iActiveHead;
  } else {
    ALERT(at_console, "Unknown Sound List Type!\n");
    index = 0;
  }
  int count = 0;
  // A chain never holds more than every slot once.
  for (; IsSlot(index) && count <= MAX_WORLD_SOUNDS; index = m_SoundSlots[index].m_iNextSlot) ++count;
  return count;
}

int CSoundEnt::ActiveList() { return pSoundEnt ? pSoundEnt->m_iActiveHead : SOUNDLIST_EMPTY; }

int CSoundEnt::FreeList() { return pSoundEnt ? pSoundEnt->m_iFreeHead : SOUNDLIST_EMPTY; }

CSound *CSoundEnt::SoundPointerForIndex(int index) {
  if (!pSoundEnt) return nullptr;
  if (index > MAX_WORLD_SOUNDS - 1) {
    ALERT(at_console, "SoundPointerForIndex() - Index too large!\n");
    return nullptr;
  }
  if (index < 0) {
    ALERT(at_console, "SoundPointerForIndex() - Index < 0!\n");
    return nullptr;
  }
  return &pSoundEnt->m_SoundSlots[index];
}

int CSoundEnt::ClientSoundIndex(edict_t *client) { return ENTINDEX(client) - 1; }

// The server's entity, monster, player and item classes as the client's
// weapon prediction meets them. The weapon sources compile unchanged against
// these: the few operations prediction needs do their work (firing loop,
// deploy, reload, holster, animation, weapon switching, death and respawn,
// bullet spread); every other one does nothing and answers a neutral value,
// so a trace hits nothing, sounds, decals, messages and damage go nowhere
// and every entity query answers no.
#include <algorithm>
#include <climits>

#include "arsenal.h"
#include "com_weapons.h"
#include "effects.h"
#include "player.h"
#include "sentences.h"
#include "skilldata.h"
#include "util.h"
#include "weapons.h"

namespace {

// Seconds during which a freshly drawn weapon blocks the player's next attack. Like the other two
// delays it is used as a plain span, because the weapons' time base is zero here.
constexpr float kDeployAttackDelay = 0.5f;
constexpr float kDeployIdleDelay = 1.0f;
// Counted from the start of a reload, not from the moment the clip is filled.
constexpr float kReloadIdleDelay = 3.0f;

// What the player carries of an ammunition type; none for a type outside the table.
int PlayerCarries(const CBasePlayer *player, int type) {
  // The range test keeps a type such as -1 from indexing outside the player's table.
  return type >= 0 && type < MAX_PLAYER_AMMO_SLOTS ? player->m_rgAmmo[type] : 0;
}

// The cartridges a reload moves from the carried stock into the clip: as many
// as there is room for, no more than are carried (fewer than none when the
// clip holds more than its size). A clip or stock the server reports beyond
// reason is held where the clip and the stock stay whole numbers.
int ReloadMoves(int clipSize, int clip, int carried) {
  // Widened before any subtraction, since the difference of two extreme ints does not fit an int.
  const long long size = clipSize, inClip = clip, stock = carried;
  // The two bounds follow from the two results: clip + moved and stock - moved must both stay
  // between INT_MIN and INT_MAX. The lower bound can never exceed the upper for int inputs, which
  // std::clamp requires.
  const long long lowest = std::max(INT_MIN - inClip, stock - INT_MAX);
  const long long highest = std::min(INT_MAX - inClip, stock - INT_MIN);
  // With size 30, clip 12 and stock 50 this gives min(18, 50) = 18; with a stock of 5 it gives 5.
  // A clip of 35 gives -5, which sends five cartridges back to the stock.
  return static_cast<int>(std::clamp(std::min(size - inClip, stock), lowest, highest));
}

}  // namespace

// --- free utilities ---------------------------------------------------------------

float UTIL_WeaponTimeBase() { return 0.0f; }
void EMIT_SOUND_DYN(edict_t *, int, const char *, float, float, int, int) {}
void UTIL_PrecacheOther(const char *) {}
void UTIL_BloodDrips(const Vector &, const Vector &, int, int) {}
void UTIL_DecalTrace(TraceResult *, int) {}
void UTIL_GunshotDecalTrace(TraceResult *, int) {}
// The globals' vectors stay zero on the client.
void UTIL_MakeVectors(const Vector &) {}
void UTIL_SetOrigin(entvars_t *, const Vector &) {}
void UTIL_SetSize(entvars_t *, const Vector &, const Vector &) {}
void UTIL_ClientPrintAll(int, const char *, const char *, const char *, const char *, const char *) {}
void ClientPrint(entvars_t *, int, const char *, const char *, const char *, const char *, const char *) {}
void UTIL_Remove(CBaseEntity *) {}
void UTIL_LogPrintf(const char *, ...) {}
void ClearMultiDamage() {}
void ApplyMultiDamage(entvars_t *, entvars_t *) {}
void AddMultiDamage(entvars_t *, CBaseEntity *, float, int) {}
void SpawnBlood(const Vector &, int, float) {}
void DecalGunshot(TraceResult *, int) {}
void EjectBrass(const Vector &, const Vector &, float, int, int) {}
void AddAmmoNameToAmmoRegistry(const char *) {}
void RadiusDamage(Vector, entvars_t *, entvars_t *, float, float, int, int) {}
int DamageDecal(CBaseEntity *, int) { return 0; }
// Null ends a caller's search loop before its first pass, so splash effects find no one.
CBaseEntity *UTIL_FindEntityInSphere(CBaseEntity *, const Vector &, float) { return nullptr; }
// Unlike the other queries this one answers yes, and for a null pointer too, because the argument
// is never looked at.
bool UTIL_IsValidEntity(edict_t *) { return true; }
int ShouldSimplify(int) { return 1; }
Vector UTIL_VecToAngles(const Vector &) { return Vector(0, 0, 0); }
void UTIL_MakeAimVectors(const Vector &) {}
void UTIL_BubbleTrail(const Vector &, const Vector &, int) {}
CBaseEntity *UTIL_FindEntityByClassname(CBaseEntity *, const char *) { return nullptr; }
// Every point counts as open space, so a test for water by point contents fails on the client.
int UTIL_PointContents(const Vector &) { return CONTENTS_EMPTY; }

// The skill values stay zero: damage is the server's business.
skilldata_t gSkillData;

bool WeaponsInMultiplayer() { return bIsMultiplayer() != 0; }
float TEXTURETYPE_PlaySound(TraceResult *, Vector, Vector, int) { return 0; }

// Nothing is ever hit on the client.
void UTIL_TraceLine(const Vector &, const Vector &, IGNORE_MONSTERS, edict_t *, TraceResult *result) {
  *result = TraceResult{};
  // A fraction of 1 means the trace ran its full length. It has to be set after the reset, because
  // the zero left there would read as a hit at the very start.
  result->fraction = 1.0f;
}
void UTIL_TraceLine(const Vector &start, const Vector &end, IGNORE_MONSTERS igmon, IGNORE_GLASS, edict_t *ignore,
                    TraceResult *result) {
  // The glass rule can be dropped because nothing is hit either way; forwarding keeps a single
  // definition of an empty trace.
  UTIL_TraceLine(start, end, igmon, ignore, result);
}

void UTIL_TraceHull(const Vector &start, const Vector &end, IGNORE_MONSTERS igmon, int, edict_t *ignore,
                    TraceResult *result) {
  UTIL_TraceLine(start, end, igmon, ignore, result);
}

// No user message leaves the client: the numbers the weapon code writes
// under are never registered.
int gmsgWeapPickup;

ItemInfo CBasePlayerItem::ItemInfoArray[MAX_WEAPONS];
AmmoInfo CBasePlayerItem::AmmoInfoArray[MAX_AMMO_SLOTS];

// --- CBaseEntity ------------------------------------------------------------------

int CBaseEntity::Save(CSave &) { return 1; }
int CBaseEntity::Restore(CRestore &) { return 1; }
void CBaseEntity::SetObjectCollisionBox() {}
void CBaseEntity::TraceAttack(entvars_t *, float, Vector, TraceResult *, int) {}
int CBaseEntity::TakeDamage(entvars_t *, entvars_t *, float, int) { return 1; }
int CBaseEntity::TakeHealth(float, int) { return 1; }
// Only hides the entity; it is neither removed nor freed, so pointers to it stay as they were. The
// monster and player classes replace this with their own versions.
void CBaseEntity::Killed(entvars_t *, int) { pev->effects |= EF_NODRAW; }
void CBaseEntity::TraceBleed(float, Vector, TraceResult *, int) {}
int CBaseEntity::DamageDecal(int) { return -1; }
int CBaseEntity::IsInWorld() { return 1; }
CBaseEntity *CBaseEntity::GetNextTarget() { return nullptr; }
void CBaseEntity::UpdateOnRemove() {}
int CBaseEntity::FVisible(CBaseEntity *) { return 0; }
int CBaseEntity::FVisible(const Vector &) { return 0; }
void CBaseEntity::SUB_Remove() {}
void CBaseEntity::FireBullets(unsigned long, Vector, Vector, Vector, float, int, int, int, entvars_t *) {}
int CBaseEntity::Intersects(CBaseEntity *) { return 0; }
void CBaseEntity::MakeDormant() {}
int CBaseEntity::ShouldToggle(USE_TYPE, int) { return 0; }
CBaseEntity *CBaseEntity::Create(const char *, const Vector &, const Vector &, edict_t *) { return nullptr; }
CBaseEntity *CBaseEntity::Instance(edict_t *) { return nullptr; }

// The spread of the last shot, drawn as the server draws it; nothing is traced.
Vector CBaseEntity::FireBulletsPlayer(unsigned long shots, Vector, Vector, Vector spread, float, int, int, int,
                                      entvars_t *attacker, int sharedRandom) {
  // Unsigned, so adding the shot number and offsets to a large seed wraps around instead of
  // overflowing a signed int.
  const auto seed = static_cast<uint32_t>(sharedRandom);
  float x = 0, y = 0;
  // Each pass overwrites x and y, so only the last shot's offset survives. Earlier passes still
  // matter without an attacker, because they draw from the ordinary random stream.
  for (unsigned long i = 1; i <= shots; ++i) {
    const auto shot = static_cast<uint32_t>(i);
    // With an attacker the draws depend only on the seed and the shot number, so equal seeds give
    // equal spread. For a seed of 100, shot 1 uses 101 and 102 for x and 103 and 104 for y; shot 2
    // starts at 102. Changing an offset or the order breaks the match with the server.
    if (attacker) {
      // The sum of two draws from -0.5 to 0.5 lies between -1 and 1 and favours the middle, so
      // shots cluster around the aim.
      x = UTIL_SharedRandomFloat(seed + shot, -0.5f, 0.5f) + UTIL_SharedRandomFloat(seed + 1 + shot, -0.5f, 0.5f);
      y = UTIL_SharedRandomFloat(seed + 2 + shot, -0.5f, 0.5f) + UTIL_SharedRandomFloat(seed + 3 + shot, -0.5f, 0.5f);
      // Skips the circle test below: shared draws are taken as they come and may land in the
      // corners of the square.
      continue;
    }
    // Draws again until the point lies within the unit circle. For example x = 0.8 and y = 0.7
    // give 1.13 and are rejected.
    do {
      x = RANDOM_FLOAT(-0.5f, 0.5f);
      x += RANDOM_FLOAT(-0.5f, 0.5f);
      y = RANDOM_FLOAT(-0.5f, 0.5f);
      y += RANDOM_FLOAT(-0.5f, 0.5f);
    } while (x * x + y * y > 1);
  }
  // Scales the offset by the weapon's cone: x = 0.5 with a spread of 0.1 gives 0.05. With zero
  // shots the result is the zero vector.
  return Vector(x * spread.x, y * spread.y, 0);
}

// --- delays, animation, toggles ---------------------------------------------------

void CBaseDelay::KeyValue(KeyValueData *) {}
int CBaseDelay::Save(CSave &) { return 1; }
int CBaseDelay::Restore(CRestore &) { return 1; }
int CBaseAnimating::Save(CSave &) { return 1; }
int CBaseAnimating::Restore(CRestore &) { return 1; }
void CBaseToggle::KeyValue(KeyValueData *) {}
int CBaseToggle::Save(CSave &) { return 1; }
int CBaseToggle::Restore(CRestore &) { return 1; }
void CBaseToggle::PlaySentence(const char *, float, float, float) {}
void CBaseToggle::PlayScriptedSentence(const char *, float, float, float, int, CBaseEntity *) {}
void CBaseToggle::SentenceStop() {}

// --- CBaseMonster -----------------------------------------------------------------

void CBaseMonster::KeyValue(KeyValueData *) {}
int CBaseMonster::Save(CSave &) { return 1; }
int CBaseMonster::Restore(CRestore &) { return 1; }
void CBaseMonster::TraceAttack(entvars_t *, float, Vector, TraceResult *, int) {}
int CBaseMonster::TakeDamage(entvars_t *, entvars_t *, float, int) { return 0; }
int CBaseMonster::TakeHealth(float, int) { return 0; }
void CBaseMonster::Killed(entvars_t *, int) {}
int CBaseMonster::FBecomeProne() { return 1; }
void CBaseMonster::HandleAnimEvent(MonsterEvent_t *) {}
void CBaseMonster::Look(int) {}
void CBaseMonster::RunAI() {}
int CBaseMonster::ShouldFadeOnDeath() { return 0; }
float CBaseMonster::ChangeYaw(int) { return 0; }
void CBaseMonster::MonsterThink() {}
int CBaseMonster::IRelationship(CBaseEntity *) { return 0; }
void CBaseMonster::MonsterInit() {}
void CBaseMonster::MonsterInitDead() {}
void CBaseMonster::BecomeDead() {}
void CBaseMonster::StartMonster() {}
CBaseEntity *CBaseMonster::BestVisibleEnemy() { return nullptr; }
int CBaseMonster::FInViewCone(CBaseEntity *) { return 0; }
int CBaseMonster::FInViewCone(const Vector &) { return 0; }
int CBaseMonster::CheckLocalMove(const Vector &, const Vector &, CBaseEntity *, float *) { return 0; }
void CBaseMonster::Move(float) {}
void CBaseMonster::MoveExecute(CBaseEntity *, const Vector &, float) {}
int CBaseMonster::ShouldAdvanceRoute(float) { return 0; }
int CBaseMonster::CheckRangeAttack1(float, float) { return 0; }
int CBaseMonster::CheckRangeAttack2(float, float) { return 0; }
int CBaseMonster::CheckMeleeAttack1(float, float) { return 0; }
int CBaseMonster::CheckMeleeAttack2(float, float) { return 0; }
const Schedule_t *CBaseMonster::ScheduleFromName(const char *) { return nullptr; }
void CBaseMonster::StartTask(const Task_t *) {}
void CBaseMonster::RunTask(const Task_t *) {}
const Schedule_t *CBaseMonster::GetScheduleOfType(int) { return nullptr; }
const Schedule_t *CBaseMonster::GetSchedule() { return nullptr; }
// The framework's monster reads one flag word (vt/framework/).
#ifndef VT_FRAMEWORK
int CBaseMonster::CanPlaySequence(int, int) { return 0; }
#endif
// Answers one fixed state whatever the monster's condition. The value is cast from a bare number,
// as in GetDeathActivity, so reordering the enumeration would silently change what it names.
MONSTERSTATE CBaseMonster::GetIdealState() { return static_cast<MONSTERSTATE>(3); }
void CBaseMonster::SetActivity(Activity) {}
void CBaseMonster::ReportAIState() {}
int CBaseMonster::CheckEnemy(CBaseEntity *) { return 0; }
int CBaseMonster::FTriangulate(const Vector &, const Vector &, float, CBaseEntity *, Vector *) { return 0; }
int CBaseMonster::BuildNearestRoute(Vector, Vector, float, float) { return 0; }
int CBaseMonster::FindCover(Vector, Vector, float, float) { return 0; }
int CBaseMonster::FCanCheckAttacks() { return 0; }
int CBaseMonster::IgnoreConditions() { return 0; }
int CBaseMonster::ISoundMask() { return 0; }
CSound *CBaseMonster::PBestSound() { return nullptr; }
CSound *CBaseMonster::PBestScent() { return nullptr; }
void CBaseMonster::BarnacleVictimBitten(entvars_t *) {}
void CBaseMonster::BarnacleVictimReleased() {}
Activity CBaseMonster::GetDeathActivity() { return static_cast<Activity>(66); }
void CBaseMonster::GibMonster() {}
int CBaseMonster::HasHumanGibs() { return 0; }
int CBaseMonster::HasAlienGibs() { return 0; }
void CBaseMonster::FadeMonster() {}
Vector CBaseMonster::GetGunPosition() { return Vector(0, 0, 0); }
void CBaseMonster::MonsterUse(CBaseEntity *, CBaseEntity *, USE_TYPE, float) {}
void CBaseMonster::MonsterInitThink() {}
void CBaseMonster::CorpseFallThink() {}

// --- CBasePlayer ------------------------------------------------------------------

void CBasePlayer::Spawn() {
  // Killed puts the weapon away but leaves it as the active item, which is why it can be drawn
  // again here.
  if (m_pActiveItem) m_pActiveItem->Deploy();
  // Cleared here as well as in DefaultDeploy, which returns early when the weapon cannot be
  // deployed and is not reached when no item is active.
  g_irunninggausspred = 0;
}
void CBasePlayer::Killed(entvars_t *, int) {
  if (m_pActiveItem) m_pActiveItem->Holster(0);
  // Repeated outside the weapon's Holster because there may be no active item, and the plain
  // item's Holster does nothing.
  g_irunninggausspred = 0;
}
void CBasePlayer::Precache() {}
int CBasePlayer::Save(CSave &) { return 0; }
int CBasePlayer::Restore(CRestore &) { return 0; }
int CBasePlayer::Classify() { return 0; }
const char *CBasePlayer::TeamID() { return ""; }
// Picks a random height between 0.5 and 1.1 of the view offset above the centre: an offset of 28
// gives 14 to 30.8. The draw is not the shared one, so repeated calls differ.
Vector CBasePlayer::BodyTarget(const Vector &) {
  return Center() + pev->view_ofs * RANDOM_FLOAT(0.5f, 1.1f);
}
int CBasePlayer::Illumination() { return 0; }
void CBasePlayer::Jump() {}
void CBasePlayer::Duck() {}
void CBasePlayer::PreThink() {}
void CBasePlayer::PostThink() {}
void CBasePlayer::UpdateClientData() {}
void CBasePlayer::ImpulseCommands() {}
int CBasePlayer::AddPlayerItem(CBasePlayerItem *) { return 0; }
int CBasePlayer::GiveAmmo(int, const char *, int) { return 0; }
void CBasePlayer::TraceAttack(entvars_t *, float, Vector, TraceResult *, int) {}
int CBasePlayer::TakeDamage(entvars_t *, entvars_t *, float, int) { return 0; }
void CBasePlayer::DeathSound() {}
void CBasePlayer::AddPoints(int, int) {}
void CBasePlayer::AddPointsToTeam(int, int) {}
int CBasePlayer::FBecomeProne() { return 1; }
void CBasePlayer::BarnacleVictimBitten(entvars_t *) {}
void CBasePlayer::BarnacleVictimReleased() {}
void CBasePlayer::PlayerDeathThink() {}
void CBasePlayer::SetAnimation(PLAYER_ANIM) {}
void CBasePlayer::SetSuitUpdate(const char *, int, int) {}
Vector CBasePlayer::GetAutoaimVector(float) { return Vector(0, 0, 0); }
// Counted as on the server: the weapons decide on reloads by it, and the
// client must decide as the server will.
int CBasePlayer::AmmoInventory(int index) {
  // Answers -1 for a type outside the table, where PlayerCarries answers 0. A caller that only
  // tests for nonzero would take -1 for ammunition.
  if (index < 0 || index >= MAX_PLAYER_AMMO_SLOTS) return -1;
  return m_rgAmmo[index];
}
void CBasePlayer::SelectItem(const char *) {}
// Swaps the active and the last item, so calling it twice returns to the first weapon. With no
// active item the last item becomes null after the swap, and the next call does nothing.
void CBasePlayer::SelectLastItem() {
  if (!m_pLastItem) return;
  // Tested before anything changes, so a weapon that refuses to be put away leaves both pointers
  // untouched.
  if (m_pActiveItem && !m_pActiveItem->CanHolster()) return;
  // Must come before the swap: Holster clears the old weapon's reload and the view model, which
  // would otherwise wipe the model the new weapon's Deploy has just set.
  if (m_pActiveItem) m_pActiveItem->Holster(0);
  CBasePlayerItem *const previous = m_pActiveItem;
  m_pActiveItem = m_pLastItem;
  m_pLastItem = previous;
  // The result is ignored: the switch stands even if the weapon declines to deploy.
  m_pActiveItem->Deploy();
}

// --- items and weapons ------------------------------------------------------------

int CBasePlayerItem::Save(CSave &) { return 1; }
int CBasePlayerItem::Restore(CRestore &) { return 1; }
void CBasePlayerItem::SetObjectCollisionBox() {}
CBaseEntity *CBasePlayerItem::Respawn() { return nullptr; }
void CBasePlayerItem::UpdateOnRemove() {}
int CBasePlayerItem::AddToPlayer(CBasePlayer *) { return 1; }
void CBasePlayerItem::Holster(int) {}
void CBasePlayerItem::Drop() {}
void CBasePlayerItem::Kill() {}
void CBasePlayerItem::AttachToPlayer(CBasePlayer *) {}
void CBasePlayerItem::DestroyItem() {}
void CBasePlayerItem::DefaultTouch(CBaseEntity *) {}
void CBasePlayerItem::FallThink() {}
void CBasePlayerItem::Materialize() {}
void CBasePlayerItem::AttemptToMaterialize() {}
void CBasePlayerItem::FallInit() {}
void CBasePlayerItem::CheckRespawn() {}

int CBasePlayerWeapon::Save(CSave &) { return 1; }
int CBasePlayerWeapon::Restore(CRestore &) { return 1; }
int CBasePlayerWeapon::AddToPlayer(CBasePlayer *) { return 0; }
int CBasePlayerWeapon::AddDuplicate(CBasePlayerItem *) { return 0; }
int CBasePlayerWeapon::UpdateClientData(CBasePlayer *) { return 0; }
int CBasePlayerWeapon::ExtractAmmo(CBasePlayerWeapon *) { return 0; }
int CBasePlayerWeapon::ExtractClipAmmo(CBasePlayerWeapon *) { return 0; }
int CBasePlayerWeapon::IsUseable() { return 1; }
void CBasePlayerWeapon::RetireWeapon() {}
void CBasePlayerWeapon::RetireExhausted() {}
int CBasePlayerWeapon::AddPrimaryAmmo(int, const char *, int, int) { return 1; }
int CBasePlayerWeapon::AddSecondaryAmmo(int, const char *, int) { return 1; }

// The registry is empty on the client: every weapon counts as using no
// ammunition and may always be deployed.
int CBasePlayerWeapon::CanDeploy() {
  // A weapon without a primary ammunition name needs nothing to be drawn, so the counts below are
  // not consulted.
  if (!pszAmmo1()) return 1;
  if (PlayerCarries(m_pPlayer, m_iPrimaryAmmoType)) return 1;
  if (pszAmmo2() && PlayerCarries(m_pPlayer, m_iSecondaryAmmoType)) return 1;
  // Last resort: with no stock left, cartridges still in the clip are enough. A clip of zero or a
  // negative marker does not count.
  return m_iClip > 0;
}

int CBasePlayerWeapon::DefaultDeploy(const char *viewModel, const char *, int anim, const char *, int skiplocal,
                                     int body) {
  // Refuses before touching the model, the animation or the timers, so a failed deploy changes
  // nothing.
  if (!CanDeploy()) return 0;
  LoadVModel(viewModel, m_pPlayer);
  SendWeaponAnim(anim, skiplocal, body);
  g_irunninggausspred = 0;
  // This timer belongs to the player and holds back whichever weapon is active, while the idle
  // timer below belongs to this weapon alone.
  m_pPlayer->m_flNextAttack = kDeployAttackDelay;
  m_flTimeWeaponIdle = kDeployIdleDelay;
  return 1;
}

// The clip fills later, in the firing loop, once the reload's delay is over.
int CBasePlayerWeapon::DefaultReload(int clipSize, int anim, float delay, int body) {
  const int carried = PlayerCarries(m_pPlayer, m_iPrimaryAmmoType);
  // A full clip moves 0 and is refused. An overfull one does start a reload: 31 in a clip of 30
  // with 50 carried moves -1, leaving 30 and 51.
  if (carried <= 0 || ReloadMoves(clipSize, m_iClip, carried) == 0) return 0;
  // The player's timer doubles as the reload's clock: ItemPostFrame moves the cartridges once it
  // has run down to zero.
  m_pPlayer->m_flNextAttack = UTIL_WeaponTimeBase() + delay;
  SendWeaponAnim(anim, UseDecrement(), body);
  // Marks the reload as pending. Without it the firing loop would let the delay pass and never
  // fill the clip.
  m_fReloading = 1;
  m_flTimeWeaponIdle = UTIL_WeaponTimeBase() + kReloadIdleDelay;
  return 1;
}

void CBasePlayerWeapon::Holster(int) {
  // Abandons a pending reload. No cartridge is lost, since none moves until the reload completes.
  m_fReloading = 0;
  g_irunninggausspred = 0;
  m_pPlayer->pev->viewmodel = 0;
}

int CBasePlayerWeapon::PlayEmptySound() {
  // Clicks once, then stays silent until the flag is set again, so a held trigger does not repeat
  // the sound.
  if (m_fEmptySoundReady) {
    HUD_PlaySound("weapons/357_cock1.wav", 0.8f);
    m_fEmptySoundReady = 0;
  }
  return 0;
}

// Records the animation in the player's state and starts it on the view model. The middle argument
// is ignored, so whatever callers pass as skiplocal has no effect.
void CBasePlayerWeapon::SendWeaponAnim(int anim, int, int body) {
  m_pPlayer->pev->weapon_anim = anim;
  HUD_SendWeaponAnim(anim, body, 0);
}

// Returns the delay as it is, with no correction for a shot that comes late.
float CBasePlayerWeapon::GetNextAttackDelay(float delay) { return delay; }

// Runs one frame of the active weapon. A due reload is completed first, then at most one action is
// chosen, in the order secondary attack, primary attack, reload, idle. The weapon must already
// have its player.
void CBasePlayerWeapon::ItemPostFrame() {
  entvars_t *owner = m_pPlayer->pev;
  if (m_fReloading && m_pPlayer->m_flNextAttack <= 0) {
    ItemInfo info{};
    // The clip size is asked of the weapon itself, because the shared registry is empty on the
    // client.
    GetItemInfo(&info);
    // Worked out afresh rather than remembered from the start, so it fits the counts as they are
    // now. With 5 in a clip of 30 and 20 carried it moves 20, leaving 25 and 0.
    const int j = ReloadMoves(info.clipSize, m_iClip, PlayerCarries(m_pPlayer, m_iPrimaryAmmoType));
    m_iClip += j;
    // PlayerCarries only protects the read; this test keeps the write inside the table.
    if (m_iPrimaryAmmoType >= 0 && m_iPrimaryAmmoType < MAX_PLAYER_AMMO_SLOTS)
      m_pPlayer->m_rgAmmo[m_iPrimaryAmmoType] -= j;
    // Cleared even when nothing moved, so a reload completes once. Being done before the buttons
    // are read, it lets the refilled weapon fire in the same frame.
    m_fReloading = 0;
  }

  // The timers run out as the server counts them, in whole milliseconds.
  if ((owner->button & IN_ATTACK2) && CanAttack(m_flNextSecondaryAttack, gpGlobals->time, UseDecrement())) {
    // Set before the attack is called, so that the attack can already see it.
    if (pszAmmo2() && !PlayerCarries(m_pPlayer, SecondaryAmmoIndex())) m_fEmptyFire = 1;
    SecondaryAttack();
    // Uses up the press for the rest of the frame. The primary attack leaves its button set.
    owner->button &= ~IN_ATTACK2;
  } else if ((owner->button & IN_ATTACK) && CanAttack(m_flNextPrimaryAttack, gpGlobals->time, UseDecrement())) {
    // Two ways to be empty: a weapon with a clip has none in it, or a weapon without a clip (-1)
    // has none in the player's stock.
    if ((m_iClip == 0 && pszAmmo1()) || (iMaxClip() == -1 && !PlayerCarries(m_pPlayer, PrimaryAmmoIndex())))
      m_fEmptyFire = 1;
    PrimaryAttack();
  } else if ((owner->button & IN_RELOAD) && iMaxClip() != WEAPON_NOCLIP && !m_fReloading) {
    // Also reached with an attack button held, as long as that attack's timer has not run out.
    Reload();
  } else if (!(owner->button & (IN_ATTACK | IN_ATTACK2))) {
    m_fEmptyFire = 0;
    // Reloads an empty clip by itself once both triggers are released, unless the weapon forbids
    // it or its last shot is still running its delay.
    if (m_iClip == 0 && !(iFlags() & ITEMFLAG_NO_AUTO_RELOAD) && m_flNextPrimaryAttack <= 0) {
      Reload();
      // Leaves before WeaponIdle so that an idle animation cannot replace the reload's.
      return;
    }
    WeaponIdle();
    return;
  }

  // Reached after an attack or a reload, or while a trigger is held before its timer is due. Only
  // weapons that ask for it idle in these cases.
  if (ShouldWeaponIdle()) WeaponIdle();
}

void CBasePlayerAmmo::Spawn() {}
// Returns the ammunition itself, whereas a weapon item's Respawn returns null.
CBaseEntity *CBasePlayerAmmo::Respawn() { return this; }
void CBasePlayerAmmo::DefaultTouch(CBaseEntity *) {}
void CBasePlayerAmmo::Materialize() {}

// --- projectiles: none are made on the client --------------------------------------

CGrenade *CGrenade::ShootTimed(entvars_t *, Vector, Vector, float) { return nullptr; }
// As with ShootTimed, the result is null, so weapon code must test it before setting anything on
// the grenade.
CGrenade *CGrenade::ShootContact(entvars_t *, Vector, Vector) { return nullptr; }

int CShotgun::Save(CSave &) { return 1; }
int CShotgun::Restore(CRestore &) { return 1; }
int CRpg::Save(CSave &) { return 1; }
int CRpg::Restore(CRestore &) { return 1; }

// The launcher's rocket and spot exist only on the server: the client makes
// no entities, so their operations are never reached.
int CRpgRocket::Save(CSave &) { return 1; }
int CRpgRocket::Restore(CRestore &) { return 1; }
void CGrenade::Spawn() {}
void CGrenade::Killed(entvars_t *, int) {}
void CGrenade::Explode(TraceResult *, int) {}
void CGrenade::BounceSound() {}
void CGrenade::ExplodeTouch(CBaseEntity *) {}
void CGrenade::Detonate() {}
void CGrenade::DetonateUse(CBaseEntity *, CBaseEntity *, USE_TYPE, float) {}

// Named by saves of sprites; the client makes none.
void CSprite::AnimateUntilDead() {}

// No entity is ever held on the client.
edict_t *EHANDLE::Get() const { return nullptr; }
// Stores nothing, so a later Get still answers null.
edict_t *EHANDLE::Set(edict_t *) { return nullptr; }
EHANDLE::operator CBaseEntity *() const { return nullptr; }
// Hands the entity back so that an assignment can be used as an expression, but keeps no trace of
// it: reading the handle afterwards gives null.
CBaseEntity *EHANDLE::operator=(CBaseEntity *entity) { return entity; }
// Gives null, so a handle must be tested before it is followed.
CBaseEntity *EHANDLE::operator->() const { return nullptr; }
edict_t *LiveOwner(entvars_t *, const EHANDLE &) { return nullptr; }

// Keeping a client's HUD in step with its player: each value goes out only
// when it differs from the copy last sent.
#include <cmath>

#include "gamerules.h"
#include "player.h"
#include "user_messages.h"
#include "util.h"
#include "weapons.h"

namespace {

// Brings one client's HUD up to date and runs the flashlight battery as it goes. UpdateClientData
// first plays out a pending HUD reset, then checks each value against its sent copy, then lets
// SendAmmoUpdate and the carried items add their own messages. ForceClientDllUpdate spoils the
// sent copies and calls UpdateClientData, so the client gets a fresh set.
constexpr float kFlashDrainInterval = 1.2f;
constexpr float kFlashChargeInterval = 0.2f;
constexpr float kStatusBarInterval = 0.2f;
constexpr int kFullBattery = 100;

int Clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

// A health above 0 but below 1 still shows as alive.
int HealthShown(float health) {
  if (health > 0 && health <= 1) return 1;
  // Written as a negation so that a NaN health also ends here as 0 and never reaches the integer
  // cast.
  if (!(health > 0)) return 0;
  return health >= 255 ? 255 : static_cast<int>(health);
}

// Byte sends a complete message. Begin leaves one open, so its caller must write the fields and
// call message_end before starting another.
class HudWriter {
 public:
  explicit HudWriter(CBasePlayer *player) : m_player(player) {}
  void Begin(int type) { g_engfuncs.message_begin(MSG_ONE, type, nullptr, m_player->edict()); }
  void Byte(int type, int value) {
    Begin(type);
    g_engfuncs.write_byte(value);
    g_engfuncs.message_end();
  }

 private:
  CBasePlayer *m_player;
};

}  // namespace

void CBasePlayer::UpdateClientData() {
  HudWriter hud(this);

  if (m_fInitHUD) {
    m_fInitHUD = 0;
    gInitHUD = 0;
    hud.Byte(gmsgResetHUD, 0);
    // This part runs on the first reset only, while game_playerspawn below fires on every reset.
    if (!m_fGameHUDDone) {
      hud.Begin(gmsgInitHUD);
      g_engfuncs.message_end();
      if (g_pGameRules) g_pGameRules->InitHUD(this);
      m_fGameHUDDone = 1;
      m_iLastObserverMode = OBS_ROAMING;
      if (g_pGameRules && g_pGameRules->IsMultiplayer()) FireTargets("game_playerjoin", this, this, USE_TOGGLE, 0);
    }
    FireTargets("game_playerspawn", this, this, USE_TOGGLE, 0);

    hud.Begin(gmsgFlashlight);
    g_engfuncs.write_byte((pev->effects & EF_DIMLIGHT) ? 1 : 0);
    g_engfuncs.write_byte(m_iFlashBattery);
    g_engfuncs.message_end();
    hud.Byte(gmsgGeigerRange, 0);

    m_flStatusHoldTime = 0;
    m_szStatusText0[0] = m_szStatusText1[0] = '\0';
  }

  if (m_iHideHUD != m_iHideHUDSent) {
    hud.Byte(gmsgHideWeapon, m_iHideHUD);
    m_iHideHUDSent = m_iHideHUD;
  }

  // m_iFOVSent is not updated until the items have run, so during their UpdateClientData it still
  // holds the old value.
  if (m_iFOV != m_iFOVSent) hud.Byte(gmsgSetFOV, m_iFOV);

  if (gDisplayTitle) {
    hud.Byte(gmsgShowGameTitle, 0);
    gDisplayTitle = 0;
  }

  if (pev->health != static_cast<float>(m_iHealthSent)) {
    hud.Byte(gmsgHealth, HealthShown(pev->health));
    // The copy comes from the real health, not from the capped byte: at health 300 the byte is
    // 255, and a copy of 255 would differ from 300 on every call.
    m_iHealthSent = UTIL_WholeNumber(pev->health);
  }

  if (UTIL_WholeNumber(pev->armorvalue) != m_iArmorSent) {
    m_iArmorSent = UTIL_WholeNumber(pev->armorvalue);
    hud.Begin(gmsgBattery);
    g_engfuncs.write_short(m_iArmorSent);
    g_engfuncs.message_end();
  }

  // Without an inflictor the damage is shown as coming from the player's own origin.
  if (pev->dmg_take != 0 || pev->dmg_save != 0 || m_bitsHUDDamage != m_bitsDamageType) {
    Vector origin = pev->origin;
    if (CBaseEntity *inflictor = pev->dmg_inflictor ? CBaseEntity::Instance(pev->dmg_inflictor) : nullptr)
      origin = inflictor->Center();
    hud.Begin(gmsgDamage);
    g_engfuncs.write_byte(UTIL_WholeNumber(pev->dmg_save));
    g_engfuncs.write_byte(UTIL_WholeNumber(pev->dmg_take));
    g_engfuncs.write_long(m_bitsDamageType & DMG_SHOWNHUD);
    g_engfuncs.write_coord(origin.x);
    g_engfuncs.write_coord(origin.y);
    g_engfuncs.write_coord(origin.z);
    g_engfuncs.message_end();
    pev->dmg_take = 0;
    pev->dmg_save = 0;
    // The full set of bits is remembered before the one-off ones are dropped. If such a bit was
    // set, the two fields now differ, and the next call sends the reduced set.
    m_bitsHUDDamage = m_bitsDamageType;
    m_bitsDamageType &= DMG_TIMEBASED_MASK;
  }

  if (m_flFlashLightTime != 0 && m_flFlashLightTime <= gpGlobals->time) {
    if (pev->effects & EF_DIMLIGHT) {
      if (m_iFlashBattery) {
        m_flFlashLightTime = gpGlobals->time + kFlashDrainInterval;
        // One unit goes every 1.2 seconds, so a full battery of 100 lasts about 120 seconds;
        // charging at 0.2 seconds a unit takes about 20.
        if (--m_iFlashBattery == 0) {
          EMIT_SOUND_DYN(edict(), CHAN_WEAPON, "items/flashlight1.wav", 1, ATTN_NORM, 0, PITCH_NORM);
          pev->effects &= ~EF_DIMLIGHT;
          hud.Begin(gmsgFlashlight);
          g_engfuncs.write_byte(0);
          g_engfuncs.write_byte(m_iFlashBattery);
          g_engfuncs.message_end();
          m_flFlashLightTime = gpGlobals->time + kFlashChargeInterval;
        }
      }
    } else if (m_iFlashBattery < kFullBattery) {
      ++m_iFlashBattery;
      m_flFlashLightTime = gpGlobals->time + kFlashChargeInterval;
    } else {
      // Zero stops the timer until FlashlightTurnOn or FlashlightTurnOff sets it again.
      m_flFlashLightTime = 0;
    }
    hud.Byte(gmsgFlashBattery, m_iFlashBattery);
  }

  if (m_iTrain & TRAIN_NEW) {
    hud.Byte(gmsgTrain, m_iTrain & 0x0F);
    m_iTrain &= ~TRAIN_NEW;
  }

  if (!m_fWeaponListSent) {
    m_fWeaponListSent = 1;
    for (const ItemInfo &info : CBasePlayerItem::ItemInfoArray) {
      if (!info.id) continue;
      hud.Begin(gmsgWeaponList);
      g_engfuncs.write_string(info.className ? info.className : "Empty");
      g_engfuncs.write_byte(::GetAmmoIndex(info.primaryAmmoName));
      g_engfuncs.write_byte(info.primaryAmmoMax);
      g_engfuncs.write_byte(::GetAmmoIndex(info.secondaryAmmoName));
      g_engfuncs.write_byte(info.secondaryAmmoMax);
      g_engfuncs.write_byte(info.slot);
      g_engfuncs.write_byte(info.position);
      g_engfuncs.write_byte(info.id);
      g_engfuncs.write_byte(info.flags);
      g_engfuncs.message_end();
    }
  }

  SendAmmoUpdate();

  for (CBasePlayerItem *item : m_rgpPlayerItems)
    if (item) item->UpdateClientData(this);
  m_pActiveItemSent = m_pActiveItem;
  m_iFOVSent = m_iFOV;

  if (gpGlobals->time > m_flNextStatusBarTime) {
    UpdateStatusBar();
    m_flNextStatusBarTime = gpGlobals->time + kStatusBarInterval;
  }
}

void CBasePlayer::SendAmmoUpdate() {
  for (int i = 0; i < MAX_PLAYER_AMMO_SLOTS; ++i) {
    if (m_rgAmmo[i] == m_rgAmmoSent[i]) continue;
    m_rgAmmoSent[i] = m_rgAmmo[i];
    g_engfuncs.message_begin(MSG_ONE, gmsgAmmoX, nullptr, edict());
    g_engfuncs.write_byte(i);
    // The count must fit a byte, so 300 goes out as 254, while the sent copy keeps 300.
    g_engfuncs.write_byte(Clamp(m_rgAmmo[i], 0, 254));
    g_engfuncs.message_end();
  }
}

// With m_fInitHUD set, the reset goes out ahead of the values. m_fGameHUDDone is left alone, so
// InitHUD and game_playerjoin are not repeated.
void CBasePlayer::ForceClientDllUpdate() {
  m_iHealthSent = -1;
  m_iArmorSent = -1;
  m_iHideHUDSent = -1;
  m_iFOVSent = -1;
  m_iTrain |= TRAIN_NEW;
  m_fCurWeaponSent = 0;
  m_fWeaponListSent = 0;
  m_fInitHUD = 1;
  for (int &sent : m_rgAmmoSent) sent = 0;
  UpdateClientData();
}

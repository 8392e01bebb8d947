// The arsenal's registry rows: menu places, loads, weights and, on the
// framework, the names shown when a weapon is selected.
#include "arsenal.h"
#include "profile_hooks.h"
#if !VT_CLIENT_WEAPONS
#include <cstring>

#include "library_data.h"
#endif

namespace {

// Supplies weapon registry data from a table indexed by stock weapon id. ArsenalRow picks the row,
// DescribeWeapon copies it into the ItemInfo, and NameWeapon then gets the same row. In server
// builds g_LibraryData can replace rows, remap ids and change given amounts, with the values here
// as the fallback. Client builds use the built-in rows and the ids as they come.
constexpr int kNone = -1;
constexpr int kUsedUp = ITEMFLAG_LIMITED | ITEMFLAG_USED_UP;
constexpr int kHornetFlags = ITEMFLAG_NO_AUTO_RELOAD | ITEMFLAG_NO_EMPTY_SWITCH;

// Indexed by weapon id; ids without a stock weapon stay empty.
#ifdef VT_FRAMEWORK
constexpr WeaponRow kArsenalRows[] = {
    {},
    {0, 1, kNone, kNone, kNone, 0, 5, "Crowbar"},
    {1, 0, 250, kNone, 25, 0, 20, "9mm Handgun"},
    {1, 1, 70, kNone, 8, 0, 25, "357 Fullautomatic"},
    {2, 0, 250, 20, 60, 0, 25, "MP5 submachine gun"},
    {},
    {3, 1, 80, kNone, 6, 0, 20, "Crossbow"},
    {2, 2, 180, kNone, 8, 0, 25, "Half Automatic Shotgun"},
    {5, 0, 10, kNone, 1, ITEMFLAG_NO_SWITCH_TO, 30, "Rocket Grenade Launcher Nuke"},
    {5, 1, 200, kNone, kNone, 0, 30, "Energie Laser Gun"},
    {5, 2, 200, kNone, kNone, 0, 30, "Energie Puls Weapon"},
    {3, 2, 16, kNone, kNone, kHornetFlags, 20, "Unknown Alien Weapon"},
    {4, 0, 20, kNone, kNone, kUsedUp, 10, "Hand Grenade"},
    {4, 2, 10, kNone, kNone, kUsedUp, -10, "Laser Tripmine"},
    {4, 1, 10, kNone, kNone, kUsedUp | ITEMFLAG_SELECT_EMPTY, -10, "C4 Satchel"},
    {3, 3, 25, kNone, kNone, kUsedUp, 10, "Unknown Alien Weapon"},
    // The zombie modification's own; the rifle, the machine pistol and the
    // minigun name no secondary ammunition and leave its maximum at 0.
    {0, 3, kNone, kNone, kNone, 0, 15, "Swort"},
    {2, 1, 250, 10, 30, 0, 20, "MP41"},
    {1, 2, 250, kNone, 12, 0, 30, "Desert Eagle"},
    {5, 3, 200, 0, 100, 0, 40, "12mm Minigun"},
    {1, 3, 250, 0, 30, 0, 30, "9mm Uzi"},
    {2, 3, 180, kNone, 8, 0, 30, "Full Automatic Shotgun"},
    {},
    {4, 3, 10, kNone, kNone, kHornetFlags, 25, "Unknown Alien Weapon"},
    {3, 0, 250, 0, 30, 0, 25, "Ostrelin Automatic 47"},
};
#else
// The place in the array is the id, so adding or removing an entry shifts those after it; the
// empty rows 0 and 5 hold their places. Row 6, the crossbow, reads slot 2, position 2, 50 bolts
// carried, no second ammunition, 5 to a clip, no flags, weight 10.
constexpr WeaponRow kArsenalRows[] = {
    {},
    {0, 0, kNone, kNone, kNone, 0, 0, nullptr},
    {1, 0, 250, kNone, 17, 0, 10, nullptr},
    {1, 1, 36, kNone, 6, 0, 15, nullptr},
    {2, 0, 250, 10, 50, 0, 15, nullptr},
    {},
    {2, 2, 50, kNone, 5, 0, 10, nullptr},
    {2, 1, 125, kNone, 8, 0, 15, nullptr},
    {3, 0, 5, kNone, 1, ITEMFLAG_NO_SWITCH_TO, 20, nullptr},
    {3, 1, 100, kNone, kNone, 0, 20, nullptr},
    {3, 2, 100, kNone, kNone, 0, 20, nullptr},
    {3, 3, 8, kNone, kNone, kHornetFlags, 15, nullptr},
    {4, 0, 10, kNone, kNone, kUsedUp, 5, nullptr},
    {4, 2, 5, kNone, kNone, kUsedUp, -10, nullptr},
    {4, 1, 5, kNone, kNone, kUsedUp | ITEMFLAG_SELECT_EMPTY, -10, nullptr},
    {4, 3, 15, kNone, kNone, kUsedUp, 5, nullptr},
};
#endif
// The stock table has 16 rows, so ids 1 to 15 find their own and id 16 gets the empty row 0.
constexpr int kRowCount = static_cast<int>(sizeof(kArsenalRows) / sizeof(kArsenalRows[0]));

}  // namespace

#if VT_CLIENT_WEAPONS
const WeaponRow &ArsenalRow(int id) { return kArsenalRows[id > 0 && id < kRowCount ? id : 0]; }

int WeaponId(int id) { return id; }

int GivenAmount(const char *, int lineAmount) { return lineAmount; }
#else
const WeaponRow &ArsenalRow(int id) {
  const GameLibraryData &library = g_LibraryData;
  // A library's table wins only for the ids it covers: with a library count of 10, id 12 goes on
  // to the built-in row 12.
  if (library.arsenal_rows && id > 0 && id < library.arsenal_row_count) return library.arsenal_rows[id];
  return kArsenalRows[id > 0 && id < kRowCount ? id : 0];
}

int WeaponId(int id) {
  const GameLibraryData &library = g_LibraryData;
  return library.weapon_ids && id > 0 && id < library.weapon_id_count ? library.weapon_ids[id] : id;
}

int GivenAmount(const char *className, int lineAmount) {
  const GameLibraryData &library = g_LibraryData;
  // The first entry with this class name wins; with no match the caller's amount stands.
  for (int i = 0; i < library.item_amount_count; ++i)
    if (std::strcmp(library.item_amounts[i].className, className) == 0) return library.item_amounts[i].amount;
  return lineAmount;
}
#endif

int DescribeWeapon(ItemInfo *info, const char *className, const char *ammo1, const char *ammo2, int id) {
  const WeaponRow &row = ArsenalRow(id);
  // The row was found by the stock id, but the info carries the id WeaponId maps it to. Mapping
  // before the lookup could read another weapon's row.
  DescribeWeapon(info, className, ammo1, row.max1, ammo2, row.max2, row.clip, row.slot, row.position, WeaponId(id),
                 row.flags, row.weight);
  NameWeapon(info, row);
  return 1;
}

// The stock line's weapons show no name when selected.
VT_REPLACEABLE void NameWeapon(ItemInfo *, const WeaponRow &) {}

# What each game library is built from: its layout profile, the layers that
# replace or add functions, its data, its library switches, and the names it
# may export. A library differs from the line it derives from only by these
# (docs/design.md, "How a library differs from the line it derives from"):
# a profile for a class layout that differs, a library switch or layer for what
# one library adds inside a profile, a function replaced once (listed in
# replaces/), and data (data/). Never by a copy of stock code.

set(VT_EXPORTS_DIR ${CMAKE_CURRENT_LIST_DIR}/exports)
set(VT_DATA_DIR ${CMAKE_CURRENT_LIST_DIR}/data)

vt_add_game_library(sm_amd64
  PROFILE stock
  LAYERS vt_pm_shared
  DATA ${VT_DATA_DIR}/sm_amd64.cpp
  EXPORTS ${VT_EXPORTS_DIR}/boundary.txt ${VT_EXPORTS_DIR}/stock-factories.txt
          ${VT_EXPORTS_DIR}/stock-handlers.txt)
target_include_directories(sm_amd64 PRIVATE ${PROJECT_SOURCE_DIR}/dlls)

# Client libraries: the zombie modification's and the base game's.
vt_add_game_library(glint_amd64
  PROFILE client_zombie
  LAYERS vt_pm_shared vt_profile_client_weapons_zombie
  DATA ${VT_DATA_DIR}/glint_amd64.cpp
  EXPORTS ${VT_EXPORTS_DIR}/client.txt
  EXPORT_CHECK EXACT)
vt_add_game_library(glint_ppc
  PROFILE client_base
  LAYERS vt_pm_shared vt_profile_client_weapons_base
  DATA ${VT_DATA_DIR}/glint_ppc.cpp
  EXPORTS ${VT_EXPORTS_DIR}/client.txt
  EXPORT_CHECK EXACT)

# The zombie modification's server library: the stock code on the derived
# framework's entity base (profile framework, VT_FRAMEWORK), the framework's
# own code and replacements (layer vt_framework, dlls/framework), and the
# modification's own data and switch (VT_ZOMBIE_MOD: the choices it makes
# inside the framework, variants/framework/library_choices.cpp).
vt_add_game_library(kx_amd64
  PROFILE framework
  LAYERS vt_framework vt_pm_shared
  DATA ${VT_DATA_DIR}/kx_amd64.cpp ${CMAKE_CURRENT_LIST_DIR}/framework/library_choices.cpp
  SWITCHES VT_ZOMBIE_MOD
  EXPORTS ${VT_EXPORTS_DIR}/boundary.txt ${VT_EXPORTS_DIR}/stock-factories.txt
          ${VT_EXPORTS_DIR}/stock-handlers.txt ${VT_EXPORTS_DIR}/framework-factories.txt
          ${VT_EXPORTS_DIR}/framework-handlers.txt
  REPLACES ${CMAKE_CURRENT_LIST_DIR}/replaces/kx_amd64.txt)

# The Gnawfield and Quillary libraries, each on its own profile of the older
# revision of the stock code (x86_64 only).
if(NOT CMAKE_CROSSCOMPILING)
vt_add_game_library(brenn_amd64
  PROFILE gnawfield
  LAYERS vt_gnawfield vt_pm_shared
  DATA ${VT_DATA_DIR}/brenn_amd64.cpp
  EXPORTS ${VT_EXPORTS_DIR}/boundary.txt ${VT_EXPORTS_DIR}/stock-factories.txt
          ${VT_EXPORTS_DIR}/stock-handlers.txt ${VT_EXPORTS_DIR}/gnawfield-factories.txt
  REPLACES ${CMAKE_CURRENT_LIST_DIR}/replaces/brenn_amd64.txt
  EXPORT_CHECK EXACT)
vt_add_game_library(pelk_amd64
  PROFILE quillary
  LAYERS vt_pm_shared
  DATA ${VT_DATA_DIR}/pelk_amd64.cpp
  EXPORTS ${VT_EXPORTS_DIR}/boundary.txt ${VT_EXPORTS_DIR}/stock-factories.txt
          ${VT_EXPORTS_DIR}/stock-handlers.txt ${VT_EXPORTS_DIR}/quillary-factories.txt
  EXPORT_CHECK EXACT)
endif()


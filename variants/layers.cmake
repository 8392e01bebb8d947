# The layers of variants/: what a library (or a few) defines again over its
# profile, each an OBJECT library that variants/libraries.cmake lists in the
# libraries that link it. A layer that libraries of several profiles link is
# compiled once per profile (vt_add_game_layer: <name>_<profile>).

# Gnawfield's and Quillary's own versions of stock functions, over their
# profiles (x86_64 only).
if(NOT CMAKE_CROSSCOMPILING)
  file(GLOB VT_GNAWFIELD_LAYER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/gnawfield/*.cpp)
  add_library(vt_gnawfield OBJECT ${VT_GNAWFIELD_LAYER_SOURCES})
  target_link_libraries(vt_gnawfield PUBLIC vt_profile_gnawfield)
  file(GLOB VT_QUILLARY_LAYER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/quillary/*.cpp)
  add_library(vt_quillary OBJECT ${VT_QUILLARY_LAYER_SOURCES})
  target_link_libraries(vt_quillary PUBLIC vt_profile_quillary)
endif()

# The later revision of the crowbar and the hand grenade, in three pieces:
# the swing's timing (the stock line's ds_amd64 and tidewane_amd64), the
# crowbar's idle (those, hollowmere_amd64 and brenn_amd64) and the grenade's
# redraw after a throw (those, hollowmere_amd64 and pelk_amd64).
set(VT_REVISED_DIR ${CMAKE_CURRENT_LIST_DIR}/revised-weapons)
vt_add_game_layer(vt_revised_crowbar_swing PROFILES stock SOURCES ${VT_REVISED_DIR}/crowbar_swing.cpp)
vt_add_game_layer(vt_revised_crowbar_idle PROFILES stock hollowmere gnawfield
  SOURCES ${VT_REVISED_DIR}/crowbar_idle.cpp)
vt_add_game_layer(vt_revised_hand_grenade PROFILES stock hollowmere quillary
  SOURCES ${VT_REVISED_DIR}/hand_grenade.cpp)
set(VT_REVISED_WEAPONS vt_revised_crowbar_swing_stock vt_revised_crowbar_idle_stock vt_revised_hand_grenade_stock)
set(VT_REVISED_WEAPONS_REPLACES ${CMAKE_CURRENT_LIST_DIR}/replaces/revised-crowbar-swing.txt
  ${CMAKE_CURRENT_LIST_DIR}/replaces/revised-crowbar-idle.txt ${CMAKE_CURRENT_LIST_DIR}/replaces/revised-hand-grenade.txt)

# The Sweetmaw modification: its pistol, hand grenade, snark and battery
# tuning (vt_sweetmaw), and its versions of weapon functions that other
# libraries share: the gauss charge and the saved trip-mine beam (Atonwick),
# the launcher's fidget (Atonwick, the zombie modification's server) and the
# satchel and snark deploys (those and the zombie modification's client).
set(VT_SWEETMAW_DIR ${CMAKE_CURRENT_LIST_DIR}/sweetmaw)
add_library(vt_sweetmaw OBJECT ${VT_SWEETMAW_DIR}/sweetmaw.cpp)
target_link_libraries(vt_sweetmaw PUBLIC vt_profile_stock)
add_library(vt_sweetmaw_weapons OBJECT ${VT_SWEETMAW_DIR}/weapons.cpp)
target_link_libraries(vt_sweetmaw_weapons PUBLIC vt_profile_stock)
vt_add_game_layer(vt_sweetmaw_launcher PROFILES stock framework SOURCES ${VT_SWEETMAW_DIR}/launcher.cpp)
vt_add_game_layer(vt_sweetmaw_deploys PROFILES stock framework client_weapons_zombie
  SOURCES ${VT_SWEETMAW_DIR}/deploys.cpp)
set(VT_SWEETMAW_WEAPONS vt_sweetmaw_weapons vt_sweetmaw_launcher_stock vt_sweetmaw_deploys_stock)
set(VT_SWEETMAW_WEAPONS_REPLACES ${CMAKE_CURRENT_LIST_DIR}/replaces/sweetmaw-weapons.txt
  ${CMAKE_CURRENT_LIST_DIR}/replaces/sweetmaw-launcher.txt ${CMAKE_CURRENT_LIST_DIR}/replaces/sweetmaw-deploys.txt)

# The small variants' own layers (x86_64 only).
if(NOT CMAKE_CROSSCOMPILING)
  add_library(vt_dossel OBJECT ${CMAKE_CURRENT_LIST_DIR}/dossel/dossel.cpp)
  target_link_libraries(vt_dossel PUBLIC vt_profile_stock)
  file(GLOB VT_ATONWICK_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/dlls/atonwick/*.cpp)
  add_library(vt_atonwick OBJECT ${VT_ATONWICK_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/atonwick/atonwick.cpp)
  target_link_libraries(vt_atonwick PUBLIC vt_profile_stock)
  target_include_directories(vt_atonwick PUBLIC ${PROJECT_SOURCE_DIR}/dlls/atonwick)
  file(GLOB VT_TIDEWANE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tidewane/*.cpp)
  add_library(vt_tidewane OBJECT ${VT_TIDEWANE_SOURCES})
  target_link_libraries(vt_tidewane PUBLIC vt_profile_stock)
endif()

# The node graph file of the 32-bit layout (version 16), kept little-endian:
# the PowerPC server's layer, also tested on its own in both trees.
add_library(vt_graph_v16 OBJECT ${CMAKE_CURRENT_LIST_DIR}/ppc/graph_file.cpp)
target_link_libraries(vt_graph_v16 PUBLIC vt_profile_stock)

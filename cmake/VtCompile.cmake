# Compile settings shared by every target of the project.

# x86_64 and PowerPC must compute alike: plain char is signed everywhere and no
# fused multiply-add changes a result behind our back.
add_compile_options(-fsigned-char -ffp-contract=off -Wall -Wextra -Wno-unused-parameter)

# Fuzz builds instrument every library for coverage; only the fuzz targets
# link the fuzzer's main().
if(VT_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(VT_SANITIZE)
  set(VT_SANITIZER_FLAGS
      -fsanitize=address,undefined,float-cast-overflow,float-divide-by-zero
      -fno-sanitize-recover=undefined,float-cast-overflow,float-divide-by-zero
      -fno-omit-frame-pointer)
  add_compile_options(${VT_SANITIZER_FLAGS})
  add_link_options(${VT_SANITIZER_FLAGS})
endif()

# Everything that goes into a game library (server or client) compiles with
# these settings: nothing may unwind into the engine, objects live on
# zero-filled memory that no constructor clears, and byte layouts are read in
# place.
add_library(vt_game_flags INTERFACE)
target_compile_options(vt_game_flags INTERFACE
  -fvisibility=hidden -fvisibility-inlines-hidden
  -fno-exceptions $<$<CXX_COMPILER_ID:GNU>:-fno-lifetime-dse> -fno-strict-aliasing -Wno-invalid-offsetof)
target_compile_definitions(vt_game_flags INTERFACE VT_GAME_CODE=1)

# Link settings of a game library: every symbol resolved inside it, and calls
# between its own functions bound to its own definitions.
set(VT_GAME_LINK_OPTIONS -Wl,--no-undefined -Wl,-Bsymbolic)
# In the fuzz tree the sanitizers' and the coverage counters' runtime lives in
# the fuzz target that loads the library, not in the library. Clang emits a
# class's tables in every unit that defines its first virtual function, the
# stock line's weak one and a layer's strong one alike (GCC only beside the
# strong one); the tables name the function, so either copy is the same.
if(VT_FUZZ)
  set(VT_GAME_LINK_OPTIONS -Wl,-Bsymbolic -Wl,--allow-multiple-definition)
endif()

# Checks in a library's link map that every stock function its layers define
# again was linked from a layer, not from the profile: the stock definition
# is weak, so a misspelt override would silently leave it in place.
# Run as: cmake -DMAP=<lib>.map -DPROFILE=vt_profile_<p> -DLIST=replaces.txt -P CheckReplacements.cmake
file(READ ${MAP} map)
file(STRINGS ${LIST} names REGEX "^[^#]")
set(failures "")
foreach(n ${names})
  string(STRIP "${n}" n)
  if(n STREQUAL "")
    continue()
  endif()
  # A symbol line of the map: the address, then the name alone on its line.
  string(FIND "${map}" "                ${n}\n" at)
  if(at EQUAL -1)
    list(APPEND failures "${n}: not in the link map")
    continue()
  endif()
  # The object that defines it is named by the last section line before it.
  string(SUBSTRING "${map}" 0 ${at} before)
  string(FIND "${before}" "\n .text" section REVERSE)
  string(SUBSTRING "${before}" ${section} -1 header)
  string(REGEX MATCH "^[^\n]*\n[^\n]*" header "${header}")
  # The stock movement is a layer of its own under every library.
  if(header MATCHES "${PROFILE}\\.dir" OR header MATCHES "vt_pm_shared\\.dir")
    list(APPEND failures "${n}: still the stock definition")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "replaced functions not linked from their layer:\n  ${text}")
endif()
list(LENGTH names count)
message(STATUS "${count} replaced function(s) checked")

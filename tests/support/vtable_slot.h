#pragma once
// The dispatch-table slot a virtual member function occupies (Itanium C++
// ABI: a pointer to a virtual member holds 1 + the slot's byte offset).
#include <cstdint>
#include <cstring>

template <class F>
long VtableSlotOf(F function) {
  struct {
    uintptr_t pointer;
    ptrdiff_t adjust;
  } raw;
  static_assert(sizeof(raw) == sizeof(function), "a pointer to a member function is two words");
  std::memcpy(&raw, &function, sizeof(raw));
  return static_cast<long>((raw.pointer - 1) / sizeof(void *));
}

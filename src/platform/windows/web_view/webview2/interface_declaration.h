#pragma once

// How the web view's COM interfaces are declared here, and how their vtables are held to the
// runtime's ABI at compile time.
//
// The runtime calls and is called through vtables: a method is nothing but its slot number, the
// index of its function pointer, counted from 0 (QueryInterface, AddRef, Release) through every
// parent to the interface's own methods. One row out of place and a call lands in another method.
//
// So each interface is written once, as a table of rows `METHOD(slot, name, (parameters))` in
// vtable order, each carrying the absolute slot number the ABI gives that method, and the table
// is expanded twice:
//  - into the interface itself: a struct deriving from its parent, one pure virtual
//    STDMETHODCALLTYPE method per row, in row order, and nothing else (no destructor: with GCC it
//    would take two slots);
//  - into a slot mirror: a plain struct holding its parent's mirror and then one pointer-sized
//    member per row, in the same order.
// Every row's slot is then asserted against `offsetof(mirror, name) / sizeof(void*)`, and the
// mirror's size against the interface's vtable length; swapping, dropping or adding a row stops
// the build.
//
// Why a mirror rather than the interface itself: GCC cannot tell a virtual method's vtable index
// in a constant expression. A pointer to a virtual member does hold it (the Itanium C++ ABI, which
// MinGW's GCC follows, stores 1 + the byte offset in the vtable), but such a pointer can only be
// compared in a constant expression, never read. The same ABI lays out a single-inheritance
// vtable as the parent's slots followed by the class's own virtual functions in declaration
// order, so the mirror, built from the same rows, has every method at the index the interface
// gives it. That last link is checked too, at run time, by the unit tests, which read the
// vtable offset out of each method's member pointer (webview2_slots_test.cpp).

#include <objbase.h>

#include <cstddef>

namespace keymoor::platform::windows::webview2 {

// An interface ID from its canonical text, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with
// hexadecimal digits of either case, as the runtime's documentation prints it. Evaluated by the
// compiler only: a malformed text stops the build.
consteval GUID iid_from_text(const char (&text)[39]) {
  auto digit = [&](std::size_t at) -> unsigned {
    const char c = text[at];
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    throw "an interface ID holds a character that is not a hexadecimal digit";
  };
  auto number = [&](std::size_t at, std::size_t digits) {
    unsigned long value = 0;
    for (std::size_t i = 0; i < digits; ++i) value = value * 16 + digit(at + i);
    return value;
  };
  if (text[0] != '{' || text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-' ||
      text[37] != '}') {
    throw "an interface ID is written {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  }
  GUID id{};
  id.Data1 = number(1, 8);
  id.Data2 = static_cast<unsigned short>(number(10, 4));
  id.Data3 = static_cast<unsigned short>(number(15, 4));
  id.Data4[0] = static_cast<unsigned char>(number(20, 2));
  id.Data4[1] = static_cast<unsigned char>(number(22, 2));
  for (std::size_t i = 0; i < 6; ++i) {
    id.Data4[2 + i] = static_cast<unsigned char>(number(25 + 2 * i, 2));
  }
  return id;
}

// IsEqualGUID, usable in constant expressions.
constexpr bool same_iid(const GUID& a, const GUID& b) noexcept {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}

// What the ABI says of an interface declared here: its parent, its ID, its vtable length, and
// its slot mirror. Defined for IUnknown and for every interface KEYMOOR_COM_INTERFACE declares;
// a use with any other type does not compile.
template <class Interface>
struct InterfaceAbi;

namespace abi {
// IUnknown's three slots, the start of every mirror.
struct IUnknown_slots {
  void* QueryInterface;
  void* AddRef;
  void* Release;
};
}  // namespace abi

template <>
struct InterfaceAbi<IUnknown> {
  static constexpr GUID id = iid_from_text("{00000000-0000-0000-C000-000000000046}");
  static constexpr std::size_t vtable_length = 3;
  using Slots = abi::IUnknown_slots;
};

// The ID of an interface declared here, for QueryInterface and its answers.
template <class Interface>
inline constexpr GUID interface_id = InterfaceAbi<Interface>::id;

}  // namespace keymoor::platform::windows::webview2

// The three expansions of a row.
#define KEYMOOR_COM_PURE_METHOD(slot, name, parameters) \
  virtual HRESULT STDMETHODCALLTYPE name parameters = 0;
#define KEYMOOR_COM_MIRROR_SLOT(slot, name, parameters) void* name;
#define KEYMOOR_COM_ASSERT_SLOT(slot, name, parameters)          \
  static_assert(offsetof(Slots, name) == (slot) * sizeof(void*), \
                "the row of " #name " is not at vtable slot " #slot);

// Declares, at global scope, the interface `name` deriving from `parent`, whose rows are the
// macro KEYMOOR_<name>_METHODS (defined just before), with its ID (canonical text) as
// IID_<name> and its total vtable length, and asserts every row's slot. The interface struct
// itself may only ever be a vtable pointer.
#define KEYMOOR_COM_INTERFACE(name, parent, iid_text, vtable_length_from_abi)                \
  /* An interface is never deleted through a pointer to it, only released. */                \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wnon-virtual-dtor\"")    \
  struct name : parent {                                                                     \
    KEYMOOR_##name##_METHODS(KEYMOOR_COM_PURE_METHOD)                                        \
  };                                                                                         \
  _Pragma("GCC diagnostic pop")                                                              \
  inline constexpr IID IID_##name =                                                          \
      ::keymoor::platform::windows::webview2::iid_from_text(iid_text);                       \
  namespace keymoor::platform::windows::webview2 {                                           \
  namespace abi {                                                                            \
  struct name##_slots {                                                                      \
    InterfaceAbi<::parent>::Slots inherited;                                                 \
    KEYMOOR_##name##_METHODS(KEYMOOR_COM_MIRROR_SLOT)                                        \
  };                                                                                         \
  struct name##_slot_checks {                                                                \
    using Slots = name##_slots;                                                              \
    KEYMOOR_##name##_METHODS(KEYMOOR_COM_ASSERT_SLOT)                                        \
    static_assert(sizeof(Slots) == (vtable_length_from_abi) * sizeof(void*),                 \
                  "the rows of " #name " do not fill its vtable of " #vtable_length_from_abi \
                  " slots");                                                                 \
  };                                                                                         \
  }                                                                                          \
  template <>                                                                                \
  struct InterfaceAbi<::name> {                                                              \
    using Parent = ::parent;                                                                 \
    static constexpr GUID id = ::IID_##name;                                                 \
    static constexpr std::size_t vtable_length = vtable_length_from_abi;                     \
    using Slots = abi::name##_slots;                                                         \
  };                                                                                         \
  }                                                                                          \
  static_assert(sizeof(name) == sizeof(void*), #name " holds something besides its vtable")

// The web view declarations against the runtime's ABI, on the compiler that builds the shell:
// every method's real vtable index, read out of its member pointer, is the slot its row gives
// (the compile-time checks hold the rows to their slot mirrors; this holds the interfaces to the
// same rows), and every interface ID is the one the runtime's documentation gives, written
// there in two forms.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/windows/web_view/webview2/interfaces.h"

namespace keymoor::platform::windows::webview2 {
namespace {

// A pointer to a virtual member function, as the Itanium C++ ABI (and MinGW's GCC) stores it:
// 1 + the method's byte offset in the vtable, then the adjustment of `this` (0 with single
// inheritance).
template <class Member>
struct VtableEntry {
  // Index in the vtable, counted from 0 and including the inherited methods. It has a meaning only
  // when `is_virtual` is true.
  std::size_t slot;
  // Taken from the lowest bit of the stored pointer, which the 1 added to the byte offset sets for
  // a virtual method.
  bool is_virtual;
  std::ptrdiff_t this_adjustment;
};

// Reads the slot without an object and without calling anything, so it also works for interfaces
// that have no implementation in the test program.
template <class Member>
VtableEntry<Member> vtable_entry(Member member) {
  // Mirrors the two words of a member pointer. The order of the fields matters, because the bytes
  // are copied straight into them.
  struct {
    std::uintptr_t pointer;
    std::ptrdiff_t adjustment;
  } raw;
  // Stops the build where a member pointer has another size, as under an ABI that does not store
  // it as these two words.
  static_assert(sizeof(raw) == sizeof(Member));
  // The language has no cast from a member pointer to an integer, so the bytes are copied instead.
  std::memcpy(&raw, &member, sizeof(raw));
  // With 8-byte pointers, a method in slot 4 lies at byte offset 32 and is stored as 33: (33 - 1)
  // / 8 gives 4, and the low bit of 33 marks it as virtual. For a method that is not virtual the
  // first word is a function address and the quotient means nothing.
  return {(raw.pointer - 1) / sizeof(void*), (raw.pointer & 1) == 1, raw.adjustment};
}

// One method seen from both sides: the slot written in the interface's method table and the one
// the compiler really gave it. The text name is there for the failure messages.
struct MethodRow {
  std::string method;
  // The number given in the method table.
  std::size_t row_slot;
  // The number measured by vtable_entry(). The slot test expects it to equal `row_slot`.
  std::size_t vtable_slot;
  bool is_virtual;
  std::ptrdiff_t this_adjustment;
};

// All rows of one interface together with the length declared for its vtable, so that both the
// single slots and the end of the table can be checked.
struct InterfaceRows {
  std::string interface_name;
  // Counted from slot 0, so it includes the methods inherited from IUnknown and from any other
  // base.
  std::size_t vtable_length;
  // Kept in the order of the method table. The end-of-table check takes the last element as the
  // one with the highest slot.
  std::vector<MethodRow> methods;
};

// Turns one entry of a method table into a MethodRow. The lambda is called on the spot, and the
// trailing comma lets the entries follow one another inside a braced list. `Interface` must be an
// alias in the scope around it. `parameters` is not used, since the member pointer already carries
// the signature; taking its address this way needs a method name that is not overloaded.
#define KEYMOOR_SLOT_ROW(row_slot, method, parameters)                                        \
  [] {                                                                                        \
    const auto entry = vtable_entry(&Interface::method);                                      \
    return MethodRow{#method, row_slot, entry.slot, entry.is_virtual, entry.this_adjustment}; \
  }(),
// Builds the rows of one interface by passing KEYMOOR_SLOT_ROW to its method table. The table's
// name is pasted together from the argument: ICoreWebView2_3 leads to
// KEYMOOR_ICoreWebView2_3_METHODS. The argument therefore has to be the plain interface name,
// without a namespace in front. The alias defined here is the one each row refers to.
#define KEYMOOR_SLOT_ROWS(name)                                                                  \
  [] {                                                                                           \
    using Interface = name;                                                                      \
    return InterfaceRows{                                                                        \
        #name, InterfaceAbi<name>::vtable_length, {KEYMOOR_##name##_METHODS(KEYMOOR_SLOT_ROW)}}; \
  }()

// The list is built at the first call and shared by the tests after that. An interface that is
// missing here gets no slot check, so a new declaration needs its line in this list and a higher
// total in the test below.
const std::vector<InterfaceRows>& every_interface() {
  static const std::vector<InterfaceRows> rows = {
      KEYMOOR_SLOT_ROWS(ICoreWebView2Environment),
      KEYMOOR_SLOT_ROWS(ICoreWebView2EnvironmentOptions),
      KEYMOOR_SLOT_ROWS(ICoreWebView2Controller),
      KEYMOOR_SLOT_ROWS(ICoreWebView2),
      KEYMOOR_SLOT_ROWS(ICoreWebView2_2),
      KEYMOOR_SLOT_ROWS(ICoreWebView2_3),
      KEYMOOR_SLOT_ROWS(ICoreWebView2_22),
      KEYMOOR_SLOT_ROWS(ICoreWebView2Settings),
      KEYMOOR_SLOT_ROWS(ICoreWebView2Settings2),
      KEYMOOR_SLOT_ROWS(ICoreWebView2Settings3),
      KEYMOOR_SLOT_ROWS(ICoreWebView2Settings4),
      KEYMOOR_SLOT_ROWS(ICoreWebView2Settings5),
      KEYMOOR_SLOT_ROWS(ICoreWebView2Settings6),
      KEYMOOR_SLOT_ROWS(ICoreWebView2NavigationStartingEventArgs),
      KEYMOOR_SLOT_ROWS(ICoreWebView2ContentLoadingEventArgs),
      KEYMOOR_SLOT_ROWS(ICoreWebView2NavigationCompletedEventArgs),
      KEYMOOR_SLOT_ROWS(ICoreWebView2NewWindowRequestedEventArgs),
      KEYMOOR_SLOT_ROWS(ICoreWebView2WebMessageReceivedEventArgs),
      KEYMOOR_SLOT_ROWS(ICoreWebView2WebResourceRequestedEventArgs),
      KEYMOOR_SLOT_ROWS(ICoreWebView2ProcessFailedEventArgs),
      KEYMOOR_SLOT_ROWS(ICoreWebView2AcceleratorKeyPressedEventArgs),
      KEYMOOR_SLOT_ROWS(ICoreWebView2WebResourceRequest),
      KEYMOOR_SLOT_ROWS(ICoreWebView2WebResourceResponse),
      KEYMOOR_SLOT_ROWS(ICoreWebView2HttpRequestHeaders),
      KEYMOOR_SLOT_ROWS(ICoreWebView2HttpResponseHeaders),
      KEYMOOR_SLOT_ROWS(ICoreWebView2HttpHeadersCollectionIterator),
      KEYMOOR_SLOT_ROWS(ICoreWebView2Deferral),
      KEYMOOR_SLOT_ROWS(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler),
      KEYMOOR_SLOT_ROWS(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler),
      KEYMOOR_SLOT_ROWS(ICoreWebView2NavigationStartingEventHandler),
      KEYMOOR_SLOT_ROWS(ICoreWebView2ContentLoadingEventHandler),
      KEYMOOR_SLOT_ROWS(ICoreWebView2NavigationCompletedEventHandler),
      KEYMOOR_SLOT_ROWS(ICoreWebView2NewWindowRequestedEventHandler),
      KEYMOOR_SLOT_ROWS(ICoreWebView2WebMessageReceivedEventHandler),
      KEYMOOR_SLOT_ROWS(ICoreWebView2WebResourceRequestedEventHandler),
      KEYMOOR_SLOT_ROWS(ICoreWebView2ExecuteScriptCompletedHandler),
      KEYMOOR_SLOT_ROWS(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler),
      KEYMOOR_SLOT_ROWS(ICoreWebView2ProcessFailedEventHandler),
      KEYMOOR_SLOT_ROWS(ICoreWebView2AcceleratorKeyPressedEventHandler),
  };
  return rows;
}

// Compares every table entry with the compiler's layout. Two methods declared in the wrong order
// would still compile, but a call to one would then reach the other in the runtime's object.
TEST(WebView2Slots, EveryMethodSitsAtItsRowsSlotInTheRealVtable) {
  // Counts the rows visited, because a loop over an empty or shortened table would otherwise pass
  // without checking anything.
  std::size_t methods = 0;
  for (const InterfaceRows& interface_rows : every_interface()) {
    for (const MethodRow& row : interface_rows.methods) {
      SCOPED_TRACE(interface_rows.interface_name + "::" + row.method);
      // Comes first because the measured slot has a meaning only for a virtual method.
      EXPECT_TRUE(row.is_virtual);
      // An adjustment other than 0 would mean that the method belongs to a base that does not
      // start at the object's own address. A COM pointer leads to a single vtable, so the slot
      // alone must be enough to find the method.
      EXPECT_EQ(row.this_adjustment, 0);
      EXPECT_EQ(row.vtable_slot, row.row_slot);
      ++methods;
    }
  }
  // Every row of every table was seen: the runtime's 214 methods of these 39 interfaces and the
  // 50 placeholders of ICoreWebView2_22.
  EXPECT_EQ(every_interface().size(), 39u);
  // The sum of the two numbers above, 214 + 50. It changes with every method added to or taken
  // from a table, so update it together with the table.
  EXPECT_EQ(methods, 264u);
}

// The slot test looks at the rows that exist; this one looks at where they stop. A table that ends
// before the declared length, or runs past it, fails here.
TEST(WebView2Slots, TheLastRowEndsTheVtable) {
  for (const InterfaceRows& interface_rows : every_interface()) {
    SCOPED_TRACE(interface_rows.interface_name);
    // An assertion that ends the test, because back() on an empty vector is undefined.
    ASSERT_FALSE(interface_rows.methods.empty());
    // Slots count from 0, so the length is the last slot plus one. A handler has the three
    // IUnknown methods in slots 0 to 2 and Invoke in slot 3, which makes a length of 4.
    EXPECT_EQ(interface_rows.methods.back().vtable_slot + 1, interface_rows.vtable_length);
  }
}

// Checks a few slots against numbers written out here, independently of the method tables.
// QueryInterface has slot 0, so AddRef and Release must follow at 1 and 2.
TEST(WebView2Slots, IUnknownComesFirst) {
  EXPECT_EQ(vtable_entry(&ICoreWebView2::AddRef).slot, 1u);
  EXPECT_EQ(vtable_entry(&ICoreWebView2::Release).slot, 2u);
  // Names the method through the sixth settings interface, to check that it is reachable there at
  // its early slot. IUnknown takes slots 0 to 2, so slot 4 leaves room for exactly one method
  // before this one.
  EXPECT_EQ(vtable_entry(&ICoreWebView2Settings6::put_IsScriptEnabled).slot, 4u);
}

// One interface ID in three forms: the value the shell's header declares, and the documented value
// written twice. With two independent spellings, a slip of the pen in one of them shows up as a
// failure.
struct IidRow {
  const char* interface_name;
  // Read through interface_id, the same lookup the handler tests use for the ID an object should
  // answer to.
  GUID declared;
  GUID documented;  // the C initializer
  // Upper-case digits in braces, exactly as StringFromGUID2 prints them, because the test compares
  // the text character by character.
  const wchar_t* canonical_text;
};

// In each row the first three groups of the text are the first three numbers of the initializer,
// and the last two groups are its eight bytes in reading order: A296-23436F46A1FC becomes 0xa2,
// 0x96, 0x23, 0x43 and so on. A new interface needs a row here as well as its line in
// every_interface().
const IidRow iid_rows[] = {
    {"ICoreWebView2Environment",
     interface_id<ICoreWebView2Environment>,
     {0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}},
     L"{B96D755E-0319-4E92-A296-23436F46A1FC}"},
    {"ICoreWebView2EnvironmentOptions",
     interface_id<ICoreWebView2EnvironmentOptions>,
     {0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5}},
     L"{2FDE08A8-1E9A-4766-8C05-95A9CEB9D1C5}"},
    {"ICoreWebView2Controller",
     interface_id<ICoreWebView2Controller>,
     {0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}},
     L"{4D00C0D1-9434-4EB6-8078-8697A560334F}"},
    {"ICoreWebView2",
     interface_id<ICoreWebView2>,
     {0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}},
     L"{76ECEACB-0462-4D94-AC83-423A6793775E}"},
    {"ICoreWebView2_2",
     interface_id<ICoreWebView2_2>,
     {0x9e8f0cf8, 0xe670, 0x4b5e, {0xb2, 0xbc, 0x73, 0xe0, 0x61, 0xe3, 0x18, 0x4c}},
     L"{9E8F0CF8-E670-4B5E-B2BC-73E061E3184C}"},
    {"ICoreWebView2_3",
     interface_id<ICoreWebView2_3>,
     {0xa0d6df20, 0x3b92, 0x416d, {0xaa, 0x0c, 0x43, 0x7a, 0x9c, 0x72, 0x78, 0x57}},
     L"{A0D6DF20-3B92-416D-AA0C-437A9C727857}"},
    {"ICoreWebView2_22",
     interface_id<ICoreWebView2_22>,
     {0xdb75dfc7, 0xa857, 0x4632, {0xa3, 0x98, 0x69, 0x69, 0xdd, 0xe2, 0x6c, 0x0a}},
     L"{DB75DFC7-A857-4632-A398-6969DDE26C0A}"},
    {"ICoreWebView2Settings",
     interface_id<ICoreWebView2Settings>,
     {0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}},
     L"{E562E4F0-D7FA-43AC-8D71-C05150499F00}"},
    {"ICoreWebView2Settings2",
     interface_id<ICoreWebView2Settings2>,
     {0xee9a0f68, 0xf46c, 0x4e32, {0xac, 0x23, 0xef, 0x8c, 0xac, 0x22, 0x4d, 0x2a}},
     L"{EE9A0F68-F46C-4E32-AC23-EF8CAC224D2A}"},
    {"ICoreWebView2Settings3",
     interface_id<ICoreWebView2Settings3>,
     {0xfdb5ab74, 0xaf33, 0x4854, {0x84, 0xf0, 0x0a, 0x63, 0x1d, 0xeb, 0x5e, 0xba}},
     L"{FDB5AB74-AF33-4854-84F0-0A631DEB5EBA}"},
    {"ICoreWebView2Settings4",
     interface_id<ICoreWebView2Settings4>,
     {0xcb56846c, 0x4168, 0x4d53, {0xb0, 0x4f, 0x03, 0xb6, 0xd6, 0x79, 0x6f, 0xf2}},
     L"{CB56846C-4168-4D53-B04F-03B6D6796FF2}"},
    {"ICoreWebView2Settings5",
     interface_id<ICoreWebView2Settings5>,
     {0x183e7052, 0x1d03, 0x43a0, {0xab, 0x99, 0x98, 0xe0, 0x43, 0xb6, 0x6b, 0x39}},
     L"{183E7052-1D03-43A0-AB99-98E043B66B39}"},
    {"ICoreWebView2Settings6",
     interface_id<ICoreWebView2Settings6>,
     {0x11cb3acd, 0x9bc8, 0x43b8, {0x83, 0xbf, 0xf4, 0x07, 0x53, 0x71, 0x4f, 0x87}},
     L"{11CB3ACD-9BC8-43B8-83BF-F40753714F87}"},
    {"ICoreWebView2NavigationStartingEventArgs",
     interface_id<ICoreWebView2NavigationStartingEventArgs>,
     {0x5b495469, 0xe119, 0x438a, {0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49}},
     L"{5B495469-E119-438A-9B18-7604F25F2E49}"},
    {"ICoreWebView2ContentLoadingEventArgs",
     interface_id<ICoreWebView2ContentLoadingEventArgs>,
     {0x0c8a1275, 0x9b6b, 0x4901, {0x87, 0xad, 0x70, 0xdf, 0x25, 0xba, 0xfa, 0x6e}},
     L"{0C8A1275-9B6B-4901-87AD-70DF25BAFA6E}"},
    {"ICoreWebView2NavigationCompletedEventArgs",
     interface_id<ICoreWebView2NavigationCompletedEventArgs>,
     {0x30d68b7d, 0x20d9, 0x4752, {0xa9, 0xca, 0xec, 0x84, 0x48, 0xfb, 0xb5, 0xc1}},
     L"{30D68B7D-20D9-4752-A9CA-EC8448FBB5C1}"},
    {"ICoreWebView2NewWindowRequestedEventArgs",
     interface_id<ICoreWebView2NewWindowRequestedEventArgs>,
     {0x34acb11c, 0xfc37, 0x4418, {0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9}},
     L"{34ACB11C-FC37-4418-9132-F9C21D1EAFB9}"},
    {"ICoreWebView2WebMessageReceivedEventArgs",
     interface_id<ICoreWebView2WebMessageReceivedEventArgs>,
     {0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}},
     L"{0F99A40C-E962-4207-9E92-E3D542EFF849}"},
    {"ICoreWebView2WebResourceRequestedEventArgs",
     interface_id<ICoreWebView2WebResourceRequestedEventArgs>,
     {0x453e667f, 0x12c7, 0x49d4, {0xbe, 0x6d, 0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a}},
     L"{453E667F-12C7-49D4-BE6D-DDBE7956F57A}"},
    {"ICoreWebView2ProcessFailedEventArgs",
     interface_id<ICoreWebView2ProcessFailedEventArgs>,
     {0x8155a9a4, 0x1474, 0x4a86, {0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6, 0xb8, 0xca}},
     L"{8155A9A4-1474-4A86-8CAE-151B0FA6B8CA}"},
    {"ICoreWebView2AcceleratorKeyPressedEventArgs",
     interface_id<ICoreWebView2AcceleratorKeyPressedEventArgs>,
     {0x9f760f8a, 0xfb79, 0x42be, {0x99, 0x90, 0x7b, 0x56, 0x90, 0x0f, 0xa9, 0xc7}},
     L"{9F760F8A-FB79-42BE-9990-7B56900FA9C7}"},
    {"ICoreWebView2WebResourceRequest",
     interface_id<ICoreWebView2WebResourceRequest>,
     {0x97055cd4, 0x512c, 0x4264, {0x8b, 0x5f, 0xe3, 0xf4, 0x46, 0xce, 0xa6, 0xa5}},
     L"{97055CD4-512C-4264-8B5F-E3F446CEA6A5}"},
    {"ICoreWebView2WebResourceResponse",
     interface_id<ICoreWebView2WebResourceResponse>,
     {0xaafcc94f, 0xfa27, 0x48fd, {0x97, 0xdf, 0x83, 0x0e, 0xf7, 0x5a, 0xae, 0xc9}},
     L"{AAFCC94F-FA27-48FD-97DF-830EF75AAEC9}"},
    {"ICoreWebView2HttpRequestHeaders",
     interface_id<ICoreWebView2HttpRequestHeaders>,
     {0xe86cac0e, 0x5523, 0x465c, {0xb5, 0x36, 0x8f, 0xb9, 0xfc, 0x8c, 0x8c, 0x60}},
     L"{E86CAC0E-5523-465C-B536-8FB9FC8C8C60}"},
    {"ICoreWebView2HttpResponseHeaders",
     interface_id<ICoreWebView2HttpResponseHeaders>,
     {0x03c5ff5a, 0x9b45, 0x4a88, {0x88, 0x1c, 0x89, 0xa9, 0xf3, 0x28, 0x61, 0x9c}},
     L"{03C5FF5A-9B45-4A88-881C-89A9F328619C}"},
    {"ICoreWebView2HttpHeadersCollectionIterator",
     interface_id<ICoreWebView2HttpHeadersCollectionIterator>,
     {0x0702fc30, 0xf43b, 0x47bb, {0xab, 0x52, 0xa4, 0x2c, 0xb5, 0x52, 0xad, 0x9f}},
     L"{0702FC30-F43B-47BB-AB52-A42CB552AD9F}"},
    {"ICoreWebView2Deferral",
     interface_id<ICoreWebView2Deferral>,
     {0xc10e7f7b, 0xb585, 0x46f0, {0xa6, 0x23, 0x8b, 0xef, 0xbf, 0x3e, 0x4e, 0xe0}},
     L"{C10E7F7B-B585-46F0-A623-8BEFBF3E4EE0}"},
    {"ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler",
     interface_id<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>,
     {0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}},
     L"{4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}"},
    {"ICoreWebView2CreateCoreWebView2ControllerCompletedHandler",
     interface_id<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>,
     {0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}},
     L"{6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}"},
    {"ICoreWebView2NavigationStartingEventHandler",
     interface_id<ICoreWebView2NavigationStartingEventHandler>,
     {0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}},
     L"{9ADBE429-F36D-432B-9DDC-F8881FBD76E3}"},
    {"ICoreWebView2ContentLoadingEventHandler",
     interface_id<ICoreWebView2ContentLoadingEventHandler>,
     {0x364471e7, 0xf2be, 0x4910, {0xbd, 0xba, 0xd7, 0x20, 0x77, 0xd5, 0x1c, 0x4b}},
     L"{364471E7-F2BE-4910-BDBA-D72077D51C4B}"},
    {"ICoreWebView2NavigationCompletedEventHandler",
     interface_id<ICoreWebView2NavigationCompletedEventHandler>,
     {0xd33a35bf, 0x1c49, 0x4f98, {0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c}},
     L"{D33A35BF-1C49-4F98-93AB-006E0533FE1C}"},
    {"ICoreWebView2NewWindowRequestedEventHandler",
     interface_id<ICoreWebView2NewWindowRequestedEventHandler>,
     {0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}},
     L"{D4C185FE-C81C-4989-97AF-2D3FA7AB5651}"},
    {"ICoreWebView2WebMessageReceivedEventHandler",
     interface_id<ICoreWebView2WebMessageReceivedEventHandler>,
     {0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}},
     L"{57213F19-00E6-49FA-8E07-898EA01ECBD2}"},
    {"ICoreWebView2WebResourceRequestedEventHandler",
     interface_id<ICoreWebView2WebResourceRequestedEventHandler>,
     {0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}},
     L"{AB00B74C-15F1-4646-80E8-E76341D25D71}"},
    {"ICoreWebView2ExecuteScriptCompletedHandler",
     interface_id<ICoreWebView2ExecuteScriptCompletedHandler>,
     {0x49511172, 0xcc67, 0x4bca, {0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc}},
     L"{49511172-CC67-4BCA-9923-137112F4C4CC}"},
    {"ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler",
     interface_id<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>,
     {0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}},
     L"{B99369F3-9B11-47B5-BC6F-8E7895FCEA17}"},
    {"ICoreWebView2ProcessFailedEventHandler",
     interface_id<ICoreWebView2ProcessFailedEventHandler>,
     {0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}},
     L"{79E0AEA4-990B-42D9-AA1D-0FCC2E5BC7F1}"},
    {"ICoreWebView2AcceleratorKeyPressedEventHandler",
     interface_id<ICoreWebView2AcceleratorKeyPressedEventHandler>,
     {0xb29c7e28, 0xfa79, 0x41a8, {0x8e, 0x44, 0x65, 0x81, 0x1c, 0x76, 0xdc, 0xb2}},
     L"{B29C7E28-FA79-41A8-8E44-65811C76DCB2}"},
};

// A wrong digit in an ID does not stop the build. It would make QueryInterface refuse the
// interface at run time, so each declared value is compared here with both documented forms.
TEST(WebView2Iids, EveryInterfaceIdIsTheDocumentedOne) {
  for (const IidRow& row : iid_rows) {
    SCOPED_TRACE(row.interface_name);
    EXPECT_TRUE(IsEqualGUID(row.declared, row.documented));
    // The text takes 38 characters with its braces and hyphens, plus the terminating null, so 40
    // leaves one element to spare.
    wchar_t text[40] = {};
    // StringFromGUID2 returns the number of characters including the null, 38 + 1 = 39, and 0 when
    // the buffer is too small. The assertion keeps an unwritten buffer from being compared.
    ASSERT_EQ(StringFromGUID2(row.declared, text, 40), 39);
    // Both sides become std::wstring so that the contents are compared and not the two addresses.
    EXPECT_EQ(std::wstring(text), std::wstring(row.canonical_text));
  }
  // The same total as in the slot test. It catches an interface added to one list and forgotten in
  // the other, as long as both numbers are kept in step.
  EXPECT_EQ(std::size(iid_rows), 39u);
}

// Guards against an ID copied from a neighbouring declaration and left unchanged. QueryInterface
// tells interfaces apart by ID alone, so a shared one could hand out a pointer with the wrong
// vtable.
TEST(WebView2Iids, NoTwoInterfacesShareAnId) {
  for (const IidRow& a : iid_rows) {
    for (const IidRow& b : iid_rows) {
      // Skips a row paired with itself by comparing addresses and not IDs; comparing the IDs would
      // skip the very duplicates this test looks for.
      if (&a == &b) continue;
      SCOPED_TRACE(std::string(a.interface_name) + " / " + b.interface_name);
      // Each pair comes up in both orders, so 39 rows give 39 * 38 = 1482 comparisons.
      EXPECT_FALSE(same_iid(a.declared, b.declared));
    }
  }
}

// Checks the shell's own comparison on IDs that differ from `base` in one field at a time, so a
// comparison that leaves out a field fails on the row named after it.
TEST(WebView2Iids, SameIidComparesEveryField) {
  const GUID base = iid_from_text("{B96D755E-0319-4E92-A296-23436F46A1FC}");
  struct Row {
    const char* change;
    GUID other;
    bool same;
  };
  // The first two rows must match, the second one because hexadecimal digits mean the same in
  // either case. In the others a single digit changes, such as 5E to 5F in Data1. For the byte
  // array the first and the last element are tried, which catches a loop that starts late or stops
  // early.
  const Row rows[] = {
      {"none", iid_from_text("{B96D755E-0319-4E92-A296-23436F46A1FC}"), true},
      {"lower-case digits", iid_from_text("{b96d755e-0319-4e92-a296-23436f46a1fc}"), true},
      {"Data1", iid_from_text("{B96D755F-0319-4E92-A296-23436F46A1FC}"), false},
      {"Data2", iid_from_text("{B96D755E-0318-4E92-A296-23436F46A1FC}"), false},
      {"Data3", iid_from_text("{B96D755E-0319-4E93-A296-23436F46A1FC}"), false},
      {"Data4[0]", iid_from_text("{B96D755E-0319-4E92-B296-23436F46A1FC}"), false},
      {"Data4[7]", iid_from_text("{B96D755E-0319-4E92-A296-23436F46A1FD}"), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.change);
    EXPECT_EQ(same_iid(base, row.other), row.same);
    // Holds the Windows function to the same expectation, so the rows themselves are confirmed
    // independently of same_iid(). The comparison with 0 turns its integer result into a bool.
    EXPECT_EQ(IsEqualGUID(base, row.other) != 0, row.same);
  }
  // IUnknown is declared by the Windows headers and not by the shell, yet interface_id must work
  // for it too and give the system's ID.
  EXPECT_TRUE(same_iid(interface_id<IUnknown>, IID_IUnknown));
}

}  // namespace
}  // namespace keymoor::platform::windows::webview2

// The owning COM pointer: how many references each of its operations takes and gives back.
#include "platform/windows/web_view/webview2/com_ptr.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <utility>

#include "com_test_support.h"
#include "platform/windows/web_view/webview2/handler.h"
#include "platform/windows/web_view/webview2/interfaces.h"

namespace keymoor::platform::windows::webview2 {
namespace {

using Completed = ICoreWebView2ExecuteScriptCompletedHandler;

// A COM object of the shell's (a handler) whose deletion `deletions` counts.
ComPtr<Completed> counted_object(int& deletions) {
  // The lambda owns the counter, so the count goes up when the handler is destroyed. The counter
  // keeps the address of `deletions`, which must therefore outlive the object.
  return make_handler<Completed>(
      [counter = DeletionCounter(&deletions)](HRESULT, LPCWSTR) -> HRESULT { return S_OK; });
}

TEST(ComPtr, AdoptTakesOverTheReferenceAndShareAddsOne) {
  int deletions = 0;
  // After detach() no pointer owns the single reference; adopt() below takes it over.
  Completed* raw = counted_object(deletions).detach();
  EXPECT_EQ(references(raw), 1u);
  {
    ComPtr<Completed> shared = ComPtr<Completed>::share(raw);
    EXPECT_EQ(references(raw), 2u);
    {
      ComPtr<Completed> adopted = ComPtr<Completed>::adopt(raw);
      // Still 2, as adopt() adds nothing. Its end gives back the original reference, and `shared`
      // keeps the object alive.
      EXPECT_EQ(references(raw), 2u);
    }
    EXPECT_EQ(references(raw), 1u);
    EXPECT_EQ(deletions, 0);
  }
  EXPECT_EQ(deletions, 1);
}

TEST(ComPtr, CopiesAndMovesReleaseEveryReferenceOnce) {
  struct Row {
    const char* operation;
    // Each operation must leave `original` holding the object with one reference, which the loop
    // checks afterwards.
    void (*run)(ComPtr<Completed>& original);
  };
  const Row rows[] = {
      {"copy construction",
       [](ComPtr<Completed>& original) {
         ComPtr<Completed> copy(original);
         EXPECT_EQ(references(copy.get()), 2u);
       }},
      {"copy assignment over another object",
       [](ComPtr<Completed>& original) {
         int other_deletions = 0;
         ComPtr<Completed> copy = counted_object(other_deletions);
         copy = original;
         // The object held before must be released by the assignment itself, not when `copy` ends.
         EXPECT_EQ(other_deletions, 1);
         EXPECT_EQ(references(copy.get()), 2u);
       }},
      {"self-assignment",
       [](ComPtr<Completed>& original) {
         ComPtr<Completed>& same = original;
         // With one reference, an assignment that released before adding would delete the object
         // here.
         original = same;
         EXPECT_EQ(references(original.get()), 1u);
       }},
      {"move construction",
       [](ComPtr<Completed>& original) {
         ComPtr<Completed> moved(std::move(original));
         EXPECT_FALSE(original);
         EXPECT_EQ(references(moved.get()), 1u);
         // Moved back because the loop expects `original` to be filled.
         original = std::move(moved);
         EXPECT_FALSE(moved);
       }},
      {"reset of a copy",
       [](ComPtr<Completed>& original) {
         ComPtr<Completed> copy = original;
         copy.reset();
         // A second release would take the reference that belongs to `original`.
         copy.reset();
         EXPECT_FALSE(copy);
       }},
      {"put releases what it held",
       [](ComPtr<Completed>& original) {
         ComPtr<Completed> copy = original;
         // put() exposes the raw slot for a callee to fill. It has to release first, or the
         // overwritten reference would leak.
         Completed** slot = copy.put();
         EXPECT_EQ(*slot, nullptr);
         EXPECT_EQ(references(original.get()), 1u);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.operation);
    // Declared outside the block so it can be read after `original` is gone.
    int deletions = 0;
    {
      ComPtr<Completed> original = counted_object(deletions);
      row.run(original);
      ASSERT_TRUE(original);
      EXPECT_EQ(references(original.get()), 1u);
      EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 1);
  }
}

TEST(ComPtr, DetachGivesTheReferenceAway) {
  int deletions = 0;
  ComPtr<Completed> owner = counted_object(deletions);
  Completed* raw = owner.detach();
  EXPECT_FALSE(owner);
  // The pointer is empty by now, so this must not touch the object.
  owner.reset();
  EXPECT_EQ(deletions, 0);
  // Release returns the remaining count; 0 means this call deleted the object.
  EXPECT_EQ(raw->Release(), 0u);
  EXPECT_EQ(deletions, 1);
}

TEST(ComPtr, AsAsksTheObjectForAnotherOfItsInterfaces) {
  int deletions = 0;
  ComPtr<Completed> handler = counted_object(deletions);
  {
    ComPtr<IUnknown> unknown = handler.as<IUnknown>();
    ASSERT_TRUE(unknown);
    EXPECT_EQ(static_cast<void*>(unknown.get()), static_cast<void*>(handler.get()));
    EXPECT_EQ(references(handler.get()), 2u);

    // The handler does not offer this interface, so the result is empty and the count stays at 2.
    ComPtr<ICoreWebView2Settings6> missing = handler.as<ICoreWebView2Settings6>();
    EXPECT_FALSE(missing);
    EXPECT_EQ(references(handler.get()), 2u);
  }
  EXPECT_EQ(references(handler.get()), 1u);
  // Asking an empty pointer gives an empty pointer and must not call through null.
  EXPECT_FALSE(ComPtr<Completed>().as<IUnknown>());
  handler.reset();
  EXPECT_EQ(deletions, 1);
}

}  // namespace
}  // namespace keymoor::platform::windows::webview2

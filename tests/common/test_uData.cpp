/*
 * Pins down the behaviour of TData, an array of fixed-size slots in one block that holds either
 * plain records or pointers to objects. A new TData is in object mode and owns what it holds;
 * SetItemSize turns it into a record array. The record tests tag items with a letter and read the
 * order back as a string, so shifts and deletions show up as text. The object tests use probes
 * that note their destruction in a shared list, which shows what was freed, when and in what
 * order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "common/uData.h"

// An allocation no machine can give is a failure to report, not a sanitizer's abort.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// A 30-byte record like the message history's.
struct TRec30 {
  // Thirty bytes take a slot of 32, which leaves two bytes of padding for the tests to look at.
  char bytes[30];
};

// Fills every byte of item i with the value v.
void Fill(TData& data, int i, unsigned char v) { std::memset(data.Get(i), v, data.ItemSize()); }

// Knows nothing of items or Count, so it can also inspect slot padding and slots behind the last
// item, provided the block still covers them.
bool AllBytes(const void* p, std::size_t n, unsigned char v) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i)
    if (b[i] != v) return false;
  return true;
}

// First byte of each item, in order, as a string.
std::string Tags(const TData& data) {
  std::string tags;
  for (int i = 0; i < data.Count(); ++i) tags += *static_cast<const char*>(data.Get(i));
  return tags;
}

// Writes straight through Add's result, so the item size must not be zero: Add returns null then.
// The padding behind the item is left alone.
void AddTagged(TData& data, char tag) { std::memset(data.Add(), tag, data.ItemSize()); }

// Records its destruction in a shared log.
class TProbe final : public TObject {
 public:
  // The list is held by reference and must outlive the probe. The tests therefore declare it
  // before the TData that will free the probes.
  TProbe(std::vector<int>& log, int id) : log_(log), id_(id) {}
  ~TProbe() override { log_.push_back(id_); }

 private:
  std::vector<int>& log_;
  int id_;
};

}  // namespace

TEST(TData, SlotSizeIsTheNextPowerOfTwo) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {1, 1}, {2, 2}, {3, 4}, {4, 4}, {16, 16}, {17, 32}, {20, 32}, {30, 32}, {32, 32}, {33, 64},
      {1000, 1024}};
  for (auto [item, slot] : cases) {
    TData data;
    data.SetItemSize(item);
    EXPECT_EQ(data.SlotSize(), slot) << item;
    EXPECT_FALSE(data.Objects());
  }
  // Without SetItemSize the array is in object mode, and a slot is as large as one pointer.
  TData objects;
  EXPECT_TRUE(objects.Objects());
  EXPECT_TRUE(objects.OwnsObjects());
  EXPECT_TRUE(objects.ClearNew());
  EXPECT_EQ(objects.SlotSize(), sizeof(TObject*));
}

// Capacity goes 0, 8, 16, 32 as items are added one by one. A jump lands on the same series: 100
// items need 128 slots, not 100.
TEST(TData, GrowsByDoublingFromEight) {
  TData data;
  data.SetItemSize(30);
  EXPECT_EQ(data.SlotSize(), 32u);
  EXPECT_EQ(data.Capacity(), 0);
  data.Add();
  EXPECT_EQ(data.Capacity(), 8);
  for (int i = 1; i < 8; ++i) data.Add();
  EXPECT_EQ(data.Capacity(), 8);
  data.Add();  // the ninth
  EXPECT_EQ(data.Capacity(), 16);
  // Eight more items after the ninth make 17, one too many for 16 slots.
  for (int i = 9; i < 17; ++i) data.Add();
  EXPECT_EQ(data.Capacity(), 32);
  EXPECT_EQ(data.Count(), 17);
  data.SetCount(100);
  EXPECT_EQ(data.Capacity(), 128);
}

TEST(TData, ItemsAreContiguousSlots) {
  TData data;
  data.SetItemSize(20);
  for (int i = 0; i < 5; ++i) data.Add();
  auto* first = static_cast<char*>(data.Get(0));
  // The step is the slot size, not the item size: items of 20 bytes lie 32 apart, so item 3 starts
  // at byte 96.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(static_cast<char*>(data.Get(i)), first + 32 * i);
  EXPECT_EQ(data.GetLast(), data.Get(4));
}

TEST(TData, GetOutsideTheItemsIsNull) {
  TData data;
  data.SetItemSize(4);
  EXPECT_EQ(data.GetLast(), nullptr);
  EXPECT_EQ(data.GetFirst(), nullptr);
  EXPECT_EQ(data.Get(0), nullptr);
  data.Add();
  data.Add();
  EXPECT_NE(data.Get(1), nullptr);
  EXPECT_EQ(data.Get(2), nullptr);  // Get(Count)
  EXPECT_EQ(data.Get(-1), nullptr);
  data.SetCount(0);
  EXPECT_EQ(data.GetLast(), nullptr);
}

TEST(TData, InsertShiftsUpAndZeroesTheNewItem) {
  TData data;
  data.SetItemSize(30);
  AddTagged(data, 'A');
  AddTagged(data, 'B');
  void* p = data.Insert(0);
  ASSERT_EQ(p, data.Get(0));
  EXPECT_TRUE(AllBytes(p, 30, 0));
  std::memset(p, 'N', 30);
  EXPECT_EQ(Tags(data), "NAB");
  EXPECT_TRUE(AllBytes(data.Get(1), 30, 'A'));  // whole items moved
  EXPECT_TRUE(AllBytes(data.Get(2), 30, 'B'));

  std::memset(data.Insert(2), 'M', 30);
  EXPECT_EQ(Tags(data), "NAMB");
  std::memset(data.Insert(4), 'E', 30);  // at the end, like Add
  EXPECT_EQ(Tags(data), "NAMBE");
}

// Insert copies the items up but leaves the gap as it was, so a caller that turns ClearNew off
// must fill the new item itself.
TEST(TData, InsertWithoutClearNewKeepsOldBytes) {
  TData data(false);
  data.SetItemSize(4);
  AddTagged(data, 'A');
  AddTagged(data, 'B');
  data.Insert(0);  // the new item still holds the moved-away bytes of A
  EXPECT_EQ(Tags(data), "AAB");
}

TEST(TData, InsertBeyondTheEndGrowsTheArray) {
  TData data;
  data.SetItemSize(8);
  // Index 5 in an empty array makes six items: the one asked for and five zeroed ones before it.
  void* p = data.Insert(5);
  EXPECT_EQ(data.Count(), 6);
  EXPECT_EQ(p, data.Get(5));
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(AllBytes(data.Get(i), 8, 0)) << i;  // fresh slots
}

TEST(TData, InsertRefusesNegativeIndexAndZeroSize) {
  TData data;
  data.SetItemSize(4);
  EXPECT_EQ(data.Insert(-1), nullptr);
  EXPECT_EQ(data.Count(), 0);

  TData empty;
  empty.SetItemSize(0);
  // With no bytes to hand out Add returns null, yet the item is counted. A null result therefore
  // does not prove that Count stayed the same.
  EXPECT_EQ(empty.Add(), nullptr);
  EXPECT_EQ(empty.Count(), 1);
}

TEST(TData, DeleteMovesDownWithoutTouchingTheBlock) {
  TData data;
  data.SetItemSize(16);
  for (char c : std::string("ABCD")) AddTagged(data, c);
  data.Delete(1);
  EXPECT_EQ(Tags(data), "ACD");
  EXPECT_TRUE(AllBytes(data.Get(1), 16, 'C'));
  void* block = data.Get(0);
  data.Delete(2);  // the last item: only the count changes
  EXPECT_EQ(Tags(data), "AC");
  EXPECT_EQ(data.Get(0), block);
  // Slot 2 lies behind the last item, so Get(2) would be null; the address is worked out from the
  // block, which still has 8 slots.
  EXPECT_TRUE(AllBytes(static_cast<char*>(block) + 2 * 16, 16, 'D'));  // still in its slot
  data.Delete(2);  // Delete(Count)
  data.Delete(-1);
  EXPECT_EQ(Tags(data), "AC");
  EXPECT_EQ(data.Capacity(), 8);
}

TEST(TData, SetCountKeepsOrReleasesTheBlock) {
  TData data;
  data.SetItemSize(4);
  for (char c : std::string("abcde")) AddTagged(data, c);
  void* block = data.Get(0);
  // Shrinking to 3 leaves "d" and "e" in their slots, and growing back to 5 brings them into view
  // again. Only a count of 0 gives the block away.
  data.SetCount(3);
  EXPECT_EQ(data.Capacity(), 8);
  EXPECT_EQ(data.Get(0), block);
  data.SetCount(5);  // within the capacity nothing is cleared
  EXPECT_EQ(Tags(data), "abcde");
  data.SetCount(0);
  EXPECT_EQ(data.Capacity(), 0);
  EXPECT_EQ(data.Count(), 0);
}

// 2^31 slots of 1 MiB: no allocator can give that, so the growth fails on every machine.
TEST(TData, FailedGrowthLeavesTheArrayAsItWas) {
  TData data;
  data.SetItemSize(1 << 20);
  for (char c : std::string("abc")) AddTagged(data, c);
  // Both calls need the same number of items, since inserting at index max - 1 makes the count
  // max. They reach the failing growth by different paths, and neither may change the count, the
  // capacity or the bytes.
  const std::function<void()> growths[] = {
      [&] { data.SetCount(std::numeric_limits<int>::max()); },
      [&] { data.Insert(std::numeric_limits<int>::max() - 1); },
  };
  for (const auto& grow : growths) {
    EXPECT_THROW(grow(), std::bad_alloc);
    EXPECT_EQ(data.Count(), 3);
    EXPECT_EQ(data.Capacity(), 8);
    EXPECT_EQ(data.Get(3), nullptr);
    EXPECT_EQ(Tags(data), "abc");
  }
  // The fourth item fits the 8 slots already there, so this also shows that the old block is still
  // the one in use.
  AddTagged(data, 'd');  // still usable
  EXPECT_EQ(Tags(data), "abcd");
}

TEST(TData, GrowingZeroFillsOnlyWithClearNew) {
  for (bool clearNew : {true, false}) {
    TData data(clearNew);
    data.SetItemSize(4);
    data.SetCount(8);
    for (int i = 0; i < 8; ++i) Fill(data, i, 0xAB);
    // Sixteen items exceed the 8 slots, so a larger block is needed and the old items must be
    // carried over. Without ClearNew the contents of the new slots are left unchecked, as nothing
    // is promised about them.
    data.SetCount(16);  // regrow: slots 8..15 are new
    if (clearNew) {
      for (int i = 8; i < 16; ++i) EXPECT_TRUE(AllBytes(data.Get(i), 4, 0)) << i;
    }
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(AllBytes(data.Get(i), 4, 0xAB)) << clearNew;
  }
}

TEST(TData, ReplaceCopiesOneItemIfItExists) {
  TData data;
  data.SetItemSize(30);
  data.Add();
  TRec30 rec;
  std::memset(rec.bytes, 'R', sizeof rec.bytes);
  data.Replace(0, &rec);
  EXPECT_TRUE(AllBytes(data.Get(0), 30, 'R'));
  // Add zeroed the slot, so two zero bytes behind the item show that Replace copied 30 bytes and
  // not the full 32.
  EXPECT_TRUE(AllBytes(static_cast<char*>(data.Get(0)) + 30, 2, 0));  // slot padding untouched
  data.Replace(1, &rec);  // no item 1: nothing happens
  data.Replace(-1, &rec);
  EXPECT_EQ(data.Count(), 1);
  EXPECT_EQ(data.Item<TRec30>(0)->bytes[29], 'R');
}

TEST(TData, WalkVisitsEveryItemThenNull) {
  TData data;
  data.SetItemSize(20);
  for (char c : std::string("XYZ")) AddTagged(data, c);
  std::string seen;
  void* p = data.GetFirst();
  for (int i = 0; i < data.Count(); ++i) {
    seen += *static_cast<char*>(p);
    // GetNext moves the caller's pointer on and sets it to null after the last item. The loop is
    // bounded by Count, so the null can be checked afterwards.
    data.GetNext(p);
  }
  EXPECT_EQ(seen, "XYZ");
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(data.IterIndex(), 3);
  data.GetNext(p);  // past the end stays null
  EXPECT_EQ(p, nullptr);
}

// Setting the same size again is harmless, but a new one drops the items and the block, even where
// the old slots would have been large enough.
TEST(TData, SetItemSizeClearsOnlyOnChange) {
  TData data;
  data.SetItemSize(16);
  AddTagged(data, 'A');
  data.SetItemSize(16);
  EXPECT_EQ(Tags(data), "A");
  data.SetItemSize(20);
  EXPECT_EQ(data.Count(), 0);
  EXPECT_EQ(data.Capacity(), 0);
  EXPECT_EQ(data.SlotSize(), 32u);
}

TEST(TData, ClearFreesEveryOwnedObjectOnceInOrder) {
  std::vector<int> freed;
  {
    TData data;
    for (int i = 0; i < 10; ++i) data.AddObject(new TProbe(freed, i));
    data.AddObject(nullptr);  // an empty slot is skipped
    // Ten probes and the null make eleven items, hence 16 slots: the null is skipped when freeing
    // but does take a slot.
    EXPECT_EQ(data.Capacity(), 16);
    data.Clear();
    EXPECT_EQ(freed, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(data.Count(), 0);
    EXPECT_EQ(data.Capacity(), 0);
    data.AddObject(new TProbe(freed, 10));
  }  // the destructor clears too
  EXPECT_EQ(freed.size(), 11u);
  EXPECT_EQ(freed.back(), 10);
}

TEST(TData, SwitchingToRecordsFreesOwnedObjects) {
  std::vector<int> freed;
  TData data;
  data.AddObject(new TProbe(freed, 0));
  data.AddObject(new TProbe(freed, 1));
  data.SetItemSize(20);
  EXPECT_EQ(freed, (std::vector<int>{0, 1}));
  EXPECT_FALSE(data.Objects());
  EXPECT_EQ(data.Count(), 0);
}

// Deleting an item drops the pointer alone, so the object passes back to the caller, who must free
// it.
TEST(TData, DeleteDoesNotFreeTheObject) {
  std::vector<int> freed;
  TProbe* kept = new TProbe(freed, 1);
  {
    TData data;
    data.AddObject(new TProbe(freed, 0));
    data.AddObject(kept);
    EXPECT_EQ(data.GetObject(1), kept);
    data.Delete(1);
    EXPECT_TRUE(freed.empty());
  }
  // Checked before kept is deleted, because its destructor would add a 1 to the list.
  EXPECT_EQ(freed, std::vector<int>{0});
  delete kept;
}

TEST(TData, NotOwningOrRecordModeFreesNoObject) {
  std::vector<int> freed;
  // These probes live on the stack, so a TData that freed them would delete memory that did not
  // come from new. Their own destructors write to the list after the final check.
  TProbe a(freed, 0), b(freed, 1);
  {
    TData borrowed;
    borrowed.SetOwnsObjects(false);
    borrowed.AddObject(&a);
    borrowed.Clear();
  }
  {
    TData records;
    records.SetItemSize(sizeof(TObject*));  // same size: items stay, but no longer objects
    EXPECT_EQ(records.AddObject(&b), nullptr);
    EXPECT_EQ(records.GetObject(0), nullptr);
    // The bytes of a real object pointer are stored as a plain record. The slot looks the same as
    // in object mode, so the mode alone must keep the destructor from freeing it.
    TObject* raw = &b;
    std::memcpy(records.Add(), &raw, sizeof raw);
  }
  EXPECT_TRUE(freed.empty());
}

#include "common/uData.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

TData::TData(bool ClearNew) : FClearNew(ClearNew) { SetSlotSize(); }

TData::~TData() { Clear(); }

void TData::SetSlotSize() {
  FSlotShift = 0;
  while ((std::uint64_t(1) << FSlotShift) < FItemSize) ++FSlotShift;
  FSlotSize = std::uint32_t(1) << FSlotShift;
}

void TData::SetItemSize(std::uint32_t Size) {
  if (Size == FItemSize) {
    FObjects = false;
    return;
  }
  // Slots are powers of two addressed with 32-bit sizes.
  if (Size > (std::uint32_t(1) << 31)) throw std::length_error("TData item size");
  // Cleared while still in object mode, so that owned objects are freed rather than lost.
  Clear();
  FObjects = false;
  FItemSize = Size;
  SetSlotSize();
}

void TData::SetCount(int Count) {
  if (Count < 0) Count = 0;
  if (Count > FCapacity) {
    // The block first, the count after: a failed allocation leaves the array as it was.
    std::uint64_t capacity = 8;
    while (capacity < std::uint64_t(Count)) capacity *= 2;
    if (capacity > std::uint64_t(std::numeric_limits<int>::max()) + 1 ||
        capacity > std::numeric_limits<std::size_t>::max() / FSlotSize)
      throw std::bad_alloc();
    const std::size_t bytes = std::size_t(capacity) * FSlotSize;
    auto* block = static_cast<std::byte*>(std::realloc(FItems, bytes));
    if (!block) throw std::bad_alloc();
    const std::size_t oldBytes = std::size_t(FCapacity) * FSlotSize;
    if (FClearNew) std::memset(block + oldBytes, 0, bytes - oldBytes);
    FItems = block;
    // A capacity of 2^31 does not fit an int; no count can reach it anyway.
    FCapacity = int(std::min<std::uint64_t>(capacity, std::numeric_limits<int>::max()));
  } else if (Count == 0 && FCapacity > 0) {
    std::free(FItems);
    FItems = nullptr;
    FCapacity = 0;
  }
  FCount = Count;
}

void* TData::Insert(int Index) {
  if (Index < 0) return nullptr;
  if (Index == std::numeric_limits<int>::max() || FCount == std::numeric_limits<int>::max())
    throw std::bad_alloc();
  const int old = FCount;
  SetCount((Index > old ? Index : old) + 1);
  if (Index < old)
    std::memmove(Slot(Index + 1), Slot(Index), std::size_t(old - Index) << FSlotShift);
  if (FItemSize == 0) return nullptr;
  if (FClearNew) std::memset(Slot(Index), 0, FItemSize);
  return Slot(Index);
}

void TData::Delete(int Index) {
  if (Index < 0 || Index >= FCount) return;
  if (Index < FCount - 1)
    std::memmove(Slot(Index), Slot(Index + 1), std::size_t(FCount - 1 - Index) << FSlotShift);
  --FCount;
}

void TData::Replace(int Index, const void* Source) {
  if (void* p = Get(Index)) std::memcpy(p, Source, FItemSize);
}

void* TData::Get(int Index) const {
  if (Index < 0 || Index >= FCount) return nullptr;
  return Slot(Index);
}

void* TData::GetFirst() {
  FIterIndex = 0;
  return Get(0);
}

void* TData::GetLast() const { return Get(FCount - 1); }

void TData::Clear() {
  if (FObjects && FOwnsObjects) {
    // Taken out first, so a destructor that looks at this array finds it empty.
    std::byte* items = FItems;
    const int count = FCount;
    FItems = nullptr;
    FCount = FCapacity = 0;
    for (int i = 0; i < count; ++i) {
      TObject* object;
      std::memcpy(&object, items + (std::size_t(i) << FSlotShift), sizeof object);
      delete object;
    }
    std::free(items);
    return;
  }
  std::free(FItems);
  FItems = nullptr;
  FCount = FCapacity = 0;
}

TObject* TData::AddObject(TObject* Object) {
  if (!FObjects) return nullptr;
  void* p = Add();
  std::memcpy(p, &Object, sizeof Object);
  return Object;
}

// TData: the framework's one growable array, of object references or of fixed-size records in
// one block of equal power-of-two slots. Callers fill and read records in place through the
// addresses it hands out; an address stays valid only until the next Add, Insert, SetCount,
// Delete, Clear or SetItemSize.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Base of the objects a TData can own: Clear deletes them through this virtual destructor.
class TObject {
 public:
  virtual ~TObject() = default;
};

class TData : public TObject {
 public:
  // Object mode (items are TObject*, owned) until the first SetItemSize. ClearNew: newly
  // allocated slots and inserted items are zero-filled.
  explicit TData(bool ClearNew = true);
  ~TData() override;
  TData(const TData&) = delete;
  TData& operator=(const TData&) = delete;

  // Switches to record mode. A new size clears the array (owned objects are freed first); the
  // current size keeps the items.
  void SetItemSize(std::uint32_t Size);

  // Address of a new last item.
  void* Add() {
    if (FCount < FCapacity && FItemSize != 0) {  // room left: no growth, nothing moves
      std::byte* p = Slot(FCount++);
      if (FClearNew) std::memset(p, 0, FItemSize);
      return p;
    }
    return Insert(FCount);
  }
  // Makes room at Index (growing the array up to Index when it lies beyond the end) and
  // returns the item's address; nullptr for an item size of 0 or a negative Index.
  void* Insert(int Index);
  // Moves the items behind Index one slot down. A record is not finalised, an object not freed.
  void Delete(int Index);
  // Grows the block when Count exceeds the capacity; 0 releases it.
  void SetCount(int Count);
  // Copies one item's bytes from Source over item Index, if that item exists.
  void Replace(int Index, const void* Source);
  // nullptr unless 0 <= Index < Count.
  void* Get(int Index) const;
  void* GetFirst();
  // Advances P by one slot; P becomes nullptr at the end.
  void GetNext(void*& P) {
    ++FIterIndex;
    if (!P) return;
    std::byte* next = static_cast<std::byte*>(P) + FSlotSize;
    P = next >= Slot(FCount) ? nullptr : next;
  }
  void* GetLast() const;
  // Frees the owned objects (object mode) first to last, then the block.
  void Clear();

  // Object mode: the item is a TObject* slot. Both do nothing in record mode.
  TObject* AddObject(TObject* Object);
  TObject* GetObject(int Index) const {
    void* p = FObjects ? Get(Index) : nullptr;
    return p ? *static_cast<TObject**>(p) : nullptr;
  }

  // Record mode, typed: the array moves items as raw bytes, so a record must be trivially
  // copyable; its owner finalises anything it refers to.
  template <class T>
  T* Item(int Index) const {
    static_assert(std::is_trivially_copyable_v<T>, "TData moves items as raw bytes");
    assert(sizeof(T) <= FItemSize);
    return static_cast<T*>(Get(Index));
  }

  int Count() const { return FCount; }
  int Capacity() const { return FCapacity; }
  std::uint32_t ItemSize() const { return FItemSize; }
  std::uint32_t SlotSize() const { return FSlotSize; }
  bool Objects() const { return FObjects; }
  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool Owns) { FOwnsObjects = Owns; }
  bool ClearNew() const { return FClearNew; }
  int IterIndex() const { return FIterIndex; }

 private:
  std::byte* Slot(int Index) const { return FItems + (std::size_t(Index) << FSlotShift); }
  void SetSlotSize();

  bool FObjects = true;
  std::byte* FItems = nullptr;
  bool FClearNew;
  std::uint32_t FItemSize = sizeof(TObject*);
  std::uint8_t FSlotShift = 0;
  std::uint32_t FSlotSize = 0;
  int FCount = 0;
  int FCapacity = 0;
  int FIterIndex = 0;
  bool FOwnsObjects = true;
};

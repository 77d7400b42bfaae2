// CAnyMap: an in-memory hash map from 64-bit keys to 64-bit values (instances), with
// chained buckets, a free list of entry slots, and six virtual hooks through which a
// typed subclass constructs, destroys and compares its own keys and values in the
// 8-byte slots; CMap<K, V> is that typed subclass.
//
// Appending never checks for an existing key: a second entry with the same key goes in
// front of the first and hides it until it is deleted. Positions (0-based) run over the
// live entries in entry order, which is insertion order apart from reused slots.
// Keys are whole 64-bit values; the bucket of key k is k mod the bucket count (a
// negative key: its unsigned value mod the count).
//
// Stored form: u32 count, then each live entry in entry order as its key and its value
// (u64 each, little-endian). The slots are stored as they stand, so only a map of plain
// numbers (the rights maps of users and groups) has a meaningful stored form.
//
// No locks: whoever shares a map between threads serialises access.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "gnx/object.h"
#include "gnx/object_id.h"
#include "gnx/vector.h"

namespace gnx {

class CAnyMap : public CAnyObject {
 public:
  static constexpr uint32_t kDefaultTableSize = 1024;
  // Bytes of one stored entry: key and value.
  static constexpr uint32_t kStoredEntrySize = 16;

  // One entry; m_Live marks a slot that holds a key (it sits in the record's padding).
  struct TEntry {
    int64_t m_Key;
    int64_t m_Instance;
    uint32_t m_Next;  // next entry of the same chain, 0 at the end
    uint32_t m_Live;
  };

  CAnyMap() : CAnyMap(kDefaultTableSize) {}
  explicit CAnyMap(uint32_t tableSize);
  // Destroys every live entry through the hooks of this class (a typed subclass
  // clears itself first).
  ~CAnyMap() override;
  CAnyMap(const CAnyMap&) = delete;
  CAnyMap& operator=(const CAnyMap&) = delete;

  // Empties the map and sets that many empty buckets (0 is taken as 1).
  void SetTableSize(uint32_t buckets);
  uint32_t GetTableSize() const { return m_Table.GetCount(); }
  // Room for that many entries.
  void Reserve(uint32_t entries) { m_Entries.Reserve(entries + 1); }
  uint32_t GetCount() const { return m_Count; }
  bool IsEmpty() const { return m_Count == 0; }
  // Destroys every live entry; the buckets stay, all empty.
  void Clear();

  bool ObjectToBuffer(CStream* stream) override;
  // Replaces the entries with the stored ones (a key stored twice keeps its last
  // value); false, the map emptied, when the stream does not hold the whole form.
  bool ObjectFromBuffer(CStream* stream) override;
  // 4 + 16 per entry.
  uint32_t GetPreferredSize() override;

  // The value of the newest entry with that key; the null value (0) when none.
  const int64_t& DoGetInstance(const int64_t& key) const;
  // Replaces the value of the newest entry with that key (the new value is taken
  // before the old is destroyed), or appends one; under a change guard on the map.
  void DoSetInstance(const int64_t& key, const int64_t& value);
  void DoAppend(const int64_t& key, const int64_t& value);
  // Deletes the newest entry with that key; false when there is none.
  bool DoDelete(const int64_t& key);

  // By position over the live entries; the null key / value when position >= count.
  const int64_t& DoGetKey(uint32_t position) const;
  const int64_t& DoGetInstance(uint32_t position) const;
  // By value: whether a live entry holds it, and the key of the first that does.
  bool IsExist(const int64_t& value) const;
  const int64_t& DoGetKey(const int64_t& value) const;

 protected:
  // --- element hooks, in slot order ---
  virtual void DoCreateKey(int64_t* slot, const int64_t& key);
  virtual void DoDestroyKey(int64_t* slot);
  virtual void DoCreateInstance(int64_t* slot, const int64_t& value);
  virtual void DoDestroyInstance(int64_t* slot);
  virtual bool DoIsEqualKey(const int64_t* slot, const int64_t& key) const;
  virtual bool DoIsEqualInstance(const int64_t* slot, const int64_t& value) const;

  // The entry index of the newest entry with that key, 0 when none.
  uint32_t Find(const int64_t& key) const;

 private:
  uint32_t Bucket(int64_t key) const;
  // A copy of the 8-byte slot at p when p lies in the entry block (which may move).
  const int64_t& Steady(const int64_t& p, int64_t& copy) const;
  // The entry index of the live entry at position, 0 when none.
  uint32_t AtPosition(uint32_t position) const;
  void DestroyEntries();

  int64_t m_NullInstance;
  int64_t m_NullKey;
  CVector<uint32_t> m_Table;
  CVector<uint32_t> m_FreeList;
  CVector<TEntry> m_Entries;
  uint32_t m_Count;
};

// How a typed map's key travels as a 64-bit key: integers and enumerations
// zero-extended from their unsigned form (a 32-bit handle keeps its 32 bits), pointers
// whole, object identifiers as their 64-bit identifier.
template <class K, class = void>
struct TMapKey;

template <class K>
struct TMapKey<K, std::enable_if_t<std::is_integral_v<K> || std::is_enum_v<K>>> {
  static int64_t ToKey(const K& key) {
    using U = std::make_unsigned_t<typename std::conditional_t<std::is_enum_v<K>, std::underlying_type<K>,
                                                      std::type_identity<K>>::type>;
    return static_cast<int64_t>(static_cast<uint64_t>(static_cast<U>(key)));
  }
  static K FromKey(int64_t key) { return static_cast<K>(key); }
};

template <class K>
struct TMapKey<K*, void> {
  static int64_t ToKey(K* key) { return static_cast<int64_t>(reinterpret_cast<uintptr_t>(key)); }
  static K* FromKey(int64_t key) { return reinterpret_cast<K*>(static_cast<uintptr_t>(key)); }
};

template <>
struct TMapKey<CObjectID, void> {
  static int64_t ToKey(const CObjectID& key) { return key.GetID(); }
  static CObjectID FromKey(int64_t key) {
    CObjectID id;
    id.SetID(key);
    return id;
  }
};

// A map from K to V. V lives in the 8-byte value slot: at most 8 bytes, trivially
// relocatable, and all-zero bytes must be its empty value (a number, a raw or counted
// pointer), which is what an absent key answers.
template <class K, class V>
class CMap : public CAnyMap {
  static_assert(sizeof(V) <= sizeof(int64_t) && alignof(V) <= alignof(int64_t),
                "a map value fits the 8-byte slot");

 public:
  CMap() = default;
  explicit CMap(uint32_t tableSize) : CAnyMap(tableSize) {}
  // The values are destroyed here, while the typed hooks still exist.
  ~CMap() override { Clear(); }

  const V& GetAt(const K& key) const { return AsValue(DoGetInstance(Key(key))); }
  void SetAt(const K& key, const V& value) { DoSetInstance(Key(key), Image(value)); }
  void Append(const K& key, const V& value) { DoAppend(Key(key), Image(value)); }
  bool Delete(const K& key) { return DoDelete(Key(key)); }
  bool IsExistKey(const K& key) const { return Find(Key(key)) != 0; }
  K GetKeyAt(uint32_t position) const { return TMapKey<K>::FromKey(DoGetKey(position)); }
  const V& GetValueAt(uint32_t position) const { return AsValue(DoGetInstance(position)); }
  bool IsExistValue(const V& value) const { return IsExist(Image(value)); }
  K GetKeyOf(const V& value) const { return TMapKey<K>::FromKey(DoGetKey(Image(value))); }

 protected:
  void DoCreateInstance(int64_t* slot, const int64_t& value) override {
    new (slot) V(AsValue(value));
  }
  void DoDestroyInstance(int64_t* slot) override { std::launder(reinterpret_cast<V*>(slot))->~V(); }
  bool DoIsEqualInstance(const int64_t* slot, const int64_t& value) const override {
    const V& a = AsValue(*slot);
    const V& b = AsValue(value);
    if constexpr (requires { a == b; }) {
      return a == b;
    } else {
      return std::memcmp(&a, &b, sizeof(V)) == 0;
    }
  }

 private:
  static int64_t Key(const K& key) { return TMapKey<K>::ToKey(key); }
  // The typed value is handed to the untyped members by its address; only the typed
  // hooks read it back.
  static const int64_t& Image(const V& value) { return *reinterpret_cast<const int64_t*>(&value); }
  static const V& AsValue(const int64_t& slot) {
    return *std::launder(reinterpret_cast<const V*>(&slot));
  }
};

}  // namespace gnx

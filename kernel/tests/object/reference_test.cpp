/*
 * Checks the references that objects hold to each other. A reference has one of two forms: a
 * pointer to a live target, or an identifier that the object cache resolves. A strong reference
 * raises the target's pointer count in the first form and its reference count in the second, while
 * a soft one raises neither. Setting a reference, writing it to storage and ToPtr choose or change
 * the form, and the count has to move along with it. The last tests install a cache that issues
 * identifiers, so that targets never stored before can be written.
 */
#include "gnx/reference.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "gnx/array.h"
#include "gnx/reference_cache.h"
#include "gnxsys/exception.h"
#include "object_fixture.h"
#include "platform/utf16.h"

namespace gnx {
namespace {

// Counts the DoInitialize calls on TTarget objects; a test sets it to 0 just before the step it
// measures.
int g_Initialized = 0;

class TTarget : public CAnyObject {
 public:
  void DoInitialize() override { ++g_Initialized; }
  CAnyObject m_Part;
};

// Keeps strong, soft, typed and internal references side by side in one block. Whether that block
// is marked as stored decides which form a reference to an identified target takes.
class THolder : public CAnyObject {
 public:
  CAnyRef m_Strong;
  CAnySoftRef m_Soft;
  CAnyInternalRef m_Internal;
  CRef<TTarget> m_Typed;
  CAnyInternalSoftRef m_InternalSoft;
  CAnyInternalSoftRef m_InternalSoftCopy;
};

// A byte stream with the kernel stream's transfer calls and its mode bits in its own
// local flags.
class TTestStream : public CAnyObject {
 public:
  // The base becomes the stream's own base number. A short internal reference takes it over when
  // read, since its four bytes do not contain one.
  explicit TTestStream(uint16_t flags = 0, uint16_t base = 0) {
    SetLocalFlags(flags);
    GetObjectID()->SetBaseID(base);
  }
  void Write(void* source, uint32_t count) {
    auto* p = static_cast<uint8_t*>(source);
    m_Bytes.insert(m_Bytes.end(), p, p + count);
  }
  // Returns the number of bytes really copied, which is below count once the data runs out. That
  // is how a reader can notice input that is too short.
  uint32_t Read(void* destination, uint32_t count) {
    uint32_t n = 0;
    while (n < count && m_Position < m_Bytes.size()) static_cast<uint8_t*>(destination)[n++] = m_Bytes[m_Position++];
    return n;
  }
  std::vector<uint8_t> m_Bytes;
  size_t m_Position = 0;
};

class ReferenceTest : public testing::KernelTest {
 protected:
  // A target with a stored identity, entered in the cache's instance table.
  TTarget* Identified(uint16_t page, uint16_t block, uint16_t base = 0) {
    auto* t = new TTarget;
    t->GetObjectID()->SetPageID(page);
    t->GetObjectID()->SetBlockID(block);
    t->GetObjectID()->SetBaseID(base);
    // The identifier has to be complete before this call, because the table finds the instance by
    // a key made from it. Once entered, a reference in identifier form can be resolved without any
    // storage.
    m_Cache->EnterInstance(t);
    return t;
  }
};

// The counting rules of assignment and release, for strong and soft references.
TEST_F(ReferenceTest, CountingRulesTable) {
  enum TTargetKind { kIdentified, kPending, kTransient, kEmbedded };
  // Each row names a holder, a target and the expected result. For an identified target, a strong
  // reference in a stored holder takes the identifier form and raises the reference count to 1. In
  // a holder that is not stored it keeps a pointer and raises the pointer count instead.
  struct TCase {
    const char* what;
    bool soft;
    bool holderStored;
    TTargetKind kind;
    bool pointerForm;
    int16_t ptrCount;  // on the counted object
    uint16_t refCount;
    bool becomesPending;
  } cases[] = {
      {"strong, identified, holder stored", false, true, kIdentified, false, 0, 1, false},
      {"strong, identified, holder not stored", false, false, kIdentified, true, 1, 0, false},
      {"strong, pending", false, false, kPending, true, 1, 0, true},
      {"strong, transient", false, true, kTransient, true, 1, 0, true},
      {"strong, embedded", false, false, kEmbedded, true, 1, 0, false},
      {"soft, identified, holder stored", true, true, kIdentified, false, 0, 0, false},
      {"soft, identified, holder not stored", true, false, kIdentified, false, 0, 0, false},
      {"soft, pending", true, false, kPending, true, 0, 0, true},
      {"soft, transient", true, false, kTransient, true, 0, 0, true},
      {"soft, embedded", true, false, kEmbedded, true, 0, 0, true},
  };
  for (const TCase& c : cases) {
    auto* holder = new THolder;
    if (c.holderStored) MarkStored(holder);
    TTarget* owner = c.kind == kIdentified ? Identified(5, 1) : new TTarget;
    CAnyObject* target = c.kind == kEmbedded ? &owner->m_Part : owner;
    if (c.kind == kPending) {
      // A dynamic soft reference makes its target pending without counting it, and the mark
      // outlives the marker. The counts checked below therefore still start at 0.
      CAnyDynamicSoftRef marker;
      marker.SetInstanceDynamic(target);
    }
    // Reset after the marking above, so that just the calls made by DoSetInstance are seen. A
    // target that is already pending must not be initialised a second time.
    g_Initialized = 0;
    CAbstractRef& ref = c.soft ? static_cast<CAbstractRef&>(holder->m_Soft) : holder->m_Strong;
    ref.DoSetInstance(target);
    EXPECT_EQ(ref.IsPointerForm(), c.pointerForm) << c.what;
    EXPECT_EQ(ref.IsSoft(), c.soft) << c.what;
    // The pointer count is read from the owner and the reference count from the target. They
    // differ for an embedded target, where the object at the start of the block carries the
    // pointer count.
    EXPECT_EQ(owner->GetPtrCount(), c.ptrCount) << c.what;
    EXPECT_EQ(target->GetRefCount(), c.refCount) << c.what;
    EXPECT_EQ((target->GetLocalFlags() & CAnyObject::kPending) != 0, c.becomesPending) << c.what;
    // An embedded target is a plain CAnyObject here, whose DoInitialize counts nothing.
    EXPECT_EQ(g_Initialized, c.kind == kTransient ? 1 : 0) << c.what;
    EXPECT_TRUE(ref.IsEqual(target)) << c.what;
    EXPECT_EQ(ref.DoGetInstance(nullptr, false), target) << c.what;

    ref.DoSetInstance(nullptr);  // gives the target up again
    EXPECT_FALSE(ref.IsExist()) << c.what;
    // Softness belongs to the reference and not to its target, so it survives being emptied.
    EXPECT_EQ(ref.IsSoft(), c.soft) << c.what;
    EXPECT_EQ(owner->GetPtrCount(), 0) << c.what;
    EXPECT_EQ(target->GetRefCount(), 0) << c.what;
    delete holder;
    delete owner;
  }
}

// References set together in one block follow the rules of setting each: for every
// kind of target, in a stored holder and in one that is not, the same forms, counts and
// pending marks as SetInstance gives one by one, and what each held before is given up.
TEST_F(ReferenceTest, SettingReferencesOfOneBlockTogetherFollowsTheRulesOfSettingEach) {
  class TSlots : public CAnyObject {
   public:
    CAnyRef m_Refs[5];
  };
  for (const bool stored : {false, true}) {
    // Two equal sets of holder and targets: sides[0] is set slot by slot and serves as the model,
    // and sides[1] is set with one call.
    struct TSide {
      TSlots* holder = new TSlots;
      std::vector<TTarget*> owners;
      std::vector<CAnyObject*> targets;
    } sides[2];
    // Runs on across both sides, so their identified targets get pages 7 and 8 and do not collide
    // in the instance table.
    uint16_t page = 7;
    for (TSide& side : sides) {
      if (stored) MarkStored(side.holder);
      TTarget* old = new TTarget;
      // All five slots start on the same object, which gives it a pointer count of 5. The count
      // must be back at 0 after the new targets are set, including the slot that receives null.
      for (CAnyRef& ref : side.holder->m_Refs) ref.DoSetInstance(old);
      side.owners = {Identified(page++, 1), new TTarget, new TTarget, new TTarget, old};
      CAnyDynamicSoftRef marker;
      marker.SetInstanceDynamic(side.owners[1]);  // pending
      side.targets = {side.owners[0], side.owners[1], side.owners[2], &side.owners[3]->m_Part, nullptr};
    }
    for (int k = 0; k < 5; ++k) sides[0].holder->m_Refs[k].DoSetInstance(sides[0].targets[k]);
    // The second argument is the distance in bytes from one reference to the next, which in an
    // array is the size of one reference.
    m_Cache->SetInstances(&sides[1].holder->m_Refs[0], sizeof(CAnyRef), sides[1].targets.data(), 5);
    const std::string what = stored ? "stored holder" : "holder not stored";
    for (int k = 0; k < 5; ++k) {
      const CAnyRef& one = sides[0].holder->m_Refs[k];
      const CAnyRef& together = sides[1].holder->m_Refs[k];
      EXPECT_EQ(together.IsExist(), one.IsExist()) << what << ", slot " << k;
      EXPECT_EQ(together.IsPointerForm(), one.IsPointerForm()) << what << ", slot " << k;
      EXPECT_TRUE(together.IsEqual(sides[1].targets[k])) << what << ", slot " << k;
      EXPECT_EQ(sides[1].owners[k]->GetPtrCount(), sides[0].owners[k]->GetPtrCount()) << what << ", slot " << k;
      EXPECT_EQ(sides[1].owners[k]->GetRefCount(), sides[0].owners[k]->GetRefCount()) << what << ", slot " << k;
      EXPECT_EQ(sides[1].owners[k]->GetLocalFlags() & CAnyObject::kPending,
                sides[0].owners[k]->GetLocalFlags() & CAnyObject::kPending)
          << what << ", slot " << k;
    }
    EXPECT_EQ(sides[1].owners[4]->GetPtrCount(), 0) << what << ": the old target was given up by every slot";
    for (TSide& side : sides) {
      // The slots are emptied before the owners are deleted, so no reference is left pointing to
      // an object that is gone.
      for (CAnyRef& ref : side.holder->m_Refs) ref.DoSetInstance(nullptr);
      delete side.holder;
      for (TTarget* owner : side.owners) delete owner;
    }
  }
}

// Records holding internal soft references are copied and assigned: the copy stays
// soft (no count on the target, in a stored holder or not) and an empty one copies as
// empty without resolving anything.
TEST_F(ReferenceTest, InternalSoftReferencesCopyAsSoftAndEmptyAsEmpty) {
  for (bool holderStored : {false, true}) {
    for (bool identified : {false, true}) {
      const char* what = identified ? "identified target" : "transient target";
      auto* holder = new THolder;
      if (holderStored) MarkStored(holder);
      TTarget* target = identified ? Identified(5, 1) : new TTarget;
      holder->m_InternalSoft.DoSetInstance(target);
      // Taken after the first reference is set, so any difference found later comes from the
      // copies.
      const int16_t ptrCount = target->GetPtrCount();
      const uint16_t refCount = target->GetRefCount();

      // Copying is tried in two places: by construction into a local reference and by assignment
      // into a member of the holder, whose stored state could influence the form.
      CAnyInternalSoftRef copy(holder->m_InternalSoft);
      holder->m_InternalSoftCopy = holder->m_InternalSoft;
      for (const CAbstractRef* ref : {&copy, &holder->m_InternalSoftCopy}) {
        EXPECT_TRUE(ref->IsSoft()) << what;
        EXPECT_TRUE(ref->IsEqual(target)) << what;
      }
      EXPECT_EQ(target->GetPtrCount(), ptrCount) << what;
      EXPECT_EQ(target->GetRefCount(), refCount) << what;

      const CAnyInternalSoftRef empty;
      CAnyInternalSoftRef emptyCopy(empty);
      EXPECT_FALSE(emptyCopy.IsExist());
      EXPECT_TRUE(emptyCopy.IsSoft());
      // Assigning an empty internal soft reference just empties the destination. The typed strong
      // reference behaves differently and throws when its source is empty.
      EXPECT_NO_THROW(holder->m_InternalSoftCopy = empty) << what;
      EXPECT_FALSE(holder->m_InternalSoftCopy.IsExist()) << what;
      EXPECT_TRUE(holder->m_InternalSoftCopy.IsSoft()) << what;
      EXPECT_EQ(target->GetPtrCount(), ptrCount) << what;
      EXPECT_EQ(target->GetRefCount(), refCount) << what;
      holder->m_InternalSoft.DoSetInstance(nullptr);
      copy.DoSetInstance(nullptr);
      delete holder;
      delete target;
    }
  }
}

TEST_F(ReferenceTest, EmptyTypedReferenceCreatesItsTarget) {
  auto* holder = new THolder;
  g_Initialized = 0;
  // Get on an empty typed reference is not a plain read: it builds a TTarget, initialises it,
  // marks it pending and keeps it in pointer form with a count of 1. The holder is changed by
  // this.
  TTarget* made = holder->m_Typed.Get();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetLocalFlags(), CAnyObject::kOwnBlock | CAnyObject::kPending);
  EXPECT_EQ(made->GetPtrCount(), 1);
  EXPECT_EQ(g_Initialized, 1);
  EXPECT_TRUE(holder->m_Typed.IsPointerForm());
  EXPECT_EQ(holder->m_Typed.Get(), made);  // resolved, not created again
  EXPECT_TRUE(holder->m_Typed == made);

  CRef<TTarget> empty;
  CRef<TTarget> assigned;
  EXPECT_THROW(assigned = empty, gnxsys::CException);  // object_not_found
  // Gives the count back, but with the collector off the object stays allocated and has to be
  // deleted by hand.
  holder->m_Typed = nullptr;
  EXPECT_EQ(made->GetPtrCount(), 0);
  delete made;
  delete holder;
}

// A typed reference whose identifier names an object of another class, or nothing, is
// damage: the kernel raises with the identifier and the classes in its text.
TEST_F(ReferenceTest, TypedReferencesCheckWhatTheyResolveTo) {
  TTarget* target = Identified(8, 9);
  auto* array = new CAnyArray;
  array->GetObjectID()->SetPageID(8);
  array->GetObjectID()->SetBlockID(10);
  m_Cache->EnterInstance(array);
  // Writes the page and block straight into the raw identifier instead of calling DoSetInstance.
  // The target is not counted, and a wrong class shows up when the reference is resolved.
  auto naming = [](CAbstractRef& ref, uint16_t page, uint16_t block) -> CAbstractRef& {
    ref.GetRawID()->SetPageID(page);
    ref.GetRawID()->SetBlockID(block);
    return ref;
  };
  // Returns the text of the exception, or a fixed sentence if there was none, so a failed search
  // prints something readable.
  auto raised = [](const std::function<void()>& use) {
    try {
      use();
    } catch (const gnxsys::CException& e) {
      return platform::ToUtf8(e.GetText());
    }
    return std::string("nothing raised");
  };
  CRef<TTarget> right;
  CRef<CAnyObject> any;
  // A base class of the object's real class is accepted: a CAnyObject reference resolves to the
  // TTarget and a CAnyCollection one to the array.
  CRef<CAnyCollection> base;
  naming(right, 8, 9), naming(any, 8, 9), naming(base, 8, 10);
  EXPECT_EQ(right.Get(), target);
  EXPECT_EQ(any.Get(), target);
  EXPECT_EQ(base.Get(), array);

  CRef<THolder> wrong;
  CSoftRef<THolder> wrongSoft;
  CRef<TTarget> wrongArray;
  naming(wrong, 8, 9), naming(wrongSoft, 8, 9), naming(wrongArray, 8, 10);
  for (const std::string& text : {raised([&] { wrong.Get(); }), raised([&] { wrongSoft.Get(); })}) {
    EXPECT_NE(text.find("page 8, block 9"), std::string::npos) << text;
    EXPECT_NE(text.find("TTarget where a gnx::(anonymous namespace)::THolder"), std::string::npos) << text;
  }
  EXPECT_NE(raised([&] { wrongArray.Get(); }).find("names a gnx::CAnyArray"), std::string::npos);
  CRef<CArray<TTarget>> typedArray;  // a bare untyped array is not the typed one
  naming(typedArray, 8, 10);
  EXPECT_NE(raised([&] { typedArray.Get(); }).find("names a gnx::CAnyArray"), std::string::npos);

  // A kept identifier that resolves to nothing: null from Get, a raise from ->.
  CRef<TTarget> nothing;
  naming(nothing, 77, 3);
  // The reference has an identifier and is therefore not empty, so Get returns null and does not
  // create a new target as it would for an empty one.
  EXPECT_EQ(nothing.Get(), nullptr);
  const std::string text = raised([&] { nothing->DoInitialize(); });
  EXPECT_NE(text.find("page 77, block 3 (a gnx::(anonymous namespace)::TTarget) resolves to nothing"), std::string::npos)
      << text;
  delete target;
  delete array;
}

TEST_F(ReferenceTest, EqualityWithObjectsAndReferences) {
  CAnyRef empty, other;
  EXPECT_TRUE(empty.IsEqual(static_cast<const CAnyObject*>(nullptr)));
  EXPECT_TRUE(empty.IsEqual(other));
  TTarget* a = Identified(9, 2, 1);
  auto* storedHolder = new THolder;
  MarkStored(storedHolder);
  auto* plainHolder = new THolder;
  storedHolder->m_Strong.DoSetInstance(a);  // identifier form
  plainHolder->m_Strong.DoSetInstance(a);   // pointer form
  EXPECT_FALSE(storedHolder->m_Strong.IsEqual(static_cast<const CAnyObject*>(nullptr)));
  EXPECT_TRUE(storedHolder->m_Strong.IsEqual(a));
  EXPECT_TRUE(plainHolder->m_Strong.IsEqual(a));
  // Equality depends on the target and not on the form, so an identifier and a pointer to the same
  // object compare as equal.
  EXPECT_TRUE(storedHolder->m_Strong.IsEqual(plainHolder->m_Strong));
  EXPECT_FALSE(storedHolder->m_Strong.IsEqual(empty));
  EXPECT_TRUE(storedHolder->m_Strong.IsLoaded());
  delete storedHolder;  // a stored holder's identifier form changes no count
  delete plainHolder;
  // The pointer count raised by plainHolder has been given back, while the reference count of 1
  // from the stored holder stays.
  EXPECT_EQ(a->GetPtrCount(), 0);
  EXPECT_EQ(a->GetRefCount(), 1);
  delete a;
}

TEST_F(ReferenceTest, StrongPointerFormWrittenToStorageMovesTheCount) {
  TTarget* target = Identified(0x1234, 0x0056, 0x0002);
  auto* holder = new THolder;  // not stored: the reference takes the pointer form
  holder->m_Strong.DoSetInstance(target);
  ASSERT_TRUE(holder->m_Strong.IsPointerForm());
  ASSERT_EQ(target->GetPtrCount(), 1);

  TTestStream storage(CAnyObject::kStorageStream);
  // Writing to storage changes the reference itself: it takes the identifier form, raises the
  // reference count to 1 and gives up its pointer count.
  EXPECT_TRUE(holder->m_Strong.ObjectToBuffer(&storage));
  EXPECT_EQ(target->GetRefCount(), 1);
  EXPECT_EQ(target->GetPtrCount(), 0);
  EXPECT_FALSE(holder->m_Strong.IsPointerForm());
  // Four 16-bit words, each with its low byte first: page 0x1234, block 0x0056, base 0x0002 and
  // then the flags.
  EXPECT_EQ(storage.m_Bytes, (std::vector<uint8_t>{0x34, 0x12, 0x56, 0x00, 0x02, 0x00, 0x02, 0x00}));

  // A soft reference reads those bytes back and stays soft; nothing is counted.
  CAnySoftRef soft;
  storage.m_Position = 0;
  EXPECT_TRUE(soft.ObjectFromBuffer(&storage));
  EXPECT_TRUE(soft.IsSoft());
  EXPECT_EQ(soft.GetObjectID().GetID(), (int64_t(2) << 32) | (0x1234 << 16) | 0x56);
  EXPECT_EQ(target->GetRefCount(), 1);
  holder->m_Strong.GetRawID()->Clear();  // the stored count stays with the target
  delete holder;
  delete target;
}

TEST_F(ReferenceTest, InternalFormGoldenBytes) {
  TTarget* target = Identified(0x0102, 0x0FFF, 3);
  target->SetLocalFlags(CAnyObject::kEncoded | CAnyObject::kUserDefined);
  auto* holder = new THolder;
  MarkStored(holder);
  holder->m_Internal.DoSetInstance(target);
  ASSERT_FALSE(holder->m_Internal.IsPointerForm());

  TTestStream storage(CAnyObject::kStorageStream);
  holder->m_Internal.ObjectToBuffer(&storage);
  // The short form is the page followed by one word, with the block in its low 12 bits and flags
  // in the upper four. Block 0x0FFF with flag bits 0x9 gives 0x9FFF, written as FF 9F. The
  // target's base of 3 is not written.
  EXPECT_EQ(storage.m_Bytes, (std::vector<uint8_t>{0x02, 0x01, 0xFF, 0x9F}));

  TTestStream full(CAnyObject::kStorageStream | CAnyObject::kFullInternalRefs);
  holder->m_Internal.ObjectToBuffer(&full);
  // The full form takes eight bytes. The block word is now a plain 0x0FFF, followed by the base 3
  // and a flags word of its own.
  EXPECT_EQ(full.m_Bytes, (std::vector<uint8_t>{0x02, 0x01, 0xFF, 0x0F, 0x03, 0x00, 0x86, 0x00}));

  TTestStream page(CAnyObject::kStorageStream, 7);
  // The second word is 0xBFFF, so the block is 0x0FFF and the three bits set in 0xB become three
  // flags. The soft flag comes from the reference that reads, and the base 7 comes from the
  // stream.
  page.m_Bytes = {0x02, 0x01, 0xFF, 0xBF};
  CAnyInternalSoftRef back;
  EXPECT_TRUE(back.ObjectFromBuffer(&page));
  EXPECT_EQ(back.GetObjectID().GetPageID(), 0x0102);
  EXPECT_EQ(back.GetObjectID().GetBlockID(), 0x0FFF);
  EXPECT_EQ(back.GetObjectID().GetBaseID(), 7);
  EXPECT_EQ(back.GetObjectID().GetFlags(),
            CAnyObject::kEncoded | CAnyObject::kStorageStream | CAnyObject::kUserDefined | CAbstractRef::kSoft);
  holder->m_Internal.DoSetInstance(nullptr);
  EXPECT_EQ(target->GetRefCount(), 0);
  delete holder;
  delete target;
}

// Stored bytes are outside input: short, garbage or pointer-form bytes are refused
// and leave an empty reference, never an address taken from the file.
TEST_F(ReferenceTest, StoredBytesAreCheckedWhenRead) {
  // A full reference needs eight bytes, so each of these lengths is too short for it. An internal
  // one needs four, so of 0, 1, 3 and 7 just the last is enough.
  for (size_t n : {0u, 1u, 3u, 7u}) {
    TTestStream s(CAnyObject::kStorageStream);
    s.m_Bytes.assign(n, 0x11);
    CAnyRef r;
    EXPECT_FALSE(r.ObjectFromBuffer(&s)) << n;
    EXPECT_FALSE(r.IsExist()) << n;
    CAnyInternalRef i;
    // The read before may have used up bytes, so the second reader starts again from the
    // beginning.
    s.m_Position = 0;
    EXPECT_EQ(i.ObjectFromBuffer(&s), n >= 4) << n;
  }
  // The fixed seed repeats the same bytes in each run, so a failing round can be reproduced.
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    TTestStream s(CAnyObject::kStorageStream);
    for (int k = 0; k < 8; ++k) s.m_Bytes.push_back(static_cast<uint8_t>(rng()));
    // Byte 6 is the low byte of the flags word, so every odd round carries the pointer-form bit
    // and must be refused. In even rounds the bits are left as generated, so whether the read
    // succeeds is not checked there.
    if (round % 2) s.m_Bytes[6] |= 0x40;  // pointer form
    CAnySoftRef r;  // soft: nothing to count on a garbage target
    bool ok = r.ObjectFromBuffer(&s);
    EXPECT_FALSE(r.IsPointerForm());
    EXPECT_TRUE(r.IsSoft());
    if (round % 2) {
      EXPECT_FALSE(ok);
    }
  }
}

TEST_F(ReferenceTest, CopyStreamRebindsWithCounting) {
  auto* target = new TTarget;
  auto* from = new THolder;
  auto* to = new THolder;
  from->m_Strong.DoSetInstance(target);
  ASSERT_EQ(target->GetPtrCount(), 1);
  // Without kStorageStream the bytes are a copy within memory, so even a target that has no
  // identifier is reached again from them. The reference that reads adds its own count, which
  // takes the pointer count from 1 to 2.
  TTestStream copy(CAnyObject::kFullInternalRefs);
  from->m_Strong.ObjectToBuffer(&copy);
  EXPECT_TRUE(to->m_Strong.ObjectFromBuffer(&copy));
  EXPECT_TRUE(to->m_Strong.IsEqual(target));
  EXPECT_EQ(target->GetPtrCount(), 2);
  delete from;
  delete to;
  EXPECT_EQ(target->GetPtrCount(), 0);
  delete target;
}

TEST_F(ReferenceTest, ToPtrTurnsTheLastStoredReferenceIntoAPointer) {
  TTarget* target = Identified(4, 4);
  auto* holder = new THolder;
  MarkStored(holder);
  holder->m_Strong.DoSetInstance(target);
  ASSERT_EQ(target->GetRefCount(), 1);
  // The reference count falls from 1 to 0 in ToPtr, and the target is then reported to the current
  // transaction as dropped. The transaction therefore has to be current during that call.
  testing::FakeTransaction current(2);
  m_Directory.Begin(&current);
  holder->m_Strong.ToPtr();
  m_Directory.End();
  EXPECT_EQ(holder->m_Strong.GetObjectID().GetFlags(), CAbstractRef::kPointerForm);
  EXPECT_EQ(holder->m_Strong.GetPointerTarget(), target);
  EXPECT_EQ(target->GetRefCount(), 0);
  EXPECT_EQ(target->GetPtrCount(), 1);
  ASSERT_EQ(current.m_Dropped.size(), 1u);
  EXPECT_EQ(current.m_Dropped[0], target);
  delete holder;  // stored holder, pointer form: the count goes back
  EXPECT_EQ(target->GetPtrCount(), 0);
  delete target;
}

TEST_F(ReferenceTest, ReleaseWithTheCollectorOnDeletesTheTarget) {
  auto* holder = new THolder;
  auto* target = new TTarget;
  holder->m_Strong.DoSetInstance(target);
  // The address is kept so that the heap can be asked about it once the object is gone.
  void* spot = target;
  SetCollecting(true);
  // The holder's reference is the last one to the target, so with the collector on, deleting the
  // holder deletes the target as well.
  delete holder;
  SetCollecting(false);
  EXPECT_FALSE(Heap()->IsValidObject(spot));
}

TEST_F(ReferenceTest, FreedInstancesLeaveTheInstanceTable) {
  TTarget* target = Identified(8, 8);
  // Taken before the delete, because the key is computed from the target's own identifier.
  int64_t key = target->GetObjectID()->GetHashID();
  EXPECT_EQ(m_Cache->FindInstance(key), target);
  delete target;
  EXPECT_EQ(m_Cache->FindInstance(key), nullptr);
}

}  // namespace
}  // namespace gnx

namespace gnx {
namespace {

// An object cache whose page cache hands out identifiers page by page.
class TIssuingCache : public CSmallObjectCache {
 protected:
  // Gives each object a page of its own. The counter is raised before use, so the first identifier
  // is page 0x41, block 1, in the base the caller asks for.
  bool DoCreateObjectID(CAnyObject*, uint16_t base, CObjectID& id) override {
    id.SetPageID(++m_NextPage);
    id.SetBlockID(1);
    id.SetBaseID(base);
    return true;
  }
  uint16_t m_NextPage = 0x40;
};

class IssuingTest : public testing::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    // A failed assertion leaves SetUp here, so a cache that did not initialise is not installed in
    // the kernel state.
    ASSERT_TRUE(m_Issuing.Initialize(1 << 20));
    g_KernelState->m_ObjectCache = &m_Issuing;
  }
  void TearDown() override {
    // Put back before the base fixture tears down, so that it works with its own cache and the
    // kernel state no longer points to m_Issuing, which ends with this fixture.
    g_KernelState->m_ObjectCache = m_Cache;
    KernelTest::TearDown();
  }
  TIssuingCache m_Issuing;
};

TEST_F(IssuingTest, PendingTargetGetsItsIdentifierWhenWritten) {
  auto* holder = new THolder;
  holder->GetObjectID()->SetBaseID(3);
  auto* target = new TTarget;
  holder->m_Strong.DoSetInstance(target);
  ASSERT_TRUE(target->GetLocalFlags() & CAnyObject::kPending);
  ASSERT_EQ(target->GetPtrCount(), 1);

  TTestStream storage(CAnyObject::kStorageStream);
  // A target needs an identifier before it can be named in storage, so the write obtains one. The
  // target stops being pending, its block is marked as stored, it enters the instance table, and
  // the count moves from the pointer count to the reference count.
  holder->m_Strong.ObjectToBuffer(&storage);
  EXPECT_FALSE(target->GetLocalFlags() & CAnyObject::kPending);
  EXPECT_EQ(target->GetObjectID()->GetPageID(), 0x41);
  EXPECT_EQ(target->GetObjectID()->GetBaseID(), 3);  // the holder's database
  EXPECT_TRUE(m_Issuing.GetBlockFlags(target) & CHeap::kStored);
  EXPECT_EQ(m_Issuing.FindInstance(target->GetObjectID()->GetHashID()), target);
  EXPECT_EQ(target->GetRefCount(), 1);
  EXPECT_EQ(target->GetPtrCount(), 0);
  // Byte 0 is the low byte of page 0x41, and byte 4 is the low byte of the base taken from the
  // holder.
  EXPECT_EQ(storage.m_Bytes[0], 0x41);
  EXPECT_EQ(storage.m_Bytes[4], 3);
  // Empties the reference without going through DoSetInstance, so deleting the holder has no
  // target left to release.
  holder->m_Strong.GetRawID()->Clear();
  delete holder;
  delete target;
}

TEST_F(IssuingTest, ReservedIdentifierIsClearedByTheFirstWrite) {
  auto* target = new TTarget;
  // Reserving gives the target an identifier without making it pending. It can therefore be
  // entered in the table and referenced by identifier before it is first written.
  target->ReserveObjectID(5);
  EXPECT_EQ(target->GetLocalFlags(), CAnyObject::kOwnBlock | CAnyObject::kReservedID);
  EXPECT_EQ(target->GetObjectID()->GetBaseID(), 5);
  m_Issuing.EnterInstance(target);

  auto* holder = new THolder;
  MarkStored(holder);
  holder->m_Strong.DoSetInstance(target);  // identifier form, carrying 0x0008
  EXPECT_EQ(target->GetRefCount(), 1);
  EXPECT_TRUE(holder->m_Strong.GetObjectID().GetFlags() & CAbstractRef::kReserved);
  TTestStream storage(CAnyObject::kStorageStream);
  // The first write ends the reservation in two places, on the target and in the flags that the
  // reference copied when it was set.
  holder->m_Strong.ObjectToBuffer(&storage);
  EXPECT_FALSE(target->GetLocalFlags() & CAnyObject::kReservedID);
  EXPECT_FALSE(holder->m_Strong.GetObjectID().GetFlags() & CAbstractRef::kReserved);
  EXPECT_EQ(target->GetRefCount(), 1);  // no second count for the full form
  holder->m_Strong.DoSetInstance(nullptr);
  EXPECT_EQ(target->GetRefCount(), 0);
  delete holder;
  delete target;
}

}  // namespace
}  // namespace gnx

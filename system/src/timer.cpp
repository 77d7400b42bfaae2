/*
 * Runs periodic callbacks for observers on top of SetTimer without a window. Run starts a timer
 * and files its id with the observer in a hash table; CallbackProc looks the id up on each tick
 * and passes on the milliseconds since the previous one. Stop and IsRun go the other way, from
 * observer to id. The table is shared by all of them and has no lock, so calls must not overlap.
 */
#include "gnxsys/timer.h"

#include "gnxsys/exception.h"
#include "platform/clock.h"
#include "platform/timers.h"

namespace gnxsys {
namespace {

constexpr uint32_t kBuckets = 256;

// One pair per running timer. A bucket (timer id modulo 256) holds one pair inline
// and chains the others.
struct TPair {
  TPair* next = nullptr;
  uint32_t id = 0;  // 0: an empty inline pair
  uint32_t last_tick = 0;
  CTimeObserver* observer = nullptr;
};

TPair g_table[kBuckets];

TPair* FindPair(uint32_t id) {
  for (TPair* p = &g_table[id % kBuckets]; p != nullptr; p = p->next)
    if (p->id == id && id != 0) return p;
  return nullptr;
}

// Scans every bucket, since the table is keyed by id and not by observer. Zero can mean "none"
// because SetTimer returns 0 only on failure.
uint32_t FindTimer(CTimeObserver* observer) {
  for (TPair& bucket : g_table)
    for (TPair* p = &bucket; p != nullptr; p = p->next)
      if (p->id != 0 && p->observer == observer) return p->id;
  return 0;
}

void AddPair(uint32_t id, CTimeObserver* observer, uint32_t now) {
  TPair& head = g_table[id % kBuckets];
  if (head.id == 0) {
    head.id = id;
    head.last_tick = now;
    head.observer = observer;
    return;
  }
  TPair* node = new TPair{head.next, id, now, observer};
  head.next = node;
}

void RemovePair(uint32_t id, CTimeObserver* observer) {
  TPair& head = g_table[id % kBuckets];
  if (head.id == id) {
    if (head.observer != observer) CException::ShowMessage(u"Internal error", u"gnxsys::CTimer::RemovePair");
    // The head lies in the table itself and cannot be freed, so the first chained pair is copied
    // into it and that node is deleted.
    if (TPair* first = head.next) {
      head = *first;
      delete first;
    } else {
      head = TPair{};
    }
    return;
  }
  for (TPair** link = &head.next; *link != nullptr; link = &(*link)->next) {
    if ((*link)->id != id) continue;
    if ((*link)->observer != observer) CException::ShowMessage(u"Internal error", u"gnxsys::CTimer::RemovePair");
    TPair* node = *link;
    *link = node->next;
    delete node;
    return;
  }
}

void CallbackProc(HWND, UINT, UINT_PTR id, DWORD time) {
  TPair* pair = FindPair(static_cast<uint32_t>(id));
  if (pair == nullptr) {
    CException::ShowMessage(u"Internal error", u"gnxsys::CTimer::CallbackProc");
    return;
  }
  // The pair is brought up to date before the observer runs: OnTimer may stop this
  // timer, which frees or moves the pair.
  const uint32_t elapsed = time - pair->last_tick;
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 32.
  pair->last_tick = time;
  pair->observer->OnTimer(elapsed);
}

}  // namespace

bool CTimer::Run(CTimeObserver* observer, uint32_t milliseconds) {
  // An observer has at most one timer; a second Run keeps the first period.
  if (FindTimer(observer) != 0) return true;
  const UINT_PTR id = SetTimer(0, 0, milliseconds, &CallbackProc);
  if (id == 0) return false;
  AddPair(static_cast<uint32_t>(id), observer, GetTickCount());
  return true;
}

void CTimer::Stop(CTimeObserver* observer) {
  const uint32_t id = FindTimer(observer);
  if (id != 0 && KillTimer(0, id)) RemovePair(id, observer);
}

bool CTimer::IsRun(CTimeObserver* observer) { return FindTimer(observer) != 0; }

}  // namespace gnxsys

// CSampleAverage: smooths a stream of samples. It keeps the last m_Capacity samples in
// a ring and blends the ring's mean half and half with its previous result. Two forms:
// CSampleAverage<int32_t> (whole-number divisions, truncating toward zero) and
// CSampleAverage<double>.
//
// It holds a kernel buffer, so it lives where kernel objects live (inside a kernel
// object, on the stack). One thread at a time.
#pragma once

#include <cstdint>
#include <type_traits>

#include "gnx/buffer.h"

namespace qrl {

template <class T>
class CSampleAverage {
  static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, double>);

 public:
  // REQUIRES: capacity > 0.
  explicit CSampleAverage(int32_t capacity) : m_Capacity(capacity > 0 ? capacity : 1) {}

  // Value 0 and an empty ring.
  void Reset() {
    m_Value = m_Before = 0;
    m_Next = 0;
    m_Samples.Clear();
  }

  // Puts x in the ring (over the oldest sample once the ring is full) and returns the
  // new value: the ring's mean for the first sample, else (mean + value) / 2.
  T Add(T x) {
    const bool hadSamples = m_Samples.GetCount() > 0;
    m_Before = m_Value;
    if (static_cast<int32_t>(m_Samples.GetCount()) >= m_Capacity) {
      m_Samples[static_cast<uint32_t>(m_Next)] = x;
      ++m_Next;
    } else {
      m_Samples.Append(x);
    }
    m_Next %= m_Capacity;
    const T mean = Mean();
    m_Value = hadSamples ? Half(mean, m_Value) : mean;
    return m_Value;
  }

  // The last sample taken back and x put in its place, with the value Add(x) would
  // have given instead of it: the same moment told again is still one sample.
  T ReplaceLast(T x) {
    const uint32_t count = m_Samples.GetCount();
    if (count == 0) return Add(x);
    const uint32_t last = static_cast<int32_t>(count) < m_Capacity
                              ? count - 1
                              : static_cast<uint32_t>((m_Next + m_Capacity - 1) % m_Capacity);
    m_Samples[last] = x;
    const T mean = Mean();
    m_Value = count > 1 ? Half(mean, m_Before) : mean;
    return m_Value;
  }

  T GetValue() const { return m_Value; }

  // The value with fewer than two samples; else (mean + value) / 2.
  T GetEstimate() const {
    if (m_Samples.GetCount() < 2) return m_Value;
    return Half(Mean(), m_Value);
  }

 private:
  // Whole-number sums are taken in 64 bits, so no sum of 32-bit samples overflows;
  // the results fit 32 bits again.
  using TSum = std::conditional_t<std::is_same_v<T, int32_t>, int64_t, double>;

  T Mean() const {
    const uint32_t count = m_Samples.GetCount();
    TSum sum = 0;
    for (uint32_t i = 0; i < count; ++i) sum += m_Samples[i];
    return static_cast<T>(sum / static_cast<TSum>(count));
  }

  static T Half(T a, T b) {
    if constexpr (std::is_same_v<T, int32_t>)
      return static_cast<T>((static_cast<int64_t>(a) + b) / 2);
    else
      return (a + b) / 2.0;
  }

  T m_Value = 0;
  T m_Before = 0;  // the value before the last Add
  int32_t m_Capacity;
  int32_t m_Next = 0;
  gnx::CBuffer<T> m_Samples;
};

}  // namespace qrl

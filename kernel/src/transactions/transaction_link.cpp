/*
 * Keeps one directory pointer for the whole process in an atomic; setting it swaps it and returns
 * the previous one.
 */
#include "gnx/transaction_link.h"

#include <atomic>

namespace gnx {
namespace {
std::atomic<ITransactionDirectory*> g_Directory{nullptr};
}  // namespace

ITransactionDirectory* SetTransactionDirectory(ITransactionDirectory* directory) {
  return g_Directory.exchange(directory);
}

ITransactionDirectory* GetTransactionDirectory() { return g_Directory.load(); }

}  // namespace gnx

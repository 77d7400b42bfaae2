// The kernel's text languages on their hot paths: MatchNameByMask against glibc's
// fnmatch on the same names and masks (the run ends with the time ratio), and the
// tokenizer's words per second on a long text.
#include <benchmark/benchmark.h>
#include <fnmatch.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "gnx/client.h"
#include "gnx/kernel_state.h"
#include "gnx/language.h"
#include "gnx/query.h"
#include "gnx/regex.h"
#include "gnx/small_object_cache.h"
#include "gnxsys/info.h"
#include "gnxsys/thread.h"
#include "ratio_report.h"

namespace {

// 4,096 pairs of names (8-40 letters) and masks with stars and question marks, both
// in the 8-bit form fnmatch reads and the UTF-16 form the kernel reads.
struct MaskPairs {
  std::vector<std::string> names, masks;
  std::vector<std::u16string> wideNames, wideMasks;
  MaskPairs() {
    std::mt19937 rng(7);
    for (int i = 0; i < 4096; ++i) {
      std::string name, mask;
      for (int n = 8 + static_cast<int>(rng() % 33); n > 0; --n) name += static_cast<char>('a' + rng() % 4);
      for (int n = 2 + static_cast<int>(rng() % 8); n > 0; --n) {
        unsigned pick = rng() % 6;
        mask += pick == 0 ? '*' : pick == 1 ? '?' : static_cast<char>('a' + rng() % 4);
      }
      names.push_back(name);
      masks.push_back(mask);
      wideNames.emplace_back(name.begin(), name.end());
      wideMasks.emplace_back(mask.begin(), mask.end());
    }
  }
};
const MaskPairs& ThePairs() {
  static MaskPairs p;
  return p;
}

void BM_Mask_MatchNameByMask(benchmark::State& state) {
  const MaskPairs& p = ThePairs();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gnx::CGNXRegEx::MatchNameByMask(p.wideNames[i].c_str(), p.wideMasks[i].c_str()));
    i = (i + 1) & 4095;
  }
}
BENCHMARK(BM_Mask_MatchNameByMask);

void BM_Mask_Fnmatch(benchmark::State& state) {
  const MaskPairs& p = ThePairs();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fnmatch(p.masks[i].c_str(), p.names[i].c_str(), FNM_NOESCAPE));
    i = (i + 1) & 4095;
  }
}
BENCHMARK(BM_Mask_Fnmatch);

// A kernel heap for the query and the language, as the program's start-up makes one.
struct BenchKernel {
  gnxsys::CInfo info;
  gnx::CClient client;
  gnx::CSmallObjectCache* cache = nullptr;
  BenchKernel() {
    gnxsys::CThread::DefineStackBase();
    gnx::internal::InstallProcessClient(&client);
    cache = new gnx::CSmallObjectCache;
    cache->Initialize(256u << 20);
    gnx::g_KernelState->m_ObjectCache = cache;
  }
};

// A language with one rule and C-like lexical rules: "//" line comments, "/* */" block
// comments; strings in double quotes as by default.
class BenchLanguage : public gnx::CAnyLanguage {
 public:
  void Cut(gnx::CQuery* query) { Tokenize(query, nullptr, 0, 0); }

 protected:
  void DoPrepare() override { AddCommand(gnx::CString(u""), gnx::CString(u"x"), nullptr, false); }
  bool IsLineComment(const char16_t* at, int32_t& length) override {
    length = 2;
    return at[0] == u'/' && at[1] == u'/';
  }
  bool IsBeginComment(const char16_t* at, int32_t& length) override {
    length = 2;
    return at[0] == u'/' && at[1] == u'*';
  }
  bool IsEndComment(const char16_t* at, int32_t& length) override {
    length = 2;
    return at[0] == u'*' && at[1] == u'/';
  }
};

// About a megabyte of descriptor-like text: names, numbers, symbols, strings, comments.
std::u16string LongText() {
  const char16_t* pieces[] = {u"class ", u"CName_12 ", u"{ ", u"} ", u"= ", u"\"a string\" ", u"12345 ",
                              u"// a comment\n", u"/* block */ ", u"field; ", u"\n", u"<tag>", u"</tag> "};
  std::mt19937 rng(11);
  std::u16string text;
  while (text.size() < (1u << 19)) text += pieces[rng() % 13];
  return text;
}

void BM_Tokenize(benchmark::State& state) {
  static BenchKernel kernel;
  static const std::u16string text = LongText();
  BenchLanguage language;
  gnx::CQuery query(text.c_str(), false);
  int64_t words = 0;
  for (auto _ : state) {
    language.Cut(&query);
    words += query.GetWordCount();
  }
  state.SetItemsProcessed(words);  // words per second
}
BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(
      argc, argv, {{"wildcard match: MatchNameByMask / fnmatch", "BM_Mask_MatchNameByMask", "BM_Mask_Fnmatch"}});
}

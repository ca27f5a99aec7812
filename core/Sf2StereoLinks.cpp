// The stereo-pair check: which samples form left/right pairs, and repair of
// links that are missing or wrong.
#include <cctype>

#include "Sf2Edit.h"
#include "Sf2Retired.h"

namespace zanit {

namespace {

std::string Lower(const std::string& s) {
  std::string r = s;
  // tolower takes an int in unsigned char range or EOF, so a negative char from a non-ASCII name
  // must be cast first.
  for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

bool IsStereoType(uint16_t t) { return t == stLeft || t == stRight; }

// `changed` gathers over all Link calls, so CheckStereoLinks can call Touch once at the end. With
// `lookOnly` set, NameTest still answers but the document stays as it is.
struct TChecker {
  TSf2Riff* doc;
  bool changed = false;
  bool lookOnly = false;  // tells which pair the names make, links nothing

  void Link(RSampleData* a, RSampleData* b, uint16_t typeA, uint16_t typeB) {
    if (lookOnly) return;
    if (LetGoOfOldPartners(doc, a, b)) changed = true;
    // Compared before the assignments below, so a pair that is already right marks nothing as
    // changed.
    if (a->SampleLink != b || b->SampleLink != a || a->SampleType != typeA || b->SampleType != typeB) {
      changed = true;
      a->Changed = b->Changed = true;
    }
    a->SampleLink = b;
    b->SampleLink = a;
    a->SampleType = typeA;
    b->SampleType = typeB;
  }

  // One instrument that plays both samples over the same key range.
  bool SplitTest(const RSampleData* a, const RSampleData* b) const {
    for (auto& i : doc->AllInsts) {
      const RInstGenList* za = nullptr;
      const RInstGenList* zb = nullptr;
      for (size_t s = 1; s < i->SplitIGENs.size(); ++s) {
        const RInstGenList& z = i->SplitIGENs[s];
        if (!za && z.Sample == a) za = &z;
        if (!zb && z.Sample == b) zb = &z;
      }
      if (!za || !zb) continue;
      auto range = [](const RInstGenList* z) {
        return z->Gens[gKeyRange].Defined ? z->Gens[gKeyRange].Amount : kFullRange;
      };
      if (range(za) == range(zb)) return true;
    }
    return false;
  }

  // Links the two when their names mark them as a pair.
  bool NameTest(RSampleData* a, RSampleData* b) {
    const std::string x = Lower(a->SName), y = Lower(b->SName);
    if (x.size() != y.size()) return false;
    // Equal names say nothing about sides, so a shared key range must confirm the pair. Types that
    // are already opposite are kept; otherwise `a` becomes left.
    if (x == y) {
      if (!SplitTest(a, b)) return false;
      const bool opposite = IsStereoType(a->SampleType) && IsStereoType(b->SampleType) &&
                            a->SampleType != b->SampleType;
      if (opposite)
        Link(a, b, a->SampleType, b->SampleType);
      else
        Link(a, b, stLeft, stRight);
      return true;
    }
    size_t diffs = 0, at = 0;
    for (size_t k = 0; k < x.size(); ++k)
      if (x[k] != y[k]) {
        ++diffs;
        at = k;
      }
    if (diffs != 1) return false;
    if (x[at] == 'l' && y[at] == 'r') {
      Link(a, b, stLeft, stRight);
      return true;
    }
    if (x[at] == 'r' && y[at] == 'l') {
      Link(a, b, stRight, stLeft);
      return true;
    }
    return false;
  }
};

}  // namespace

RSampleData* FindStereoPartner(TSf2Riff* doc, RSampleData* SD) {
  if (!doc || !SD || doc->IndexOfSample(SD) < 0 || IsRomType(SD->SampleType)) return nullptr;
  TChecker ck{doc};
  ck.lookOnly = true;
  // The first match in list order wins.
  for (auto& cand : doc->AllSamples) {
    RSampleData* b = cand.get();
    if (b == SD || b->SampleRate != SD->SampleRate || IsRomType(b->SampleType)) continue;
    if (ck.NameTest(SD, b)) return b;
  }
  return nullptr;
}

// Count is the number of pairs the search finds, not those whose existing link held. With SD
// given, it is -1 when the search finds no partner, and the result is false.
bool CheckStereoLinks(TSf2Riff* doc, RSampleData* SD, int& Count, std::vector<std::string>* FoundList,
                      TSampleNameList* NotFoundList) {
  Count = 0;
  if (!doc || doc->AllSamples.size() <= 2) return true;
  if (SD && doc->IndexOfSample(SD) < 0) return false;
  TChecker ck{doc};
  const size_t n = doc->AllSamples.size();
  std::vector<char> done(n, 0);
  std::vector<RSampleData*> work;
  bool missing = false;
  auto pos = [&](const RSampleData* s) { return static_cast<size_t>(s->Indx); };

  // `pos` indexes `done` by Indx, so Indx must equal the list position before its first use.
  RenumberSamples(*doc);
  if (SD) {
    if (SD->SampleLink && SD->SampleLink != SD && ck.NameTest(SD, SD->SampleLink)) {
      if (ck.changed) Touch(doc);
      return true;
    }
    work.push_back(SD);
    missing = true;
  } else {
    for (size_t i = 0; i < n; ++i) {
      RSampleData* s = doc->AllSamples[i].get();
      work.push_back(s);
      if (done[i] || !IsStereoType(s->SampleType)) continue;
      RSampleData* p = s->SampleLink;
      // Membership is tested first because the name test reads `p` and `pos(p)` indexes `done`.
      // Shared splits are enough to keep an existing link, whereas the search below goes by
      // NameTest alone.
      if (p && p != s && doc->IndexOfSample(p) >= 0 && (ck.NameTest(s, p) || ck.SplitTest(s, p))) {
        done[i] = done[pos(p)] = 1;
      } else {
        missing = true;
      }
    }
  }
  bool allFound = true;
  if (missing) {
    for (RSampleData* a : work) {
      // Mono samples start no search, but one can still be chosen as the partner `b`, and Link
      // then gives it a side.
      if (done[pos(a)] || a->SampleType == stMono || IsRomType(a->SampleType)) continue;
      RSampleData* found = nullptr;
      for (auto& cand : doc->AllSamples) {
        RSampleData* b = cand.get();
        if (b == a || done[pos(b)] || b->SampleRate != a->SampleRate) continue;
        if (ck.NameTest(a, b)) {
          found = b;
          break;
        }
      }
      if (found) {
        done[pos(a)] = done[pos(found)] = 1;
        ++Count;
        if (FoundList) FoundList->push_back(a->SName + " - " + found->SName);
        if (SD) break;
      } else if (SD) {
        Count = -1;
        allFound = false;
      } else {
        allFound = false;
        if (NotFoundList) NotFoundList->emplace_back(Lower(a->SName), a);
      }
    }
  }
  if (ck.changed) Touch(doc);
  return allFound;
}

}  // namespace zanit

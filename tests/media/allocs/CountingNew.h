#pragma once
// The global operator new of the allocation programs: it counts while counting is on, and refuses
// blocks above a limit while refusing is on (a machine out of memory: the throwing form throws,
// the non-throwing one gives nullptr).
#include <cstddef>

namespace zorva::media::testing {

struct Counting {
  Counting();
  ~Counting();
  long count() const;
};

struct RefusingAbove {
  explicit RefusingAbove(std::size_t bytes);
  ~RefusingAbove();
  long refused() const;
};

}  // namespace zorva::media::testing

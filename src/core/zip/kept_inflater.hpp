// The inflater and the input block one thread keeps for the members it reads one after
// another: some 85 KB and up to 64 KB that each member would otherwise take from the heap and
// give back. One stream borrows it at a time; a stream that finds it lent keeps its own.
#pragma once

#include <memory>
#include <vector>

struct inflate_state;

namespace morwick {

class MemberStream;

class KeptInflater {
 public:
  KeptInflater();
  ~KeptInflater();
  KeptInflater(KeptInflater&&) noexcept;
  KeptInflater& operator=(KeptInflater&&) noexcept;

 private:
  friend class MemberStream;

  std::unique_ptr<inflate_state> state_;  // made at the first deflated member
  std::vector<unsigned char> input_;
  bool lent_ = false;
};

}  // namespace morwick

#pragma once

#include <string>
#include <string_view>

namespace testsupport {

// A case's description as a gtest name: letters and digits kept, every run of
// anything else one underscore ("second screen" -> "second_screen"). For the
// name generators of parameterised suites, so that ctest's names stay the
// same from build to build.
inline std::string testName(std::string_view description) {
  std::string name;
  bool gap = false;
  for (const char c : description) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!keep) {
      gap = !name.empty();
      continue;
    }
    if (gap) name += '_';
    gap = false;
    name += c;
  }
  return name;
}

// The generator for a suite whose parameter describes itself in `Member`.
template <auto Member>
struct NameFrom {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return testName(info.param.*Member);
  }
};

}  // namespace testsupport

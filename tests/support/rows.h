#pragma once

// A table of cases is a list of rows, each named for the behaviour it pins
// down. A case type that derives from Row is printed by GoogleTest as its
// name, and RowName names each instantiated case after its row:
//
//   struct OrderCase : support::Row { ... };
//   INSTANTIATE_TEST_SUITE_P(Ordering, Order, testing::Values(...), support::RowName());

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace support {

struct Row {
  std::string name;
};

inline std::ostream& operator<<(std::ostream& os, const Row& row) {
  return os << row.name;
}

struct RowName {
  template <typename Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

}  // namespace support

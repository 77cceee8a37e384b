#pragma once

#include <string>
#include <vector>

namespace zorva {

// One city of the location table.
struct CityInfo {
  std::string name;
  std::string idstr;
};

// One province of the location table with its cities in resource order.
struct ProvinceInfo {
  std::string name;
  std::string idstr;
  std::vector<CityInfo> cityArray;
};

}  // namespace zorva

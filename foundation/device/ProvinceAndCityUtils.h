#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/device/ProvinceInfo.h"

namespace zorva {

// The province and city table of user profiles, read from the bundled XML resources
// ("province.xml" and one "<province id>.xml" per province; only "item" elements with "name" and
// "id" count). A province's position in the list equals its id. Filled once on the main thread,
// then only read.
class ProvinceAndCityUtils {
 public:
  // The resources default to the "province" folder of the application's bundle resources.
  ProvinceAndCityUtils();
  explicit ProvinceAndCityUtils(std::filesystem::path resourceFolder);
  ~ProvinceAndCityUtils();

  // Replaces the table with the provinces and cities that could be read.
  void readFromXml();
  // Appends the cities of a province's resource to the province read last.
  void readCityFromXml(const std::string& idstr);

  // The city id at the positions, or 0 when either is out of range.
  std::int32_t convertArrayIndexToCityId(std::int32_t provinceIndex, std::int32_t cityIndex) const;
  // The position of the city whose id text is the decimal form of cityId; 0 when absent.
  std::int32_t convertCityIdToArrayIndex(std::int32_t provinceIndex, std::int32_t cityId) const;
  // "<province> <city>", the city alone for province id 0, or nothing.
  std::optional<std::string> getProvinceAndCityNameById(std::int32_t provinceId, std::int32_t cityId) const;
  // The city's name, or empty.
  std::string getCityNameById(std::int32_t provinceId, std::int32_t cityId) const;

  const std::vector<ProvinceInfo>& provinceArray() const { return provinceArray_; }

  // The table the application read at start-up, for the screens that name places (none before).
  static std::shared_ptr<const ProvinceAndCityUtils> shared();
  static void setShared(std::shared_ptr<const ProvinceAndCityUtils> table);

 private:
  const CityInfo* findCity(std::int32_t provinceId, std::int32_t cityId, const ProvinceInfo** province) const;
  std::filesystem::path resourceFolder_;
  std::vector<ProvinceInfo> provinceArray_;
};

}  // namespace zorva

#include "foundation/device/ProvinceAndCityUtils.h"

#include <pugixml.hpp>

#include <functional>

#include "foundation/device/Version.h"
#include "foundation/files/MediaFiles.h"
#include "foundation/logging/Log.h"
#include "platform/Files.h"

namespace zorva {
namespace {

// Calls back for every "item" element of a resource, in document order. A missing or malformed
// resource gives the items read before the fault.
void forEachItem(const std::filesystem::path& file, const std::function<void(const pugi::xml_node&)>& visit) {
  pugi::xml_document document;
  document.load_file(file.c_str());
  struct Walker : pugi::xml_tree_walker {
    const std::function<void(const pugi::xml_node&)>* visit;
    bool for_each(pugi::xml_node& node) override {
      if (node.type() == pugi::node_element && std::string_view(node.name()) == "item") (*visit)(node);
      return true;
    }
  } walker;
  walker.visit = &visit;
  document.traverse(walker);
}

}  // namespace

ProvinceAndCityUtils::ProvinceAndCityUtils() : ProvinceAndCityUtils(AppFolders::shared().resources() / "province") {}

ProvinceAndCityUtils::ProvinceAndCityUtils(std::filesystem::path resourceFolder)
    : resourceFolder_(std::move(resourceFolder)) {}

namespace {
std::shared_ptr<const ProvinceAndCityUtils>& sharedTable() {
  static std::shared_ptr<const ProvinceAndCityUtils> table;
  return table;
}
}  // namespace

std::shared_ptr<const ProvinceAndCityUtils> ProvinceAndCityUtils::shared() { return sharedTable(); }

void ProvinceAndCityUtils::setShared(std::shared_ptr<const ProvinceAndCityUtils> table) {
  sharedTable() = std::move(table);
}

ProvinceAndCityUtils::~ProvinceAndCityUtils() {
  Utils::log(LogModule::kUserList, LogLevel::kDebug, "ProvinceAndCityUtils dealloc");
}

void ProvinceAndCityUtils::readFromXml() {
  provinceArray_.clear();
  forEachItem(resourceFolder_ / "province.xml", [this](const pugi::xml_node& item) {
    provinceArray_.push_back(ProvinceInfo{item.attribute("name").value(), item.attribute("id").value(), {}});
    readCityFromXml(provinceArray_.back().idstr);
  });
}

void ProvinceAndCityUtils::readCityFromXml(const std::string& idstr) {
  // The id names a resource file: one that could leave the folder is not looked for.
  if (idstr.empty() || provinceArray_.empty() || !Utils::isSafeFileName(idstr)) return;
  auto& cities = provinceArray_.back().cityArray;
  forEachItem(resourceFolder_ / (idstr + ".xml"), [&cities](const pugi::xml_node& item) {
    cities.push_back(CityInfo{item.attribute("name").value(), item.attribute("id").value()});
  });
}

std::int32_t ProvinceAndCityUtils::convertArrayIndexToCityId(std::int32_t provinceIndex, std::int32_t cityIndex) const {
  if (provinceIndex < 0 || static_cast<std::size_t>(provinceIndex) >= provinceArray_.size()) return 0;
  const auto& cities = provinceArray_[static_cast<std::size_t>(provinceIndex)].cityArray;
  if (cityIndex < 0 || static_cast<std::size_t>(cityIndex) >= cities.size()) return 0;
  return Utils::intValue(cities[static_cast<std::size_t>(cityIndex)].idstr);
}

std::int32_t ProvinceAndCityUtils::convertCityIdToArrayIndex(std::int32_t provinceIndex, std::int32_t cityId) const {
  if (provinceIndex < 0 || static_cast<std::size_t>(provinceIndex) >= provinceArray_.size()) return 0;
  const auto& cities = provinceArray_[static_cast<std::size_t>(provinceIndex)].cityArray;
  const std::string wanted = std::to_string(cityId);
  for (std::size_t i = 0; i < cities.size(); ++i) {
    if (cities[i].idstr == wanted) return static_cast<std::int32_t>(i);
  }
  return 0;
}

const CityInfo* ProvinceAndCityUtils::findCity(std::int32_t provinceId, std::int32_t cityId,
                                               const ProvinceInfo** province) const {
  for (const auto& candidate : provinceArray_) {
    if (Utils::intValue(candidate.idstr) != provinceId) continue;
    for (const auto& city : candidate.cityArray) {
      if (Utils::intValue(city.idstr) == cityId) {
        *province = &candidate;
        return &city;
      }
    }
  }
  return nullptr;
}

std::optional<std::string> ProvinceAndCityUtils::getProvinceAndCityNameById(std::int32_t provinceId,
                                                                            std::int32_t cityId) const {
  const ProvinceInfo* province = nullptr;
  const CityInfo* city = findCity(provinceId, cityId, &province);
  if (city == nullptr) return std::nullopt;
  return provinceId == 0 ? city->name : province->name + " " + city->name;
}

std::string ProvinceAndCityUtils::getCityNameById(std::int32_t provinceId, std::int32_t cityId) const {
  const ProvinceInfo* province = nullptr;
  const CityInfo* city = findCity(provinceId, cityId, &province);
  if (city == nullptr) return {};
  Utils::logf(LogModule::kUserList, LogLevel::kDebug, "Province:{} City:{} CityName:{}", provinceId, cityId, city->name);
  return city->name;
}

}  // namespace zorva

#pragma once

// The deployment values a person sets in the program's settings (UserDefaults), read at the start:
// the service's host name, the media, portrait and feedback hosts and the statistics collectors.
// Where a host is not set and a service is named (--server), that service's host stands in, so a
// run against a named service sends nothing to the built-in placeholder hosts.
//
// The chat pictures and voice notes live on the service's eight numbered media servers, reached as
// "http://<letter>.dx<suffix>:80" with the letter and the suffix chosen by the file's digest;
// "MediaHosts" gives the eight suffixes. "MediaHost" is the setting of a deployment with one media
// server for every digest (the embedded world, a test service): it takes the place of the eight.
// With "MediaHosts" given, neither "MediaHost" nor the named service's host replaces the eight.

#include <string>
#include <vector>

#include "foundation/transfer/TransferSettings.h"
#include "service/link/LinkSettings.h"
#include "service/statistics/StatisticsSettings.h"

namespace zorva {
class UserDefaults;
}

namespace zorva::app {

// The names of the settings.
inline constexpr const char* kServiceHostNameSetting = "ServiceHostName";
inline constexpr const char* kServiceAddressesSetting = "ServiceAddresses";
inline constexpr const char* kMediaHostSetting = "MediaHost";
inline constexpr const char* kMediaHostsSetting = "MediaHosts";
inline constexpr const char* kPortraitHostSetting = "PortraitHost";
inline constexpr const char* kFeedbackHostSetting = "FeedbackHost";
inline constexpr const char* kStatisticsHostSetting = "StatisticsHost";
inline constexpr const char* kStatisticsCollectorsSetting = "StatisticsCollectors";

// The transfers' hosts: the defaults, each host replaced by its setting or, unset, by the named
// service's host (none named: the defaults stay). "MediaHosts" is a comma-separated list of
// exactly eight suffixes, entry 0 first; a list of another length is refused with a warning and
// counts as not set.
TransferSettings transferSettingsFor(const UserDefaults& defaults, const std::string& serviceHost,
                                     TransferSettings base = TransferSettings::defaults());
// The statistics hosts the same way; "StatisticsCollectors" is a comma-separated list, the first
// of which is also the core collector.
StatisticsSettings statisticsSettingsFor(const UserDefaults& defaults, const std::string& serviceHost);
// The service's host name to look up at each login: the setting, empty when unset (no lookup).
std::string serviceHostNameFor(const UserDefaults& defaults);
// The service's further addresses (comma-separated), tried after the looked-up ones and the given
// one when the service is named by its host; empty when unset.
std::vector<std::string> serviceAddressesFor(const UserDefaults& defaults);

// Installs the transfers' and the statistics' settings for the run (the program's start-up).
void installDeploymentSettings(const UserDefaults& defaults, const std::string& serviceHost);

}  // namespace zorva::app

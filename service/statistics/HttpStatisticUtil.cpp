#include "service/statistics/HttpStatisticUtil.h"

#include <algorithm>
#include <system_error>

#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "platform/Files.h"
#include "platform/HttpClient.h"

namespace zorva {

namespace {

constexpr std::size_t kMaxCollectorAnswer = 1u << 20;

std::mutex& statisticUtilMutex() {
  static std::mutex mutex;
  return mutex;
}
std::shared_ptr<HttpStatisticUtil>& statisticUtilSlot() {
  static std::shared_ptr<HttpStatisticUtil> slot;
  return slot;
}

std::shared_ptr<const StatisticsSettings> settingsOrShared(std::shared_ptr<const StatisticsSettings> settings) {
  return settings ? std::move(settings) : StatisticsSettings::shared();
}

}  // namespace

HttpStatisticUtil::Transport HttpStatisticUtil::httpTransport(std::shared_ptr<const StatisticsSettings> settings) {
  return [settings = std::move(settings)](const std::string& address) {
    HttpRequest request;
    request.url = address;
    request.timeout = settings->requestTimeout;
    request.connectTimeout = settings->connectTimeout;
    request.maxResponseBytes = kMaxCollectorAnswer;
    return HttpClient::send(request).status;
  };
}

HttpStatisticUtil::HttpStatisticUtil(RunLoop& loop, Options options)
    : loop_(loop),
      clock_(loop.clock()),
      sources_(options.sources ? std::move(options.sources) : std::make_shared<ClientStatisticSources>()),
      settings_(settingsOrShared(std::move(options.settings))),
      documents_(std::move(options.documents)),
      transport_(options.transport ? std::move(options.transport) : httpTransport(settings_)),
      httpQueue_(settings_->httpSenders, "Statistics") {
  startChannelHeartBeatTimer();
  std::error_code error;
  std::filesystem::create_directories(getActiveReportPath(), error);
}

HttpStatisticUtil::~HttpStatisticUtil() {
  if (heartBeatTimer_) heartBeatTimer_->invalidate();
}

std::shared_ptr<HttpStatisticUtil> HttpStatisticUtil::Share() {
  std::lock_guard lock(statisticUtilMutex());
  auto& slot = statisticUtilSlot();
  if (!slot) {
    RunLoop* main = RunLoop::main();
    Options options;
    options.sources = std::make_shared<ClientStatisticSources>();
    options.documents = AppFolders::shared().documents();
    slot = std::make_shared<HttpStatisticUtil>(main ? *main : RunLoop::current(), std::move(options));
  }
  return slot;
}

std::shared_ptr<HttpStatisticUtil> HttpStatisticUtil::installed() {
  std::lock_guard lock(statisticUtilMutex());
  return statisticUtilSlot();
}

void HttpStatisticUtil::setShared(std::shared_ptr<HttpStatisticUtil> util) {
  std::shared_ptr<HttpStatisticUtil> old;
  {
    std::lock_guard lock(statisticUtilMutex());
    old = std::exchange(statisticUtilSlot(), std::move(util));
  }
}

void HttpStatisticUtil::installPorts() {
  const auto self = shared_from_this();
  HttpStatisticPort::setShared(self);
  TransferStatisticPort::setShared(self);
}

// ---- the roads

std::string HttpStatisticUtil::getCommonString(std::string_view /*act*/) const {
  return statisticCommonTail(sources_->bundleVersion());
}

std::string HttpStatisticUtil::getSubmitParam(std::string_view act, const StatisticRecord& values) const {
  return statisticSubmitParam(act, values, sources_->bundleVersion());
}

void HttpStatisticUtil::sendDataUsingHttp(std::string_view act, const StatisticRecord& values) {
  std::string param = getSubmitParam(act, values);
  if (waiting_.fetch_add(1) >= settings_->maxWaitingReports) {
    waiting_.fetch_sub(1);
    dropped_.fetch_add(1);
    Utils::logf(LogModule::kService, LogLevel::kWarning, "too many statistics reports waiting; dropped act={}", act);
    return;
  }
  httpQueue_.add([this, param = std::move(param)] {
    waiting_.fetch_sub(1);
    doSendData(param);
  });
}

void HttpStatisticUtil::sendData(std::string_view act, StatisticRecord values) {
  values.text("act", std::string(act));
  sources_->sendStatMsg(values.toValue());
}

int HttpStatisticUtil::sendRequest(const std::string& address) {
  const int status = transport_(address);
  Utils::logf(LogModule::kService, LogLevel::kInfo, "NSURLConnection created in HttpStatisticUtil url = |{}|", address);
  return status;
}

std::string HttpStatisticUtil::collectorAddress(const std::string& host, const std::string& param) const {
  return "http://" + host + "/c.gif?" + param;
}

void HttpStatisticUtil::doSendData(const std::string& param) {
  sendRequest("http://" + settings_->statisticsHost + "/p.php?" + param);
}

bool HttpStatisticUtil::sendBefore(const std::string& address, std::optional<TimePoint> deadline) {
  if (deadline && clock_->now() >= *deadline) return false;
  return sendRequest(address) == 200;
}

bool HttpStatisticUtil::doSendDataToCorePexo(const std::string& param, std::optional<TimePoint> deadline) {
  return sendBefore(collectorAddress(settings_->coreCollector, param), deadline);
}

bool HttpStatisticUtil::doSendDataToPexo(const std::string& param, std::optional<TimePoint> deadline) {
  for (const auto& host : settings_->collectors) {
    if (sendBefore(collectorAddress(host, param), deadline)) return true;
  }
  return false;
}

// ---- the active report

std::filesystem::path HttpStatisticUtil::getActiveReportPath() const { return documents_ / kReportFolder; }

std::optional<std::filesystem::path> HttpStatisticUtil::getUniqueActiveReportFileName() const {
  const std::int32_t uid = sources_->ownUid();
  if (uid == 0) return std::nullopt;
  return getActiveReportPath() / (std::to_string(uid) + ".dat");
}

std::vector<std::filesystem::path> HttpStatisticUtil::getAllReportActiveTaskFileName() const {
  std::vector<std::filesystem::path> paths;
  std::error_code error;
  for (std::filesystem::directory_iterator it(getActiveReportPath(), error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().extension() == ".dat") paths.push_back(it->path());
  }
  return paths;
}

void HttpStatisticUtil::executeReportTask(std::optional<std::string> param) {
  std::lock_guard lock(drainMutex_);
  if (param) {
    if (const auto file = getUniqueActiveReportFileName()) pendingWrites_[*file] = std::move(*param);
  }
  if (drainQueued_) return;
  drainQueued_ = true;
  drainQueue_.add([this] { runDrain(); });
}

void HttpStatisticUtil::runDrain() {
  std::map<std::filesystem::path, std::string> writes;
  {
    std::lock_guard lock(drainMutex_);
    writes.swap(pendingWrites_);
    drainQueued_ = false;
  }
  if (!writes.empty()) files::createDirectories(getActiveReportPath());
  for (const auto& [file, param] : writes) files::writeAtomically(file, param);

  // Every pending report goes, whichever account left it: one an earlier run left behind for an
  // account that may never sign in here again is sent like the own one.
  const TimePoint deadline = clock_->now() + settings_->drainBudget;
  for (const auto& file : getAllReportActiveTaskFileName()) drainFile(file, deadline);
}

void HttpStatisticUtil::drainFile(const std::filesystem::path& file, TimePoint deadline) {
  const auto param = files::read(file);
  if (!param) {
    Utils::logf(LogModule::kService, LogLevel::kWarning, "open report active file name failed, name={}, error={}",
                file.string(), "cannot read the file");
    return;
  }
  Utils::logf(LogModule::kService, LogLevel::kInfo, "success read report active for file={}", file.string());
  (void)doSendDataToCorePexo(*param, deadline);
  if (doSendDataToPexo(*param, deadline)) files::remove(file);
}

void HttpStatisticUtil::waitUntilIdle() {
  for (;;) {
    drainQueue_.waitUntilAllFinished();
    httpQueue_.waitUntilAllFinished();
    std::lock_guard lock(drainMutex_);
    if (!drainQueued_ && drainQueue_.operationCount() == 0 && httpQueue_.operationCount() == 0) return;
  }
}

// ---- the channel heartbeat

void HttpStatisticUtil::startChannelHeartBeatTimer() {
  heartBeatTimer_ = loop_.scheduleTimer(kHeartBeatInterval, true, [this](Timer&) { doChannelHeartBeat(); });
  heartBeatTimer_->fire();
}

void HttpStatisticUtil::doChannelHeartBeat() {
  if (auto stat = sources_->channelStatString()) {
    sendData("sjzorvado", StatisticRecord().number("uid", sources_->ownUid()).text("szl", std::move(stat)));
  }
  if (reportActiveCount_.fetch_add(1) + 1 >= kTicksPerDeviceReport) {
    reportActiveCount_ = 0;
    uploadDeviceInfoWhenLogin(sources_->ownUid());
  }
}

// ---- common values

int HttpStatisticUtil::getTppType() const {
  if (sources_->isGuest()) return 5;
  return sources_->registeredByPhone() ? 1 : 3;
}

std::string HttpStatisticUtil::getNetType() const { return sources_->netMediaType() == 1 ? "3" : "1"; }

std::string HttpStatisticUtil::convertNetTypeToString(int type) {
  switch (type) {
    case 1: return "3";
    case 2: return "1";
    case 3: return "2";
    case 4: return "4";
    default: return "5";
  }
}

}  // namespace zorva

#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ports/HttpStatisticPort.h"
#include "foundation/ports/TransferPorts.h"
#include "platform/Clock.h"
#include "platform/OperationQueue.h"
#include "platform/RunLoop.h"
#include "service/statistics/StatisticRecord.h"
#include "service/statistics/StatisticSources.h"
#include "service/statistics/StatisticsSettings.h"

namespace zorva {

// The usage-statistics reporter. Every event goes out by one of two roads: a GET to the statistics
// host on a background sender, or a statistics message on the service link. The device-information
// report is also kept in a file per account until a collector confirms it, and a 900 s heartbeat on
// the main loop sends the channel statistics and, every fourth tick, the device information again.
//
// Callers never wait: HTTP reports run on a small fixed pool of senders (a burst beyond its waiting
// limit is dropped), pending-report drains run one at a time on their own worker, each request has
// a time-out and each drain a time budget.
class HttpStatisticUtil : public HttpStatisticPort,
                          public TransferStatisticPort,
                          public std::enable_shared_from_this<HttpStatisticUtil> {
 public:
  static constexpr auto kHeartBeatInterval = std::chrono::seconds(900);
  static constexpr int kTicksPerDeviceReport = 4;
  static constexpr const char* kReportFolder = "ReportActive";

  // Sends one GET to the address; answers the HTTP status, 0 when no answer came.
  using Transport = std::function<int(const std::string& address)>;

  struct Options {
    std::shared_ptr<StatisticSources> sources;
    std::shared_ptr<const StatisticsSettings> settings;  // the shared settings when empty
    std::filesystem::path documents;                       // the application's documents folder
    Transport transport;                                   // HttpClient with the settings' time-outs when empty
  };

  // Creates the report folder and starts the heartbeat on the loop (its first tick runs now).
  HttpStatisticUtil(RunLoop& loop, Options options);
  ~HttpStatisticUtil() override;
  HttpStatisticUtil(const HttpStatisticUtil&) = delete;
  HttpStatisticUtil& operator=(const HttpStatisticUtil&) = delete;

  // The process-wide reporter, created on the main loop at the first call; tests install their own.
  static std::shared_ptr<HttpStatisticUtil> Share();
  // The process-wide reporter if one was made or installed; never makes one.
  static std::shared_ptr<HttpStatisticUtil> installed();
  static void setShared(std::shared_ptr<HttpStatisticUtil> util);
  // GETs through HttpClient with the settings' time-outs.
  static Transport httpTransport(std::shared_ptr<const StatisticsSettings> settings);
  // Makes this reporter the foundation's HttpStatisticPort and TransferStatisticPort.
  void installPorts();

  // ---- the roads
  void sendDataUsingHttp(std::string_view act, const StatisticRecord& values);
  void sendData(std::string_view act, StatisticRecord values);
  std::string getSubmitParam(std::string_view act, const StatisticRecord& values) const;
  // The tail every parameter string ends with; the act code does not change it.
  std::string getCommonString(std::string_view act) const;
  int sendRequest(const std::string& address);
  void doSendData(const std::string& param);
  // One request to the core collector; true on status 200. Nothing is sent once the deadline passed.
  bool doSendDataToCorePexo(const std::string& param, std::optional<TimePoint> deadline = std::nullopt);
  // The collectors in order until one answers 200 (true); none did, or the deadline passed: false.
  bool doSendDataToPexo(const std::string& param, std::optional<TimePoint> deadline = std::nullopt);
  // Stores the own account's report (when given) and starts a drain, unless one is already waiting
  // to start, which then also takes this report. A drain sends every pending report, also those
  // other accounts left, and deletes each one a collector took.
  void executeReportTask(std::optional<std::string> param);
  std::filesystem::path getActiveReportPath() const;
  // None while no account is loaded.
  std::optional<std::filesystem::path> getUniqueActiveReportFileName() const;
  std::vector<std::filesystem::path> getAllReportActiveTaskFileName() const;

  // ---- the channel heartbeat
  void doChannelHeartBeat();
  int reportActiveCount() const { return reportActiveCount_.load(); }

  // ---- common values
  int getTppType() const;
  std::string getNetType() const;
  static std::string convertNetTypeToString(int type);

  // Blocks until every queued report and drain has finished (tests and shutdown).
  void waitUntilIdle();
  // HTTP reports dropped because too many were waiting.
  std::size_t droppedReports() const { return dropped_.load(); }

  // ---- events on the HTTP road
  void uploadDeviceInfoWhenLogin(std::int32_t uid);
  void install() override;
  void update();
  void regSuccessWithRegCode();
  void regFailedWithRegCode(std::int32_t code);
  void loginInfo(std::int64_t keyExchangeTime, std::int64_t lt, std::int64_t lit, std::int32_t sjp, std::int32_t typ);
  void appStart();
  void appCrash();

  // ---- events on the stat-message road
  void regClickRegButton();
  void regIntoLoginView(const std::string& imei);
  void regSwitchUser(std::int32_t uid);
  void exitZorva();
  void addFriend(std::int32_t uid, std::int32_t type);
  void searchFriend();
  void delFriend();
  void phoneStartCall(std::int32_t loc);
  void phoneEndUnConnectedCall(std::int32_t to);
  void phoneRecvCallSucc(std::int32_t to);
  void phoneNotRecvCall(std::int32_t to);
  void phoneDatingCall(std::int32_t uid, const std::optional<std::string>& imei);
  void phoneCallTTS(std::int32_t to, std::int64_t tts);
  void phoneCallClose(std::int32_t uid, std::int32_t ruid, std::int64_t tts, std::int64_t rtt, std::int64_t lac,
                      const std::optional<std::string>& sjip, const std::optional<std::string>& mtip);
  void joinChannel(const std::optional<std::string>& sip, std::int32_t sid, std::int64_t sts, std::int32_t ctp);
  void channelExit(std::int32_t tid, std::int64_t tts, std::int32_t ctp, std::int32_t p1, std::int32_t p2);
  void channelBeginGuaJi(std::int32_t tid, std::int64_t tts, std::int32_t ctp);
  void channelExitGuaJi(std::int32_t tid, std::int64_t tts);
  void channelInFreeChannel(std::int32_t tid, std::int32_t mod);
  void joinChannelError(std::int32_t sid, std::int32_t sdt);
  void loginError(std::int32_t uid, std::int32_t sjp);

  // The figures of one finished one-to-one call.
  struct OneToOneCall {
    std::int32_t uid = 0, pid = 0, ct = 0, cr = 0, ec = 0;
    std::int32_t p1 = 0, p2 = 0, p3 = 0, p4 = 0, p5 = 0, p6 = 0;
    std::int32_t net1 = 0, net2 = 0;
    std::int64_t size = 0;
    std::int32_t rttc = 0, rtt = 0, lac = 0;
    std::optional<std::string> ips;
    std::int32_t to = 0;
  };
  void sjzorva1V1(const OneToOneCall& call);

  // ---- media transfers (TransferStatisticPort; called from transfer workers)
  void uploadPhoto(std::int64_t elapsedMs, int failed, std::int64_t size) override;
  void uploadPhotoFail() override;
  void downloadPhoto(std::int64_t elapsedMs, int failed, std::int64_t bytes) override;
  void downloadPhotoFail() override;
  void uploadImage(int failed, std::int64_t elapsedMs, std::int64_t size) override;
  void uploadImageFail() override;
  void downloadImage(std::int64_t elapsedMs, int failed, std::int64_t bytes) override;
  void downloadImageFail() override;
  void uploadVoiceMsg(int failed, std::int32_t durationSeconds, std::int64_t size) override;
  void uploadVoiceMsgFailed() override;
  void downloadMsg(int failed, std::int64_t elapsedMs, std::int64_t bytes) override;
  void downloadMsgFail() override;

 private:
  void startChannelHeartBeatTimer();
  std::string collectorAddress(const std::string& host, const std::string& param) const;
  // One request unless the drain's deadline has passed; answers whether it got a 200.
  bool sendBefore(const std::string& address, std::optional<TimePoint> deadline);
  void runDrain();
  void drainFile(const std::filesystem::path& file, TimePoint deadline);
  // The own uid, the device identity and the rest, as the events store them.
  StatisticRecord withUid() const;
  StatisticRecord withUidFipNet() const;
  void callEvent(std::string_view act, std::int32_t to);

  RunLoop& loop_;
  // The loop's clock, kept by the reporter: drains read it on their worker, which may outlive the loop.
  std::shared_ptr<Clock> clock_;
  std::shared_ptr<StatisticSources> sources_;
  std::shared_ptr<const StatisticsSettings> settings_;
  std::filesystem::path documents_;
  Transport transport_;
  std::shared_ptr<Timer> heartBeatTimer_;
  std::atomic<int> reportActiveCount_{0};
  std::atomic<std::size_t> waiting_{0};
  std::atomic<std::size_t> dropped_{0};

  std::mutex drainMutex_;
  std::map<std::filesystem::path, std::string> pendingWrites_;
  bool drainQueued_ = false;

  // Last, so they finish their work before the members above go.
  OperationQueue drainQueue_{1, "ReportActive"};
  OperationQueue httpQueue_;
};

}  // namespace zorva

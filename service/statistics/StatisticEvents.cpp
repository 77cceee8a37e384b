// The event vocabulary of the usage statistics: each operation stores its keys in the order the
// collectors know them and hands them to its road.
#include "service/statistics/HttpStatisticUtil.h"

namespace zorva {

namespace {

std::int32_t mappedRegistrationError(std::int32_t code) {
  switch (code) {
    case -1: return 3;
    case -8: return 4;
    case 1: return 5;
    case -4: return 7;
    default: return code;
  }
}

}  // namespace

StatisticRecord HttpStatisticUtil::withUid() const { return StatisticRecord().number("uid", sources_->ownUid()); }

StatisticRecord HttpStatisticUtil::withUidFipNet() const {
  return withUid().text("fip", sources_->frontIp()).text("net", getNetType());
}

// ---- the HTTP road

void HttpStatisticUtil::uploadDeviceInfoWhenLogin(std::int32_t uid) {
  if (uid == 0) return;
  StatisticRecord values;
  values.number("uid", uid)
      .text("sjp", "Apple")
      .text("from", "")
      .text("sjm", sources_->deviceDisplayName())
      .text("ntm", sources_->carrierName())
      .text("net", getNetType())
      .text("imei", sources_->macAddress())
      .number("tpp", getTppType());
  sendDataUsingHttp("sjzorvainfo", values);
  reportActiveCount_ = 0;
  executeReportTask(getSubmitParam("sjzorvainfo", values));
}

void HttpStatisticUtil::install() {
  sendDataUsingHttp("install", StatisticRecord()
                                   .text("sjp", "apple")
                                   .text("from", "")
                                   .text("sjm", sources_->deviceDisplayName())
                                   .text("imei", sources_->macAddress()));
}

void HttpStatisticUtil::update() {
  sendDataUsingHttp("update", StatisticRecord()
                                  .text("sjp", "apple")
                                  .text("from", "")
                                  .text("sjm", sources_->deviceDisplayName())
                                  .text("imei", sources_->macAddress()));
}

void HttpStatisticUtil::regSuccessWithRegCode() {
  sendDataUsingHttp("sjzorvareg", StatisticRecord().text("imei", sources_->macAddress()));
}

void HttpStatisticUtil::regFailedWithRegCode(std::int32_t code) {
  sendDataUsingHttp("sjzorvaRegFai", StatisticRecord()
                                         .number("err", mappedRegistrationError(code))
                                         .text("imei", sources_->macAddress())
                                         .text("net", getNetType()));
}

void HttpStatisticUtil::loginInfo(std::int64_t keyExchangeTime, std::int64_t lt, std::int64_t lit, std::int32_t sjp,
                                  std::int32_t typ) {
  sendDataUsingHttp("sjzorvalogin", StatisticRecord()
                                        .text("pass", sources_->loginName())
                                        .number("uid", sources_->ownUid())
                                        .number("typ", typ)
                                        .text("fip", sources_->frontIp())
                                        .number("lft", keyExchangeTime)
                                        .number("lt", lt)
                                        .number("lit", lit)
                                        .text("sjp", std::to_string(sjp))
                                        .text("imei", sources_->macAddress())
                                        .number("tpp", getTppType())
                                        .text("net", getNetType()));
}

void HttpStatisticUtil::appStart() {
  sendDataUsingHttp("sjzorvasm", StatisticRecord().text("imei", sources_->macAddress()));
}

void HttpStatisticUtil::appCrash() {
  sendDataUsingHttp("sjzorvacr", StatisticRecord().text("imei", sources_->macAddress()));
}

// ---- the stat-message road

void HttpStatisticUtil::regClickRegButton() {
  sendData("sjzorvaTReg", StatisticRecord().text("imei", sources_->macAddress()));
}

void HttpStatisticUtil::regIntoLoginView(const std::string& imei) {
  sendData("sjzorvaloi", StatisticRecord().text("imei", imei));
}

void HttpStatisticUtil::regSwitchUser(std::int32_t uid) { sendData("sjzorvachu", StatisticRecord().number("uid", uid)); }

void HttpStatisticUtil::exitZorva() { sendData("sjzorvabex", withUid()); }

void HttpStatisticUtil::addFriend(std::int32_t uid, std::int32_t type) {
  sendData("sjzorvafriendadd", StatisticRecord().number("uid", uid).number("typ", type).number("tpp", getTppType()));
}

void HttpStatisticUtil::searchFriend() { sendData("sjzorvapmfind", withUid().number("tpp", getTppType())); }

void HttpStatisticUtil::delFriend() { sendData("sjzorvadfr", withUid()); }

void HttpStatisticUtil::phoneStartCall(std::int32_t loc) {
  sendData("sjzorvaCal", withUid()
                             .number("loc", loc)
                             .text("imei", sources_->macAddress())
                             .text("to", "2")
                             .number("tpp", getTppType())
                             .text("net", getNetType()));
}

void HttpStatisticUtil::callEvent(std::string_view act, std::int32_t to) {
  sendData(act, withUid()
                    .text("imei", sources_->macAddress())
                    .number("to", to)
                    .number("tpp", getTppType())
                    .text("net", getNetType()));
}

void HttpStatisticUtil::phoneEndUnConnectedCall(std::int32_t to) { callEvent("sjzorvaCca", to); }
void HttpStatisticUtil::phoneRecvCallSucc(std::int32_t to) { callEvent("sjzorvaAca", to); }
void HttpStatisticUtil::phoneNotRecvCall(std::int32_t to) { callEvent("sjzorvaUac", to); }

void HttpStatisticUtil::phoneDatingCall(std::int32_t uid, const std::optional<std::string>& imei) {
  sendData("sjzorvaDam", StatisticRecord().number("uid", uid).text("imei", imei));
}

void HttpStatisticUtil::phoneCallTTS(std::int32_t to, std::int64_t tts) {
  sendData("sjzorvaCpt", withUid()
                             .text("imei", sources_->macAddress())
                             .number("to", to)
                             .number("tts", tts)
                             .number("tpp", getTppType())
                             .text("net", getNetType()));
}

void HttpStatisticUtil::phoneCallClose(std::int32_t uid, std::int32_t ruid, std::int64_t tts, std::int64_t rtt,
                                       std::int64_t lac, const std::optional<std::string>& sjip,
                                       const std::optional<std::string>& mtip) {
  sendData("sjzorvaclosevoice", StatisticRecord()
                                    .number("uid", uid)
                                    .number("ruid", ruid)
                                    .number("tts", tts)
                                    .number("rtt", rtt)
                                    .number("lac", lac)
                                    .text("fip", sjip)
                                    .text("mtip", mtip));
}

void HttpStatisticUtil::joinChannel(const std::optional<std::string>& sip, std::int32_t sid, std::int64_t sts,
                                    std::int32_t ctp) {
  sendData("sjzorvachanin", withUid()
                                .text("sip", sip)
                                .number("sid", sid)
                                .number("sts", sts)
                                .number("ctp", ctp)
                                .text("fip", sources_->frontIp())
                                .number("tpp", getTppType())
                                .text("net", getNetType()));
}

void HttpStatisticUtil::channelExit(std::int32_t tid, std::int64_t tts, std::int32_t ctp, std::int32_t /*p1*/,
                                    std::int32_t /*p2*/) {
  sendData("sjzorvaChanExit", withUid()
                                  .number("tid", tid)
                                  .number("tts", tts)
                                  .number("ctp", ctp)
                                  .number("tpp", getTppType())
                                  .text("net", getNetType()));
}

void HttpStatisticUtil::channelBeginGuaJi(std::int32_t tid, std::int64_t tts, std::int32_t ctp) {
  sendData("sjzorvaBeginGJ", withUid()
                                 .number("tid", tid)
                                 .number("tts", tts)
                                 .number("ctp", ctp)
                                 .number("tpp", getTppType())
                                 .text("net", getNetType()));
}

void HttpStatisticUtil::channelExitGuaJi(std::int32_t tid, std::int64_t tts) {
  sendData("sjzorvaGJExit",
           withUid().number("tid", tid).number("tts", tts).number("tpp", getTppType()).text("net", getNetType()));
}

void HttpStatisticUtil::channelInFreeChannel(std::int32_t tid, std::int32_t mod) {
  sendData("sjzorvaInFreeChan",
           withUid().number("tid", tid).number("mod", mod).number("tpp", getTppType()).text("net", getNetType()));
}

void HttpStatisticUtil::joinChannelError(std::int32_t sid, std::int32_t sdt) {
  sendData("sjzorvachanerror",
           withUid().number("sid", sid).number("sdt", sdt).text("fip", sources_->frontIp()).text("net", getNetType()));
}

void HttpStatisticUtil::loginError(std::int32_t uid, std::int32_t sjp) {
  sendData("sjloginerror", StatisticRecord().number("uid", uid).text("sjp", std::to_string(sjp)));
}

void HttpStatisticUtil::sjzorva1V1(const OneToOneCall& call) {
  sendData("sjzorva1v1", StatisticRecord()
                             .number("uid", call.uid)
                             .number("pid", call.pid)
                             .number("ct", call.ct)
                             .number("cr", call.cr)
                             .number("ec", call.ec)
                             .number("p1", call.p1)
                             .number("p2", call.p2)
                             .number("p3", call.p3)
                             .number("p4", call.p4)
                             .number("p5", call.p5)
                             .number("p6", call.p6)
                             .text("net1", convertNetTypeToString(call.net1))
                             .text("net2", convertNetTypeToString(call.net2))
                             .number("size", call.size)
                             .number("rttc", call.rttc)
                             .number("rtt", call.rtt)
                             .number("lac", call.lac)
                             .number("to", call.to)
                             .text("ips", call.ips));
}

// ---- media transfers

void HttpStatisticUtil::uploadPhoto(std::int64_t elapsedMs, int failed, std::int64_t size) {
  sendData("sjzorvauplogo", withUid()
                                .number("tts", elapsedMs)
                                .number("size", size)
                                .number("rec", failed)
                                .text("fip", sources_->frontIp())
                                .text("net", getNetType()));
}

void HttpStatisticUtil::uploadPhotoFail() { sendData("sjzorvauplogofalse", withUidFipNet()); }

void HttpStatisticUtil::downloadPhoto(std::int64_t elapsedMs, int failed, std::int64_t bytes) {
  sendData("sjzorvadlogo",
           withUid().number("rec", failed).number("tts", elapsedMs).number("size", bytes).text("net", getNetType()));
}

void HttpStatisticUtil::downloadPhotoFail() { sendData("sjzorvadlogofalse", withUidFipNet()); }

void HttpStatisticUtil::uploadImage(int failed, std::int64_t elapsedMs, std::int64_t size) {
  sendData("sjzorvaupimg", withUid()
                               .number("rec", failed)
                               .number("tts", elapsedMs)
                               .number("size", size)
                               .text("fip", sources_->frontIp())
                               .text("net", getNetType()));
}

void HttpStatisticUtil::uploadImageFail() { sendData("sjzorvaupimgfalse", withUidFipNet()); }

void HttpStatisticUtil::downloadImage(std::int64_t elapsedMs, int failed, std::int64_t bytes) {
  sendData("sjzorvadimg", withUid()
                              .number("rec", failed)
                              .number("tts", elapsedMs)
                              .number("size", bytes)
                              .text("fip", sources_->frontIp())
                              .text("net", getNetType()));
}

void HttpStatisticUtil::downloadImageFail() { sendData("sjzorvadimgfalse", withUidFipNet()); }

void HttpStatisticUtil::uploadVoiceMsg(int failed, std::int32_t durationSeconds, std::int64_t size) {
  sendData("sjzorvaupmsg", withUid()
                               .number("rec", failed)
                               .number("tts", durationSeconds)
                               .number("size", size)
                               .text("fip", sources_->frontIp())
                               .text("net", getNetType()));
}

void HttpStatisticUtil::uploadVoiceMsgFailed() { sendData("sjzorvaupmsgfalse", withUidFipNet()); }

void HttpStatisticUtil::downloadMsg(int failed, std::int64_t elapsedMs, std::int64_t bytes) {
  sendData("sjzorvadmsg", withUid()
                              .number("tts", elapsedMs)
                              .number("rec", failed)
                              .number("size", bytes)
                              .text("net", getNetType())
                              .text("fip", sources_->frontIp()));
}

void HttpStatisticUtil::downloadMsgFail() { sendData("sjzorvadmsgfalse", withUidFipNet()); }

}  // namespace zorva

#include "service/link/LoginMgr.h"

#include <algorithm>
#include <random>

#include "foundation/logging/Log.h"

namespace zorva {

namespace {

std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from <= text.size()) {
    const auto comma = text.find(',', from);
    out.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return out;
}

std::string joinList(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += ",";
    out += item;
  }
  return out;
}

constexpr auto kStatisticQuiet = std::chrono::seconds(300);

}  // namespace

LoginMgr::LoginMgr(RunLoop& loop, SelectImHostDelegate& delegate, ZTcpContext* linkContext, LinkSettings settings,
                   std::shared_ptr<HostResolver> resolver, std::shared_ptr<ParamStore> params, Random random)
    : loop_(loop),
      mDelegate(delegate),
      linkContext_(linkContext),
      settings_(std::move(settings)),
      resolver_(std::move(resolver)),
      params_(std::move(params)),
      random_(std::move(random)) {
  handoff_->loop = &loop_;
  if (!random_) {
    random_ = [engine = std::make_shared<std::mt19937>(std::random_device{}())] { return static_cast<std::uint32_t>((*engine)()); };
  }
}

LoginMgr::~LoginMgr() {
  *alive_ = false;
  {
    std::lock_guard lock(handoff_->mutex);
    handoff_->loop = nullptr;
  }
  for (auto& racing : mTcpArray) racing.link->setCallbackDelegate(nullptr);
}

void LoginMgr::startSelectHost() {
  const int generation = ++mUniqId;
  mDelegate.selectionStarted();
  doStartSelectHost(generation);
}

void LoginMgr::doStartSelectHost(int generation) {
  if (generation != mUniqId) return;
  Utils::log(LogModule::kLogin, LogLevel::kDebug, "LoginMgr start login");
  vIzToBeUsed.clear();
  pickRandomPortNumber();
  mNextIpIndex = 0;
  firstPass_ = true;
  mTringLastServer = false;
  // The gateway links race whatever the network type, but only when a gateway is configured: a
  // carrier's WAP gateway has no one address (each carrier has its own, and a desktop's network
  // has none), so there is no address to race them to by default.
  if (settings_.useGateway) {
    if (mLastLoginServer && mLastLoginUseCmwap) {
      startConnection(*mLastLoginServer, settings_.tunnelPort, true, generation);
      mTringLastServer = true;
    } else {
      startFastCmwapConnection(getOrigFallbackIpArray1(), generation);
      startFastCmwapConnection(getOrigFallbackIpArray2(), generation);
    }
  }

  // Without a host name there is nothing to look up or keep: the address lists alone.
  if (settings_.proxyHostName.empty()) {
    addressesReady(generation, std::nullopt, true);
    return;
  }
  if (auto cached = readHostFromDB(generation)) {
    addressesReady(generation, std::move(cached), false);
    return;
  }
  // Without a kept answer the selection waits for the lookup, however long the name server takes:
  // the looked-up addresses are tried first, and a failed lookup leaves the built-in ones.
  readHostFromDNS(generation, [this, generation](const std::optional<std::vector<std::string>>& addresses) {
    addressesReady(generation, addresses, true);
  });
}

void LoginMgr::pickRandomPortNumber() {
  const int count = std::max(1, settings_.portCount);
  mFirstPort = settings_.portBase + static_cast<int>(random_() % static_cast<std::uint32_t>(count));
  mSecondPort = mFirstPort;
  while (count > 1 && mSecondPort == mFirstPort) {
    mSecondPort = settings_.portBase + static_cast<int>(random_() % static_cast<std::uint32_t>(count));
  }
  mPortCurrentlyUsed = mFirstPort;
}

void LoginMgr::startFastCmwapConnection(const std::vector<std::string>& list, int generation) {
  if (generation != mUniqId || list.empty()) return;
  startConnection(list[random_() % list.size()], settings_.tunnelPort, true, generation);
}

std::optional<std::vector<std::string>> LoginMgr::readHostFromDB(int generation) {
  std::optional<std::string> cached = params_ ? params_->ReadParam(cacheKey(mDelegate.netMediaType())) : std::nullopt;
  if (!cached || cached->empty()) return std::nullopt;
  Utils::logf(LogModule::kLogin, LogLevel::kInfo, "Dns read From DB OK: {}", *cached);
  std::vector<std::string> addresses = splitList(*cached);
  if (addresses.empty()) return std::nullopt;
  resolveHostAndSaveToDB(generation);
  return addresses;
}

void LoginMgr::resolveHostAndSaveToDB(int generation) { readHostFromDNS(generation, nullptr); }

void LoginMgr::readHostFromDNS(int generation, DnsAnswered answered) {
  std::weak_ptr<bool> alive = alive_;
  const int netType = mDelegate.netMediaType();
  lookups_.add([this, alive, generation, netType, answered, resolver = resolver_, host = settings_.proxyHostName,
                handoff = handoff_] {
    const auto start = std::chrono::steady_clock::now();
    auto addresses = resolver ? resolver->resolve(host) : std::nullopt;
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    Utils::logf(LogModule::kLogin, LogLevel::kInfo, "Dns reslove using time: {:f}", spent.count());
    std::lock_guard lock(handoff->mutex);
    if (handoff->loop == nullptr) return;
    // What the answer changes is done on the loop's thread, where the selection's state lives.
    handoff->loop->post([this, alive, generation, netType, answered, addresses = std::move(addresses)] {
      if (alive.expired()) return;
      if (generation == mUniqId && mLastLoginServer && !mTringLastServer) {
        if (std::find(vIzToBeUsed.begin(), vIzToBeUsed.end(), *mLastLoginServer) == vIzToBeUsed.end()) {
          vIzToBeUsed.push_back(*mLastLoginServer);
        }
        mTringLastServer = true;
      }
      if (!addresses) {
        Utils::logf(LogModule::kLogin, LogLevel::kWarning, "Parsed domain failed:{}", settings_.proxyHostName);
      } else {
        const std::string joined = joinList(*addresses);
        Utils::logf(LogModule::kLogin, LogLevel::kInfo, "Dns to save into DB: {}", joined);
        if (params_) params_->WriteParam(cacheKey(netType), joined);
      }
      if (answered) answered(addresses);
    });
  });
}

void LoginMgr::addressesReady(int generation, std::optional<std::vector<std::string>> addresses, bool fromDns) {
  if (generation != mUniqId || selected_ == generation) return;
  resolveHostArray(std::move(addresses), fromDns);
  tryConnect(generation);
}

void LoginMgr::resolveHostArray(std::optional<std::vector<std::string>> addresses, bool fromDns) {
  if (addresses) {
    addNew(inRandomOrder(std::move(*addresses)));
  } else if (!fromDns) {  // a failed lookup logged its failure when it answered
    Utils::logf(LogModule::kLogin, LogLevel::kWarning, "Parsed domain failed:{}", settings_.proxyHostName);
  }
  addNew(getFallbackIpArray());
}

std::vector<std::string> LoginMgr::getFallbackIpArray() {
  std::vector<std::string> fallback = getOrigFallbackIpArray1();
  const auto& second = getOrigFallbackIpArray2();
  fallback.insert(fallback.end(), second.begin(), second.end());
  return inRandomOrder(std::move(fallback));
}

std::vector<std::string> LoginMgr::inRandomOrder(std::vector<std::string> addresses) {
  std::vector<std::string> drawn;
  drawn.reserve(addresses.size());
  while (!addresses.empty()) {
    const std::size_t index = random_() % addresses.size();
    drawn.push_back(std::move(addresses[index]));
    addresses.erase(addresses.begin() + static_cast<long>(index));
  }
  return drawn;
}

void LoginMgr::addNew(std::vector<std::string> addresses) {
  for (auto& address : addresses) {
    if (address.empty() || std::find(vIzToBeUsed.begin(), vIzToBeUsed.end(), address) != vIzToBeUsed.end()) continue;
    vIzToBeUsed.push_back(std::move(address));
  }
}

void LoginMgr::tryConnect(int generation) {
  if (generation != mUniqId || selected_ == generation) return;
  if (pickIpFromArrayAndConnect(generation)) return;
  if (firstPass_) {
    Utils::log(LogModule::kLogin, LogLevel::kInfo, "first pass tried over, start second time login");
    firstPass_ = false;
    mPortCurrentlyUsed = mSecondPort;
    mNextIpIndex = 0;
    pickIpFromArrayAndConnect(generation);
    return;
  }
  Utils::log(LogModule::kLogin, LogLevel::kInfo, "two pass of login failed");
  doInformSelectFailed();
}

bool LoginMgr::pickIpFromArrayAndConnect(int generation) {
  const std::size_t n = vIzToBeUsed.size();
  const std::size_t i = mNextIpIndex;
  if (i + 1 >= n || mTringLastServer) {
    if (i >= n) {
      Utils::log(LogModule::kLogin, LogLevel::kDebug, "No ip to select now");
      return false;
    }
    mNextIpIndex = i + 1;
    Utils::logf(LogModule::kLogin, LogLevel::kDebug, "pick 1 ip, {}", vIzToBeUsed[i]);
    startConnection(vIzToBeUsed[i], mPortCurrentlyUsed, false, generation);
    return true;
  }
  mNextIpIndex = i + 2;
  Utils::logf(LogModule::kLogin, LogLevel::kDebug, "pick 2 ip, {},{}", vIzToBeUsed[i], vIzToBeUsed[i + 1]);
  const std::string first = vIzToBeUsed[i], second = vIzToBeUsed[i + 1];
  startConnection(first, mPortCurrentlyUsed, false, generation);
  startConnection(second, mPortCurrentlyUsed, false, generation);
  return true;
}

void LoginMgr::startConnection(const std::string& address, int port, bool useCmwap, int generation) {
  doStartConnection(ConnectionInfo{address, useCmwap, port, generation});
}

void LoginMgr::doStartConnection(const ConnectionInfo& info) {
  if (info.mUniqId != mUniqId) return;
  Utils::logf(LogModule::kLogin, LogLevel::kDebug, "start connection to {}:{}, useCmwap={}", info.vIz, info.mPort,
              info.mIsCmwap ? 1 : 0);
  auto link = std::make_shared<ZTcp>(loop_, linkContext_, settings_);
  link->setCallbackDelegate(this);
  link->setByCMWAP(info.mIsCmwap);
  mTcpArray.push_back({link});
  link->Connect(info.vIz, static_cast<std::uint16_t>(info.mPort));
}

void LoginMgr::removeLink(ZTcp& link) {
  std::erase_if(mTcpArray, [&](const Racing& racing) { return racing.link.get() == &link; });
}

void LoginMgr::OnConnected(int result, ZTcp& link) {
  Utils::logf(LogModule::kLogin, LogLevel::kInfo, "exchange key over, LoginMgr.OnConnected get called for tcp={}",
              static_cast<const void*>(&link));
  mTringLastServer = false;
  const auto found = std::find_if(mTcpArray.begin(), mTcpArray.end(), [&](const Racing& r) { return r.link.get() == &link; });
  if (found == mTcpArray.end()) return;
  const std::shared_ptr<ZTcp> winner = found->link;
  if (result != 0) {
    removeLink(link);
    if (mTcpArray.empty()) tryConnect(mUniqId);
    return;
  }
  // Whichever selection started it, a link that completed its key exchange wins: it decrypts with
  // the key pair it was made with, and the selection under way is over with it.
  // The gateway's link can win while the name lookup is still out: its answer, even a failed one,
  // must not start a second race whose end would report the working link's selection as failed.
  selected_ = mUniqId;
  doInformSelectSucess(winner);
  mLastLoginServer = winner->hostIpAddr();
  mLastLoginUseCmwap = winner->byCMWAP();
  for (auto& racing : mTcpArray) {
    if (racing.link == winner) {
      Utils::logf(LogModule::kService, LogLevel::kInfo, "ZTcp would not set notUse to true:{}", static_cast<const void*>(racing.link.get()));
      continue;
    }
    Utils::logf(LogModule::kService, LogLevel::kInfo, "ZTcp set notUse to true:{}", static_cast<const void*>(racing.link.get()));
    racing.link->setNotUse(true);
    racing.link->setCallbackDelegate(nullptr);
    racing.link->disConnect();
  }
  mTcpArray.clear();
}

void LoginMgr::OnDisconnected(ZTcp& link) {
  mTringLastServer = false;
  removeLink(link);
  if (!mTcpArray.empty()) return;
  std::weak_ptr<bool> alive = alive_;
  loop_.post([this, alive] {
    if (!alive.expired()) tryConnect(mUniqId);
  });
}

void LoginMgr::doInformSelectSucess(const std::shared_ptr<ZTcp>& link) { mDelegate.SelectImHostResult(true, link); }

void LoginMgr::doInformSelectFailed() {
  mDelegate.SelectImHostResult(false, nullptr);
  std::string report = "[LoginFail]" + mDelegate.spNameInEnglish() + ";" + (mDelegate.netMediaType() == 1 ? "Wifi" : "GPRS");
  for (const auto& address : vIzToBeUsed) report += ";" + address;
  const TimePoint now = loop_.clock()->now();
  const bool statistic = !mLastSendStatTime || now - *mLastSendStatTime > kStatisticQuiet;
  mLastSendStatTime = now;
  mDelegate.selectionFailed(report, statistic);
}

std::string LoginMgr::cacheKey(int netType) const { return netType == 1 ? "LastDNSResult_WIFI" : "LastDNSResult_WWAN"; }

}  // namespace zorva

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/OperationQueue.h"
#include "platform/RunLoop.h"
#include "service/link/LinkSettings.h"
#include "service/link/SelectionPorts.h"
#include "service/link/ZTcp.h"

namespace zorva {

// Finds a service proxy that answers: races links through the gateway and direct links, two
// addresses at a time over two passes with two ports; the first completed key exchange wins.
// Everything but the name lookup runs on the run loop's thread; the lookup runs on a worker of the
// selector's own and hands its result back, so no state is shared between threads. The destructor
// waits for a lookup under way (none runs on past its selector, nor into the process's exit).
class LoginMgr : public ztcpCallbackDelegate {
 public:
  using Random = std::function<std::uint32_t()>;

  LoginMgr(RunLoop& loop, SelectImHostDelegate& delegate, ZTcpContext* linkContext, LinkSettings settings,
           std::shared_ptr<HostResolver> resolver, std::shared_ptr<ParamStore> params, Random random = {});
  ~LoginMgr() override;

  void startSelectHost();
  void setLastLoginServer(std::optional<std::string> server) { mLastLoginServer = std::move(server); }
  const std::optional<std::string>& lastLoginServer() const { return mLastLoginServer; }

  // What tests look at.
  int generation() const { return mUniqId; }
  int firstPort() const { return mFirstPort; }
  int secondPort() const { return mSecondPort; }
  int currentPort() const { return mPortCurrentlyUsed; }
  const std::vector<std::string>& addressList() const { return vIzToBeUsed; }
  std::size_t racingLinks() const { return mTcpArray.size(); }

  // Appends to the address list the looked-up addresses (none when the lookup failed or is given
  // up on) and then the built-in ones, each in random order and each address once.
  void resolveHostArray(std::optional<std::vector<std::string>> addresses, bool fromDns);
  // The built-in addresses of both lists together, in random order.
  std::vector<std::string> getFallbackIpArray();
  // The two built-in lists as they are.
  const std::vector<std::string>& getOrigFallbackIpArray1() const { return settings_.fallbackList1; }
  const std::vector<std::string>& getOrigFallbackIpArray2() const { return settings_.fallbackList2; }

  void OnConnected(int result, ZTcp& link) override;
  void OnDisconnected(ZTcp& link) override;
  void OnReaded(std::string&, int) override {}
  using ztcpCallbackDelegate::OnReaded;

 private:
  // One link start: the address, whether it goes through the gateway, the port, the selection.
  struct ConnectionInfo {
    std::string vIz;
    bool mIsCmwap = false;
    int mPort = 0;
    int mUniqId = 0;
  };
  using DnsAnswered = std::function<void(const std::optional<std::vector<std::string>>&)>;

  struct Racing {
    std::shared_ptr<ZTcp> link;
  };

  void pickRandomPortNumber();
  // The selection of that generation: ports, gateway links, the address list, the first direct links.
  void doStartSelectHost(int generation);
  // One gateway link to a random address of the list.
  void startFastCmwapConnection(const std::vector<std::string>& list, int generation);
  // The kept answer of the last lookup for the network type, none when there is none; a kept
  // answer also starts a lookup that refreshes it for the next selection.
  std::optional<std::vector<std::string>> readHostFromDB(int generation);
  void resolveHostAndSaveToDB(int generation);
  // Looks the proxy host up on a lookup worker; on the loop's thread the answer is kept for the
  // network type (a failure is logged), the last login server joins the list of the current
  // selection, and then `answered` (when given) gets the answer.
  void readHostFromDNS(int generation, DnsAnswered answered);
  void addressesReady(int generation, std::optional<std::vector<std::string>> addresses, bool fromDns);
  std::vector<std::string> inRandomOrder(std::vector<std::string> addresses);
  void addNew(std::vector<std::string> addresses);
  void tryConnect(int generation);
  bool pickIpFromArrayAndConnect(int generation);
  void startConnection(const std::string& address, int port, bool useCmwap, int generation);
  void doStartConnection(const ConnectionInfo& info);
  void doInformSelectSucess(const std::shared_ptr<ZTcp>& link);
  void doInformSelectFailed();
  std::string cacheKey(int netType) const;
  void removeLink(ZTcp& link);

  RunLoop& loop_;
  SelectImHostDelegate& mDelegate;
  ZTcpContext* linkContext_;
  LinkSettings settings_;
  std::shared_ptr<HostResolver> resolver_;
  std::shared_ptr<ParamStore> params_;
  Random random_;
  // The lookup threads reach the loop only through this, which the destructor closes.
  struct Handoff {
    std::mutex mutex;
    RunLoop* loop = nullptr;
  };
  std::shared_ptr<Handoff> handoff_ = std::make_shared<Handoff>();
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  std::optional<std::string> mLastLoginServer;
  bool mLastLoginUseCmwap = false;
  bool mTringLastServer = false;
  std::vector<std::string> vIzToBeUsed;
  std::vector<Racing> mTcpArray;
  int mFirstPort = 0;
  int mSecondPort = 0;
  int mPortCurrentlyUsed = 0;
  std::size_t mNextIpIndex = 0;
  bool firstPass_ = true;
  std::optional<TimePoint> mLastSendStatTime;
  // The selection that has its link (0: none yet): what else of it is still under way (a lookup that
  // answers late, a racing address) starts nothing more and reports no failure.
  int selected_ = 0;
  int mUniqId = 0;
  // The name lookups. Last, so it goes first: its destructor waits for a lookup under way, which
  // then finds the hand-off closed. Two at once: a lookup stuck on a silent name server leaves room
  // for the next selection's.
  OperationQueue lookups_{2, "DnsLookup"};
};

}  // namespace zorva

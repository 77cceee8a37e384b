#include "service/biz/ImBiz.h"

#include <algorithm>

#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "protocol/envelope/requests/ImRequests.h"
#include "service/biz/FileMsgHandler.h"
#include "service/contacts/MUser.h"
#include "service/contacts/PhoneBook.h"
#include "store/DBCenter.h"

namespace zorva {
namespace {

// Default group-message signature: CR LF, then the mobile client's note and the mobile site.
constexpr const char* kDefaultColonyTail = "\r\n( 来自iPhone版手机Zorva,m.zorva.example )";

std::mutex& bizMutex() {
  static std::mutex mutex;
  return mutex;
}
// The process's biz and a handle on the run loop it delivers on. The biz holds that loop by
// reference and does not own it (a test's loop, or a thread's own loop when no main loop is set,
// goes before the process does), so the slot watches the loop and never hands out a biz whose
// loop is gone.
struct BizSlot {
  std::shared_ptr<ImBiz> biz;
  RunLoopRef loop;
};
BizSlot& bizSlot() {
  static BizSlot instance;
  return instance;
}

}  // namespace

ImBiz::ImBiz(RunLoop& mainLoop, std::shared_ptr<BizNetCenter> netCenter)
    : mainLoop_(mainLoop),
      mainLoopRef_(mainLoop.ref()),
      netCenter_(std::move(netCenter)),
      socBiz_(std::make_shared<NoRecordingsClient>()),
      shell_(std::make_shared<DetachedShell>()) {
  colonyTailText = kDefaultColonyTail;
  state.last_login_error = 1;
  textFilter_ = [](const std::string& text) { return MUser::sharedUser()->filteredOriginalString(text); };
  phoneBook_ = std::make_unique<PhoneBook>(*this);
  fileMsgHandlers_ = std::make_shared<FileMsgHandlers>();
}

ImBiz::~ImBiz() {
  mTaskQueue_.cancelAll();
  if (timerHandleSendQueu_) timerHandleSendQueu_->invalidate();
  if (timerSwitchPush_) timerSwitchPush_->invalidate();
}

std::shared_ptr<ImBiz> ImBiz::shareImBiz() {
  std::shared_ptr<ImBiz> stale;  // released after the lock: its destructor may reach the slot
  std::lock_guard lock(bizMutex());
  auto& slot = bizSlot();
  if (slot.biz && !slot.loop.alive()) {
    Utils::log(LogModule::kService, LogLevel::kInfo, "ImBiz: the shared biz's run loop is gone; a new biz is made");
    stale = std::move(slot.biz);
  }
  if (!slot.biz) {
    RunLoop* main = RunLoop::main();
    RunLoop& loop = main ? *main : RunLoop::current();
    slot.biz = std::make_shared<ImBiz>(loop);
    slot.loop = loop.ref();
  }
  return slot.biz;
}

void ImBiz::setShared(std::shared_ptr<ImBiz> biz) {
  std::shared_ptr<ImBiz> old;
  {
    std::lock_guard lock(bizMutex());
    auto& slot = bizSlot();
    slot.loop = biz ? biz->mainLoop().ref() : RunLoopRef{};
    old = std::exchange(slot.biz, std::move(biz));
  }
}

void ImBiz::installPorts() {
  ImBizPort::setShared(shared_from_this());
  OutgoingMessagePort::setShared(shared_from_this());
}

void ImBiz::setNetCenter(std::shared_ptr<BizNetCenter> netCenter) { netCenter_ = std::move(netCenter); }
void ImBiz::setIncomingHandler(std::shared_ptr<ImReceivedPakHandlerPort> handler) {
  std::lock_guard lock(incomingMutex_);
  incoming_ = std::move(handler);
}

std::shared_ptr<ImReceivedPakHandlerPort> ImBiz::incomingHandler() const {
  std::lock_guard lock(incomingMutex_);
  return incoming_;
}
void ImBiz::setSocBiz(std::shared_ptr<SocBizPort> soc) { socBiz_ = soc ? std::move(soc) : std::make_shared<NoRecordingsClient>(); }
void ImBiz::setShell(std::shared_ptr<BizShellPort> shell) {
  shell_ = shell ? std::move(shell) : std::make_shared<DetachedShell>();
}

PhoneBook& ImBiz::phoneBook() { return *phoneBook_; }
std::vector<std::vector<std::shared_ptr<PhoneBookContact>>> ImBiz::toUploadBatchArray() {
  return phoneBook_->toUploadBatchArray();
}

void ImBiz::onMain(std::function<void()> work, bool wait) { mainLoop_.perform(std::move(work), wait); }

// ---- registry

std::shared_ptr<BizNotificationRecipient> ImBiz::findRecipient(const Listener* listener) const {
  for (const auto& recipient : notificationRecipientArray_)
    if (recipient->isDelegate(listener)) return recipient;
  return nullptr;
}

void ImBiz::addProtocolListener(const std::shared_ptr<Listener>& listener, std::initializer_list<std::int32_t> uris) {
  if (!listener || uris.size() == 0) return;
  if (!mainLoop_.isLoopThread())
    Utils::log(LogModule::kService, LogLevel::kWarning, "ImBiz::addProtocolListener:... is called in non main thread!");
  std::lock_guard lock(mutex_Noti_);
  auto recipient = findRecipient(listener.get());
  const bool isNew = !recipient;
  if (isNew) recipient = std::make_shared<BizNotificationRecipient>(listener);
  for (std::int32_t uri : uris) recipient->addProtocol(uri);
  if (isNew) notificationRecipientArray_.push_back(std::move(recipient));
}

void ImBiz::removeSomeListenProtocol(const Listener* listener, std::initializer_list<std::int32_t> uris) {
  if (uris.size() == 0) return;
  std::vector<std::int32_t> collected(uris);
  onMain(
      [this, listener, collected] {
        std::lock_guard lock(mutex_Noti_);
        if (auto recipient = findRecipient(listener))
          for (std::int32_t uri : collected) recipient->removeProtocol(uri);
      },
      true);
}

void ImBiz::removeListener(const Listener* listener) {
  onMain(
      [this, listener] {
        std::lock_guard lock(mutex_Noti_);
        auto found = std::find_if(notificationRecipientArray_.begin(), notificationRecipientArray_.end(),
                                  [listener](const auto& recipient) { return recipient->isDelegate(listener); });
        if (found == notificationRecipientArray_.end()) return;
        (*found)->setRemovedFlag();
        notificationRecipientArray_.erase(found);
      },
      true);
}

void ImBiz::removeEventListener(const Listener* listener) {
  bool remove = false;
  onMain(
      [this, listener, &remove] {
        std::shared_ptr<BizNotificationRecipient> recipient;
        {
          std::lock_guard lock(mutex_Noti_);
          recipient = findRecipient(listener);
        }
        remove = recipient && !recipient->IsListenAnyProtocol();
      },
      true);
  if (remove) removeListener(listener);
}

std::size_t ImBiz::listenerCount() const {
  std::lock_guard lock(mutex_Noti_);
  return notificationRecipientArray_.size();
}

std::vector<std::shared_ptr<BizNotificationRecipient>> ImBiz::snapshot() const {
  std::lock_guard lock(mutex_Noti_);
  return notificationRecipientArray_;
}

// ---- receive road

void ImBiz::DispatchNotification(const NotificationTaskData& task) {
  onMain([this, &task] { deliver(task); }, true);
}

void ImBiz::deliver(const NotificationTaskData& task) {
  if (!task.pro) return;
  for (const auto& recipient : snapshot()) {
    if (recipient->removedFlag()) continue;
    recipient->dispachNotification(task);
  }
}

void ImBiz::deliverEvent(std::int32_t code) {
  for (const auto& recipient : snapshot()) {
    if (recipient->removedFlag()) continue;
    recipient->dispatchEvent(code);
  }
}

void ImBiz::eventNotify(std::int32_t code) {
  onMain([this, code] { deliverEvent(code); }, true);
}

void ImBiz::eventNotifyWithNumber(std::int32_t code) {
  std::weak_ptr<ImBiz> weak = weak_from_this();
  onMain(
      [weak, code] {
        if (auto self = weak.lock()) self->deliverEvent(code);
      },
      false);
}

void ImBiz::eventNotifyIntParam(std::int32_t code, std::int32_t value, std::optional<Value> dict) {
  onMain(
      [this, code, value, &dict] {
        for (const auto& recipient : snapshot()) {
          if (recipient->removedFlag()) continue;
          recipient->dispatchEventIntParam(code, value, dict ? &*dict : nullptr);
        }
      },
      true);
}

// ---- ImBizPort

std::optional<std::string> ImBiz::passport() const {
  if (passportValue.empty()) return std::nullopt;
  return passportValue;
}

}  // namespace zorva

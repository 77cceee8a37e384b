// The receive road: envelopes from the link wait on the queue; the worker takes every envelope
// waiting together and runs their handlers inside one store transaction. Before the listeners hear
// of an envelope, the transaction is committed and the worker waits while the main loop delivers
// it; a new transaction takes the envelopes after it. Envelopes no listener hears stay in one
// transaction. The requests the handlers make (the receipts among them) leave only once what they
// answer is on disk: a batch's commits before its deliveries wait for no sync, and one sync at the
// batch's end puts them all beyond a power cut before its requests leave.
#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>

#include "foundation/logging/Log.h"
#include "foundation/logging/LogTypes.h"
#include "protocol/envelope/ZProto.pb.h"
#include "protocol/envelope/requests/ImRequests.h"
#include "protocol/envelope/requests/ProfileRequests.h"
#include "protocol/recordings/ZSoc.pb.h"
#include "service/biz/ImBiz.h"
#include "service/contacts/PhoneBook.h"
#include "store/DBCenter.h"

namespace zorva {
namespace {

void logFailedHandler(std::int32_t uri, const char* what) {
  Utils::logf(LogModule::kService, LogLevel::kError, "handler of uri {} failed, envelope dropped: {}", uri, what);
}

}  // namespace

void ImBiz::ProtocolPakArrived(const pb::ZProto& envelope) {
  auto task = std::make_shared<NotificationTaskData>();
  task->pro = std::make_shared<const pb::ZProto>(envelope);
  task->uri = envelope.uri();
  enqueue(task);
}

void ImBiz::ProtocolPakArrived(pb::ZProto&& envelope) {
  ProtocolPakArrived(std::make_shared<pb::ZProto>(std::move(envelope)));
}

void ImBiz::ProtocolPakArrived(std::shared_ptr<pb::ZProto> envelope) {
  if (!envelope) return;
  auto task = std::make_shared<NotificationTaskData>();
  task->uri = envelope->uri();
  task->pro = std::move(envelope);
  enqueue(task);
}

bool ImBiz::holdReading(std::function<void()> resume) {
  std::lock_guard lock(arrivedMutex_);
  if (arrived_.size() < kMaxArrivedAhead) return false;
  resumeReading_ = std::move(resume);
  return true;
}

void ImBiz::resumeReadingOnceDrained() {
  std::function<void()> resume;
  {
    std::lock_guard lock(arrivedMutex_);
    if (!resumeReading_ || arrived_.size() > kResumeReadingAt) return;
    resume = std::exchange(resumeReading_, {});
  }
  mainLoop_.post(std::move(resume));
}

void ImBiz::SocProtocolPakArrived(pb::ZSoc&& envelope) {
  auto task = std::make_shared<NotificationTaskData>();
  task->soc_uri = envelope.uri();
  task->soc_pro = std::make_shared<const pb::ZSoc>(std::move(envelope));
  enqueue(task);
}

void ImBiz::enqueue(const std::shared_ptr<NotificationTaskData>& task) {
  {
    std::lock_guard lock(arrivedMutex_);
    arrived_.push_back(task);
  }
  // One operation per envelope, so that the queue counts what waits; the first to run takes the
  // envelopes waiting with it and the others find nothing left.
  std::weak_ptr<ImBiz> weak = weak_from_this();
  mTaskQueue_.add([weak] {
    auto self = weak.lock();
    if (!self) return;
    self->drainArrived();
    // The object must not end on its own worker, whose queue it would then wait for.
    if (self.use_count() == 1) {
      RunLoop& loop = self->mainLoop_;
      loop.post([last = std::move(self)] {});
    }
  });
}

void ImBiz::dropArrived() {
  {
    std::lock_guard lock(arrivedMutex_);
    arrived_.clear();
  }
  // Nothing waits any more: a link held back reads again.
  resumeReadingOnceDrained();
}

void ImBiz::drainArrived() {
  std::vector<std::shared_ptr<NotificationTaskData>> batch;
  {
    std::lock_guard lock(arrivedMutex_);
    while (!arrived_.empty() && batch.size() < kMaxArrivedBatch) {
      batch.push_back(std::move(arrived_.front()));
      arrived_.pop_front();
    }
  }
  // The link reads the next ones while this batch is handled.
  resumeReadingOnceDrained();
  if (batch.empty()) return;

  // A successful login answer opens the account's store in place of the one in use: it is handled
  // on its own, after what came before it is committed to the store it leaves, and what follows it
  // goes into a transaction of the store it opened.
  const auto opensAStore = [](const NotificationTaskData& task) {
    return !task.soc_pro && task.uri == pb::ZProto_TypeLoginAck;
  };
  for (std::size_t first = 0; first < batch.size();) {
    std::size_t last = first + 1;
    if (!opensAStore(*batch[first]))
      while (last < batch.size() && !opensAStore(*batch[last])) ++last;
    ArrivedBatch arrived;
    if (!opensAStore(*batch[first])) arrived.store = DBCenter::installed();
    // A listener will hear some of these envelopes: each ends a transaction, and a sync for each
    // would cost far more than their handling.
    const auto heard = [this](const auto& task) { return !task->soc_pro && hasListenerFor(task->uri); };
    if (arrived.store && std::any_of(batch.begin() + static_cast<std::ptrdiff_t>(first),
                                     batch.begin() + static_cast<std::ptrdiff_t>(last), heard))
      arrived.syncsDeferred = arrived.store->DeferSyncs();
    beginArrived(arrived);
    for (std::size_t i = first; i < last; ++i) ProtocolPakArrivedHandler(*batch[i], arrived);
    commitArrived(arrived, false);
    first = last;
  }
}

void ImBiz::ProtocolPakArrivedHandler(NotificationTaskData& task, ArrivedBatch& batch) {
  ++batch.handled;
  if (!handleArrived(task, batch.inTransaction ? batch.store.get() : nullptr)) return;
  // Nobody to tell: the envelope stays in the batch's transaction.
  if (!hasListenerFor(task.uri)) return;
  // Listeners hear only of what is committed, and only of this envelope's part of the batch.
  if (!commitArrived(batch, true)) return;
  // The main-loop work the envelope's handling left (postOnceStored) goes with the delivery: one
  // wake of the main loop, not two, and it comes first, as it would have on its own.
  auto committed = std::exchange(batch.committedPosts, {});
  // What a listener sends while it hears waits, like the envelope's receipts, for the sync. The
  // flag is the main loop's own: set and cleared in the delivery, so a request the main loop makes
  // once the listeners are done (before this worker is back) leaves at once.
  const bool delivered = mainLoop_.perform(
      [this, &task, &committed, unsynced = batch.syncsDeferred] {
        runPosts(std::exchange(committed, {}));
        struct Delivering {
          std::atomic<bool>& flag;
          ~Delivering() { flag = false; }
        } delivering{deliveringUnsynced_};
        deliveringUnsynced_ = unsynced;
        deliver(task);
      },
      true);
  // A loop stopped before it came to the delivery runs the rest at its next run, if it has one.
  if (!delivered && !committed.empty()) mainLoopRef_.post([posts = std::move(committed)] { runPosts(posts); });
}

void ImBiz::runPosts(const std::vector<std::function<void()>>& posts) {
  for (const auto& post : posts) post();
}

void ImBiz::beginArrived(ArrivedBatch& batch) {
  batch.inTransaction = batch.store && batch.store->BeginTransaction();
  batch.handled = 0;
  holdingSends_ = true;
}

bool ImBiz::commitArrived(ArrivedBatch& batch, bool more) {
  const bool stored = !batch.inTransaction || batch.store->EndAllTransactions();
  const std::size_t handled = batch.handled;
  holdingSends_ = false;
  auto held = std::move(heldSends_);
  heldSends_.clear();
  auto posts = std::move(heldPosts_);
  heldPosts_.clear();
  if (!stored) {
    // Nothing of these envelopes is on disk: no receipt goes out, so the service sends them again,
    // and nothing announces them meanwhile.
    Utils::logf(LogModule::kService, LogLevel::kError, "{} envelopes not stored; {} requests held back", handled,
                held.size());
    posts.clear();
  } else if (batch.syncsDeferred) {
    std::move(held.begin(), held.end(), std::back_inserter(awaitingSync_));
  } else {
    for (auto& [envelope, watched] : held) send(std::move(envelope), watched);
  }
  if (!more && batch.syncsDeferred) syncArrived(batch);
  if (more) beginArrived(batch);
  // Posted once this worker is done with the store for now: the main loop, woken for them, does
  // not wait for the store's lock while the worker still writes, and one wake serves them all. The
  // delivery that follows a commit in the middle of the batch takes them along.
  if (more) {
    batch.committedPosts = std::move(posts);
  } else if (!posts.empty()) {
    mainLoop_.post([posts = std::move(posts)] { runPosts(posts); });
  }
  return stored;
}

void ImBiz::postOnceStored(std::function<void()> task) {
  if (mTaskQueue_.isWorkerThread() && holdingSends_) {
    heldPosts_.push_back(std::move(task));
    return;
  }
  mainLoop_.post(std::move(task));
}

void ImBiz::syncArrived(ArrivedBatch& batch) {
  auto waiting = std::move(awaitingSync_);
  awaitingSync_.clear();
  batch.syncsDeferred = false;
  if (!batch.store->SyncDeferred()) {
    // Committed, but not surely on disk: unanswered, the service sends the envelopes again and the
    // store keeps each message once.
    Utils::logf(LogModule::kService, LogLevel::kError, "stored envelopes not synced; {} requests held back",
                waiting.size());
    return;
  }
  for (auto& [envelope, watched] : waiting) send(std::move(envelope), watched);
}

bool ImBiz::hasListenerFor(std::int32_t uri) const {
  std::lock_guard lock(mutex_Noti_);
  return std::any_of(notificationRecipientArray_.begin(), notificationRecipientArray_.end(),
                     [uri](const auto& recipient) { return !recipient->removedFlag() && recipient->listensTo(uri); });
}

bool ImBiz::handleArrived(NotificationTaskData& task, DBCenter* batch) {
  // A handler that fails on one envelope loses that envelope only: its writes are undone and its
  // requests (a receipt among them) never leave; the worker, the link and the other envelopes of
  // the batch go on.
  const std::size_t heldBefore = heldSends_.size();
  const std::size_t postsBefore = heldPosts_.size();
  const bool unit = batch != nullptr && batch->BeginUnit();
  try {
    const bool heard = handleArrivedUnguarded(task);
    if (unit) batch->EndUnit(true);
    return heard;
  } catch (const std::exception& error) {
    logFailedHandler(task.uri, error.what());
  } catch (...) {
    logFailedHandler(task.uri, "unknown exception");
  }
  heldSends_.resize(heldBefore);
  heldPosts_.resize(postsBefore);
  if (unit) batch->EndUnit(false);
  return false;
}

bool ImBiz::handleArrivedUnguarded(NotificationTaskData& task) {
  if (task.soc_pro) {
    socBiz_->processPack(*task.soc_pro);
    return false;
  }
  if (!task.pro) return false;
  BizDataArray data;
  // The handler lives as long as this envelope's handling, even when the program lets it go meanwhile.
  const auto incoming = incomingHandler();
  task.result = incoming ? incoming->toHandler(*task.pro, data) : -1;
  if (task.result == -1) return false;
  if ((task.uri == pb::ZProto_TypeImMsgReceivedReq || task.uri == pb::ZProto_TypeImOfflineMsgReq) && data.empty())
    return false;
  task.dataArray = std::move(data);
  runFollowUp(task);
  return true;
}

bool ImBiz::holdSend(std::string& envelope, bool watched) {
  if (mTaskQueue_.isWorkerThread()) {
    if (!holdingSends_) return false;
    heldSends_.emplace_back(std::move(envelope), watched);
    return true;
  }
  // A listener hearing an envelope not synced yet: the worker waits for the delivery, so the list
  // is the main loop's until it returns. Any other sender sends at once.
  if (!mainLoop_.isLoopThread() || !deliveringUnsynced_) return false;
  awaitingSync_.emplace_back(std::move(envelope), watched);
  return true;
}

void ImBiz::runFollowUp(const NotificationTaskData& task) {
  const pb::ZProto& envelope = *task.pro;
  switch (task.uri) {
    case pb::ZProto_TypeUpdateIgnorePushAck: {
      const auto& ack = envelope.updateignorepushack();
      // An absent type reads 0 and an absent isIgnore false: a confirmation that leaves the default
      // type out still concerns the instant-messaging push.
      if (ack.type() == 0 && ack.has_result() && ack.result() == 0)
        isIgnoreImDetailPush = ack.isignore();
      break;
    }
    case pb::ZProto_TypeImLoginAck: {
      const auto& ack = envelope.imloginack();
      if (!ack.has_result() || ack.result() != 0) break;
      Utils::logf(LogModule::kService, LogLevel::kInfo, "restore last ignore im push setting. ignore={}",
                  isIgnoreImDetailPush.load() ? 1 : 0);
      send(toProtobuf::toUpdateIgnorePushReq(pb::IgnorePushType0, isIgnoreImDetailPush.load()), true);
      socBiz_->onLoginOk();
      break;
    }
    case pb::ZProto_TypeImUserInfoChangedNotify: {
      auto store = DBCenter::ShareDBCenter();
      for (const auto& element : task.dataArray)
        if (const auto* uid = std::any_cast<std::int32_t>(&element)) store->addDetailChangedUid(*uid);
      break;
    }
    case pb::ZProto_TypeUpdateContactAck:
      phoneBook_->uploadOneBatchPhoneBookToServerOver(envelope.updatecontactack());
      break;
    case pb::ZProto_TypeSearchContactAck:
      phoneBook_->searchContactDone(envelope.searchcontactack());
      break;
    default:
      break;
  }
}

}  // namespace zorva

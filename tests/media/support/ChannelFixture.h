#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/base/MediaClock.h"
#include "media/net/Channel.h"
#include "media/net/Sockets.h"
#include "platform/Clock.h"
#include "tools/mediapeer/PeerServer.h"

namespace zorva::media::testing {

// What a channel's callbacks reported, with a wait on it. The bound of every wait only keeps a
// broken test from hanging.
class Recorder {
 public:
  int on_event(int code, const char* text) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(code);
    if (text) texts_.push_back(text);
    changed_.notify_all();
    return (code == MC_EVENT_RECONNECT_FAILED || code == MC_EVENT_SELECT_BUSY) ? reconnect_wait_ms : 0;
  }
  void on_data(int kind, audio_buffer* data) {
    std::lock_guard<std::mutex> lock(mutex_);
    data_.push_back({kind, std::string(reinterpret_cast<const char*>(data->data), static_cast<std::size_t>(data->length))});
    data->release(data);
    changed_.notify_all();
  }
  bool wait(const std::function<bool(const std::vector<int>&)>& pred, int bound_ms = 20000) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(bound_ms), [&] { return pred(events_); });
  }
  // Waits until code has been raised n times in all.
  bool wait_count(int code, int n) {
    return wait([&](const std::vector<int>& e) { return std::count(e.begin(), e.end(), code) >= n; });
  }
  bool wait_data(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return data_.size() >= n; });
  }
  // Waits until the latest data record satisfies pred.
  bool wait_last_data(const std::function<bool(int kind, const std::string&)>& pred) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20),
                             [&] { return !data_.empty() && pred(data_.back().first, data_.back().second); });
  }
  std::vector<int> events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  std::vector<std::pair<int, std::string>> data() {
    std::lock_guard<std::mutex> lock(mutex_);
    return data_;
  }
  int reconnect_wait_ms = 100;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> events_;
  std::vector<std::string> texts_;
  std::vector<std::pair<int, std::string>> data_;
};

class ChannelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = std::make_shared<ManualClock>();
    media_clock_use(clock_);
    clock_->advance(std::chrono::seconds(1000));
  }
  void TearDown() override {
    for (auto* c : channels_) channel::delete_obj(c);
    media_clock_use(nullptr);
  }

  std::vector<be_address_config> addresses(const mediapeer::PeerServer& peer, bool udp = true) {
    be_address_config a{ip_loopback(), {}, {peer.tcp_port()}};
    if (udp) a.udp_ports = {peer.udp_port(0), peer.udp_port(1)};
    return {a};
  }

  channel* open(Recorder& rec, const std::vector<be_address_config>& list, std::uint32_t uid = 7, int mode = 0) {
    channel::Identity who;
    who.uid = uid;
    who.sid = 500;
    who.ssid = 501;
    who.cookie = "cookie-secret";
    who.mode = mode;
    channel* c = channel::new_obj([&rec](int code, const char* text, int) { return rec.on_event(code, text); },
                                  [&rec](int kind, audio_buffer* data) { rec.on_data(kind, data); }, who);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(c->addr_config(list), 0);
    channels_.push_back(c);
    return c;
  }

  // Lets the network thread finish two passes, so that what the peer has already sent (ping
  // answers) is read before the clock jumps: a real clock cannot pass seconds within one round trip.
  static void settle(channel* c) {
    chan_stat st;
    c->stat(&st);
    c->stat(&st);
  }

  // Moves the clock on and lets the network thread see it at once.
  void advance(channel* c, int seconds) {
    clock_->advance(std::chrono::seconds(seconds));
    c->wakeup_sender();
  }

  std::shared_ptr<ManualClock> clock_;
  Recorder rec_, rec2_;  // outlive the channels, which TearDown deletes
  std::vector<channel*> channels_;
};

// Messages of a kind the peer has seen on one kind of link.
inline int seen_count(const mediapeer::PeerServer::State& s, std::uint32_t number, bool datagram) {
  int n = 0;
  for (const auto& seen : s.seen)
    if (seen.number == number && seen.datagram == datagram) ++n;
  return n;
}

}  // namespace zorva::media::testing

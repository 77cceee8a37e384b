#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "media/base/MediaClock.h"
#include "media/base/MediaPacket.h"
#include "media/net/ReceiveCache.h"
#include "tests/media/support/Hex.h"

namespace zorva::media::testing {

// Receive caches of their own on a manual clock. Frames carry their uid and key as payload.
class CacheFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    media_clock_use(clock_);
    caches_ = std::make_unique<ReceiveCaches>();
  }
  void TearDown() override {
    caches_.reset();
    media_clock_use(nullptr);
  }

  static audio_buffer* frame(std::uint32_t uid, std::uint32_t ssid, std::uint32_t seq, std::uint32_t frame_seq,
                             std::uint32_t kind = kKindFullMessage) {
    audio_buffer* b = buf_alloc2(kMediaHeaderSize + 4);
    set_packet_header(b, {kind, uid, ssid, seq, now(), frame_seq, 21});
    std::memcpy(b->data + kMediaHeaderSize, &uid, 4);
    return b;
  }
  // One voice message of the single form: keyed by its packet number shifted right by one.
  static audio_buffer* single(std::uint32_t uid, std::uint32_t seq, std::uint32_t ssid = 1,
                              std::uint32_t kind = kKindFullMessage) {
    return frame(uid, ssid, seq, 0xFFFFFFFF, kind);
  }
  // One voice message of the chain form: a frame per number, closed through an empty buffer.
  static audio_buffer* chain(std::uint32_t uid, std::uint32_t seq, std::initializer_list<std::uint32_t> frame_seqs,
                             std::uint32_t ssid = 1) {
    audio_buffer* head = buf_alloc2(0);
    for (auto fs : frame_seqs) buf_link_tail(head, frame(uid, ssid, seq, fs));
    audio_buffer* first = head->next;
    return first;
  }

  int push(audio_buffer* message, packets_stat* stat = nullptr, std::int32_t delay = 400) {
    packets_stat local;
    return caches_->cache_push(stat ? stat : &local, message, delay, this);
  }

  // "uid:key" for each frame of a pull, "end uid/ssid" for each marker; everything is released.
  std::vector<std::string> pull(std::vector<std::string>* late = nullptr) {
    audio_buffer out, late_list;
    buf_list_init(&out);
    buf_list_init(&late_list);
    caches_->cache_flush(&out, late ? &late_list : nullptr);
    std::vector<std::string> items = describe(&out);
    if (late) *late = describe(&late_list);
    return items;
  }

  static std::vector<std::string> describe(audio_buffer* list) {
    std::vector<std::string> items;
    while (!buf_list_empty(list)) {
      audio_buffer* b = list->next;
      buf_unlink(b);
      if (b->length == 12) {
        std::uint32_t words[3];
        std::memcpy(words, b->data, 12);
        items.push_back("end " + std::to_string(words[1]) + "/" + std::to_string(static_cast<std::int32_t>(words[2])));
      } else {
        const media_packet_header h = packet_header(b);
        const std::uint32_t key = h.frame_seq == 0xFFFFFFFF ? h.seq >> 1 : h.frame_seq;
        items.push_back(std::to_string(h.uid) + ":" + std::to_string(key));
      }
      buf_release(b);
    }
    return items;
  }

  void advance(int ms) { clock_->advance(std::chrono::milliseconds(ms)); }

  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  std::unique_ptr<ReceiveCaches> caches_;
  LogCapture log_;
};

using Items = std::vector<std::string>;

}  // namespace zorva::media::testing

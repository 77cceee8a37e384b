#pragma once
// Fakes of the audio manager's ports: a client that records what it is told and runs main-thread
// work at once, a voice-note player whose position moves each time it is asked, and delegates
// that record their calls.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "media/client/AudioMgr.h"
#include "media/engine/MediaEngine.h"

namespace zorva::media::testing {

class Journal {
 public:
  void add(const std::string& entry) {
    std::lock_guard g(lock_);
    entries_.push_back(entry);
    changed_.notify_all();
  }
  void clear() {
    std::lock_guard g(lock_);
    entries_.clear();
  }
  std::vector<std::string> entries() {
    std::lock_guard g(lock_);
    return entries_;
  }
  std::string joined() {
    std::string out;
    for (const auto& e : entries()) out += (out.empty() ? "" : ", ") + e;
    return out;
  }
  // The bound only keeps a broken test from hanging.
  bool wait_for(const std::string& entry, int bound_ms = 20000) {
    std::unique_lock g(lock_);
    const bool seen = changed_.wait_for(g, std::chrono::milliseconds(bound_ms), [&] {
      return std::find(entries_.begin(), entries_.end(), entry) != entries_.end();
    });
    EXPECT_TRUE(seen) << "waiting for " << entry;
    return seen;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> entries_;
};

struct FakeClient : AudioClientPort {
  Journal journal;
  std::string folder;
  bool is_online = false, has_urls = false;
  std::map<std::string, std::string> cached;
  void channel_voice(bool on) override { journal.add(on ? "voice on" : "voice off"); }
  void loudspeaker(bool on) override { journal.add(on ? "speaker on" : "speaker off"); }
  void toast(const std::string& text) override { journal.add("toast " + text); }
  // Main-thread work runs at once, or waits for run_posts when queue_posts is set.
  void post_main(std::function<void()> work) override {
    {
      std::lock_guard g(posts_lock);
      if (queue_posts) {
        posts.push_back(std::move(work));
        posted.notify_all();
        return;
      }
    }
    work();
  }
  void run_posts() {
    std::vector<std::function<void()>> now;
    {
      std::lock_guard g(posts_lock);
      now.swap(posts);
    }
    for (auto& work : now) work();
  }
  // Waits until some work is queued.
  void wait_posted() {
    std::unique_lock g(posts_lock);
    EXPECT_TRUE(posted.wait_for(g, std::chrono::seconds(20), [&] { return !posts.empty(); }));
  }
  std::mutex posts_lock;
  std::condition_variable posted;
  bool queue_posts = false;
  std::vector<std::function<void()>> posts;
  std::uint32_t uid() override { return 99; }
  bool online() override { return is_online; }
  bool has_record_download_urls() override { return has_urls; }
  std::string cached_record_path(const std::string& url) override {
    auto it = cached.find(url);
    return it == cached.end() ? folder + "/none.zrec" : it->second;
  }
  std::string temp_voice_note_path() override { return folder + "/record.aud"; }
  std::string voice_folder() override { return folder + "/voice"; }
};

// Each position() call plays another 3200 bytes; the first call can be held until released.
struct FakeNotePlayer : NotePlayerPort {
  Journal* journal = nullptr;
  std::mutex lock;
  std::condition_variable changed;
  bool held = false, can_open = true;
  std::uint64_t total = 0, played = 0;
  int chunks = 0;
  decoder_format format{};
  bool open(const decoder_format& f, int profile) override {
    std::lock_guard g(lock);
    format = f;
    total = played = 0;
    chunks = 0;
    journal->add("open " + std::to_string(f.rate) + "/" + std::to_string(f.frame) + "/" + std::to_string(profile));
    return can_open;
  }
  int input(const std::uint8_t*, int length) override {
    std::lock_guard g(lock);
    ++chunks;
    total += 320;
    return length;
  }
  void position(std::uint64_t* p, std::uint64_t* t) override {
    std::unique_lock g(lock);
    changed.wait(g, [&] { return !held; });
    played = std::min(total, played + 3200);
    *p = played;
    *t = total;
  }
  void close() override { journal->add("close"); }
  void release() {
    std::lock_guard g(lock);
    held = false;
    changed.notify_all();
  }
};

struct NoSleep : StudioSleeper {
  void sleep_ms(std::uint32_t) override {}
};

struct PlayDelegate : AudioPlayProgressProtocol {
  Journal journal;
  std::vector<int> percents;
  void playDidStarted() override { journal.add("started"); }
  void progressInfo(int percent) override { percents.push_back(percent); }
  void playDidStopped(bool completed) override { journal.add(completed ? "completed" : "stopped"); }
};

struct SocDelegate : SocAudioPlayProtocol {
  Journal journal;
  void onStopped(int reason) override { journal.add("stopped " + std::to_string(reason)); }
  void onPaused(int) override { journal.add("paused"); }
  void onResume(int) override { journal.add("resumed"); }
};

struct FakeStreamer : StreamerPort {
  Journal* journal = nullptr;
  std::function<void(int)> changed;
  bool can_start = true;
  bool start(const std::string& url, std::function<void(int)> c) override {
    journal->add("stream " + url);
    if (!can_start) return false;
    changed = std::move(c);
    return true;
  }
  void stop() override { changed = nullptr; }
  double progress_seconds() override { return 12.5; }
  void interruption(bool began) override { journal->add(began ? "stream interrupted" : "stream given back"); }
};

struct FakeSounds : SoundPlayerPort {
  Journal* journal = nullptr;
  bool can_play = true, is_playing = false;
  std::function<void(bool)> finished;
  bool play(const std::string& path, int, std::function<void(bool)> f) override {
    journal->add("sound " + path);
    finished = std::move(f);
    is_playing = can_play;
    return can_play;
  }
  void stop() override { is_playing = false; }
  bool playing() override { return is_playing; }
  double current_seconds() override { return 1.5; }
};

// A media engine without a media thread rendering 8000 Hz mono into a WAV file (capturing from one,
// or silence),
// moved on by pump() on the manual clock.
struct FileEngine {
  FileEngine(const std::string& out, std::shared_ptr<ManualClock> clock, const std::string& in = {})
      : device(in, out, std::move(clock)), engine(device, session, options()) {}
  static engine_options options() {
    engine_options o;
    o.media_thread = false;
    o.render_format = {1, 8000, 16};
    return o;
  }
  FileDevice device;
  AudioSession session;
  MediaEngine engine;
};

}  // namespace zorva::media::testing

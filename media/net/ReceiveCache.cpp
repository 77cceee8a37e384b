#include "media/net/ReceiveCache.h"

#include <cstring>
#include <mutex>
#include <new>

#include "media/base/MediaClock.h"
#include "media/base/MediaLog.h"
#include "media/base/MediaPacket.h"
#include "media/base/MutexPool.h"
#include "media/base/TrackedAlloc.h"

namespace zorva::media {

namespace {

template <typename T>
struct Node {
  Node* next = this;
  Node* prev = this;
  T* self = nullptr;
};

template <typename T>
bool node_empty(const Node<T>* head) {
  return head->next == head;
}
template <typename T>
void node_unlink(Node<T>* x) {
  x->prev->next = x->next;
  x->next->prev = x->prev;
  x->next = x->prev = x;
}
template <typename T>
void node_link_before(Node<T>* place, Node<T>* x) {
  x->next = place;
  x->prev = place->prev;
  place->prev->next = x;
  place->prev = x;
}

// Serial-number order of keys, numbers and times.
bool before(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) < 0; }

constexpr int kBuckets = 10;
constexpr std::uint32_t kIdleMs = 5000;
constexpr std::uint32_t kHoldMs = 400;
constexpr std::uint32_t kNoKey = 0xFFFFFFFF;

struct cache_entry {
  std::uint32_t key;
  std::uint32_t deadline_ms;
  Node<cache_entry> in_bucket;
  Node<cache_entry> in_deadlines;
  audio_buffer* frame;
};

enum class push_state { fresh, busy, woken };
enum marker_state : int { kNoMarker = 0, kMarkerDue = 1, kMarkerSent = 2 };

struct counter_block {
  std::int32_t counted = 1, played = 0, lost = 0;
};

void cache_marker_release(audio_buffer* marker) { buf_unlink(marker); }

struct sort_cache {
  std::uint32_t stat_ms = 0;
  std::int32_t delay_ms = 0;
  std::int32_t group_step = 2;
  std::int32_t form = 1;  // 1: keyed by packet number, 2: keyed by frame number
  counter_block blocks[2];
  std::int32_t uid = -1, ssid = -1, parity = -1;
  const void* owner = nullptr;
  std::int32_t held = 0, delivered = 0;
  std::uint32_t lost_base = kNoKey, group_start = 0, last_out = kNoKey;
  std::uint32_t ring_start = 0, ring_end = 0;
  std::uint32_t idle_deadline = 0;
  int marker = kNoMarker;
  std::uint32_t last_seq = 0;
  Node<cache_entry> buckets[kBuckets];
  Node<sort_cache> node;
  int list = 0;  // 0 none, 1 free, 2 active, 3 idle
  audio_buffer ready;
  Node<cache_entry> deadlines;
  audio_buffer end_marker;
  std::uint32_t marker_data[3] = {0, 0, 0};
  seqlost window;

  sort_cache() {
    node.self = this;
    buf_list_init(&ready);
    end_marker.next = end_marker.prev = &end_marker;
    end_marker.length = 12;
    end_marker.data = reinterpret_cast<std::uint8_t*>(marker_data);
    end_marker.release = cache_marker_release;
  }
  Node<cache_entry>* bucket(std::uint32_t group) { return &buckets[group % kBuckets]; }
  std::uint32_t group_end() const { return group_start + static_cast<std::uint32_t>(group_step) - 1; }
  std::uint32_t key_of(const audio_buffer* frame) const {
    const media_packet_header h = packet_header(frame);
    return form == 1 ? h.seq >> 1 : h.frame_seq;
  }
};

struct Place {
  enum Kind { ready, bucket, late, dup } kind;
  audio_buffer* ready_before = nullptr;       // link the frame before this
  Node<cache_entry>* bucket_before = nullptr;  // link the entry before this
};

}  // namespace

struct ReceiveCaches::Impl {
  std::array<sort_cache, kSpeakerCaches> caches;
  Node<sort_cache> free_list, active, idle;
  audio_buffer late;
  std::int32_t lock_handle = 0;

  Impl() { buf_list_init(&late); }
  std::mutex& lock() { return mutex_get(&lock_handle); }

  void move_to(sort_cache& c, Node<sort_cache>* head, bool at_head) {
    node_unlink(&c.node);
    node_link_before(at_head ? head->next : head, &c.node);
    c.list = head == &free_list ? 1 : head == &active ? 2 : 3;
  }

  static void deliver(sort_cache& c, audio_buffer* frame, audio_buffer* out) {
    c.last_seq = packet_header(frame).seq;
    if (out) {
      buf_link_tail(out, frame);
    } else {
      buf_release(frame);
    }
  }

  static void take_entry(sort_cache& c, cache_entry* e, audio_buffer* out) {
    node_unlink(&e->in_bucket);
    node_unlink(&e->in_deadlines);
    deliver(c, e->frame, out);
    c.last_out = e->key;
    --c.held;
    e->~cache_entry();
    debug_free(e);
  }

  void go_idle(sort_cache& c, std::uint32_t t) {
    c.idle_deadline = t + kIdleMs;
    c.marker = kNoMarker;
    c.ring_start = c.ring_end = 0;
    move_to(c, &idle, true);
  }

  int flush(sort_cache& c, audio_buffer* out, std::uint32_t t) {
    int count = 0;
    for (;;) {
      Node<cache_entry>* b = c.bucket(c.ring_start);
      while (!node_empty(b) && b->next->self->key == c.last_out + 1) {
        take_entry(c, b->next->self, out);
        ++count;
      }
      if (node_empty(b) && c.last_out == c.group_end() && before(c.ring_start, c.ring_end)) {
        c.group_start += static_cast<std::uint32_t>(c.group_step);
        ++c.ring_start;
        continue;
      }
      break;
    }
    if (c.held == 0) go_idle(c, t);
    return count;
  }

  int flush_until(sort_cache& c, cache_entry* target, audio_buffer* out, std::uint32_t t) {
    int count = 0;
    bool gone = false;
    while (!gone && before(c.ring_start, c.ring_end)) {
      Node<cache_entry>* b = c.bucket(c.ring_start);
      while (!node_empty(b) && !gone) {
        cache_entry* e = b->next->self;
        gone = e == target;
        take_entry(c, e, out);
        ++count;
      }
      if (!node_empty(b)) break;
      if (gone && c.last_out != c.group_end()) break;
      c.group_start += static_cast<std::uint32_t>(c.group_step);
      ++c.ring_start;
    }
    if (c.held == 0) go_idle(c, t);
    return count;
  }

  int timer_flush(sort_cache& c, audio_buffer* out, std::uint32_t t) {
    cache_entry* last_due = nullptr;
    for (Node<cache_entry>* n = c.deadlines.next; n != &c.deadlines; n = n->next) {
      if (before(t, n->self->deadline_ms)) break;
      last_due = n->self;
    }
    return last_due ? flush_until(c, last_due, out, t) : 0;
  }

  int flush_n_group(sort_cache& c, std::uint32_t n, audio_buffer* out) {
    int count = 0;
    const std::uint32_t in_use = before(c.ring_start, c.ring_end) ? c.ring_end - c.ring_start : 0;
    const std::uint32_t groups = n < in_use ? n : in_use;
    for (std::uint32_t g = 0; g < groups; ++g) {
      Node<cache_entry>* b = c.bucket(c.ring_start + g);
      while (!node_empty(b)) {
        take_entry(c, b->next->self, out);
        ++count;
      }
    }
    c.ring_start += n;
    if (before(c.ring_end, c.ring_start)) c.ring_end = c.ring_start;
    c.group_start += n * static_cast<std::uint32_t>(c.group_step);
    return count;
  }

  int clear_no_lock(sort_cache& c, audio_buffer* out, std::uint32_t t) {
    int count = 0;
    for (std::uint32_t g = c.ring_start; before(g, c.ring_end); ++g) {
      Node<cache_entry>* b = c.bucket(g);
      while (!node_empty(b)) {
        take_entry(c, b->next->self, out);
        ++count;
      }
    }
    c.group_start = c.last_out + 1;
    go_idle(c, t);
    return count;
  }

  void cache_release(sort_cache& c, std::uint32_t t) {
    buf_list_release(&c.ready);
    c.delivered += clear_no_lock(c, nullptr, t);
    c.lost_base = c.last_out;
    for (auto& block : c.blocks) block.played = block.lost = 0;
    c.uid = c.ssid = -1;
    c.owner = nullptr;
    c.ring_start = c.ring_end = 0;
    c.marker = kNoMarker;
    move_to(c, &free_list, true);
    c.window.reset();
  }

  static bool matches(const sort_cache& c, std::int32_t uid, std::int32_t ssid) {
    return (uid == -1 || c.uid == uid) && (ssid == -1 || c.ssid == ssid);
  }

  sort_cache* cache_find(std::int32_t uid, std::int32_t ssid) {
    for (Node<sort_cache>* n = active.next; n != &active; n = n->next) {
      if (matches(*n->self, uid, ssid)) return n->self;
    }
    for (Node<sort_cache>* n = idle.next; n != &idle; n = n->next) {
      if (!matches(*n->self, uid, ssid)) continue;
      if (n->self->marker == kNoMarker) return n->self;
      if (uid != -1 && ssid != -1) return nullptr;
    }
    return node_empty(&free_list) ? nullptr : free_list.next->self;
  }

  Place find_entry(sort_cache& c, push_state st, std::uint32_t key) {
    if (st == push_state::fresh) {
      c.last_out = c.lost_base = key - 1;
      c.group_start = key;
      ++c.ring_end;
      c.delivered = 0;
      return {Place::bucket, nullptr, c.bucket(c.ring_start)->next};
    }
    if (before(key, c.lost_base)) return {Place::late};
    if (key == c.lost_base || key == c.last_out) return {Place::dup};
    if (before(key, c.last_out)) {
      for (audio_buffer* f = c.ready.next; f != &c.ready; f = f->next) {
        const std::uint32_t k = c.key_of(f);
        if (k == key) return {Place::dup};
        if (before(key, k)) {
          ++c.delivered;
          return {Place::ready, f};
        }
      }
      return {Place::late};
    }
    if (before(key, c.group_start)) {
      c.last_out = key;
      ++c.delivered;
      return {Place::ready, &c.ready};
    }
    std::uint32_t e = (key - c.group_start) / static_cast<std::uint32_t>(c.group_step);
    if (e > kBuckets - 1) {
      c.delivered += flush_n_group(c, e - (kBuckets - 1), &c.ready);
      e = kBuckets - 1;
    }
    const std::uint32_t index = c.ring_start + e;
    Node<cache_entry>* b = c.bucket(index);
    if (!before(index, c.ring_end)) {
      c.ring_end = index + 1;
      return {Place::bucket, nullptr, b};
    }
    for (Node<cache_entry>* n = b->next; n != b; n = n->next) {
      if (n->self->key == key) return {Place::dup};
      if (before(key, n->self->key)) return {Place::bucket, nullptr, n};
    }
    return {Place::bucket, nullptr, b};
  }

  std::uint32_t localize_seq(packets_stat* stat, sort_cache& c, std::uint32_t n) {
    const std::int32_t bit = static_cast<std::int32_t>(n & 1);
    if (c.parity == -1) {
      c.parity = bit;
    } else if (c.parity != bit) {
      media_log("seqlost: fatal error, the seq is unexpected");
      c.parity = bit;
    }
    const std::uint32_t m = n >> 1;
    std::int64_t a = c.window.lostseq();
    c.window.seqin(m);
    if (a == -1 || a == m) a = c.window.lostseq();
    stat->lost_seq = a == -1 ? -1 : static_cast<std::int32_t>(static_cast<std::uint32_t>(a * 2 + c.parity));
    return m;
  }

  // Adds the frames delivered since the window last moved to the counters and moves the window.
  static void account(sort_cache& c) {
    for (auto& block : c.blocks) {
      if (!block.counted) continue;
      block.played += c.delivered;
      block.lost += static_cast<std::int32_t>(c.last_out - c.lost_base) - c.delivered;
    }
    if (c.delivered > 0) {
      c.window.seqout(c.last_seq >> 1);
      c.delivered = 0;
      c.lost_base = c.last_out;
    }
  }

  static void deliver_ready(sort_cache& c, audio_buffer* out) {
    if (buf_list_empty(&c.ready)) return;
    c.last_seq = packet_header(c.ready.prev).seq;
    buf_list_splice_tail(out, &c.ready);
  }

  static void send_marker(sort_cache& c, audio_buffer* out) {
    buf_unlink(&c.end_marker);
    buf_link_head(out, &c.end_marker);
  }
};

ReceiveCaches::ReceiveCaches() : impl_(new Impl()) { cache_init(); }

ReceiveCaches::~ReceiveCaches() {
  cache_reset();
  mutex_put(&impl_->lock_handle);
  delete impl_;
}

void ReceiveCaches::cache_init() {
  for (auto& c : impl_->caches) impl_->move_to(c, &impl_->free_list, false);
}

void ReceiveCaches::cache_reset() {
  Impl& s = *impl_;
  buf_list_release(&s.late);
  const std::uint32_t t = now();
  for (auto& c : s.caches) {
    if (c.list != 1) s.cache_release(c, t);
  }
}

int ReceiveCaches::cache_push(packets_stat* stat, audio_buffer* message, std::int32_t delay_ms, const void* owner) {
  Impl& s = *impl_;
  audio_buffer frames;
  buf_list_init(&frames);
  std::int32_t form = 1;
  if (message->next == message) {
    buf_link_tail(&frames, message);
  } else {
    form = 2;
    audio_buffer* empty = message->prev;
    buf_unlink(empty);
    buf_release(empty);
    buf_link_before(message, &frames);
  }
  const media_packet_header first = packet_header(frames.next);
  const auto uid = static_cast<std::int32_t>(first.uid);
  const auto ssid = static_cast<std::int32_t>(first.ssid);

  std::unique_lock guard(s.lock());
  const std::uint32_t t = now();
  sort_cache* found = s.cache_find(uid, ssid);
  if (!found) {
    guard.unlock();
    media_log("can't find uid %d, sid %d failed", uid, ssid);
    stat->frames_nocache += buf_list_count(&frames);
    buf_list_release(&frames);
    return -1;
  }
  sort_cache& c = *found;
  push_state st;
  if (c.uid == -1) {
    c.marker_data[0] = 0;
    c.marker_data[1] = first.uid;
    c.marker_data[2] = first.ssid;
    c.uid = uid;
    c.ssid = ssid;
    c.held = 0;
    c.form = form;
    c.group_step = 2 * form;
    c.window.resize(20 * form);
    c.delay_ms = delay_ms;
    c.stat_ms = t;
    for (auto& block : c.blocks) {
      block.played = block.lost = 0;
      block.counted = (first.kind & 0xFFFF) != 2;
    }
    s.move_to(c, &s.active, true);
    st = push_state::fresh;
  } else if (c.held > 0) {
    st = push_state::busy;
  } else {
    s.move_to(c, &s.active, true);
    c.ring_start = c.ring_end = 0;
    st = push_state::woken;
  }
  c.owner = owner;

  const std::int32_t ok_before = stat->frames_ok;
  const std::uint32_t m = s.localize_seq(stat, c, first.seq);
  bool released = false;
  while (!buf_list_empty(&frames)) {
    audio_buffer* f = frames.next;
    buf_unlink(f);
    if (released) {
      ++stat->frames_late;
      buf_release(f);
      continue;
    }
    if (stat->frames_dup) {
      ++stat->frames_dup;
      buf_release(f);
      continue;
    }
    const std::uint32_t key = form == 1 ? m : packet_header(f).frame_seq;
    const Place place = s.find_entry(c, st, key);
    switch (place.kind) {
      case Place::ready:
        c.last_seq = packet_header(f).seq;
        buf_link_before(place.ready_before, f);
        ++stat->frames_ok;
        break;
      case Place::bucket: {
        void* memory = debug_malloc(sizeof(cache_entry), "cache_push", __LINE__);
        if (!memory) {
          ++stat->frames_nomem;
          buf_release(f);
          break;
        }
        auto* e = new (memory) cache_entry{key, t + static_cast<std::uint32_t>(c.delay_ms), {}, {}, f};
        e->in_bucket.self = e->in_deadlines.self = e;
        node_link_before(place.bucket_before, &e->in_bucket);
        node_link_before(&c.deadlines, &e->in_deadlines);
        ++c.held;
        ++stat->frames_ok;
        st = push_state::busy;
        break;
      }
      case Place::late:
        ++stat->frames_late;
        if (before(key + 40u * static_cast<std::uint32_t>(form), c.last_out)) {
          s.cache_release(c, t);
          buf_release(f);
          released = true;
        } else {
          buf_link_tail(&s.late, f);
        }
        break;
      case Place::dup:
        ++stat->frames_dup;
        buf_release(f);
        break;
    }
  }
  if (!released) {
    if (st == push_state::woken) s.go_idle(c, t);
    if (st == push_state::fresh) s.cache_release(c, t);
  }
  accepted_ += stat->frames_ok - ok_before;
  return 0;
}

void ReceiveCaches::cache_flush(audio_buffer* out, audio_buffer* late) {
  Impl& s = *impl_;
  std::lock_guard guard(s.lock());
  const std::uint32_t t = now();
  if (late) {
    buf_list_splice_tail(late, &s.late);
  } else {
    buf_list_release(&s.late);
  }
  for (Node<sort_cache>* n = s.active.next; n != &s.active;) {
    sort_cache& c = *n->self;
    n = n->next;
    Impl::deliver_ready(c, out);
    c.delivered += s.timer_flush(c, out, t);
    c.delivered += s.flush(c, out, t);
    Impl::account(c);
  }
  for (Node<sort_cache>* n = s.idle.next; n != &s.idle;) {
    sort_cache& c = *n->self;
    n = n->next;
    Impl::deliver_ready(c, out);
    Impl::account(c);
    if (c.marker == kMarkerDue) {
      Impl::send_marker(c, out);
      c.marker = kMarkerSent;
    }
    if (before(t, c.idle_deadline)) continue;
    if (c.marker == kNoMarker) Impl::send_marker(c, out);
    c.last_out = c.lost_base = kNoKey;
    c.uid = c.ssid = -1;
    c.owner = nullptr;
    c.ring_start = c.ring_end = 0;
    c.marker = kNoMarker;
    s.move_to(c, &s.free_list, true);
    c.window.reset();
  }
}

void ReceiveCaches::cache_clear(std::int32_t uid, std::int32_t ssid) {
  Impl& s = *impl_;
  std::lock_guard guard(s.lock());
  const std::uint32_t t = now();
  for (;;) {
    sort_cache* c = s.cache_find(uid, ssid);
    if (!c || c->uid == -1) break;
    s.cache_release(*c, t);
    c->uid = uid;
    c->ssid = ssid;
    c->idle_deadline = t + kHoldMs;
    c->marker = kMarkerDue;
    s.move_to(*c, &s.idle, true);
  }
}

void ReceiveCaches::cache_clear2(const void* owner) {
  Impl& s = *impl_;
  std::lock_guard guard(s.lock());
  const std::uint32_t t = now();
  for (auto& c : s.caches) {
    if (c.owner == owner && owner) s.cache_release(c, t);
  }
}

int ReceiveCaches::cache_adjust(const void* owner, std::int32_t group_step, std::int32_t delay_ms) {
  Impl& s = *impl_;
  std::lock_guard guard(s.lock());
  const std::uint32_t t = now();
  if (group_step > 0) {
    std::int32_t first_old = -1;
    sort_cache* resized[kSpeakerCaches];
    int count = 0;
    for (auto& c : s.caches) {
      if (c.owner != owner || !owner) continue;
      const std::int32_t old = c.window.resize(group_step * 10);
      if (old < 0) {
        for (int i = 0; i < count; ++i) resized[i]->window.resize(first_old);
        return -1;
      }
      if (first_old < 0) first_old = old;
      resized[count++] = &c;
    }
  }
  for (auto& c : s.caches) {
    if (c.owner != owner || !owner) continue;
    if (group_step > 0) {
      if (c.held > 0) c.delivered += s.clear_no_lock(c, &c.ready, t);
      c.group_step = group_step;
    }
    if (delay_ms > 0) c.delay_ms = delay_ms;
  }
  return 0;
}

int ReceiveCaches::cache_stat(const void* owner, speaker_stat* entries, int block) {
  Impl& s = *impl_;
  std::lock_guard guard(s.lock());
  const std::uint32_t t = now();
  int written = 0;
  const int b = block == 0 ? 0 : 1;
  for (auto& c : s.caches) {
    if (c.owner != owner || !owner) continue;
    counter_block& counters = c.blocks[b];
    if (counters.counted) {
      entries[written++] = speaker_stat{c.uid, c.group_step, static_cast<std::int32_t>(t - c.stat_ms),
                                        counters.played, counters.lost, c.held};
    }
    c.stat_ms = t;
    counters.played = counters.lost = 0;
  }
  return written;
}

int ReceiveCaches::taken() const {
  std::lock_guard guard(impl_->lock());
  int count = 0;
  for (const auto& c : impl_->caches) count += c.list != 1 ? 1 : 0;
  return count;
}

ReceiveCaches& receive_caches() {
  static ReceiveCaches* instance = new ReceiveCaches();
  return *instance;
}

}  // namespace zorva::media

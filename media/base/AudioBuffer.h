#pragma once

#include <cstdint>

// The unit in which every frame, packet and message of the media library travels. A buffer has
// exactly one owner at a time, which gives it back through its own release function.
namespace zorva::media {

struct audio_buffer {
  audio_buffer* next;  // list links; a buffer not in a list links to itself
  audio_buffer* prev;
  std::int32_t length;       // bytes available from data
  std::uint8_t* data;        // current position in the buffer's bytes
  void (*release)(audio_buffer*);
};

// An unpooled buffer of n bytes (n 0 gives an empty buffer), or nullptr.
audio_buffer* buf_alloc2(std::int32_t n);
// Registers a size class (or finds the one of that length): its index 0..15, or -1.
int buf_length_register(std::int32_t length);
// A buffer of a registered class, from its free list when possible; never waits for the pool lock.
audio_buffer* buf_alloc(int index);
int buf_pool_init();
// Empties the pool when the engine stops: frees every idle buffer and every class. A pooled buffer
// still in use is freed when it is given back; a class registered again gets its old index back.
void buf_pool_destroy();
// How far data has advanced from the start of the buffer's storage.
std::int32_t buf_consumed(const audio_buffer* buffer);
// Idle buffers of a class now (for tests); -1 for an empty slot.
int buf_pool_idle(int index);

constexpr int kSizeClasses = 16;
constexpr int kIdlePerClass = 4;

// Lists of buffers: a head of the same two links, not itself a buffer.
inline void buf_list_init(audio_buffer* head) { head->next = head->prev = head; }
inline bool buf_list_empty(const audio_buffer* head) { return head->next == head; }
inline void buf_unlink(audio_buffer* b) {
  b->prev->next = b->next;
  b->next->prev = b->prev;
  b->next = b->prev = b;
}
inline void buf_link_before(audio_buffer* place, audio_buffer* b) {
  b->next = place;
  b->prev = place->prev;
  place->prev->next = b;
  place->prev = b;
}
inline void buf_link_tail(audio_buffer* head, audio_buffer* b) { buf_link_before(head, b); }
inline void buf_link_head(audio_buffer* head, audio_buffer* b) { buf_link_before(head->next, b); }
// Moves every element of from to the tail of to; from becomes empty.
void buf_list_splice_tail(audio_buffer* to, audio_buffer* from);
// Releases every element of the list (the head stays).
void buf_list_release(audio_buffer* head);
std::int32_t buf_list_count(const audio_buffer* head);

inline void buf_release(audio_buffer* b) {
  if (b) b->release(b);
}

}  // namespace zorva::media

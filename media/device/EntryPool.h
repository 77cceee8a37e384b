#pragma once
// Integer handles for objects that several threads use. A thread pins the object with entry_get
// while it works and lets go with entry_put; entry_dealloc marks the entry dying, and the object's
// destroy function runs when the last reference goes. A handle whose entry has gone is refused
// until the numbers wrap (a new handle for a slot is the next number with that slot's remainder).
namespace zorva::media {

using entry_destroy_fn = void (*)(void* object);

int entry_init(int count);  // 0, or -1 (count not above 0, a pool of another size, no memory)
void entry_destroy();
int entry_alloc(void* object, entry_destroy_fn destroy);  // handle, or -1
void* entry_get(int handle);                              // pins; nullptr for a gone or dying handle
int entry_put(int handle);                                // -1 for the -1 handle
int entry_dealloc(int handle);                            // always 0
int entry_used();
// The handle rule, also that of the device mixer's input ids: the smallest number above `last`
// whose remainder modulo `count` is `slot`; never -1.
int next_handle(int last, int slot, int count);

// Pins a handle for one scope.
class EntryPin {
 public:
  explicit EntryPin(int handle) : handle_(handle), object_(entry_get(handle)) {}
  ~EntryPin() {
    if (object_) entry_put(handle_);
  }
  EntryPin(const EntryPin&) = delete;
  EntryPin& operator=(const EntryPin&) = delete;
  template <typename T>
  T* get() const {
    return static_cast<T*>(object_);
  }

 private:
  int handle_;
  void* object_;
};

}  // namespace zorva::media

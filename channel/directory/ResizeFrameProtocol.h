#pragma once
// What the channel tab's screens answer when the space the application gives them may have
// changed (the application became active again, a bar came or went): each lays itself out anew.
namespace zorva::channel {

class ResizeFrameProtocol {
 public:
  virtual ~ResizeFrameProtocol() = default;
  virtual void frameHasBeenChangedSize() = 0;
};

}  // namespace zorva::channel

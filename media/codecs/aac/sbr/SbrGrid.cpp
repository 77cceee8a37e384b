#include "media/codecs/aac/sbr/SbrGrid.h"

#include <algorithm>
#include <array>

namespace zorva::aac {
namespace {

constexpr std::array<int, 6> kPointerBits = {0, 1, 2, 2, 3, 3};
constexpr std::array<int, 6> kFixFixSpacing = {0, 16, 8, 5, 4, 3};

enum FrameClass { FIXFIX = 0, FIXVAR = 1, VARFIX = 2, VARVAR = 3 };

}  // namespace

uint32_t buf_getbits(BIT_BUFFER* b, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) {
    const uint32_t at = b->nrBitsRead++;
    const uint32_t bit = at < b->bufferLen ? (b->data[at >> 3] >> (7 - (at & 7))) & 1u : 0u;
    v = (v << 1) | bit;
  }
  return v;
}

int extractFrameInfo(BIT_BUFFER* b, SBR_FRAME_DATA* f) {
  const int frame_class = static_cast<int>(buf_getbits(b, 2));
  int n_env = 1, left = 0, right = 16, pointer = 0;
  std::array<int, 5> rel_left{}, rel_right{}, res{};
  int n_left = 0, n_right = 0;
  auto rel = [&] { return 2 * static_cast<int>(buf_getbits(b, 2)) + 2; };
  switch (frame_class) {
    case FIXFIX: {
      n_env = std::min(1 << buf_getbits(b, 2), 4);
      const int r = static_cast<int>(buf_get_1bit(b));
      res.fill(r);
      n_left = n_env - 1;
      for (int i = 0; i < n_left; ++i) rel_left[static_cast<size_t>(i)] = kFixFixSpacing[static_cast<size_t>(n_env)];
      break;
    }
    case FIXVAR: {
      right = 16 + static_cast<int>(buf_getbits(b, 2));
      n_right = static_cast<int>(buf_getbits(b, 2));
      n_env = n_right + 1;
      for (int i = 0; i < n_right; ++i) rel_right[static_cast<size_t>(i)] = rel();
      pointer = static_cast<int>(buf_getbits(b, kPointerBits[static_cast<size_t>(n_env)]));
      for (int l = n_env - 1; l >= 0; --l) res[static_cast<size_t>(l)] = static_cast<int>(buf_get_1bit(b));
      break;
    }
    case VARFIX: {
      left = static_cast<int>(buf_getbits(b, 2));
      n_left = static_cast<int>(buf_getbits(b, 2));
      n_env = n_left + 1;
      for (int i = 0; i < n_left; ++i) rel_left[static_cast<size_t>(i)] = rel();
      pointer = static_cast<int>(buf_getbits(b, kPointerBits[static_cast<size_t>(n_env)]));
      for (int l = 0; l < n_env; ++l) res[static_cast<size_t>(l)] = static_cast<int>(buf_get_1bit(b));
      break;
    }
    default: {
      left = static_cast<int>(buf_getbits(b, 2));
      right = 16 + static_cast<int>(buf_getbits(b, 2));
      n_left = static_cast<int>(buf_getbits(b, 2));
      n_right = static_cast<int>(buf_getbits(b, 2));
      n_env = std::min(n_left + n_right + 1, 5);
      for (int i = 0; i < n_left; ++i) rel_left[static_cast<size_t>(i)] = rel();
      for (int i = 0; i < n_right; ++i) rel_right[static_cast<size_t>(i)] = rel();
      pointer = static_cast<int>(buf_getbits(b, kPointerBits[static_cast<size_t>(n_env)]));
      for (int l = 0; l < n_env; ++l) res[static_cast<size_t>(l)] = static_cast<int>(buf_get_1bit(b));
      n_left = std::min(n_left, n_env - 1);
      break;
    }
  }
  // Borders: from the left border forward by the left relative borders, from the right border
  // back by the right ones.
  std::array<int, 6> t{};
  t[0] = left;
  t[static_cast<size_t>(n_env)] = right;
  int sum = 0;
  for (int l = 1; l <= n_left; ++l) {
    sum += rel_left[static_cast<size_t>(l - 1)];
    t[static_cast<size_t>(l)] = left + sum;
  }
  for (int l = n_left + 1; l < n_env; ++l) {
    int back = 0;
    for (int i = 0; i < n_env - l; ++i) back += rel_right[static_cast<size_t>(i)];
    t[static_cast<size_t>(l)] = right - back;
  }
  int middle;
  int transient;
  switch (frame_class) {
    case FIXFIX:
      middle = n_env / 2;
      transient = -1;
      break;
    case VARFIX:
      middle = pointer == 0 ? 1 : pointer == 1 ? n_env - 1 : pointer - 1;
      transient = pointer <= 1 ? -1 : pointer - 1;
      break;
    default:
      middle = pointer > 1 ? n_env + 1 - pointer : n_env - 1;
      transient = pointer == 0 ? -1 : n_env + 1 - pointer;
      break;
  }
  f->frameClass = frame_class;
  auto& fi = f->frameInfo;
  fi.fill(0);
  fi[0] = n_env;
  for (int l = 0; l <= n_env; ++l) fi[static_cast<size_t>(1 + l)] = t[static_cast<size_t>(l)];
  for (int l = 0; l < n_env; ++l) fi[static_cast<size_t>(n_env + 2 + l)] = res[static_cast<size_t>(l)];
  fi[static_cast<size_t>(2 * n_env + 2)] = transient;
  const int n_noise = n_env > 1 ? 2 : 1;
  fi[static_cast<size_t>(2 * n_env + 3)] = n_noise;
  const int mid = std::clamp(middle, 0, n_env);
  fi[static_cast<size_t>(2 * n_env + 4)] = t[0];
  fi[static_cast<size_t>(2 * n_env + 5)] = n_noise == 2 ? t[static_cast<size_t>(mid)] : t[static_cast<size_t>(n_env)];
  if (n_noise == 2) fi[static_cast<size_t>(2 * n_env + 6)] = t[static_cast<size_t>(n_env)];
  // The borders must rise strictly inside the frame, and the pointer must name an envelope
  // border (the middle and transient indexes are then within 0..L_E).
  if (t[0] < 0 || t[0] > t[static_cast<size_t>(n_env)]) return kSbrGridError;
  for (int l = 0; l < n_env; ++l) {
    if (t[static_cast<size_t>(l)] >= t[static_cast<size_t>(l + 1)]) return kSbrGridError;
  }
  if (pointer > n_env + 1 || middle < 0 || middle > n_env || transient > n_env) return kSbrGridError;
  return 0;
}

}  // namespace zorva::aac

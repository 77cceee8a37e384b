// The client's MD5 and inflate against OpenSSL's MD5 and zlib's one-shot uncompress.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <string>

#include "foundation/digest/Gzip.h"
#include "foundation/digest/Md5Context.h"

namespace {

std::string sampleBytes(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t seed = 1;
  for (auto& b : bytes) {
    seed = seed * 1664525 + 1013904223;
    b = static_cast<char>(seed >> 24);
  }
  return bytes;
}

void BM_Md5Context(benchmark::State& state) {
  const std::string bytes = sampleBytes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    zorva::Md5Context context;
    context.add(bytes.data(), bytes.size());
    context.finish();
    benchmark::DoNotOptimize(context.digestBytes());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Md5Context)->Arg(64)->Arg(8192)->Arg(1 << 20);

void BM_OpenSslMd5(benchmark::State& state) {
  const std::string bytes = sampleBytes(static_cast<std::size_t>(state.range(0)));
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  for (auto _ : state) {
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_OpenSslMd5)->Arg(64)->Arg(8192)->Arg(1 << 20);

// A highly compressed frame (zeros): the case where the output grows most often.
std::string packedZeros(std::size_t size) { return *zorva::gzipDeflate(std::string(size, '\0')); }

void BM_GzipInflate(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const std::string packed = packedZeros(size);
  for (auto _ : state) benchmark::DoNotOptimize(zorva::gzipInflate(packed));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_GzipInflate)->Arg(64 << 10)->Arg(4 << 20);

void BM_ZlibUncompress(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const std::string packed = packedZeros(size);
  std::string output(size, '\0');
  for (auto _ : state) {
    uLongf length = static_cast<uLongf>(output.size());
    uncompress(reinterpret_cast<Bytef*>(output.data()), &length, reinterpret_cast<const Bytef*>(packed.data()),
               static_cast<uLong>(packed.size()));
    benchmark::DoNotOptimize(output.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ZlibUncompress)->Arg(64 << 10)->Arg(4 << 20);

}  // namespace

BENCHMARK_MAIN();

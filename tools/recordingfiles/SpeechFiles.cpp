#include "tools/recordingfiles/SpeechFiles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace zorva::recordingfiles {

std::vector<std::int16_t> speech22050(const std::filesystem::path& rawFile, double seconds) {
  const auto wanted = static_cast<std::size_t>(seconds * 22050);
  std::vector<std::int16_t> out;
  if (std::FILE* f = std::fopen(rawFile.c_str(), "rb")) {
    unsigned char b[2];
    while (out.size() < wanted && std::fread(b, 1, 2, f) == 2) out.push_back(static_cast<std::int16_t>(b[0] | (b[1] << 8)));
    std::fclose(f);
  }
  for (std::size_t i = 0; !out.empty() && out.size() < wanted; ++i) out.push_back(out[i]);  // longer asks repeat it
  return out;
}

namespace {

// An output file of one audio stream written through libavformat into a temporary file, whose bytes
// are read back when it is closed.
class Muxer {
 public:
  Muxer(Container container, bool mp3) {
    int fd = mkstemp(path_);
    if (fd < 0) return;
    close(fd);
    made_ = true;
    const char* muxer = container == Container::ADTS ? "adts" : mp3 ? "mp3" : "mp4";
    avformat_alloc_output_context2(&fmt_, nullptr, muxer, path_);
    if (fmt_) stream_ = avformat_new_stream(fmt_, nullptr);
    faststart_ = container == Container::MP4FastStart;
  }
  ~Muxer() {
    if (fmt_) {
      if (fmt_->pb) avio_closep(&fmt_->pb);
      avformat_free_context(fmt_);
    }
    if (made_) std::remove(path_);
  }
  Muxer(const Muxer&) = delete;
  Muxer& operator=(const Muxer&) = delete;

  AVFormatContext* format() const { return fmt_; }
  AVStream* stream() const { return stream_; }
  // Opens the file and writes the header, once the stream's parameters are set.
  bool begin() {
    if (!stream_ || avio_open(&fmt_->pb, path_, AVIO_FLAG_WRITE) < 0) return false;
    AVDictionary* opts = nullptr;
    if (faststart_) av_dict_set(&opts, "movflags", "+faststart", 0);
    int written = avformat_write_header(fmt_, &opts);
    av_dict_free(&opts);
    return written >= 0;
  }
  void write(AVPacket* pkt) {
    pkt->stream_index = stream_->index;
    av_interleaved_write_frame(fmt_, pkt);
  }
  // Writes the trailer and answers the file's bytes.
  std::vector<std::uint8_t> end() {
    av_write_trailer(fmt_);
    avio_closep(&fmt_->pb);
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  char path_[24] = "/tmp/zorva-audio-XXXXXX";
  bool made_ = false;
  bool faststart_ = false;
  AVFormatContext* fmt_ = nullptr;
  AVStream* stream_ = nullptr;
};

}  // namespace

EncodedFile encodeSpeech(Container container, const std::vector<std::int16_t>& pcm) {
  EncodedFile out;
  bool mp3 = container == Container::MP3;
  const AVCodec* codec = avcodec_find_encoder(mp3 ? AV_CODEC_ID_MP3 : AV_CODEC_ID_AAC);
  if (!codec) return out;
  Muxer muxer(container, mp3);
  if (!muxer.stream()) return out;
  AVStream* st = muxer.stream();
  AVCodecContext* enc = avcodec_alloc_context3(codec);
  enc->sample_rate = 22050;
  enc->bit_rate = 48000;
  enc->sample_fmt = mp3 ? AV_SAMPLE_FMT_S16P : AV_SAMPLE_FMT_FLTP;
  av_channel_layout_default(&enc->ch_layout, 1);
  enc->time_base = {1, 22050};
  if (muxer.format()->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(enc, codec, nullptr) < 0) {
    avcodec_free_context(&enc);
    return out;
  }
  avcodec_parameters_from_context(st->codecpar, enc);
  st->time_base = enc->time_base;
  if (enc->extradata) out.extradata.assign(enc->extradata, enc->extradata + enc->extradata_size);
  if (!muxer.begin()) out.packetSizes.clear();

  out.samples = static_cast<std::int64_t>(pcm.size());
  out.sampleRate = 22050;
  AVFrame* frame = av_frame_alloc();
  AVPacket* pkt = av_packet_alloc();
  auto drain = [&] {
    while (avcodec_receive_packet(enc, pkt) == 0) {
      out.packetSizes.push_back(pkt->size);
      av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
      muxer.write(pkt);
    }
  };
  std::int64_t pts = 0;
  for (std::size_t at = 0; at < pcm.size(); at += static_cast<std::size_t>(enc->frame_size)) {
    int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(enc->frame_size), pcm.size() - at));
    frame->nb_samples = n;
    frame->format = enc->sample_fmt;
    av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
    frame->sample_rate = 22050;
    av_frame_get_buffer(frame, 0);
    for (int i = 0; i < n; ++i) {
      if (mp3)
        reinterpret_cast<std::int16_t*>(frame->data[0])[i] = pcm[at + static_cast<std::size_t>(i)];
      else
        reinterpret_cast<float*>(frame->data[0])[i] = pcm[at + static_cast<std::size_t>(i)] / 32768.0f;
    }
    frame->pts = pts;
    pts += n;
    avcodec_send_frame(enc, frame);
    av_frame_unref(frame);
    drain();
  }
  avcodec_send_frame(enc, nullptr);
  drain();
  out.bytes = muxer.end();
  av_packet_free(&pkt);
  av_frame_free(&frame);
  avcodec_free_context(&enc);
  out.ok = !out.bytes.empty();
  return out;
}

EncodedFile muxAac(Container container, int sampleRate, const std::vector<std::uint8_t>& extradata,
                   const std::vector<std::vector<std::uint8_t>>& packets) {
  EncodedFile out;
  Muxer muxer(container, false);
  AVStream* st = muxer.stream();
  if (!st) return out;
  st->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
  st->codecpar->codec_id = AV_CODEC_ID_AAC;
  st->codecpar->sample_rate = sampleRate;
  st->codecpar->frame_size = 1024;
  av_channel_layout_default(&st->codecpar->ch_layout, 1);
  if (!extradata.empty()) {
    st->codecpar->extradata = static_cast<std::uint8_t*>(av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    std::copy(extradata.begin(), extradata.end(), st->codecpar->extradata);
    st->codecpar->extradata_size = static_cast<int>(extradata.size());
  }
  st->time_base = {1, sampleRate};
  if (!muxer.begin()) return out;
  AVPacket* pkt = av_packet_alloc();
  std::int64_t pts = 0;
  for (const auto& bytes : packets) {
    av_new_packet(pkt, static_cast<int>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), pkt->data);
    pkt->pts = pkt->dts = av_rescale_q(pts, AVRational{1, sampleRate}, st->time_base);
    pkt->duration = av_rescale_q(1024, AVRational{1, sampleRate}, st->time_base);
    pts += 1024;
    out.packetSizes.push_back(static_cast<int>(bytes.size()));
    muxer.write(pkt);
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  out.bytes = muxer.end();
  out.extradata = extradata;
  out.samples = pts;
  out.sampleRate = sampleRate;
  out.ok = !out.bytes.empty();
  return out;
}

}  // namespace zorva::recordingfiles

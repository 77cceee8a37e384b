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

EncodedFile encodeSpeech(Container container, const std::vector<std::int16_t>& pcm) {
  EncodedFile out;
  bool mp3 = container == Container::MP3;
  const AVCodec* codec = avcodec_find_encoder(mp3 ? AV_CODEC_ID_MP3 : AV_CODEC_ID_AAC);
  if (!codec) return out;
  char path[] = "/tmp/zorva-audio-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return out;
  close(fd);
  const char* muxer = container == Container::ADTS ? "adts" : mp3 ? "mp3" : "mp4";
  AVFormatContext* fmt = nullptr;
  avformat_alloc_output_context2(&fmt, nullptr, muxer, path);
  AVStream* st = avformat_new_stream(fmt, nullptr);
  AVCodecContext* enc = avcodec_alloc_context3(codec);
  enc->sample_rate = 22050;
  enc->bit_rate = 48000;
  enc->sample_fmt = mp3 ? AV_SAMPLE_FMT_S16P : AV_SAMPLE_FMT_FLTP;
  av_channel_layout_default(&enc->ch_layout, 1);
  enc->time_base = {1, 22050};
  if (fmt->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(enc, codec, nullptr) < 0) {
    avcodec_free_context(&enc);
    avformat_free_context(fmt);
    std::remove(path);
    return out;
  }
  avcodec_parameters_from_context(st->codecpar, enc);
  st->time_base = enc->time_base;
  if (enc->extradata) out.extradata.assign(enc->extradata, enc->extradata + enc->extradata_size);
  avio_open(&fmt->pb, path, AVIO_FLAG_WRITE);
  AVDictionary* opts = nullptr;
  if (container == Container::MP4FastStart) av_dict_set(&opts, "movflags", "+faststart", 0);
  int written = avformat_write_header(fmt, &opts);
  av_dict_free(&opts);
  if (written < 0) out.packetSizes.clear();

  out.samples = static_cast<std::int64_t>(pcm.size());
  out.sampleRate = 22050;
  AVFrame* frame = av_frame_alloc();
  AVPacket* pkt = av_packet_alloc();
  auto drain = [&] {
    while (avcodec_receive_packet(enc, pkt) == 0) {
      out.packetSizes.push_back(pkt->size);
      av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
      pkt->stream_index = st->index;
      av_interleaved_write_frame(fmt, pkt);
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
  av_write_trailer(fmt);
  avio_closep(&fmt->pb);
  av_packet_free(&pkt);
  av_frame_free(&frame);
  avcodec_free_context(&enc);
  avformat_free_context(fmt);
  std::ifstream in(path, std::ios::binary);
  out.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::remove(path);
  out.ok = !out.bytes.empty();
  return out;
}

}  // namespace zorva::recordingfiles

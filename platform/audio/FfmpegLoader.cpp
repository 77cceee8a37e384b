// FFmpeg's libraries are opened on the first call into them (LazyLibraries.h): with the hundred-odd
// libraries they need (video codecs, X11, GLib...) they cost every program start, and most starts
// (every test program's, the client's until it plays a recording) never decode a file. A function
// used for the first time anywhere in the project is added here (the link fails until it is).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "platform/LazyLibraries.h"

#define ZORVA_FFMPEG_STRINGIFY_(x) #x
#define ZORVA_FFMPEG_STRINGIFY(x) ZORVA_FFMPEG_STRINGIFY_(x)

namespace {

// By the names this version of the headers links against.
const zorva::LazyLibraries kFfmpegLibraries{
    {"libavutil.so." ZORVA_FFMPEG_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
     "libswresample.so." ZORVA_FFMPEG_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
     "libavcodec.so." ZORVA_FFMPEG_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
     "libavformat.so." ZORVA_FFMPEG_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR)},
    "scripts/install-deps.sh"};

}  // namespace

#define ZORVA_FFMPEG_CALL(name) ZORVA_LAZY_CALL(kFfmpegLibraries, name)

extern "C" {

int av_channel_layout_copy(AVChannelLayout *dst, const AVChannelLayout *src) {
  return ZORVA_FFMPEG_CALL(av_channel_layout_copy)(dst, src);
}
void av_channel_layout_default(AVChannelLayout *ch_layout, int nb_channels) {
  ZORVA_FFMPEG_CALL(av_channel_layout_default)(ch_layout, nb_channels);
}
void av_dict_free(AVDictionary **m) {
  ZORVA_FFMPEG_CALL(av_dict_free)(m);
}
int av_dict_set(AVDictionary **pm, const char *key, const char *value, int flags) {
  return ZORVA_FFMPEG_CALL(av_dict_set)(pm, key, value, flags);
}
int av_find_best_stream(AVFormatContext *ic, enum AVMediaType type, int wanted_stream_nb, int related_stream, const AVCodec **decoder_ret, int flags) {
  return ZORVA_FFMPEG_CALL(av_find_best_stream)(ic, type, wanted_stream_nb, related_stream, decoder_ret, flags);
}
const AVInputFormat *av_find_input_format(const char *short_name) {
  return ZORVA_FFMPEG_CALL(av_find_input_format)(short_name);
}
AVFrame *av_frame_alloc(void) {
  return ZORVA_FFMPEG_CALL(av_frame_alloc)();
}
void av_frame_free(AVFrame **frame) {
  ZORVA_FFMPEG_CALL(av_frame_free)(frame);
}
int av_frame_get_buffer(AVFrame *frame, int align) {
  return ZORVA_FFMPEG_CALL(av_frame_get_buffer)(frame, align);
}
void av_frame_unref(AVFrame *frame) {
  ZORVA_FFMPEG_CALL(av_frame_unref)(frame);
}
void av_free(void *ptr) {
  ZORVA_FFMPEG_CALL(av_free)(ptr);
}
int av_get_bits_per_sample(enum AVCodecID codec_id) {
  return ZORVA_FFMPEG_CALL(av_get_bits_per_sample)(codec_id);
}
int av_interleaved_write_frame(AVFormatContext *s, AVPacket *pkt) {
  return ZORVA_FFMPEG_CALL(av_interleaved_write_frame)(s, pkt);
}
void av_log_set_level(int level) {
  ZORVA_FFMPEG_CALL(av_log_set_level)(level);
}
void *av_malloc(size_t size) {
  return ZORVA_FFMPEG_CALL(av_malloc)(size);
}
void *av_mallocz(size_t size) {
  return ZORVA_FFMPEG_CALL(av_mallocz)(size);
}
int av_new_packet(AVPacket *pkt, int size) {
  return ZORVA_FFMPEG_CALL(av_new_packet)(pkt, size);
}
AVPacket *av_packet_alloc(void) {
  return ZORVA_FFMPEG_CALL(av_packet_alloc)();
}
void av_packet_free(AVPacket **pkt) {
  ZORVA_FFMPEG_CALL(av_packet_free)(pkt);
}
void av_packet_rescale_ts(AVPacket *pkt, AVRational tb_src, AVRational tb_dst) {
  ZORVA_FFMPEG_CALL(av_packet_rescale_ts)(pkt, tb_src, tb_dst);
}
void av_packet_unref(AVPacket *pkt) {
  ZORVA_FFMPEG_CALL(av_packet_unref)(pkt);
}
void av_parser_close(AVCodecParserContext *s) {
  ZORVA_FFMPEG_CALL(av_parser_close)(s);
}
AVCodecParserContext *av_parser_init(int codec_id) {
  return ZORVA_FFMPEG_CALL(av_parser_init)(codec_id);
}
int av_parser_parse2(AVCodecParserContext *s, AVCodecContext *avctx, uint8_t **poutbuf, int *poutbuf_size, const uint8_t *buf, int buf_size, int64_t pts, int64_t dts, int64_t pos) {
  return ZORVA_FFMPEG_CALL(av_parser_parse2)(s, avctx, poutbuf, poutbuf_size, buf, buf_size, pts, dts, pos);
}
int av_read_frame(AVFormatContext *s, AVPacket *pkt) {
  return ZORVA_FFMPEG_CALL(av_read_frame)(s, pkt);
}
int64_t av_rescale_q(int64_t a, AVRational bq, AVRational cq) {
  return ZORVA_FFMPEG_CALL(av_rescale_q)(a, bq, cq);
}
int av_write_trailer(AVFormatContext *s) {
  return ZORVA_FFMPEG_CALL(av_write_trailer)(s);
}
AVCodecContext *avcodec_alloc_context3(const AVCodec *codec) {
  return ZORVA_FFMPEG_CALL(avcodec_alloc_context3)(codec);
}
const AVCodecDescriptor *avcodec_descriptor_get(enum AVCodecID id) {
  return ZORVA_FFMPEG_CALL(avcodec_descriptor_get)(id);
}
const AVCodec *avcodec_find_decoder(enum AVCodecID id) {
  return ZORVA_FFMPEG_CALL(avcodec_find_decoder)(id);
}
const AVCodec *avcodec_find_encoder(enum AVCodecID id) {
  return ZORVA_FFMPEG_CALL(avcodec_find_encoder)(id);
}
void avcodec_flush_buffers(AVCodecContext *avctx) {
  ZORVA_FFMPEG_CALL(avcodec_flush_buffers)(avctx);
}
void avcodec_free_context(AVCodecContext **avctx) {
  ZORVA_FFMPEG_CALL(avcodec_free_context)(avctx);
}
int avcodec_open2(AVCodecContext *avctx, const AVCodec *codec, AVDictionary **options) {
  return ZORVA_FFMPEG_CALL(avcodec_open2)(avctx, codec, options);
}
int avcodec_parameters_from_context(AVCodecParameters *par, const AVCodecContext *codec) {
  return ZORVA_FFMPEG_CALL(avcodec_parameters_from_context)(par, codec);
}
int avcodec_receive_frame(AVCodecContext *avctx, AVFrame *frame) {
  return ZORVA_FFMPEG_CALL(avcodec_receive_frame)(avctx, frame);
}
int avcodec_receive_packet(AVCodecContext *avctx, AVPacket *avpkt) {
  return ZORVA_FFMPEG_CALL(avcodec_receive_packet)(avctx, avpkt);
}
int avcodec_send_frame(AVCodecContext *avctx, const AVFrame *frame) {
  return ZORVA_FFMPEG_CALL(avcodec_send_frame)(avctx, frame);
}
int avcodec_send_packet(AVCodecContext *avctx, const AVPacket *avpkt) {
  return ZORVA_FFMPEG_CALL(avcodec_send_packet)(avctx, avpkt);
}
AVFormatContext *avformat_alloc_context(void) {
  return ZORVA_FFMPEG_CALL(avformat_alloc_context)();
}
int avformat_alloc_output_context2(AVFormatContext **ctx, const AVOutputFormat *oformat, const char *format_name, const char *filename) {
  return ZORVA_FFMPEG_CALL(avformat_alloc_output_context2)(ctx, oformat, format_name, filename);
}
void avformat_close_input(AVFormatContext **s) {
  ZORVA_FFMPEG_CALL(avformat_close_input)(s);
}
int avformat_find_stream_info(AVFormatContext *ic, AVDictionary **options) {
  return ZORVA_FFMPEG_CALL(avformat_find_stream_info)(ic, options);
}
void avformat_free_context(AVFormatContext *s) {
  ZORVA_FFMPEG_CALL(avformat_free_context)(s);
}
AVStream *avformat_new_stream(AVFormatContext *s, const AVCodec *c) {
  return ZORVA_FFMPEG_CALL(avformat_new_stream)(s, c);
}
int avformat_open_input(AVFormatContext **ps, const char *url, const AVInputFormat *fmt, AVDictionary **options) {
  return ZORVA_FFMPEG_CALL(avformat_open_input)(ps, url, fmt, options);
}
int avformat_write_header(AVFormatContext *s, AVDictionary **options) {
  return ZORVA_FFMPEG_CALL(avformat_write_header)(s, options);
}
AVIOContext *avio_alloc_context(unsigned char *buffer, int buffer_size, int write_flag, void *opaque, int (*read_packet)(void *opaque, uint8_t *buf, int buf_size), int (*write_packet)(void *opaque, uint8_t *buf, int buf_size), int64_t (*seek)(void *opaque, int64_t offset, int whence)) {
  return ZORVA_FFMPEG_CALL(avio_alloc_context)(buffer, buffer_size, write_flag, opaque, read_packet, write_packet, seek);
}
int avio_closep(AVIOContext **s) {
  return ZORVA_FFMPEG_CALL(avio_closep)(s);
}
void avio_context_free(AVIOContext **s) {
  ZORVA_FFMPEG_CALL(avio_context_free)(s);
}
int avio_open(AVIOContext **s, const char *url, int flags) {
  return ZORVA_FFMPEG_CALL(avio_open)(s, url, flags);
}
int64_t avio_seek(AVIOContext *s, int64_t offset, int whence) {
  return ZORVA_FFMPEG_CALL(avio_seek)(s, offset, whence);
}
int swr_alloc_set_opts2(struct SwrContext **ps, AVChannelLayout *out_ch_layout, enum AVSampleFormat out_sample_fmt, int out_sample_rate, AVChannelLayout *in_ch_layout, enum AVSampleFormat in_sample_fmt, int in_sample_rate, int log_offset, void *log_ctx) {
  return ZORVA_FFMPEG_CALL(swr_alloc_set_opts2)(ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt, in_sample_rate, log_offset, log_ctx);
}
int swr_convert(struct SwrContext *s, uint8_t **out, int out_count, const uint8_t **in, int in_count) {
  return ZORVA_FFMPEG_CALL(swr_convert)(s, out, out_count, in, in_count);
}
void swr_free(struct SwrContext **s) {
  ZORVA_FFMPEG_CALL(swr_free)(s);
}
int swr_get_out_samples(struct SwrContext *s, int in_samples) {
  return ZORVA_FFMPEG_CALL(swr_get_out_samples)(s, in_samples);
}
int swr_init(struct SwrContext *s) {
  return ZORVA_FFMPEG_CALL(swr_init)(s);
}

}  // extern "C"

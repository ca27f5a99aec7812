// Ogg Vorbis decoding from memory (vorbisfile with memory callbacks) and
// encoding of mono streams (vorbisenc).
#include "VorbisCodec.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "FileStream.h"

namespace zanit {

namespace {

// Shifting in the highest byte first reads a little-endian value whatever the byte order of the
// machine.
uint64_t LoadU64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The stream as vorbisfile sees it: a read-only buffer with a position.
struct TMemSource {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
};

// Follows fread: it counts whole items and returns fewer near the end. `pos` never passes `size`,
// since MemSeek refuses such a target, so the subtraction cannot wrap.
size_t MemRead(void* dst, size_t size, size_t count, void* src) {
  auto* m = static_cast<TMemSource*>(src);
  if (size == 0) return 0;
  const size_t want = std::min(count, (m->size - m->pos) / size);
  std::memcpy(dst, m->data + m->pos, want * size);
  m->pos += want * size;
  return want;
}

// Follows fseek: 0 on success, -1 with the position unchanged otherwise. The position just behind
// the last byte is allowed, because vorbisfile seeks to the end to learn the length.
int MemSeek(void* src, ogg_int64_t offset, int whence) {
  auto* m = static_cast<TMemSource*>(src);
  ogg_int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<ogg_int64_t>(m->pos);
  else if (whence == SEEK_END) base = static_cast<ogg_int64_t>(m->size);
  else if (whence != SEEK_SET) return -1;
  const ogg_int64_t to = base + offset;
  if (to < 0 || to > static_cast<ogg_int64_t>(m->size)) return -1;
  m->pos = static_cast<size_t>(to);
  return 0;
}

long MemTell(void* src) { return static_cast<long>(static_cast<TMemSource*>(src)->pos); }

const char* VorbisError(int code) {
  switch (code) {
    case OV_EREAD: return "the data could not be read";
    case OV_ENOTVORBIS: return "the data is not Ogg Vorbis";
    case OV_EVERSION: return "the Vorbis version is not supported";
    case OV_EBADHEADER: return "the Vorbis headers are damaged";
    case OV_EFAULT: return "the decoder failed";
    case OV_HOLE: return "the Ogg pages are damaged or missing";
    case OV_EBADLINK: return "the stream is damaged";
    case OV_EINVAL: return "the stream is incomplete";
    default: return "the Vorbis data is damaged";
  }
}

}  // namespace

// Searches backwards for a page header whose computed length ends exactly at `n`; an "OggS" that
// occurs by chance inside page data is passed over unless its length fits too. With two segments
// of 255 and 10 bytes the page takes 27 + 2 + 265 = 294 bytes, so it must start at n - 294.
std::optional<uint64_t> OggFinalGranule(const uint8_t* tail, size_t n) {
  if (n < 27) return std::nullopt;
  // Starts at n - 27, the last place where a header fits. Decrementing inside the condition lets
  // the unsigned index reach 0 and still end the loop.
  for (size_t i = n - 27 + 1; i-- > 0;) {
    if (std::memcmp(tail + i, "OggS", 4) != 0 || tail[i + 4] != 0) continue;
    const size_t segs = tail[i + 26];
    if (i + 27 + segs > n) continue;
    size_t body = 0;
    for (size_t s = 0; s < segs; ++s) body += tail[i + 27 + s];
    if (i + 27 + segs + body != n) continue;
    const uint64_t g = LoadU64(tail + i + 6);
    if (static_cast<int64_t>(g) < 0) return std::nullopt;  // no packet ends on the last page
    return g;
  }
  return std::nullopt;
}

// Reaching `maxPoints` counts as success and just stops the decoding. An error midway empties
// `out`, so a failed call leaves no partial sound.
bool DecodeVorbis(const uint8_t* data, size_t size, size_t maxPoints, std::vector<int16_t>& out, std::string& why) {
  out.clear();
  TMemSource src{data, size};
  // There is no close callback, as the buffer belongs to the caller; `src` must live until
  // ov_clear.
  const ov_callbacks cb{MemRead, MemSeek, nullptr, MemTell};
  OggVorbis_File vf;
  const int r = ov_open_callbacks(&src, &vf, nullptr, 0, cb);
  if (r < 0) {
    why = VorbisError(r);
    return false;
  }
  bool ok = true;
  try {
    char buf[8192];
    int section = 0;
    while (out.size() < maxPoints) {
      // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed points. The result is a byte
      // count, 0 at the end or a negative error code.
      const long got = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &section);
      if (got == 0) break;
      if (got < 0) {
        why = VorbisError(static_cast<int>(got));
        ok = false;
        break;
      }
      // Asked for after each read, because a chained stream may change its channel count from one
      // section to the next.
      const vorbis_info* vi = ov_info(&vf, section);
      const int channels = vi && vi->channels > 0 ? vi->channels : 1;
      // For stereo, 4096 bytes are 1024 frames, and the first two bytes of each frame's four are
      // kept.
      const size_t frames = static_cast<size_t>(got) / (2u * static_cast<unsigned>(channels));
      const size_t take = std::min(frames, maxPoints - out.size());
      const size_t at = out.size();
      out.resize(at + take);
      for (size_t i = 0; i < take; ++i) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(buf) + 2 * channels * i;
        out[at + i] = static_cast<int16_t>(p[0] | (p[1] << 8));
      }
    }
  } catch (const std::bad_alloc&) {
    // Caught here so that ov_clear below still releases the decoder.
    why = "not enough memory";
    ok = false;
  }
  ov_clear(&vf);
  if (!ok) out.clear();
  return ok;
}

bool DecodeVorbisAt(const TFileStream& fs, uint64_t pos, uint64_t bytes, size_t maxPoints, std::vector<int16_t>& out,
                    std::string& why) {
  // Compared by subtraction, since pos + bytes could wrap around for huge values.
  if (pos > fs.Size() || bytes > fs.Size() - pos) {
    why = "the data reaches past the end of the file";
    return false;
  }
  std::vector<uint8_t> data(static_cast<size_t>(bytes));
  if (!fs.ReadExact(pos, data.data(), data.size())) {
    why = "the data could not be read";
    return false;
  }
  return DecodeVorbis(data.data(), data.size(), maxPoints, out, why);
}

bool EncodeVorbis(const int16_t* points, size_t n, uint32_t rate, float quality, int serial,
                  std::vector<uint8_t>& out, std::string& why) {
  out.clear();
  quality = std::clamp(quality, -0.1f, 1.0f);
  vorbis_info vi;
  vorbis_info_init(&vi);
  // The stream's own rate only steers the encoder's model: the sample
  // header carries the rate that plays. A rate the encoder has no setup
  // for is encoded as if it were CD rate.
  if (vorbis_encode_init_vbr(&vi, 1, static_cast<long>(rate), quality) != 0) {
    // The second attempt needs a freshly initialised `vi`, not what the refused one left.
    vorbis_info_clear(&vi);
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, 44100, quality) != 0) {
      vorbis_info_clear(&vi);
      why = "the Vorbis encoder refused the settings";
      return false;
    }
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);

  auto putPage = [&](const ogg_page& og) {
    out.insert(out.end(), og.header, og.header + og.header_len);
    out.insert(out.end(), og.body, og.body + og.body_len);
  };
  ogg_packet hdr, hdrComm, hdrCode;
  vorbis_analysis_headerout(&vd, &vc, &hdr, &hdrComm, &hdrCode);
  // Vorbis requires its three header packets first, in this order: identification, comments,
  // codebooks.
  ogg_stream_packetin(&os, &hdr);
  ogg_stream_packetin(&os, &hdrComm);
  ogg_stream_packetin(&os, &hdrCode);
  ogg_page og;
  // The audio starts on a page of its own.
  while (ogg_stream_flush(&os, &og) != 0) putPage(og);

  constexpr size_t kChunk = 4096;
  size_t done = 0;
  bool eos = false;
  // For 10000 points the passes submit 4096, 4096 and 1808, then 0, which tells the encoder that
  // the stream ends. An empty sample goes straight to that last step.
  while (!eos) {
    const size_t k = std::min(kChunk, n - done);
    if (k > 0) {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(k));
      // Scales to the encoder's float range: -32768 becomes -1.0, and 32767 stays just below 1.0.
      for (size_t i = 0; i < k; ++i) buf[0][i] = points[done + i] / 32768.0f;
      vorbis_analysis_wrote(&vd, static_cast<int>(k));
      done += k;
    } else {
      vorbis_analysis_wrote(&vd, 0);  // the end of the stream
    }
    // One write may yield no block or several, so blocks, packets and pages are each drained
    // before more audio goes in.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op) != 0) {
        ogg_stream_packetin(&os, &op);
        while (!eos && ogg_stream_pageout(&os, &og) != 0) {
          putPage(og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
    // Ends the loop even if no page with the end mark came out, after flushing whatever is still
    // held back.
    if (k == 0 && !eos) {
      while (ogg_stream_flush(&os, &og) != 0) putPage(og);
      eos = true;
    }
  }
  // Cleared in reverse order of set-up; `vi` goes last because the encoder state refers to it.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return true;
}

}  // namespace zanit

#pragma once
// Ogg Vorbis sample data, as compressed (SF3) banks hold it: every sample
// is a mono Ogg Vorbis stream of its own.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zanit {

class TFileStream;

// The largest Ogg page: its header, a full segment table and 255 segments.
constexpr size_t kMaxOggPage = 27 + 255 + 255 * 255;

// The number of points a stream decodes to, read from the granule position
// of its last page. `tail` holds the stream's last bytes, up to its end;
// nullopt unless they end with a whole Ogg page (a cut stream does not).
std::optional<uint64_t> OggFinalGranule(const uint8_t* tail, size_t n);

// Decodes a Vorbis stream into 16-bit points (the first channel of a
// stream with more than one), at most `maxPoints` of them. False, with the
// reason in `why`, when the data is not a readable Vorbis stream.
bool DecodeVorbis(const uint8_t* data, size_t size, size_t maxPoints, std::vector<int16_t>& out, std::string& why);

// As DecodeVorbis, for `bytes` bytes of `fs` at `pos`.
bool DecodeVorbisAt(const TFileStream& fs, uint64_t pos, uint64_t bytes, size_t maxPoints, std::vector<int16_t>& out,
                    std::string& why);

// Encodes mono points as an Ogg Vorbis stream of variable bit rate;
// `quality` from -0.1 (smallest) to 1.0 (best). `serial` tells the streams
// of one file apart. False (with the reason) when the encoder refuses.
bool EncodeVorbis(const int16_t* points, size_t n, uint32_t rate, float quality, int serial,
                  std::vector<uint8_t>& out, std::string& why);

// The quality a compressed bank is written with unless the user says.
constexpr float kDefaultVorbisQuality = 0.6f;

}  // namespace zanit

// The key decoder on random byte streams in each input mode (legacy, kitty, win32 key
// records), fed in pieces cut at random split points. Whatever the stream, the pieces decode
// to exactly the keys, shift states and terminal replies of the whole stream fed at once, and
// a flush leaves nothing pending.

#include "platform/key_decoder.h"

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace vuvi::fuzz {
namespace {

enum class Mode { Legacy, Kitty, Win32 };

struct Decoded {
  std::vector<uint16_t> Keys;
  std::vector<vuvi::TerminalReply> Replies;
  uint8_t FinalShift = 0;
};

// win32-input-mode key records (CSI Vk;Sc;Uc;Kd;Cs;Rc _) built from the input, with raw bytes
// between them where the input asks for some.
std::string Win32Stream(FuzzInput& in) {
  std::string out;
  while (!in.Empty()) {
    const uint8_t kind = in.Byte();
    if (kind & 1) {
      out += static_cast<char>(in.Byte());
      continue;
    }
    out += "\x1b[";
    const int fields = 1 + kind % 7;
    for (int i = 0; i < fields; ++i) {
      if (i > 0) out += ';';
      const uint16_t value = in.U16();
      if (!(kind & 0x80) || value % 5 != 0)
        out += std::to_string(value % ((kind & 0x40) ? 70000 : 300));
    }
    out += '_';
  }
  return out;
}

Decoded Decode(const std::string& stream, const std::vector<size_t>& cuts, Mode mode,
               KeyDecoderOptions options) {
  KeyDecoder decoder(options);
  decoder.SetKittyMode(mode == Mode::Kitty);
  Decoded out;
  auto drain = [&] {
    while (decoder.HasKey()) {
      const std::optional<uint16_t> key = decoder.NextKey();
      FUZZ_CHECK(key.has_value());
      out.Keys.push_back(*key);
    }
    FUZZ_CHECK(!decoder.NextKey().has_value());
    for (TerminalReply reply : decoder.TakeReplies()) out.Replies.push_back(reply);
  };
  size_t from = 0;
  for (size_t cut : cuts) {
    decoder.Feed(std::string_view(stream).substr(from, cut - from));
    from = cut;
    drain();
  }
  decoder.Feed(std::string_view(stream).substr(from));
  drain();
  decoder.Flush();
  FUZZ_CHECK(!decoder.HasPending());
  drain();
  out.FinalShift = decoder.ShiftState();
  return out;
}

}  // namespace
}  // namespace vuvi::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vuvi;
  using namespace vuvi::fuzz;
  FuzzInput in(data, size);
  const uint8_t setup = in.Byte();
  const Mode mode = static_cast<Mode>(setup % 3);
  KeyDecoderOptions options;
  options.Utf8 = (setup & 4) == 0;
  options.ShiftedF11F12 = (setup & 8) != 0;
  const uint8_t cutCount = in.Byte() % 16;
  std::vector<uint16_t> cutSeeds;
  for (int i = 0; i < cutCount; ++i) cutSeeds.push_back(in.U16());

  std::string stream;
  if (mode == Mode::Win32) {
    stream = Win32Stream(in);
  } else {
    const std::vector<uint8_t> rest = in.Rest();
    stream.assign(rest.begin(), rest.end());
  }
  std::vector<size_t> cuts;
  for (uint16_t seed : cutSeeds) cuts.push_back(stream.empty() ? 0 : seed % (stream.size() + 1));
  std::sort(cuts.begin(), cuts.end());

  const Decoded whole = Decode(stream, {}, mode, options);
  const Decoded pieces = Decode(stream, cuts, mode, options);
  FUZZ_CHECK(pieces.Keys == whole.Keys);
  FUZZ_CHECK(pieces.Replies == whole.Replies);
  FUZZ_CHECK(pieces.FinalShift == whole.FinalShift);
  return 0;
}

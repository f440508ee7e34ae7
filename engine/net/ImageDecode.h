#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Texture;

enum class ImageFormat { Unknown, Png, Jpeg };

struct ImageHeader {
    ImageFormat format = ImageFormat::Unknown;
    int width = 0, height = 0;  // 0 when the header does not say
};

// The format and pixel size as the file's header states them, read before anything is
// decoded, so a small file that would unpack into a huge picture is refused up front.
ImageHeader ReadImageHeader(std::string_view bytes);

// A PNG or JPEG decoded into a texture, at most maxSide pixels wide and high; nullptr and
// a reason otherwise. Safe on any thread (no video device needed).
std::shared_ptr<Texture> DecodeImage(std::string_view bytes, int maxSide, std::string& error);

// What the decoders kept for this thread (SDL's error text); a decoding thread calls it
// before it ends, as SDL frees it by itself only for threads it started.
void ReleaseDecoderThreadState();

}  // namespace engine

/*
 * Reads the size of a PNG or JPEG from its leading bytes and decodes the file into an RGBA
 * texture. DecodeImage asks ReadImageHeader first and gives up before SDL_image sees the data if
 * the format is unknown, the size is missing or a side is over the limit. The size is checked
 * again after decoding, and each refusal leaves its reason in error.
 */
#include "engine/net/ImageDecode.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/render/Texture.h"

namespace engine {

namespace {
int Be16(const unsigned char* p) {
    return (p[0] << 8) | p[1];
}
std::uint32_t Be32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           p[3];
}

// Walks the segments from just after the two-byte start marker until a frame header gives the
// size; a chain that breaks or ends early leaves it 0 by 0.
ImageHeader ReadJpeg(const unsigned char* p, std::size_t n) {
    ImageHeader h{ImageFormat::Jpeg, 0, 0};
    std::size_t i = 2;
    while (i + 4 <= n) {
        if (p[i] != 0xFF) return h;  // lost the marker chain
        unsigned char marker = p[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return h;  // image data before any frame
        int length = Be16(p + i + 2);
        if (length < 2) return h;
        // C4, C8 and CC lie inside the frame range but carry no frame size.
        bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // One precision byte follows the marker and length, so height is at 5, width at 7, and
            // nine bytes must be present.
            if (i + 9 > n) return h;
            h.height = Be16(p + i + 5);
            h.width = Be16(p + i + 7);
            return h;
        }
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16
        // puts the next one at 20.
        i += 2 + static_cast<std::size_t>(length);
    }
    return h;
}
}  // namespace

ImageHeader ReadImageHeader(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n >= 8 && std::memcmp(p, kPng, 8) == 0) {
        ImageHeader h{ImageFormat::Png, 0, 0};
        // The 8 signature bytes and a 4-byte chunk length put the type at 12, width at 16 and
        // height at 20.
        if (n >= 24 && std::memcmp(p + 12, "IHDR", 4) == 0) {
            std::uint32_t w = Be32(p + 16), hh = Be32(p + 20);
            // Anything past 2^31 - 1 is malformed: report it as too large.
            h.width = w > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(w);
            h.height = hh > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(hh);
        }
        return h;
    }
    if (n >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return ReadJpeg(p, n);
    return {};
}

std::shared_ptr<Texture> DecodeImage(std::string_view bytes, int maxSide, std::string& error) {
    ImageHeader h = ReadImageHeader(bytes);
    if (h.format == ImageFormat::Unknown) {
        error = "the reply is not a PNG or JPEG image";
        return nullptr;
    }
    if (h.width <= 0 || h.height <= 0) {
        error = "the image states no size";
        return nullptr;
    }
    if (h.width > maxSide || h.height > maxSide) {
        error = "the image is " + std::to_string(h.width) + "x" + std::to_string(h.height) +
                ", more than " + std::to_string(maxSide) + " pixels a side";
        return nullptr;
    }
    // The stream reads straight from bytes without a copy; the 1 passed to the loader makes it
    // close the stream, even on failure.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_Surface* decoded = IMG_LoadTyped_RW(rw, 1, h.format == ImageFormat::Png ? "PNG" : "JPG");
    if (!decoded) {
        error = std::string("the image does not decode: ") + IMG_GetError();
        return nullptr;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(decoded);
    if (!rgba) {
        error = SDL_GetError();
        return nullptr;
    }
    // The decoder's size rules; the header may have told another story.
    if (rgba->w <= 0 || rgba->h <= 0 || rgba->w > maxSide || rgba->h > maxSide) {
        SDL_FreeSurface(rgba);
        error = "the image's decoded size is out of bounds";
        return nullptr;
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
    SDL_LockSurface(rgba);
    // Copied row by row because the surface's pitch may exceed width times 4, while the texture's
    // pixels are packed.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(&pixels[static_cast<std::size_t>(y) * rgba->w * 4],
                    static_cast<const std::uint8_t*>(rgba->pixels) + std::size_t(y) * rgba->pitch,
                    static_cast<std::size_t>(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    auto texture = std::make_shared<Texture>(rgba->w, rgba->h, std::move(pixels));
    SDL_FreeSurface(rgba);
    return texture;
}

void ReleaseDecoderThreadState() {
    SDL_TLSCleanup();
}

}  // namespace engine
